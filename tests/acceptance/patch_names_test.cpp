// Patch names of a track's output as a user meets them. A song plays through a JACK synth of
// the test's own (its first run answers the Missing Outputs dialog with the synth and saves
// it); the user's preferences then hold a program-names file that gives the synth's port a
// patch list ("Ramp 0" to "Ramp 127", bank 133), as an instrument definition file imported
// for the port leaves it. On the next run the main editor (Window > Editor, Control-4) shows
// the track's program (0) by its name: a line of ink in the patch field as wide as "Ramp 0",
// where the number would be far narrower.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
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
#include "tests/shell/program/jack_midi_clients.h"

namespace acceptance {
namespace {

const std::vector<int> kPitches = {60, 64, 67};

// The editor's patch field (the tool bar's first row), where a first start places it.
struct Area {
  int left, top, right, bottom;
};
constexpr Area kPatchField{333, 230, 406, 242};
// "Ramp 0" is some 36 pixels wide, the number "000" less than 20.
constexpr int kNameWidth = 28;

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

// The program-names file of the user's preferences, written with the program's own code: the
// port's patch list of 128 named patches in bank 133.
bool WritePatchListFor(const std::string& home, int port) {
  const std::string prefs = home + "/.config/Zarin";
  mkdir((home + "/.config").c_str(), 0700);
  mkdir(prefs.c_str(), 0700);
  RegisterStandardFolder(kPreferencesFolderType, prefs);
  ForgetPrefsFileSpec();
  DisposeAssignmentTableBlock(&gInstrumentAssignments);
  std::string text = ".Patch Names\r\n[Ramp Bank]\r\n";
  for (int n = 0; n < 128; ++n) text += std::to_string(n) + "=Ramp " + std::to_string(n) + "\r\n";
  text += ".Instrument Definitions\r\n[Synth]\r\nPatch[133]=Ramp Bank\r\n";
  const AssignmentOutput output{kDeviceKindMidiPort, uint8_t(port), 0, 0};
  bool written = ReadInstrumentDefinitionText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), output) ==
                     noErr &&
                 WriteProgramNamesFile() == noErr;
  DisposeAssignmentTableBlock(&gInstrumentAssignments);
  ForgetPrefsFileSpec();
  return written;
}

TEST(PatchNames, TheEditorShowsTheTracksPatchByTheNameItsOutputsListGives) {
  program_test::MidiCapture synth;
  if (!synth.Open("patchsynth-")) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string document = session.home().File("patches.msd");
  ASSERT_EQ("", SaveSongPlayingOn(session, document, synth, kPitches));
  const int port = DocumentTrackPort(document);
  ASSERT_GE(port, 0);
  ASSERT_TRUE(WritePatchListFor(session.home().path(), port));

  ASSERT_TRUE(session.StartProgram({document}));
  ASSERT_TRUE(session.WaitUntilWindowsShown());
  ASSERT_TRUE(WaitUntil([&] { return synth.FedByProcess(session.pid()); }));
  session.Key("4", {"Control_L"});  // Window > Editor
  ASSERT_TRUE(session.WaitUntilSettled());
  // The track's program (0, as the song was made) shows by its name in the editor.
  EXPECT_TRUE(WaitUntil([&] { return InkWidth(session, kPatchField, Dark) >= kNameWidth; }))
      << "the editor's patch field shows no name: " << InkWidth(session, kPatchField, Dark);
}

}  // namespace
}  // namespace acceptance
