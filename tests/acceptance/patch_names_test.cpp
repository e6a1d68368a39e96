// Patch names of a track's output as a user meets them. A song plays through a JACK synth of
// the test's own (its first run answers the Missing Outputs dialog with the synth and saves
// it); the user's preferences then hold a program-names file that gives the synth's port a
// patch list ("Ramp 0" to "Ramp 127", bank 133), as an instrument definition file imported
// for the port leaves it. On the next run the main editor (Window > Editor, Control-4) shows
// the track's program (0) by its name: a line of ink in the patch field as wide as "Ramp 0",
// where the number would be far narrower. A press on the program field below it opens the
// list's names; the patch chosen there reaches the synth as the list's bank select and the
// program change, and the saved song keeps it; with Option held the field renames the patch
// instead. The event list's cell of a program change offers the same names. A track that
// plays an instrument of the table without names chooses its program by number: the
// instrument's bank select goes before it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "base/preferences_file.h"
#include "platform/files/folders.h"
#include "sequencer/midi/assignment_table.h"
#include "sequencer/midi/instrument_definitions.h"
#include "sequencer/midi/program_names_file.h"
#include "song/instruments/instrument_assignments.h"
#include "song/instruments/instrument_record.h"
#include "song/prefs/preferences_assignments.h"
#include "tests/acceptance/missing_outputs.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/saved_notes.h"
#include "tests/shell/program/jack_midi_clients.h"
#include "tests/song/smf/smf_bytes.h"

namespace acceptance {
namespace {

const std::vector<int> kPitches = {60, 64, 67};

// The editor's patch field (the tool bar's first row), where a first start places it.
struct Area {
  int left, top, right, bottom;
};
constexpr Area kPatchField{333, 230, 406, 242};
// The program field, the tool bar's row below the patch field.
constexpr int kProgramX = 365, kProgramY = 250;
// The pixels of the box around the program field that the pop-up of 128 names changes at the
// least: far more than the field's own highlight or the play bar passing by it.
constexpr size_t kNamesPopUpPixels = 3000;
// The rows of a pop-up the program draws itself.
constexpr int kPopUpRow = 16;
// "Ramp 0" is some 36 pixels wide, the number "000" less than 20.
constexpr int kNameWidth = 28;
// Window > Event List, and the data cell of the list's second row, where the program places
// them when the list was never open.
constexpr int kEventListItemX = 505, kEventListItemY = 182;
constexpr int kPatchCellX = 951, kPatchRowY = 161;

bool Dark(uint32_t c) { return ((c >> 16) & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && (c & 0xFF) < 0x60; }

// How wide the text in the area is: from its first column of ink to its last.
int InkWidth(UserSession& session, const Area& area, bool (*ink)(uint32_t)) {
  const int width = session.x().windowWidth();
  const std::vector<uint32_t> screen = session.Screen();
  int left = area.right, right = area.left - 1;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (size_t(y) * size_t(width) + size_t(x) < screen.size() && ink(screen[size_t(y) * size_t(width) + size_t(x)]))
        left = std::min(left, x), right = std::max(right, x);
  return right - left + 1;
}

// A second list of the port, in bank 200 (MSB 1, LSB 72), for the track to be moved to.
const std::string kOtherList = ".Patch Names\r\n[Other Bank]\r\n0=Other 0\r\n.Instrument Definitions\r\n[Synth]\r\nPatch[200]=Other Bank\r\n";

// The program-names file of the user's preferences, written with the program's own code: the
// port's patch list of 128 named patches in bank 133, and what more lists are given.
bool WritePatchListFor(const std::string& home, int port, const std::string& more = "") {
  const std::string prefs = home + "/.config/Zarin";
  mkdir((home + "/.config").c_str(), 0700);
  mkdir(prefs.c_str(), 0700);
  RegisterStandardFolder(kPreferencesFolderType, prefs);
  ForgetPrefsFileSpec();
  DisposeAssignmentTableBlock(&gInstrumentAssignments);
  std::string text = ".Patch Names\r\n[Ramp Bank]\r\n";
  for (int n = 0; n < 128; ++n) text += std::to_string(n) + "=Ramp " + std::to_string(n) + "\r\n";
  text += ".Instrument Definitions\r\n[Synth]\r\nPatch[133]=Ramp Bank\r\n" + more;
  const AssignmentOutput output{kDeviceKindMidiPort, uint8_t(port), 0, 0};
  bool written = ReadInstrumentDefinitionText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), output) ==
                     noErr &&
                 WriteProgramNamesFile() == noErr;
  DisposeAssignmentTableBlock(&gInstrumentAssignments);
  ForgetPrefsFileSpec();
  return written;
}

// The song made, played on the synth and saved; the port's patch list written into the
// preferences; the program started again on the song and its editor brought to the front.
// "" or what failed.
std::string StartOnSongWithPatchList(UserSession& session, const program_test::MidiCapture& synth,
                                     const std::string& document, const std::string& midiFile = "",
                                     const std::string& moreLists = "") {
  std::string failed = SaveSongPlayingOn(session, document, synth, kPitches, midiFile);
  if (!failed.empty()) return failed;
  const int port = DocumentTrackPort(document);
  if (port < 0) return "the saved song has no track";
  if (!WritePatchListFor(session.home().path(), port, moreLists)) return "the patch list was not written";
  if (!session.StartProgram({document})) return "the program did not start\n" + session.Errors();
  if (!session.WaitUntilWindowsShown()) return "no windows shown\n" + session.Errors();
  if (!WaitUntil([&] { return synth.FedByProcess(session.pid()); })) return "the program did not connect to the synth";
  return session.WaitUntilSettled() ? "" : "the program did not settle";
}

// The same, the editor brought to the front (Window > Editor, Control-4).
std::string StartEditorOnSongWithPatchList(UserSession& session, const program_test::MidiCapture& synth,
                                           const std::string& document, const std::string& moreLists = "") {
  std::string failed = StartOnSongWithPatchList(session, synth, document, "", moreLists);
  if (!failed.empty()) return failed;
  session.Key("4", {"Control_L"});
  return session.WaitUntilSettled() ? "" : "the editor did not settle";
}

// A format-0 file at 480 ticks a quarter: the quarter notes of kPitches (velocity 100) on
// channel 1, and a program change to 5 half a beat in.
std::string WriteNotesWithProgramChange(const std::string& path) {
  const uint8_t a = uint8_t(kPitches[0]), b = uint8_t(kPitches[1]), c = uint8_t(kPitches[2]);
  const Bytes file = File({Header(0, 1, 480), Track({{0, {0x90, a, 100}}, {240, {0xC0, 5}}, {240, {0x80, a, 0}},
                                                     {0, {0x90, b, 100}}, {480, {0x80, b, 0}}, {0, {0x90, c, 100}},
                                                     {480, {0x80, c, 0}}, {0, EndOfTrack()}})});
  zarin_test::WriteWholeFile(path, std::string(file.begin(), file.end()));
  return path;
}

// Control-S over the document, and the program quit once it is written.
void SaveAndQuit(UserSession& session, const std::string& document) {
  const std::string saved = zarin_test::ReadWholeFile(document);
  session.Key("s", {"Control_L"});
  ASSERT_TRUE(WaitUntil([&] { return zarin_test::ReadWholeFile(document) != saved; })) << "Control-S did not save";
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("q", {"Control_L"});
  ASSERT_EQ(0, session.program().Wait(kStepWait)) << session.Errors();
}

// The program changes and the bank selects (controllers 0 and 32) the synth received from
// the first event on.
std::vector<std::vector<int>> PatchMessages(const program_test::MidiCapture& synth, size_t first) {
  std::vector<std::vector<int>> out;
  const std::vector<program_test::CapturedEvent> events = synth.Events();
  for (size_t i = first; i < events.size(); ++i) {
    const program_test::CapturedEvent& e = events[i];
    const int kind = e.bytes[0] & 0xF0;
    if ((e.size == 3 && kind == 0xB0 && (e.bytes[1] == 0 || e.bytes[1] == 32)) || (e.size == 2 && kind == 0xC0))
      out.push_back(std::vector<int>(e.bytes, e.bytes + e.size));
  }
  return out;
}

TEST(PatchNames, TheEditorShowsTheTracksPatchByTheNameItsOutputsListGives) {
  program_test::MidiCapture synth;
  if (!synth.Open("patchsynth-")) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_EQ("", StartEditorOnSongWithPatchList(session, synth, session.home().File("patches.msd")));
  // The track's program (0, as the song was made) shows by its name in the editor.
  EXPECT_TRUE(WaitUntil([&] { return InkWidth(session, kPatchField, Dark) >= kNameWidth; }))
      << "the editor's patch field shows no name: " << InkWidth(session, kPatchField, Dark);
}

TEST(PatchNames, TheEditorsProgramFieldChoosesANamedPatchThatReachesTheOutputWithItsBank) {
  program_test::MidiCapture synth;
  if (!synth.Open("patchpick-")) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string document = session.home().File("picked.msd");
  ASSERT_EQ("", StartEditorOnSongWithPatchList(session, synth, document));
  int channel = -1;  // the track's, as its notes reached the synth
  for (const program_test::CapturedEvent& e : synth.Events())
    if (channel < 0 && e.size == 3 && (e.bytes[0] & 0xF0) == 0x90) channel = e.bytes[0] & 15;
  ASSERT_GE(channel, 0) << "the synth heard no note of the track";
  // A choice, made again when the server overran and its messages did not come: the bank
  // select and program change it sent, or none.
  auto choose = [&](int toX, int toY, bool* drawn) {
    const long from = synth.ActUntilHeard(
        [&] {
          *drawn = session.x().PopUpDrag(kProgramX, kProgramY, toX, toY, program_test::kProgramWait, kNamesPopUpPixels) && *drawn;
        },
        [&](size_t at) { return PatchMessages(synth, at).size() >= 3; }, kStepWait);
    return from < 0 ? std::vector<std::vector<int>>() : PatchMessages(synth, size_t(from));
  };

  // The pop-up opens with the track's patch under the mouse: a press and release there takes
  // it; the list's bank (133: MSB 1, LSB 5) goes first, on the track's channel.
  bool drawn = true;
  std::vector<std::vector<int>> sent = choose(kProgramX, kProgramY, &drawn);
  ASSERT_TRUE(drawn) << "the program field's pop-up was not drawn\n" << session.Errors();
  ASSERT_EQ(3u, sent.size()) << session.Errors();
  const int bank = 0xB0 | channel, program = 0xC0 | channel;
  const int first = sent[2][1];
  EXPECT_EQ((std::vector<std::vector<int>>{{bank, 0, 1}, {bank, 32, 5}, {program, first}}), sent);

  // Further down the pop-up's column stands another patch: it is sent with the bank again.
  ASSERT_TRUE(session.WaitUntilSettled());
  const int below = kProgramY + 60 < session.x().windowHeight() ? kProgramY + 60 : kProgramY - 60;
  sent = choose(kProgramX + 2, below, &drawn);
  ASSERT_TRUE(drawn) << "the pop-up was not drawn";
  ASSERT_EQ(3u, sent.size()) << session.Errors();
  const int second = sent[2][1];
  EXPECT_NE(first, second) << "the row further down took the same patch";
  EXPECT_EQ((std::vector<std::vector<int>>{{bank, 0, 1}, {bank, 32, 5}, {program, second}}), sent);

  // The saved song plays the chosen patch: its track's program change.
  ASSERT_NO_FATAL_FAILURE(SaveAndQuit(session, document));
  const std::vector<program_test::EventKey> programs = program_test::DocumentEvents(document, 0xC0);
  ASSERT_FALSE(programs.empty()) << "the saved track has no program change";
  EXPECT_EQ(second, std::get<2>(programs.back()));
}

// With Option held the program field edits the track's patch's name instead of choosing: the
// name editor comes, the name typed there is kept in the program-names file, and nothing is
// sent to the synth.
TEST(PatchNames, OptionOnTheProgramFieldRenamesTheTracksPatch) {
  program_test::MidiCapture synth;
  if (!synth.Open("patchname-")) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_EQ("", StartEditorOnSongWithPatchList(session, synth, session.home().File("renamed.msd")));
  const size_t before = synth.Events().size();
  const std::string names = session.home().path() + "/.config/Zarin/";
  auto namesFileHolds = [&](const std::string& text) {
    std::error_code failed;
    for (const auto& file : std::filesystem::directory_iterator(names, failed))
      if (zarin_test::ReadWholeFile(file.path().string()).find(text) != std::string::npos) return true;
    return false;
  };
  ASSERT_TRUE(namesFileHolds("Ramp 0"));
  const std::vector<uint32_t> screen = session.Screen();
  session.x().Drag(kProgramX, kProgramY, kProgramX, kProgramY, {"Alt_L"});
  ASSERT_TRUE(session.WaitUntilDialogUp(screen)) << "no name editor came\n" << session.Errors();
  session.Key("a", {"Control_L"});
  session.Type("Warm Pad");
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  EXPECT_TRUE(WaitUntil([&] { return namesFileHolds("Warm Pad"); })) << "the new name was not kept";
  EXPECT_TRUE(PatchMessages(synth, before).empty()) << "a patch was sent";
}

// The event list's program cell of a track whose output has patch names opens their pop-up
// (the patch under the mouse); a patch further down replaces the program change's number,
// which the saved song keeps, its time and the notes as they were.
TEST(PatchNames, TheEventListsProgramCellChoosesANamedPatch) {
  program_test::MidiCapture synth;
  if (!synth.Open("patchlist-")) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string document = session.home().File("programs.msd");
  const std::string file = WriteNotesWithProgramChange(session.home().File("programs.mid"));
  ASSERT_EQ("", StartOnSongWithPatchList(session, synth, document, file));
  const std::vector<program_test::EventKey> before = program_test::DocumentEvents(document, 0xC0);
  ASSERT_EQ(1u, before.size()) << "the saved song has no program change of its own";
  ASSERT_EQ(5, std::get<2>(before[0]));
  const auto notes = program_test::DocumentNotes(document);

  session.x().Drag(kWindowMenuX, kWindowMenuY, kEventListItemX, kEventListItemY);
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_TRUE(session.x().PopUpDrag(kPatchCellX, kPatchRowY, kPatchCellX + 2, kPatchRowY + 40))
      << "the patch names' pop-up was not drawn\n" << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_NO_FATAL_FAILURE(SaveAndQuit(session, document));
  const std::vector<program_test::EventKey> after = program_test::DocumentEvents(document, 0xC0);
  ASSERT_EQ(1u, after.size());
  EXPECT_GT(std::get<2>(after[0]), 5) << "no patch further down the pop-up was chosen";
  EXPECT_EQ(std::get<0>(before[0]), std::get<0>(after[0])) << "the program change moved";
  EXPECT_EQ(notes, program_test::DocumentNotes(document)) << "the notes changed";
}

// The patch field above the program field chooses among the output's lists: its pop-up opens
// with the track's list ("Ramp Bank") under the mouse after a "--" row, and the row below it
// ("Other Bank") sends that list's bank select on the track's channel; the saved song starts
// with it.
TEST(PatchNames, TheEditorsPatchFieldMovesTheTrackToAnotherListOfItsOutput) {
  program_test::MidiCapture synth;
  if (!synth.Open("patchbank-")) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string document = session.home().File("banked.msd");
  ASSERT_EQ("", StartEditorOnSongWithPatchList(session, synth, document, kOtherList));
  int channel = -1;
  for (const program_test::CapturedEvent& e : synth.Events())
    if (channel < 0 && e.size == 3 && (e.bytes[0] & 0xF0) == 0x90) channel = e.bytes[0] & 15;
  ASSERT_GE(channel, 0) << "the synth heard no note of the track";
  const size_t before = synth.Events().size();
  const int32_t stallsBefore = synth.Stalls();
  const int x = (kPatchField.left + kPatchField.right) / 2, y = (kPatchField.top + kPatchField.bottom) / 2;
  ASSERT_TRUE(session.x().PopUpDrag(x, y, x + 2, y + kPopUpRow)) << "the patch field's pop-up was not drawn\n"
                                                                  << session.Errors();
  const bool whole = WaitUntil([&] { return PatchMessages(synth, before).size() >= 2; });
  const int bank = 0xB0 | channel;
  const std::vector<std::vector<int>> sent = {{bank, 0, 1}, {bank, 32, 72}}, heard = PatchMessages(synth, before);
  // The choice is not made again (the pop-up now opens on the other list): a cycle the loaded
  // server overran may lose its messages, one or both; what came is of them. (The saved song
  // below shows the choice was made.)
  if (!whole && synth.Stalls() != stallsBefore) {
    std::cout << heard.size() << " of the bank selects heard: the server overran " << synth.Stalls() - stallsBefore << " times\n";
    for (const std::vector<int>& m : heard) EXPECT_NE(sent.end(), std::find(sent.begin(), sent.end(), m));
  } else {
    ASSERT_TRUE(whole) << session.Errors();
    EXPECT_EQ(sent, heard);
  }

  ASSERT_NO_FATAL_FAILURE(SaveAndQuit(session, document));
  std::vector<int> selects;
  for (const program_test::EventKey& e : program_test::DocumentEvents(document, 0xB0))
    if (std::get<2>(e) == 0 || std::get<2>(e) == 32) selects.push_back(std::get<3>(e));
  EXPECT_EQ((std::vector<int>{1, 72}), selects) << "the saved track does not start with the list's bank";
}

// A song whose track plays an instrument of the table, its bank 130 (MSB 1, LSB 2), on an
// output this machine lacks ("MIDI Out 1"): the Missing Outputs dialog answered with the synth
// moves the instrument there. In the editor the program field's numeric pop-up chooses a
// program further down: the synth receives the instrument's bank select (controller 0 with
// the MSB, then 32 with the LSB) and the program change on the instrument's channel; Space
// then plays the song's notes there, after them, and the saved song keeps the program.
TEST(PatchNames, AProgramChosenForAnInstrumentReachesItsRemappedOutputAfterTheInstrumentsBank) {
  program_test::MidiCapture synth;
  if (!synth.Open("instprog-")) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string document = session.home().File("instrument.msd");
  const std::string notes =
      program_test::WriteQuarterNotes(session.home().File("notes.mid"), kPitches, std::vector<int>(kPitches.size(), 100));
  ASSERT_EQ("", WriteDocumentOnMidiOut1(document, notes, (1 << 7) | 2));
  ASSERT_TRUE(session.StartProgram({document})) << session.Errors();
  ASSERT_EQ("", ChooseOutputForMissing(session, synth.Name()));
  ASSERT_TRUE(WaitUntil([&] { return synth.FedByProcess(session.pid()); })) << "the program does not feed the synth";
  session.Key("4", {"Control_L"});
  ASSERT_TRUE(session.WaitUntilSettled());

  // The pop-up opens with "--" (the instrument has no program yet) under the mouse; a row
  // further down is a program. Made again when the server overran and its messages did not
  // come.
  bool drawn = true;
  const int below = kProgramY + 60 < session.x().windowHeight() ? kProgramY + 60 : kProgramY - 60;
  const long from = synth.ActUntilHeard(
      [&] {
        drawn = session.x().PopUpDrag(kProgramX, kProgramY, kProgramX + 2, below, program_test::kProgramWait,
                                      kNamesPopUpPixels) && drawn;
      },
      [&](size_t at) { return PatchMessages(synth, at).size() >= 3; }, kStepWait);
  ASSERT_TRUE(drawn) << "the program field's pop-up was not drawn\n" << session.Errors();
  ASSERT_GE(from, 0) << "no bank select and program change reached the synth\n" << session.Errors();
  const std::vector<std::vector<int>> sent = PatchMessages(synth, size_t(from));
  ASSERT_EQ(3u, sent.size()) << session.Errors();
  const int program = sent[2][1];
  EXPECT_EQ((std::vector<std::vector<int>>{{0xB0, 0, 1}, {0xB0, 32, 2}, {0xC0, program}}), sent);

  ASSERT_TRUE(session.WaitUntilSettled());
  const size_t atPlay = synth.Events().size();
  ASSERT_EQ("", HearSongOn(session, synth, kPitches));
  // A program change the song plays before its first note is the chosen one.
  const std::vector<program_test::CapturedEvent> events = synth.Events();
  for (size_t i = atPlay; i < events.size() && (events[i].bytes[0] & 0xF0) != 0x90; ++i)
    if ((events[i].bytes[0] & 0xF0) == 0xC0) {
      EXPECT_EQ(program, events[i].bytes[1]) << "another program played first";
    }

  ASSERT_NO_FATAL_FAILURE(SaveAndQuit(session, document));
  const std::vector<program_test::EventKey> programs = program_test::DocumentEvents(document, 0xC0);
  ASSERT_FALSE(programs.empty()) << "the saved track has no program change";
  EXPECT_EQ(program, std::get<2>(programs.back()));
}

}  // namespace
}  // namespace acceptance
