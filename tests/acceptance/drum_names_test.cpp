// A drum track's names as a user meets them on a fresh install (user_session.h): a MIDI file of
// the test's own (one drum track: notes 35, 42, 56 and 75 on channel 10) named on the command
// line, the main editor switched to its drum view by 'D'. The program's shipped drum set names
// the rows: row 1 "Acoustic Bass Drum", row 2 "Closed Hi-Hat", row 3 "Cowbell", row 4 "Claves"
// (rows in note order). Nothing is asked of the program: the test finds four evenly spaced
// lines of new ink that the drum view drew, and their widths follow the names' lengths, where
// note names ("B0", "F#1", "G#2", "D#4") would be of one width and no set would draw nothing.
// The view keys belong to the main editor once it is the front window: its title bar is clicked
// first (the track window is in front after a start).
//
// Moving the track to another set: the set's name above the rows ("Standard Kit", the line of
// ink just above the first row) pressed with Option held opens the sets; the pointer moves one
// item down to "Compact Kit" and is released. The notes of a second file (35, 45, 54, 57, 42)
// move to the new set's sounds: 36, 44, 47, 45, 40 (the same name, or the nearest weight: Low
// Tom ties between the toms on 43 and 44 and takes the higher note), as the song saved with
// Save As holds them; Undo (Control-Z) puts the notes back, as the next save holds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/memory/mac_types.h"
#include "tests/acceptance/missing_outputs.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/jack_midi_clients.h"
#include "tests/shell/program/saved_notes.h"

namespace acceptance {
namespace {

// The notes one after the other, a quarter note each (96 ticks), the first after lead ticks.
void WriteDrumSong(const std::string& path, const std::vector<uint8_t>& notes, uint32_t lead = 0) {
  std::vector<uint8_t> track;
  for (int shift = 21; shift > 0; shift -= 7)
    if (lead >> shift) track.push_back(uint8_t(0x80 | ((lead >> shift) & 0x7F)));
  track.push_back(uint8_t(lead & 0x7F));
  for (size_t k = 0; k < notes.size(); ++k) {
    const uint8_t n = notes[k];
    if (k > 0) track.push_back(0x00);
    for (uint8_t b : {uint8_t(0x99), n, uint8_t(100)}) track.push_back(b);
    for (uint8_t b : {uint8_t(0x60), uint8_t(0x89), n, uint8_t(0)}) track.push_back(b);
  }
  for (uint8_t b : {0x00, 0xFF, 0x2F, 0x00}) track.push_back(uint8_t(b));
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
  uint32_t size = uint32_t(track.size());
  for (int s = 24; s >= 0; s -= 8) file.push_back(uint8_t(size >> s));
  file.insert(file.end(), track.begin(), track.end());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

// The main editor's title bar where a first start draws it: the view keys are the editor's
// when it is the front window.
constexpr int kEditorTitleX = 700, kEditorTitleY = 220;

bool Dark(uint32_t c) { return ((c >> 16) & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && (c & 0xFF) < 0x60; }

// A line of ink: its rows and the horizontal extent of its ink.
struct InkLine {
  int top = 0, bottom = 0, left = 0, right = 0;
  int Width() const { return right - left; }
};

// Lines of dark pixels that were not dark before, within x < limit; a line is a run of rows that
// hold such pixels.
std::vector<InkLine> NewInkLines(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after, int width,
                                 int height, int limit) {
  std::vector<InkLine> lines;
  bool open = false;
  for (int y = 0; y < height; ++y) {
    int left = width, right = -1;
    for (int x = 0; x < std::min(width, limit); ++x) {
      size_t i = size_t(y) * size_t(width) + size_t(x);
      if (Dark(after[i]) && !Dark(before[i])) left = std::min(left, x), right = std::max(right, x);
    }
    if (right < 0) {
      open = false;
      continue;
    }
    if (!open) lines.push_back(InkLine{y, y, left, right});
    InkLine& l = lines.back();
    l.bottom = y, l.left = std::min(l.left, left), l.right = std::max(l.right, right);
    open = true;
  }
  return lines;
}

// Four lines spaced evenly (one row height apart, within a pixel) from the line k on.
bool EvenlySpaced(const std::vector<InkLine>& lines, size_t k) {
  int pitch = lines[k + 1].top - lines[k].top;
  if (pitch < 6 || pitch > 30) return false;
  for (size_t j = 1; j < 3; ++j)
    if (std::abs(lines[k + j + 1].top - lines[k + j].top - pitch) > 1) return false;
  return true;
}

// Four lines spaced evenly (one row height apart, within a pixel) whose widths follow the
// names: the bass drum's more than half as wide again as the cowbell's, the hi-hat's wider than
// the claves'. The first of the four lines; -1 when there are none. The last such four are the
// rows: the set's name above them can stand a row height above the first.
int FirstDrumNameLine(const std::vector<InkLine>& lines) {
  int found = -1;
  for (size_t k = 0; k + 3 < lines.size(); ++k) {
    if (!EvenlySpaced(lines, k)) continue;
    const InkLine &bass = lines[k], &hat = lines[k + 1], &bell = lines[k + 2], &claves = lines[k + 3];
    if (bass.Width() * 2 > bell.Width() * 3 && hat.Width() > claves.Width()) found = int(k);
  }
  return found;
}

bool ShowsDrumNames(const std::vector<InkLine>& lines) { return FirstDrumNameLine(lines) >= 0; }

std::string Describe(const std::vector<InkLine>& lines) {
  std::string found;
  for (const InkLine& l : lines)
    found += " [" + std::to_string(l.top) + ".." + std::to_string(l.bottom) + " w" + std::to_string(l.Width()) + "]";
  return found;
}

// With the program started: the main editor in front and switched to its drum view by 'D';
// the lines of ink the view drew in the window's left half.
std::vector<InkLine> ShowDrumView(UserSession& session, bool (*shown)(const std::vector<InkLine>&)) {
  EXPECT_TRUE(session.WaitUntilWindowsShown());
  session.x().Click(kEditorTitleX, kEditorTitleY);
  EXPECT_TRUE(session.WaitUntilSettled());
  std::vector<uint32_t> before = session.Screen();
  session.Key("d");
  EXPECT_TRUE(session.WaitUntilSettled());
  const int width = session.x().windowWidth(), height = session.x().windowHeight();
  std::vector<InkLine> lines;
  WaitUntil([&] {
    lines = NewInkLines(before, session.Screen(), width, height, width / 2);
    return shown(lines);
  });
  return lines;
}

// The program on a MIDI file of drum notes, its drum view shown (ShowDrumView).
std::vector<InkLine> OpenDrumView(UserSession& session, const std::vector<uint8_t>& notes,
                                  bool (*shown)(const std::vector<InkLine>&)) {
  const std::string song = session.home().File("drums.mid");
  WriteDrumSong(song, notes);
  EXPECT_TRUE(session.StartProgram({song}));
  return ShowDrumView(session, shown);
}

// Save As under name: the notes of the saved song (none when it was not saved).
std::multiset<program_test::NoteKey> SavedNotes(UserSession& session, const std::string& name) {
  if (!session.NameInDialog("s", {"Control_L", "Shift_L"}, name)) return {};
  std::string path;
  if (!WaitUntil([&] { return !(path = FindBelow(session.home().path(), name + ".msd")).empty(); })) return {};
  return program_test::DocumentNotes(path);
}

std::multiset<int> SavedPitches(UserSession& session, const std::string& name) {
  std::multiset<int> pitches;
  for (const program_test::NoteKey& n : SavedNotes(session, name)) pitches.insert(std::get<1>(n));
  return pitches;
}

constexpr size_t kNoDrumRows = size_t(-1);

// The program on the song of notes 35, 42, 56 and 75 in its drum view: the lines of ink it drew,
// and the first of the four rows' names (kNoDrumRows, after a failure, when none shows).
size_t OpenFourDrumRows(UserSession& session, std::vector<InkLine>* lines) {
  *lines = OpenDrumView(session, {35, 42, 56, 75}, ShowsDrumNames);
  EXPECT_TRUE(ShowsDrumNames(*lines)) << "new ink lines:" << Describe(*lines) << "\n" << session.Errors();
  return ShowsDrumNames(*lines) ? size_t(FirstDrumNameLine(*lines)) : kNoDrumRows;
}

TEST(DrumNames, ANewInstallNamesADrumTracksRowsWithTheShippedSet) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  std::vector<InkLine> lines = OpenDrumView(session, {35, 42, 56, 75}, ShowsDrumNames);
  EXPECT_TRUE(ShowsDrumNames(lines)) << "new ink lines:" << Describe(lines) << "\n" << session.Errors();
}

// The lines with the gaps of a glyph's parts (a pixel row or two) closed.
std::vector<InkLine> Merged(const std::vector<InkLine>& lines) {
  std::vector<InkLine> merged;
  for (const InkLine& l : lines) {
    if (!merged.empty() && l.top - merged.back().bottom <= 2) {
      InkLine& m = merged.back();
      m.bottom = l.bottom, m.left = std::min(m.left, l.left), m.right = std::max(m.right, l.right);
    } else {
      merged.push_back(l);
    }
  }
  return merged;
}

// The caption: the last line that has five more below it, each a row's height (8 to 24
// pixels) below the one before; -1 when there is none.
int CaptionAboveFiveRows(const std::vector<InkLine>& lines) {
  std::vector<InkLine> merged = Merged(lines);
  int found = -1;
  for (size_t k = 0; k + 5 < merged.size(); ++k) {
    bool rows = true;
    for (size_t j = 0; j < 5; ++j) {
      int gap = merged[k + j + 1].top - merged[k + j].top;
      rows = rows && gap >= 8 && gap <= 24;
    }
    if (rows) found = int(k);
  }
  return found;
}

bool ShowsFiveRowsUnderACaption(const std::vector<InkLine>& lines) { return CaptionAboveFiveRows(lines) >= 0; }

// The drum view of five notes (35, 45, 54, 57, 42) with the set's caption pressed and the
// pointer moved one item down (to "Compact Kit") and released, with the modifiers held; false
// when the view showed no caption over five rows.
bool ChooseTheNextSet(UserSession& session, const std::vector<std::string>& modifiers) {
  std::vector<InkLine> lines = OpenDrumView(session, {35, 45, 54, 57, 42}, ShowsFiveRowsUnderACaption);
  EXPECT_TRUE(ShowsFiveRowsUnderACaption(lines)) << "new ink lines:" << Describe(lines) << "\n" << session.Errors();
  if (!ShowsFiveRowsUnderACaption(lines)) return false;
  const InkLine caption = Merged(lines)[size_t(CaptionAboveFiveRows(lines))];
  const int x = caption.left + 10, y = (caption.top + caption.bottom) / 2;
  // The sets' pop-up puts the track's set under the pointer; the next item lies a menu line
  // (16 to 24 pixels here) below it.
  session.x().Drag(x, y, x, y + 20, modifiers, 1.0);
  return session.WaitUntilSettled();
}

TEST(DrumNames, OptionChoosingAnotherSetMovesTheNotesToItsSoundsAndUndoPutsThemBack) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(ChooseTheNextSet(session, {"Alt_L"}));
  EXPECT_EQ((std::multiset<int>{36, 44, 47, 45, 40}), SavedPitches(session, "compact")) << session.Errors();
  session.Key("z", {"Control_L"});
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_EQ((std::multiset<int>{35, 45, 54, 57, 42}), SavedPitches(session, "undone")) << session.Errors();
}

// The row menus: a right-button press on the first row ("Acoustic Bass Drum", note 35) opens
// the names of the notes without a row with the first of them ("Bass Drum 1", note 36) under the
// pointer, and its release there gives the row that note: the row's events move to 36, as the
// saved song holds them. A press on the place below the last row opens the same names (and
// "All Notes"); its release gives the first of them a row, a fifth line of the list.
TEST(DrumNames, TheRowMenusGiveARowAnotherSoundAndAddARow) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  std::vector<InkLine> lines;
  const size_t first = OpenFourDrumRows(session, &lines);
  ASSERT_NE(kNoDrumRows, first);
  const int pitch = lines[first + 1].top - lines[first].top;
  const int x = lines[first].left + 10, rowY = (lines[first].top + lines[first].bottom) / 2;
  session.x().Drag(x, rowY, x, rowY, {}, 0.5, 3);
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_EQ((std::multiset<int>{36, 42, 56, 75}), SavedPitches(session, "another")) << session.Errors();

  std::vector<uint32_t> before = session.Screen();
  const int addY = rowY + 4 * pitch;
  session.x().Drag(x, addY, x, addY, {}, 0.5);
  ASSERT_TRUE(session.WaitUntilSettled());
  const int width = session.x().windowWidth(), height = session.x().windowHeight();
  std::vector<InkLine> added;
  EXPECT_TRUE(WaitUntil([&] {
    added = NewInkLines(before, session.Screen(), width, height, width / 2);
    for (const InkLine& l : added)
      if (std::abs(l.top - (lines[first + 3].top + pitch)) <= 3 && l.Width() > 20) return true;
    return false;
  })) << "no fifth row; new ink lines:" << Describe(added) << "\n" << session.Errors();
}

// How many dark pixels the square of a row's mark box holds: its frame some 24, filled 49. The
// box's rows are those its left edge darkens around the row's middle (what lay under the list
// before the drum view makes the row's new ink shorter than the box).
int BoxInk(UserSession& session, const InkLine& row, int boxLeft) {
  const int width = session.x().windowWidth();
  const std::vector<uint32_t> screen = session.Screen();
  const auto dark = [&](int x, int y) {
    return y >= 0 && size_t(y) * size_t(width) + size_t(x) < screen.size() && Dark(screen[size_t(y) * size_t(width) + size_t(x)]);
  };
  int top = (row.top + row.bottom) / 2, bottom = top;
  while (top > row.top - 4 && dark(boxLeft, top - 1)) --top;
  while (bottom < row.bottom + 4 && dark(boxLeft, bottom + 1)) ++bottom;
  int ink = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = boxLeft; x < boxLeft + 7; ++x) ink += dark(x, y) ? 1 : 0;
  return ink;
}

// The mark boxes before each row's name: a click on the first box of row 1 mutes it (its box
// fills); a click on the second box of row 3 solos it, and the first boxes of the other rows
// fill as their notes fall silent, while row 3's stays a frame; a second click on row 3's solo
// box lets every row but the muted first sound again.
TEST(DrumNames, TheRowBoxesMuteAndSoloARowsNote) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  std::vector<InkLine> lines;
  const size_t first = OpenFourDrumRows(session, &lines);
  ASSERT_NE(kNoDrumRows, first);
  const InkLine rows[4] = {lines[first], lines[first + 1], lines[first + 2], lines[first + 3]};
  const int muteX = rows[0].left, soloX = rows[0].left + 10;
  const auto filled = [&](int row, int boxLeft) { return BoxInk(session, rows[row], boxLeft) > 40; };
  const auto clickBox = [&](int row, int boxLeft) {
    session.x().Click(boxLeft + 3, (rows[row].top + rows[row].bottom) / 2);
    return session.WaitUntilSettled();
  };
  for (int r = 0; r < 4; ++r) ASSERT_FALSE(filled(r, muteX) || filled(r, soloX)) << "row " << r + 1 << " starts unmarked";

  ASSERT_TRUE(clickBox(0, muteX));
  EXPECT_TRUE(WaitUntil([&] { return filled(0, muteX); })) << "row 1 muted\n" << session.Errors();
  EXPECT_FALSE(filled(1, muteX));

  ASSERT_TRUE(clickBox(2, soloX));
  EXPECT_TRUE(WaitUntil([&] { return filled(2, soloX) && filled(1, muteX) && filled(3, muteX); }))
      << "row 3 soloed silences rows 2 and 4; ink of the boxes: " << BoxInk(session, rows[2], soloX) << " "
      << BoxInk(session, rows[1], muteX) << " " << BoxInk(session, rows[3], muteX) << "\n" << session.Errors();
  EXPECT_FALSE(filled(2, muteX)) << "the soloed row sounds";

  ASSERT_TRUE(clickBox(2, soloX));
  EXPECT_TRUE(WaitUntil([&] { return !filled(2, soloX) && !filled(1, muteX) && !filled(3, muteX); }))
      << "the solo taken off\n" << session.Errors();
  EXPECT_TRUE(filled(0, muteX)) << "row 1 stays muted";
}

// The device sets: a set chosen for a track (the caption pressed without Option, one item down
// to "Compact Kit") belongs to the track's output from then on. The preferences file the
// program leaves behind has the entry of the shipped "Compact Kit" (set 129) first in its
// device-set table ('DIDS' 128), with the device key of the track's output (its device kind in
// the top byte).
TEST(DrumNames, ASetChosenForATrackIsKeptForItsOutput) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(ChooseTheNextSet(session, {}));
  EXPECT_EQ((std::multiset<int>{35, 45, 54, 57, 42}), SavedPitches(session, "kept")) << "without Option no note moves";
  session.Key("q", {"Control_L"});  // saved: quits without a question
  EXPECT_EQ(session.program().Wait(kStepWait), 0) << session.Errors();
  const std::string table = PreferencesResource(session.home().path(), FourCC("DIDS"), 128);
  ASSERT_EQ(32u, table.size()) << "the entries of the two shipped sets";
  const auto byte = [&](size_t k) { return uint8_t(table[k]); };
  EXPECT_EQ(129, byte(0) << 8 | byte(1)) << "Compact Kit";
  EXPECT_NE(0, byte(2)) << "the device kind of the track's output";
  EXPECT_NE(0, byte(4) << 8 | byte(5)) << "the device's own part of the key";
}

// The line of the set's name just above the four rows of OpenFourDrumRows; kNoDrumRows when
// there is none.
size_t CaptionLineAboveFourRows(UserSession& session, std::vector<InkLine>* lines) {
  const size_t first = OpenFourDrumRows(session, lines);
  return first == kNoDrumRows || first == 0 ? kNoDrumRows : first - 1;
}

// Keeping a track's names as a set: the set's name above the rows pressed, the pop-up's last
// row ("Save Track's Names as Set", in the lowest eighth of the pop-up's four rows) released
// on; the replace question (DLOG 526, its left edge centred across the 1240-pixel screen, its top
// where its resource places it) answered with Replace. The preferences file the program leaves
// behind holds "Standard Kit" stored again with the track's (the shipped) names, and its
// device-set entry made again: the table's first entry is now Compact Kit's (129), the last the
// kept set's, for the track's output.
TEST(DrumNames, TheCaptionKeepsTheTracksNamesAsItsSet) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  std::vector<InkLine> lines;
  const size_t captionLine = CaptionLineAboveFourRows(session, &lines);
  ASSERT_NE(kNoDrumRows, captionLine) << "no caption line above the rows";
  const std::string shipped = PreferencesResource(session.home().path(), FourCC("DSET"), 0, "Standard Kit");
  const InkLine caption = lines[captionLine];
  const int x = caption.left + 10, y = (caption.top + caption.bottom) / 2;
  ASSERT_TRUE(session.x().PopUpDragTo(x, y, [&](const std::vector<uint32_t>& before, const std::vector<uint32_t>& drawn, int* toX, int* toY) {
    const int width = session.x().windowWidth(), height = session.x().windowHeight();
    int top = height, bottom = -1;
    for (int yy = 0; yy < height; ++yy)
      for (int xx = std::max(0, x - 20); xx < std::min(width, x + 20); ++xx)
        if (before[size_t(yy) * size_t(width) + size_t(xx)] != drawn[size_t(yy) * size_t(width) + size_t(xx)])
          top = std::min(top, yy), bottom = std::max(bottom, yy);
    if (bottom < 0) return false;
    *toX = x, *toY = bottom - (bottom - top) / 8;
    return true;
  })) << "no pop-up\n" << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
  constexpr int kReplaceX = (1240 - 360) / 2 + 306, kReplaceY = 120 + 104;
  session.x().Click(kReplaceX, kReplaceY);
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_EQ((std::multiset<int>{35, 42, 56, 75}), SavedPitches(session, "keptnames")) << session.Errors();
  session.Key("q", {"Control_L"});
  EXPECT_EQ(session.program().Wait(kStepWait), 0) << session.Errors();
  EXPECT_EQ(shipped, PreferencesResource(session.home().path(), FourCC("DSET"), 0, "Standard Kit")) << "the same names";
  const std::string table = PreferencesResource(session.home().path(), FourCC("DIDS"), 128);
  ASSERT_EQ(32u, table.size());
  const auto setId = [&](size_t k) { return uint8_t(table[16 * k]) << 8 | uint8_t(table[16 * k + 1]); };
  EXPECT_EQ(129, setId(0)) << "Compact Kit's entry now comes first";
  EXPECT_NE(129, setId(1)) << "the kept set's entry, made again, comes last";
  EXPECT_NE(0, uint8_t(table[18])) << "for the track's output";
}

// Pressing a drum row: the drum song made into a document on a JACK MIDI client of the test's
// (missing_outputs.h); the second row ("Closed Hi-Hat", note 42) pressed and the pointer moved
// down over the third and fourth rows before the release. The client hears the pressed row's
// note once, on and off, and no note of the rows the pointer passed over (those a held
// keyboard would sound); the row is dragged to the place of the fourth (the others move up
// one), where its label shows inverted, its row selected.
TEST(DrumNames, APressOnARowSoundsItsNoteOnceAndSelectsTheRow) {
  program_test::MidiCapture capture;
  if (!capture.Open("drumrowcap-")) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string song = session.home().File("drums.mid");
  WriteDrumSong(song, {35, 42, 56, 75});
  const std::string document = session.home().File("drums.msd");
  ASSERT_EQ("", WriteDocumentOnMidiOut1(document, song));
  ASSERT_TRUE(session.StartProgram({document}));
  ASSERT_EQ("", ChooseOutputForMissing(session, capture.Name()));
  std::vector<InkLine> lines = ShowDrumView(session, ShowsDrumNames);
  ASSERT_TRUE(ShowsDrumNames(lines)) << "new ink lines:" << Describe(lines) << "\n" << session.Errors();
  const size_t first = size_t(FirstDrumNameLine(lines));
  const InkLine hat = lines[first + 1];
  // Pressed on the label's text, right of the row's mute and solo boxes.
  const int x = hat.right - 3, y = (hat.top + hat.bottom) / 2, below = (lines[first + 3].top + lines[first + 3].bottom) / 2;
  const size_t heardBefore = capture.Events().size();
  const int32_t stallsBefore = capture.Stalls();
  session.x().Drag(x, y, x, below, {}, 0.3);
  ASSERT_TRUE(session.WaitUntilSettled());

  std::vector<std::pair<bool, int>> notes;
  const bool ended = WaitUntil([&] {
    notes.clear();
    std::vector<program_test::CapturedEvent> events = capture.Events();
    for (size_t i = heardBefore; i < events.size(); ++i) {
      const program_test::CapturedEvent& e = events[i];
      int kind = e.bytes[0] & 0xF0;
      if (e.size == 3 && (kind == 0x90 || kind == 0x80)) notes.push_back({kind == 0x90 && e.bytes[2] > 0, e.bytes[1]});
    }
    return notes.size() >= 2;
  });
  std::string heard;
  for (const auto& n : notes) heard += (n.first ? "on " : "off ") + std::to_string(n.second) + " ";
  // A cycle the loaded server overran may lose a message: then what was heard is of the
  // pressed row's note alone.
  const bool overran = capture.Stalls() != stallsBefore;
  if (!ended && overran) {
    EXPECT_FALSE(notes.empty()) << "nothing heard";
    for (const auto& n : notes) EXPECT_EQ(42, n.second) << heard;
  } else {
    ASSERT_TRUE(ended) << "heard: " << heard << "\n" << session.Errors();
    EXPECT_EQ((std::vector<std::pair<bool, int>>{{true, 42}, {false, 42}}), notes) << heard;
  }

  // The selected row's band, now at the fourth row: the hi-hat label's width, mostly dark where
  // the label was light.
  const InkLine fourth = lines[first + 3];
  std::vector<uint32_t> band = session.x().Grab(hat.left, fourth.top, hat.right + 1, fourth.top + hat.bottom - hat.top + 1);
  ASSERT_FALSE(band.empty());
  const size_t dark = size_t(std::count_if(band.begin(), band.end(), Dark));
  EXPECT_GT(dark * 2, band.size()) << "the pressed row's label is not shown selected";
}

// A pixel of a drum note's colour: far from grey (the list, the grid and the text are grey).
bool Coloured(uint32_t c) {
  int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
  return std::max({r, g, b}) - std::min({r, g, b}) > 0x60;
}

// The first x right of from at which row y..y+h of the screen holds a coloured pixel, -1 none.
int FirstColouredX(const std::vector<uint32_t>& screen, int width, int from, int top, int bottom) {
  for (int x = from; x < width; ++x)
    for (int y = top; y <= bottom; ++y)
      if (Coloured(screen[size_t(y) * size_t(width) + size_t(x)])) return x;
  return -1;
}

// The lane beside the four rows' list: a row's height, the lane's left (right of the longest
// label, which the list's edge cuts) and each row's top.
struct FourRowLane {
  std::vector<InkLine> lines;
  size_t first = kNoDrumRows;
  int pitch = 0, from = 0;
  int RowTop(size_t k) const { return lines[first].top - 1 + int(k) * pitch; }
  // The x of each row's first hit on the screen now (-1 for a row without one).
  std::vector<int> FirstHits(UserSession& session) const {
    const int width = session.x().windowWidth();
    const std::vector<uint32_t> screen = session.Screen();
    std::vector<int> starts(4, -1);
    for (size_t k = 0; k < 4; ++k) starts[k] = FirstColouredX(screen, width, from, RowTop(k) + 1, RowTop(k) + pitch - 2);
    return starts;
  }
};

// The program on the four rows' song in its drum view (OpenFourDrumRows); false when the
// list does not show.
bool OpenFourRowLane(UserSession& session, FourRowLane* lane) {
  lane->first = OpenFourDrumRows(session, &lane->lines);
  if (lane->first == kNoDrumRows) return false;
  lane->pitch = lane->lines[lane->first + 1].top - lane->lines[lane->first].top;
  for (size_t k = lane->first; k < lane->first + 4; ++k) lane->from = std::max(lane->from, lane->lines[k].right + 1);
  return true;
}

bool EachRowFurtherRight(const std::vector<int>& s) { return s[0] > 0 && s[1] > s[0] && s[2] > s[1] && s[3] > s[2]; }

std::string Hits(const std::vector<int>& s) {
  return std::to_string(s[0]) + " " + std::to_string(s[1]) + " " + std::to_string(s[2]) + " " + std::to_string(s[3]);
}

// The drum lane: the four notes (35, 42, 56, 75, one after the other) are drawn each on the row
// of its name, right of the list: row 1's bar starts first, each next row's further right; a
// click on a note selects it, which its colour shows.
// Then Select All, a click on the third row's name and the delete key (Clear) take the cowbell's note and its row
// away: the claves move up to the third row, where the lane now shows their note.
TEST(DrumNames, TheDrumLaneDrawsEachNoteOnItsRowAndClearTakesARowAway) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  FourRowLane lane;
  ASSERT_TRUE(OpenFourRowLane(session, &lane));
  const int width = session.x().windowWidth();
  const std::vector<InkLine>& lines = lane.lines;
  const size_t first = lane.first;
  const int pitch = lane.pitch;
  const auto rowTop = [&](size_t k) { return lane.RowTop(k); };
  std::vector<int> starts;
  EXPECT_TRUE(WaitUntil([&] { return EachRowFurtherRight(starts = lane.FirstHits(session)); }))
      << "the rows' first note x: " << Hits(starts) << "\n" << session.Errors();
  const std::vector<int> drawn = starts;
  // A click on the first row's note selects it: it takes the darker colour of selected notes.
  const int noteY = rowTop(0) + pitch / 2;
  const auto brightness = [&](int x, int y) {
    uint32_t c = session.Screen()[size_t(y) * size_t(width) + size_t(x)];
    return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF);
  };
  const int plain = brightness(drawn[0] + 3, noteY);
  session.x().Click(drawn[0] + 3, noteY);
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_TRUE(WaitUntil([&] { return brightness(drawn[0] + 3, noteY) * 3 < plain * 2; }))
      << "the clicked note is not shown selected: " << plain << " then " << brightness(drawn[0] + 3, noteY) << "\n"
      << session.Errors();

  const InkLine bell = lines[first + 2];
  session.Key("a", {"Control_L"});  // Select All: the whole song's time
  ASSERT_TRUE(session.WaitUntilSettled());
  session.x().Click(bell.right - 3, (bell.top + bell.bottom) / 2);
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("BackSpace");
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_TRUE(WaitUntil([&] {
    starts = lane.FirstHits(session);
    return starts[0] == drawn[0] && starts[1] == drawn[1] && starts[2] == drawn[3] && starts[3] < 0;
  })) << "after Clear: " << Hits(starts) << "\n"
      << session.Errors();
  EXPECT_EQ((std::multiset<int>{35, 42, 75}), SavedPitches(session, "cleared")) << session.Errors();
}

// The paint tool's button where a first start draws the main editor's tool bar.
constexpr int kPaintToolX = 94, kPaintToolY = 236;

// The pencil (its key, W) and the paint tool in the drum lane of the four rows (35, 42, 56, 75,
// a quarter note apart; the rows in note order, as their names show): a pencil click near the
// top of the third row (the cowbell's, 56) where that row has no hit writes a 56 at the first
// note's time, loud (its height in the row); a pencil click on the hi-hat's hit (row 2) erases
// it; the paint tool (a first start's brush) dragged along the fourth row (the claves', 75)
// paints only 75s. The rows are
// the map's, not the keyboard's rows at those heights: the saved song holds those notes.
TEST(DrumNames, ThePencilAndThePaintToolDrawTheRowsNotes) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  FourRowLane lane;
  ASSERT_TRUE(OpenFourRowLane(session, &lane));
  const int width = session.x().windowWidth();
  const int pitch = lane.pitch;
  const auto rowTop = [&](size_t k) { return lane.RowTop(k); };
  std::vector<int> starts;
  ASSERT_TRUE(WaitUntil([&] { return EachRowFurtherRight(starts = lane.FirstHits(session)); }))
      << "the lane's hits: " << Hits(starts) << "\n" << session.Errors();
  const std::multiset<program_test::NoteKey> opened = SavedNotes(session, "opened");
  ASSERT_EQ(4u, opened.size()) << session.Errors();
  const long firstTick = std::get<0>(*opened.begin());

  session.Key("w");  // the pencil
  ASSERT_TRUE(session.WaitUntilSettled());
  session.x().Click(starts[0] + 1, rowTop(2) + 2);
  ASSERT_TRUE(session.WaitUntilSettled());
  session.x().Click(starts[1] + 2, rowTop(1) + pitch / 2);
  ASSERT_TRUE(session.WaitUntilSettled());
  std::multiset<program_test::NoteKey> drawn = SavedNotes(session, "pencilled");
  std::multiset<int> pitches;
  for (const program_test::NoteKey& n : drawn) pitches.insert(std::get<1>(n));
  EXPECT_EQ((std::multiset<int>{35, 56, 56, 75}), pitches) << "a 56 drawn, the 42 erased\n" << session.Errors();
  for (const program_test::NoteKey& n : drawn) {
    if (std::get<1>(n) != 56 || std::get<0>(n) != firstTick) continue;
    EXPECT_GT(std::get<2>(n), 80) << "pressed near the top of its row: loud";
  }

  session.x().Click(kPaintToolX, kPaintToolY);
  ASSERT_TRUE(session.WaitUntilSettled());
  const int paintX = std::min(width - 200, starts[3] + 4 * (starts[1] - starts[0]));
  session.x().Drag(paintX, rowTop(3) + pitch / 2, paintX + 150, rowTop(3) + pitch / 2);
  ASSERT_TRUE(session.WaitUntilSettled());
  pitches.clear();
  for (const program_test::NoteKey& n : SavedNotes(session, "painted")) pitches.insert(std::get<1>(n));
  EXPECT_GT(pitches.count(75), 1u) << "a 75 painted: " << ::testing::PrintToString(pitches) << "\n" << session.Errors();
  EXPECT_EQ(pitches.size(), pitches.count(35) + pitches.count(56) + pitches.count(75))
      << "only the rows' notes: " << ::testing::PrintToString(pitches);
}

// A drum list longer than its pane scrolls: the drum view of 47 notes (35..81, played after the
// first forty bars, so that the lane beside the list shows none of them) has more rows than the
// pane shows (the rows found by their mark boxes). Three steps of the mouse wheel down over the
// pane bring the fourth row up under the caption: the list's picture below its first rows is the
// one it showed three rows lower down; three steps up bring the first picture back.
TEST(DrumNames, ALongDrumListScrollsUnderItsCaption) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  std::vector<uint8_t> notes;
  for (uint8_t n = 35; n <= 81; ++n) notes.push_back(n);
  const std::string song = session.home().File("drums.mid");
  WriteDrumSong(song, notes, 40 * 4 * 96);
  ASSERT_TRUE(session.StartProgram({song}));
  ASSERT_TRUE(session.WaitUntilWindowsShown());
  session.x().Click(kEditorTitleX, kEditorTitleY);
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("d");
  ASSERT_TRUE(session.WaitUntilSettled());
  const int width = session.x().windowWidth(), height = session.x().windowHeight();
  // The rows: the mark boxes down one column of the list (dark runs of 5 to 9 pixels, a row
  // height apart); the longest such run of boxes in the list's left quarter.
  const auto boxRows = [&](int* boxX) {
    const std::vector<uint32_t> screen = session.Screen();
    std::vector<int> best;
    for (int x = 0; x < width / 4; ++x) {
      std::vector<int> tops;
      for (int y = 0; y < height; ++y) {
        int end = y;
        while (end < height && Dark(screen[size_t(end) * size_t(width) + size_t(x)])) ++end;
        if (end - y >= 5 && end - y <= 9) tops.push_back(y);
        y = end;
      }
      for (size_t k = 0; k + 1 < tops.size(); ++k) {
        size_t j = k + 1;
        const int step = tops[k + 1] - tops[k];
        while (j + 1 < tops.size() && tops[j + 1] - tops[j] == step) ++j;
        if (step >= 8 && step <= 24 && j - k + 1 > best.size()) best.assign(tops.begin() + std::ptrdiff_t(k), tops.begin() + std::ptrdiff_t(j + 1)), *boxX = x;
      }
    }
    return best;
  };
  int boxX = 0;
  std::vector<int> rows;
  ASSERT_TRUE(WaitUntil([&] { return (rows = boxRows(&boxX)).size() >= 8; })) << rows.size() << " rows\n" << session.Errors();
  ASSERT_LT(rows.size(), notes.size()) << "the pane shows every row: nothing to scroll";
  // The list's picture: the boxes and the names' first letters, from the third row to the last.
  const int left = boxX, right = boxX + 60;
  const int pitch = rows[1] - rows[0];
  const int top = rows[2] - 1, bottom = rows.back() + pitch - 2;
  const auto picture = [&] { return session.x().Grab(left, top, right + 1, bottom + 1); };
  const int w = right + 1 - left, h = bottom + 1 - top;
  // The share of the picture's pixels (above its lowest `shift` rows) that now stand `shift`
  // rows higher.
  const auto matchedShifted = [&](const std::vector<uint32_t>& from, const std::vector<uint32_t>& to, int shift) {
    size_t same = 0, all = 0;
    for (int y = 0; y + shift < h; ++y)
      for (int x = 0; x < w; ++x, ++all) same += to[size_t(y) * size_t(w) + size_t(x)] == from[size_t(y + shift) * size_t(w) + size_t(x)];
    return all ? double(same) / double(all) : 0.0;
  };
  const std::vector<uint32_t> first = picture();
  ASSERT_EQ(size_t(w) * size_t(h), first.size());
  // The wheel over the lane, right of the list (the pointer over a row would light it up).
  const int x = std::min(width - 40, right + 100), y = rows[3] + pitch / 2;
  session.x().Wheel(x, y, false, 3);
  ASSERT_TRUE(session.WaitUntilSettled());
  int shift = -1;
  double best = 0;
  EXPECT_TRUE(WaitUntil([&] {
    const std::vector<uint32_t> now = picture();
    if (now.size() != first.size()) return false;
    best = 0, shift = -1;
    for (int s = 1; s < h / 2; ++s)
      if (double m = matchedShifted(first, now, s); m > best) best = m, shift = s;
    return best > 0.98 && shift == 3 * pitch;
  })) << "the list moved up " << shift << " pixels (rows " << pitch << " high), " << best * 100 << "% alike\n"
      << session.Errors();
  session.x().Wheel(x, y, true, 3);
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_TRUE(WaitUntil([&] { return matchedShifted(first, picture(), 0) > 0.98; }))
      << "the first rows are not back: " << matchedShifted(first, picture(), 0) * 100 << "% alike\n" << session.Errors();
}

// A pixel of the highlight colour (a light blue).
bool Highlighted(uint32_t c) {
  int r = int((c >> 16) & 0xFF), b = int(c & 0xFF);
  return b > 0xC0 && b - r > 0x40;
}

// The pointer over the drum list: the row under it shows its label band in the highlight
// colour; moved to the next row, that row lights up and the first is drawn plain again; over
// the lane the row at the pointer's height lights up.
TEST(DrumNames, TheRowUnderThePointerLightsUp) {
  constexpr int kLaneX = 700;  // the drum lane, right of the list where a first start draws it
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  std::vector<InkLine> lines;
  const size_t first = OpenFourDrumRows(session, &lines);
  ASSERT_NE(kNoDrumRows, first);
  const auto lit = [&](const InkLine& row) {
    std::vector<uint32_t> band = session.x().Grab(row.left, row.top, row.right + 1, row.bottom + 1);
    return !band.empty() && size_t(std::count_if(band.begin(), band.end(), Highlighted)) * 3 > band.size();
  };
  const InkLine hat = lines[first + 1], bell = lines[first + 2];
  session.x().MoveTo(hat.right - 3, (hat.top + hat.bottom) / 2);
  EXPECT_TRUE(WaitUntil([&] { return lit(hat) && !lit(bell); })) << "row 2 under the pointer\n" << session.Errors();
  session.x().MoveTo(bell.right - 3, (bell.top + bell.bottom) / 2);
  EXPECT_TRUE(WaitUntil([&] { return lit(bell) && !lit(hat); })) << "row 3 under the pointer\n" << session.Errors();
  // Over the lane beside the list, at row 2's height: row 2 lights up again.
  session.x().MoveTo(kLaneX, (hat.top + hat.bottom) / 2);
  EXPECT_TRUE(WaitUntil([&] { return lit(hat) && !lit(bell); })) << "row 2 beside the pointer\n" << session.Errors();
}

}  // namespace
}  // namespace acceptance
