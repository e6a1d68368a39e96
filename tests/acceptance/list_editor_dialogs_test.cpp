// The editing dialogs of the Edit menu and the event list as a user meets them (user_session.h):
// a MIDI file named on the command line, the menus and cells clicked where a first start draws
// them on the 1280 x 800 screen, keys typed, and what the song saved under a typed name holds.
//
// - The system-exclusive editor, opened from a data event's cell in the event list (Window >
//   Event List): a malformed hex text gets a message and changes nothing; a good one replaces
//   the event's bytes.
// - A block of arpeggiator presets in a data event: the editor's Import button writes each
//   preset as a preset file (the first named in the save dialog, the others beside it); a text
//   edited into something that holds no preset gets a message and writes nothing.
// - A controller named in Options > Controller Names: its name cell in the event list opens
//   the controllers' pop-up, whose choice becomes the event's controller.
// - Time code: the info panel's time display switched to time code, seconds typed into the
//   event list move a note by the song's tempo map.
// - Extract by Criteria: the controllers of a real file taken out of its tracks, its notes kept;
//   Cancel changes nothing.
// - Selection Range: the typed start and end become the time selection the song keeps; a
//   letter typed into a field is refused; Cancel leaves the selection as it was; a length typed
//   in samples moves the end, not the start.
// - The main editor's selection: a drag across the note pane with Shift and Option held selects
//   from a grid step to a grid step (the note value, a quarter at a first start). The selection
//   dragged along the pane moves its notes by the time the drop moved it to; with Option held
//   it copies them there. The dropped range is the selection the song saves; Undo brings back
//   the notes and the selection from before the drop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "performance/keyboard/arp_preset_import.h"
#include "performance/keyboard/arp_presets.h"
#include "platform/files/file_locations.h"
#include "platform/memory/byte_order.h"
#include "sequencer/midi/arpeggiator/arp_slots.h"
#include "platform/memory/memory.h"
#include "song/conductor/conductor_map.h"
#include "song/documents/document_open.h"
#include "song/events/data_events.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/song_database.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/utility_track_access.h"
#include "tests/acceptance/user_session.h"
#include "tests/performance/keyboard/arp_preset_block.h"
#include "tests/shell/program/saved_notes.h"
#include "tests/song/smf/smf_bytes.h"

namespace acceptance {
namespace {

using Bytes = std::vector<uint8_t>;

// Where a first start draws them: the Edit menu's title and its Extract by Criteria and
// Selection Range items, the Window menu's title and its Event List item.
constexpr int kEditX = 129, kEditItemX = 196, kExtractY = 335, kSelectionRangeY = 428;
constexpr int kWindowX = 452, kEventListX = 505, kEventListY = 182;
// The event list's first row (the data event of the song below) and its data cell.
constexpr int kDataCellX = 951, kFirstRowY = 148, kEventRowHeight = 13;
// Options > Controller Names and its list's rows (16 pixels, controller 0 at the top).
constexpr int kControllerNamesY = 260, kNameRowX = 473, kFirstNameRowY = 132, kNameRowHeight = 16;
// The info panel's time display label (a click goes from bars to time code), where a first
// start places the panel; the event list's seconds cell, its left part in any list font.
constexpr int kTimeDisplayX = 274, kTimeDisplayY = 591, kSecondsCellX = 798;
// The extract dialog's Controllers box.
constexpr int kControllersBoxX = 407, kControllersBoxY = 168;

// A song of one track: a system-exclusive message (F0 7E 7F 09 01 F7) and three quarter notes.
std::string WriteSysExSong(const std::string& path) {
  std::string track = {0, char(0xF0), 5, 0x7E, 0x7F, 0x09, 0x01, char(0xF7)};
  for (int pitch : {60, 62, 64}) {
    track += std::string{0, char(0x90), char(pitch), 80};
    track += std::string{char(0x83), char(0x60), char(0x80), char(pitch), 0};
  }
  track += std::string{0, char(0xFF), 0x2F, 0};
  std::string file = std::string("MThd") + std::string{0, 0, 0, 6, 0, 0, 0, 1, 0x01, char(0xE0)} + "MTrk" +
                     std::string{0, 0, 0, char(track.size())} + track;
  zarin_test::WriteWholeFile(path, file);
  return path;
}

// A song of one track: a data event holding a block of three arpeggiator presets (and an empty
// record between them), then a note.
std::string WritePresetBlockSong(const std::string& path, const Bytes& block) {
  Bytes sysex = {0xF0};
  Append(&sysex, Vlq(uint32_t(block.size())));
  Append(&sysex, block);
  const Bytes file = File({Header(0, 1, 480), Track({{0, sysex}, {0, {0x90, 60, 80}}, {480, {0x80, 60, 0}}, {0, EndOfTrack()}})});
  zarin_test::WriteWholeFile(path, std::string(file.begin(), file.end()));
  return path;
}

// Opens the saved document with the song code, calls read with it current, and closes it.
template <typename Read>
void ReadDocument(const std::string& path, Read read) {
  FSSpec location;
  PathToSpec(path, &location);
  ASSERT_EQ(noErr, OpenSongFile(&location, 0, false)) << path;
  read();
  CloseSongDocument();
  ResetSongDatabase();
}

// The time selection a saved song keeps and the grid of a first start: the first tick and a
// quarter's ticks.
struct SavedSelection {
  long start, end, first, quarter;
};
SavedSelection SelectionOnGrid(const std::string& path) {
  SavedSelection selection{};
  ReadDocument(path, [&] {
    selection.start = long(ReadU32BE(gCurrentSong + kSongSelectionSampleStart));
    selection.end = long(ReadU32BE(gCurrentSong + kSongSelectionSampleEnd));
    selection.first = BarBeatTickToTick(0, 0, 0);
    selection.quarter = BarBeatTickToTick(0, 1, 0) - selection.first;
  });
  return selection;
}

// The messages of the document's data events, F0 first.
std::vector<Bytes> DocumentMessages(const std::string& path) {
  std::vector<Bytes> messages;
  ReadDocument(path, [&] {
    for (int32_t t = 0; t < GetSongTrackCount(); ++t) {
      SetCurrentTrackIndex(t);
      Handle list = GetCurrentTrackEventList();
      if (!list) continue;
      const uint8_t* p = reinterpret_cast<const uint8_t*>(HandleData(list));
      const uint8_t* end = p + GetHandleSize(list);
      while (p < end && SeqEventTime(p) != 0) {
        uint32_t length = SeqEventLengthWithin(p, uint32_t(end - p));
        if (length == 0) break;
        if (SeqEventKind(p) == kKindVariable) {
          Bytes message = {0xF0};
          message.insert(message.end(), p + kDataEventData, p + kDataEventData + GetDataEventLength(p));
          messages.push_back(message);
        }
        p += length;
      }
    }
  });
  return messages;
}

// A format-0 file of the events at 480 ticks a quarter.
std::string WriteSong(const std::string& path, std::initializer_list<Ev> events) {
  const Bytes file = File({Header(0, 1, 480), Track(events)});
  zarin_test::WriteWholeFile(path, std::string(file.begin(), file.end()));
  return path;
}

// A song of one track: controller 7 at 100, then three quarter notes.
std::string WriteControllerSong(const std::string& path) {
  return WriteSong(path, {{0, {0xB0, 7, 100}}, {0, {0x90, 60, 80}}, {480, {0x80, 60, 0}}, {0, {0x90, 62, 80}},
                          {480, {0x80, 62, 0}}, {0, {0x90, 64, 80}}, {480, {0x80, 64, 0}}, {0, EndOfTrack()}});
}

// A song of one track: quarter notes 60 and 62 from the start at 120 a minute, the tempo down
// to 60 at tick 960 (one second in), and note 64 at tick 1920, three seconds in.
std::string WriteTempoChangeSong(const std::string& path) {
  return WriteSong(path, {{0, Tempo(500000)}, {0, {0x90, 60, 80}}, {480, {0x80, 60, 0}}, {0, {0x90, 62, 80}},
                          {480, {0x80, 62, 0}}, {0, Tempo(1000000)}, {960, {0x90, 64, 80}}, {480, {0x80, 64, 0}},
                          {0, EndOfTrack()}});
}

class EditingDialogs : public ::testing::Test {
 protected:
  // The program with the song, its windows up and its title naming the song.
  void Start(const std::string& song) {
    std::string why;
    if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
    ASSERT_TRUE(session.StartProgram({song})) << session.Errors();
    ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
    ASSERT_TRUE(WaitUntilTitledAfter(session, song)) << session.x().WindowTitle();
    ASSERT_TRUE(session.WaitUntilSettled());
  }
  // A menu item chosen by dragging from its menu's title, and the dialog it opens up.
  bool OpenFromMenu(int titleX, int itemX, int itemY) {
    if (!session.WaitUntilSettled()) return false;
    std::vector<uint32_t> before = session.Screen();
    session.x().Drag(titleX, kMenuBarY, itemX, itemY);
    return session.WaitUntilDialogUp(before);
  }
  // Keys that close a dialog (or a message over it): the screen changes and settles.
  bool KeyAndSettle(const std::string& key, const std::vector<std::string>& modifiers = {}) {
    std::vector<uint32_t> before = session.Screen();
    session.Key(key, modifiers);
    return WaitUntil([&] { return session.ChangedPixels(before) > 500; }) && session.WaitUntilSettled();
  }
  // In Options > Controller Names, controller favourite made a favourite (a click on its
  // row) and controller n named (a double-click on its row, the name typed, Return); OK.
  bool NameController(int n, const std::string& name, int favourite) {
    if (!OpenFromMenu(kOptionsX, kOptionsItemX, kControllerNamesY)) return false;
    session.x().Click(kNameRowX, kFirstNameRowY + favourite * kNameRowHeight);
    if (!session.WaitUntilSettled()) return false;
    std::vector<uint32_t> before = session.Screen();
    session.x().DoubleClick(kNameRowX, kFirstNameRowY + n * kNameRowHeight);
    if (!session.WaitUntilDialogUp(before)) return false;
    session.Type(name);
    session.Key("Return");
    if (!session.WaitUntilSettled()) return false;
    return KeyAndSettle("Return");
  }
  // Saved under the name (Save As), the saved file once it is written with content read back.
  std::string SaveAs(const std::string& name) {
    if (!session.NameInDialog("s", {"Shift_L", "Control_L"}, name)) return "";
    std::string saved;
    WaitUntil([&] {
      saved = FindBelow(session.home().path(), name + ".msd");
      return !saved.empty() && !program_test::DocumentNotes(saved).empty();
    });
    return saved;
  }
  // The event list opened and its first row's data cell clicked: the system-exclusive editor
  // up, and where its Import button lies (14..230 across and 186..206 down in the editor's
  // 514 x 220 content). The editor is the leftmost change on the screen (the event list lies
  // to its right); its frame's bottom is the last changed row of a column just inside its left.
  void OpenSysExEditor(int* importX, int* importY) {
    ASSERT_TRUE(OpenFromMenu(kWindowX, kEventListX, kEventListY)) << "no event list\n" << session.Errors();
    const std::vector<uint32_t> before = session.Screen();
    session.x().Click(kDataCellX, kFirstRowY);
    ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no system-exclusive editor\n" << session.Errors();
    const std::vector<uint32_t> up = session.Screen();
    const int width = session.x().windowWidth();
    const Box changed = ChangedBox(before, up, width);
    int bottom = -1;
    for (int y = 0; y < int(up.size()) / width; ++y)
      if (up[size_t(y * width + changed.left + 5)] != before[size_t(y * width + changed.left + 5)]) bottom = y;
    ASSERT_GT(bottom, 220) << "the editor's frame was not found";
    *importX = changed.left + 1 + 122;
    *importY = bottom - 2 - 220 + 196;
  }
  UserSession session;
};

TEST_F(EditingDialogs, TheSysExEditorRefusesAMalformedTextAndTakesAGoodOne) {
  ASSERT_NO_FATAL_FAILURE(Start(WriteSysExSong(session.home().File("sysex.mid"))));
  ASSERT_TRUE(OpenFromMenu(kWindowX, kEventListX, kEventListY)) << "no event list\n" << session.Errors();

  // The data event's cell: the editor opens with the message's text selected.
  std::vector<uint32_t> before = session.Screen();
  session.x().Click(kDataCellX, kFirstRowY);
  ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no system-exclusive editor\n" << session.Errors();
  std::vector<uint32_t> editor = session.Screen();
  session.Type("F0 7E 7 F7");  // a byte of one digit
  session.Key("Return");
  ASSERT_TRUE(WaitUntil([&] { return session.ChangedPixels(editor) > 2000; })) << "no message for the malformed text";
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_TRUE(KeyAndSettle("Return"));  // the message's OK: the editor stays up
  ASSERT_TRUE(KeyAndSettle("Escape"));  // Cancel
  const std::string unchanged = SaveAs("untouched");
  ASSERT_FALSE(unchanged.empty()) << session.Errors();
  EXPECT_EQ((std::vector<Bytes>{{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}), DocumentMessages(unchanged));

  before = session.Screen();
  session.x().Click(kDataCellX, kFirstRowY);
  ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no system-exclusive editor the second time";
  session.Type("f0 43 10 4c 00 00 7e 00 f7");
  ASSERT_TRUE(KeyAndSettle("Return"));
  const std::string changed = SaveAs("rewritten");
  ASSERT_FALSE(changed.empty()) << session.Errors();
  EXPECT_EQ((std::vector<Bytes>{{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}}), DocumentMessages(changed));
}

// The editor offers the import for a block of arpeggiator presets. Its text edited into a block
// too short to hold one, the import is refused with a message and no file is written; the
// block as it came writes its first preset under the name the save dialog proposes (the
// preset's own) and the others beside it, each a preset file that loads the preset's steps.
TEST_F(EditingDialogs, TheSysExEditorImportsTheArpeggiatorPresetsOfABlock) {
  using arp_test::Record;
  const Bytes block = arp_test::Block({Record("Odd Walk", 0x01, 5, 0x74, {{-7, 101, 128, 7, 0x005}, {12, 33, 99, -1, 0x007}}),
                                       Record("", 0, 0, 1), Record("Long Chain", 0x12, 40, 2), Record("Twelve", 0x03, 20, 5)});
  ASSERT_NO_FATAL_FAILURE(Start(WritePresetBlockSong(session.home().File("presets.mid"), block)));
  int importX = 0, importY = 0;
  ASSERT_NO_FATAL_FAILURE(OpenSysExEditor(&importX, &importY));
  auto presetFiles = [&] {
    std::vector<std::string> names;
    for (const char* name : {"Odd Walk", "Long Chain.MRT", "Twelve.MRT"})
      if (!FindBelow(session.home().path(), name).empty()) names.push_back(name);
    return names;
  };

  session.Type("F0 69 50 30 42 00 00 F7");
  ASSERT_TRUE(session.WaitUntilSettled());
  std::vector<uint32_t> editor = session.Screen();
  session.x().Click(importX, importY);
  ASSERT_TRUE(WaitUntil([&] { return session.ChangedPixels(editor) > 2000; })) << "no message for a block without presets";
  ASSERT_TRUE(KeyAndSettle("Return"));  // the message's OK
  EXPECT_TRUE(presetFiles().empty()) << "a block without presets wrote a file";
  ASSERT_TRUE(KeyAndSettle("Escape"));  // Cancel: the event keeps its block

  std::vector<uint32_t> before = session.Screen();
  session.x().Click(kDataCellX, kFirstRowY);
  ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no system-exclusive editor the second time";
  before = session.Screen();
  session.x().Click(importX, importY);
  ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no save dialog\n" << session.Errors();
  session.Key("Return");  // the proposed name: the first preset's
  ASSERT_TRUE(WaitUntil([&] { return presetFiles().size() == 3; })) << "presets written: " << presetFiles().size() << "\n"
                                                                       << session.Errors();
  const std::string first = FindBelow(session.home().path(), "Odd Walk");
  EXPECT_NE(std::string::npos, first.find("Real Time Arp Presets")) << first;
  EXPECT_EQ(std::filesystem::path(first).parent_path(), std::filesystem::path(FindBelow(session.home().path(), "Twelve.MRT")).parent_path());

  struct Expected {
    const char* file;
    uint32_t patterns;
    int32_t steps, mode;
    int16_t firstTranspose, firstLength;
  };
  const Expected kExpected[] = {{"Odd Walk", 1, 5, 3, -7, 23}, {"Long Chain.MRT", 3, 16, 6, -20, 7}, {"Twelve.MRT", 1, 20, 1, -20, 7}};
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.file);
    const std::string bytes = zarin_test::ReadWholeFile(FindBelow(session.home().path(), e.file));
    std::vector<ArpPresetRecord> records;
    ASSERT_TRUE(ReadArpPresetData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &records));
    ASSERT_EQ(1u, records.size());
    uint8_t* image = records[0].image.data();
    EXPECT_EQ(e.patterns, ReadU32BE(image + kArpPatternCount));
    uint8_t* pattern = ArpPattern(image, 0);
    EXPECT_EQ(e.steps, pattern[kArpStepCount]);
    EXPECT_EQ(e.mode, pattern[kArpMode]);
    EXPECT_EQ(e.firstTranspose, ArpStepField(ArpStep(pattern, 0), kArpStepTranspose));
    EXPECT_EQ(e.firstLength, ArpStepField(ArpStep(pattern, 0), kArpStepLengthCode));
  }
}

// A block of presets too long to be shown as text (36 records, over 13000 bytes) is imported
// from the event's own bytes: every preset becomes a file.
TEST_F(EditingDialogs, TheSysExEditorImportsABlockTooLongForText) {
  std::vector<std::vector<uint8_t>> records;
  for (int k = 0; k < 36; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "Many %02d", k);
    records.push_back(arp_test::Record(name, uint8_t(k & 3), uint8_t(1 + k), uint8_t(k)));
  }
  const Bytes block = arp_test::Block(records);
  ASSERT_GT(block.size(), 10922u) << "the block must be too long for text";
  ASSERT_NO_FATAL_FAILURE(Start(WritePresetBlockSong(session.home().File("many.mid"), block)));
  int importX = 0, importY = 0;
  ASSERT_NO_FATAL_FAILURE(OpenSysExEditor(&importX, &importY));
  const std::vector<uint32_t> before = session.Screen();
  session.x().Click(importX, importY);
  ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no save dialog\n" << session.Errors();
  session.Key("Return");
  auto written = [&] {
    int n = FindBelow(session.home().path(), "Many 00").empty() ? 0 : 1;
    for (int k = 1; k < 36; ++k) {
      char name[24];
      std::snprintf(name, sizeof name, "Many %02d.MRT", k);
      n += FindBelow(session.home().path(), name).empty() ? 0 : 1;
    }
    return n;
  };
  EXPECT_TRUE(WaitUntil([&] { return written() == 36; })) << "presets written: " << written() << "\n" << session.Errors();
  const std::string last = zarin_test::ReadWholeFile(FindBelow(session.home().path(), "Many 35.MRT"));
  std::vector<ArpPresetRecord> read;
  ASSERT_TRUE(ReadArpPresetData(reinterpret_cast<const uint8_t*>(last.data()), last.size(), &read));
  ASSERT_EQ(1u, read.size());
  EXPECT_EQ(3u, ReadU32BE(read[0].image.data() + kArpPatternCount)) << "36 steps: three linked patterns";
}

// A controller the user named shows by its name in the event list; a press on the name opens
// the controllers' pop-up (the favourites, the used ones), and the controller chosen a row
// further down its column replaces the event's number, its value and the notes kept.
TEST_F(EditingDialogs, TheNamedControllersPopUpChangesTheEventsController) {
  ASSERT_NO_FATAL_FAILURE(Start(WriteControllerSong(session.home().File("volume.mid"))));
  ASSERT_TRUE(NameController(7, "Loudness", 10)) << "controller 7 was not named\n" << session.Errors();
  ASSERT_TRUE(OpenFromMenu(kWindowX, kEventListX, kEventListY)) << "no event list\n" << session.Errors();
  const std::string original = SaveAs("named");
  ASSERT_FALSE(original.empty()) << session.Errors();
  const std::vector<program_test::EventKey> named = program_test::DocumentEvents(original, 0xB0);
  ASSERT_EQ(1u, named.size());
  ASSERT_EQ(7, std::get<2>(named[0]));

  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_TRUE(session.x().PopUpDrag(kDataCellX, kFirstRowY, kDataCellX + 2, kFirstRowY + 22))
      << "the controllers' pop-up was not drawn\n" << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::string chosen = SaveAs("chosen");
  ASSERT_FALSE(chosen.empty()) << session.Errors();
  const std::vector<program_test::EventKey> controllers = program_test::DocumentEvents(chosen, 0xB0);
  ASSERT_EQ(1u, controllers.size());
  EXPECT_GT(std::get<2>(controllers[0]), 7) << "no controller further down the pop-up was chosen";
  EXPECT_EQ(100, std::get<3>(controllers[0])) << "the value changed";
  EXPECT_EQ(std::get<0>(named[0]), std::get<0>(controllers[0])) << "the event moved";
  EXPECT_EQ(program_test::DocumentNotes(original), program_test::DocumentNotes(chosen)) << "the notes changed";
}

// With the info panel's time display in time code the event list's time columns are time
// code: the seconds typed into the third note's row (3 s, after the tempo fell to 60) move it
// to 4 s, one more second of the slower tempo, a quarter later; the other notes stay.
TEST_F(EditingDialogs, SecondsTypedInTimeCodeMoveANoteByTheTempoMap) {
  ASSERT_NO_FATAL_FAILURE(Start(WriteTempoChangeSong(session.home().File("slower.mid"))));
  const std::string original = SaveAs("slower");
  ASSERT_FALSE(original.empty()) << session.Errors();
  session.x().Click(kTimeDisplayX, kTimeDisplayY);
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_TRUE(OpenFromMenu(kWindowX, kEventListX, kEventListY)) << "no event list\n" << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
  std::vector<uint32_t> before = session.Screen();
  session.x().Click(kSecondsCellX, kFirstRowY + 2 * kEventRowHeight);
  ASSERT_TRUE(WaitUntil([&] { return session.ChangedPixels(before) > 0; })) << "no field opened";
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Type("4");
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::string moved = SaveAs("moved");
  ASSERT_FALSE(moved.empty()) << session.Errors();

  const auto notes = [](const std::string& path) {
    std::map<int, long> ticks;  // by pitch
    for (const program_test::NoteKey& n : program_test::DocumentNotes(path)) ticks[std::get<1>(n)] = std::get<0>(n);
    return ticks;
  };
  std::map<int, long> was = notes(original), now = notes(moved);
  ASSERT_EQ(3u, was.size());
  ASSERT_EQ(3u, now.size()) << "a note was lost";
  EXPECT_EQ(was[60], now[60]);
  EXPECT_EQ(was[62], now[62]);
  // 3 s is four quarters from the first note, 4 s five, at whatever resolution the song keeps.
  EXPECT_EQ(4 * (now[64] - now[60]), 5 * (was[64] - was[60])) << "from " << was[64] << " to " << now[64];
}

TEST_F(EditingDialogs, ExtractByCriteriaTakesTheControllersOutOfARealFile) {
  const std::string song = "/usr/share/planetblupi/music/music005.mid";  // Debian's planetblupi-music-midi
  if (access(song.c_str(), R_OK) != 0) GTEST_SKIP() << song << " is not installed";
  ASSERT_NO_FATAL_FAILURE(Start(song));
  const std::string original = SaveAs("original");
  ASSERT_FALSE(original.empty()) << session.Errors();
  const auto notes = program_test::DocumentNotes(original);
  ASSERT_FALSE(program_test::DocumentEvents(original, 0xB0).empty()) << "the file has no controllers";

  session.Key("a", {"Control_L"});  // Select All: the whole song
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_TRUE(OpenFromMenu(kEditX, kEditItemX, kExtractY)) << "no extract dialog\n" << session.Errors();
  session.x().Click(kControllersBoxX, kControllersBoxY);
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_TRUE(KeyAndSettle("Escape"));  // Cancel: nothing taken
  const std::string cancelled = SaveAs("cancelled");
  ASSERT_FALSE(cancelled.empty()) << session.Errors();
  EXPECT_EQ(program_test::DocumentEvents(original, 0xB0), program_test::DocumentEvents(cancelled, 0xB0));

  ASSERT_TRUE(OpenFromMenu(kEditX, kEditItemX, kExtractY)) << "no extract dialog the second time";
  session.x().Click(kControllersBoxX, kControllersBoxY);
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_TRUE(KeyAndSettle("Return"));  // OK, removing the matching events (the first choice)
  const std::string extracted = SaveAs("extracted");
  ASSERT_FALSE(extracted.empty()) << session.Errors();
  EXPECT_TRUE(program_test::DocumentEvents(extracted, 0xB0).empty()) << "controllers were left in the tracks";
  EXPECT_EQ(notes, program_test::DocumentNotes(extracted)) << "the notes changed";
}

TEST_F(EditingDialogs, SelectionRangeSetsTheTypedRange) {
  ASSERT_NO_FATAL_FAILURE(Start(program_test::WriteQuarterNotes(session.home().File("eight.mid"), {60, 62, 64, 65, 67, 69, 71, 72},
                                                                std::vector<int>(8, 90))));
  ASSERT_TRUE(OpenFromMenu(kEditX, kEditItemX, kSelectionRangeY)) << "no selection range dialog\n" << session.Errors();
  // The start's bar is selected: bar 1 (a letter refused), beat 2, tick 5; the end bar 2, beat 3,
  // tick 0; OK.
  for (const char* text : {"1x", "\t", "2", "\t", "5", "\t", "2", "\t", "3", "\t", "0"}) {
    if (std::string(text) == "\t") session.Key("Tab");
    else session.Type(text);
  }
  ASSERT_TRUE(KeyAndSettle("Return"));
  const std::string ranged = SaveAs("ranged");
  ASSERT_FALSE(ranged.empty()) << session.Errors();
  uint32_t start = 0, end = 0, wantStart = 0, wantEnd = 0;
  ReadDocument(ranged, [&] {
    start = ReadU32BE(gCurrentSong + kSongSelectionSampleStart);
    end = ReadU32BE(gCurrentSong + kSongSelectionSampleEnd);
    wantStart = uint32_t(BarBeatTickToTick(0, 1, 5));
    wantEnd = uint32_t(BarBeatTickToTick(1, 2, 0));
  });
  EXPECT_EQ(wantStart, start);
  EXPECT_EQ(wantEnd, end);

  // Other values typed, then Cancel: the selection stays.
  ASSERT_TRUE(OpenFromMenu(kEditX, kEditItemX, kSelectionRangeY)) << "no selection range dialog the second time";
  session.Type("2");
  session.Key("Tab");
  ASSERT_TRUE(KeyAndSettle("Escape"));
  const std::string cancelled = SaveAs("cancelled");
  ASSERT_FALSE(cancelled.empty()) << session.Errors();
  ReadDocument(cancelled, [&] {
    EXPECT_EQ(wantStart, ReadU32BE(gCurrentSong + kSongSelectionSampleStart));
    EXPECT_EQ(wantEnd, ReadU32BE(gCurrentSong + kSongSelectionSampleEnd));
  });

  // The length in samples typed (Tab leads through the bar, beat and tick fields of the start,
  // the end and the length to the start sample, the end sample and the length): the end moves
  // half a second of samples (at the selection's rate, 44100 or 48000) after the start, which
  // stays.
  ASSERT_TRUE(OpenFromMenu(kEditX, kEditItemX, kSelectionRangeY)) << "no selection range dialog the third time";
  for (int k = 0; k < 11; ++k) session.Key("Tab");
  session.Type("22050");
  ASSERT_TRUE(KeyAndSettle("Return"));
  const std::string sampled = SaveAs("sampled");
  ASSERT_FALSE(sampled.empty()) << session.Errors();
  uint32_t quarter = 0;
  ReadDocument(sampled, [&] {
    start = ReadU32BE(gCurrentSong + kSongSelectionSampleStart);
    end = ReadU32BE(gCurrentSong + kSongSelectionSampleEnd);
    quarter = uint32_t(BarBeatTickToTick(0, 1, 0) - BarBeatTickToTick(0, 0, 0));
  });
  EXPECT_EQ(wantStart, start) << "the start moved";
  // At 120 to the quarter: 22050 samples are 22050 / rate x 2 quarters.
  const double at44 = 22050.0 / 44100 * 2 * quarter, at48 = 22050.0 / 48000 * 2 * quarter;
  const double length = double(end) - double(start);
  EXPECT_TRUE(std::abs(length - at44) <= 1 || std::abs(length - at48) <= 1)
      << "the end lies " << length << " ticks after the start, not " << at44 << " or " << at48;
}

TEST_F(EditingDialogs, AShiftOptionDragInTheNotePaneSelectsWholeGridSteps) {
  // The main editor's title bar and a stretch of its note pane where a first start draws them.
  constexpr int kEditorTitleX = 700, kEditorTitleY = 220, kPaneLeft = 303, kPaneRight = 517, kPaneY = 420;
  ASSERT_NO_FATAL_FAILURE(Start(program_test::WriteQuarterNotes(session.home().File("eight.mid"), {60, 62, 64, 65, 67, 69, 71, 72},
                                                                std::vector<int>(8, 90))));
  session.x().Click(kEditorTitleX, kEditorTitleY);
  ASSERT_TRUE(session.WaitUntilSettled());
  session.x().Drag(kPaneLeft, kPaneY, kPaneRight, kPaneY, {"Shift_L", "Alt_L"}, 0.2);
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::string dragged = SaveAs("dragged");
  ASSERT_FALSE(dragged.empty()) << session.Errors();
  const auto [start, end, first, quarter] = SelectionOnGrid(dragged);
  ASSERT_GT(quarter, 0);
  EXPECT_LT(start, end) << "no range was selected";
  EXPECT_EQ(0, (start - first) % quarter) << "the start " << start << " lies off the grid";
  EXPECT_EQ(0, (end - first) % quarter) << "the end " << end << " lies off the grid";
}

// The notes the selected range [start, end) held put later by delta (and kept where they were
// when copied); the other notes stay.
std::multiset<program_test::NoteKey> DroppedNotes(const std::multiset<program_test::NoteKey>& notes, long start,
                                                   long end, long delta, bool copied) {
  std::multiset<program_test::NoteKey> result;
  for (const program_test::NoteKey& note : notes) {
    const auto [tick, pitch, velocity, duration] = note;
    const bool inRange = tick >= start && tick < end;
    if (!inRange || copied) result.insert(note);
    if (inRange) result.insert({tick + delta, pitch, velocity, duration});
  }
  return result;
}

TEST_F(EditingDialogs, ASelectionDraggedAlongTheNotePaneMovesOrCopiesItsNotes) {
  // The editor's title bar; the stretch of the note pane the selection takes, on the row of a
  // first start's note pane.
  constexpr int kEditorTitleX = 700, kEditorTitleY = 220, kPaneY = 335, kSelectLeft = 303, kSelectRight = 517;
  const std::vector<int> pitches = {60, 62, 64, 65, 67, 69, 71, 72};
  ASSERT_NO_FATAL_FAILURE(Start(program_test::WriteQuarterNotes(session.home().File("eight.mid"), pitches, std::vector<int>(8, 90))));
  session.x().Click(kEditorTitleX, kEditorTitleY);
  ASSERT_TRUE(session.WaitUntilSettled());
  session.x().Drag(kSelectLeft, kPaneY, kSelectRight, kPaneY, {}, 0.2);
  ASSERT_TRUE(session.WaitUntilSettled());
  std::string saved = SaveAs("selected");
  ASSERT_FALSE(saved.empty()) << session.Errors();
  std::multiset<program_test::NoteKey> notes = program_test::DocumentNotes(saved);
  ASSERT_EQ(pitches.size(), notes.size());
  auto [start, end, first, quarter] = SelectionOnGrid(saved);
  ASSERT_LT(start, end) << "no range was selected";
  ASSERT_GT(quarter, 0);
  // The pane's ticks a pixel, from the selection the drag across it made.
  const long perPixel = (end - start) / (kSelectRight - kSelectLeft);
  // Each drag presses inside the selection where the one before left it; the selection's start
  // moves by the drag to the nearest grid step (the note value, a quarter at a first start).
  struct Case {
    const char* name;
    int grabX, dropX;
    std::vector<std::string> modifiers;
    bool copied;
  };
  // What the song held before the last drop, for Undo.
  std::multiset<program_test::NoteKey> notesBefore;
  long startBefore = 0, endBefore = 0;
  for (const Case& c : {Case{"moved", 400, 520, {}, false}, Case{"copied", 520, 600, {"Alt_L"}, true}}) {
    SCOPED_TRACE(c.name);
    session.x().Drag(c.grabX, kPaneY, c.dropX, kPaneY, c.modifiers);
    ASSERT_TRUE(session.WaitUntilSettled());
    saved = SaveAs(c.name);
    ASSERT_FALSE(saved.empty()) << session.Errors();
    const long dragged = start + (c.dropX - c.grabX) * perPixel - first;
    const long newStart = first + (dragged + quarter / 2) / quarter * quarter;
    const std::multiset<program_test::NoteKey> expected = DroppedNotes(notes, start, end, newStart - start, c.copied);
    notesBefore = notes;
    startBefore = start;
    endBefore = end;
    notes = program_test::DocumentNotes(saved);
    ASSERT_EQ(expected, notes);
    end = newStart + (end - start);
    start = newStart;
    // The dropped notes, where they now lie, stay selected, and the song saves them so.
    const SavedSelection kept = SelectionOnGrid(saved);
    EXPECT_EQ(start, kept.start);
    EXPECT_EQ(end, kept.end);
  }
  // Undo takes the copy back: the notes and the selection from before it.
  session.Key("z", {"Control_L"});
  ASSERT_TRUE(session.WaitUntilSettled());
  saved = SaveAs("undone");
  ASSERT_FALSE(saved.empty()) << session.Errors();
  EXPECT_EQ(notesBefore, program_test::DocumentNotes(saved));
  const SavedSelection kept = SelectionOnGrid(saved);
  EXPECT_EQ(startBefore, kept.start);
  EXPECT_EQ(endBefore, kept.end);
}

}  // namespace
}  // namespace acceptance
