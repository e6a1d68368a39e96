// A song made where its tracks played through "MIDI Out 1" (a serial port, which nothing serves
// here) opened from the command line: the program asks for a replacement in its Missing
// Outputs dialog, which the user cancels and opens again from the Options menu; clicks a JACK
// MIDI synth of the test's own among the outputs that are here, then OK, then Space; the synth
// receives the song's notes.
//
// The song is a document the program saved itself (a MIDI file opened and saved under a name
// the user types), its tracks then moved to that port with the song code, as another machine
// would have saved them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/acceptance/missing_outputs.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/jack_midi_clients.h"
#include "tests/shell/program/saved_notes.h"

namespace acceptance {
namespace {

// Options > Missing Outputs…, where a first start draws the menu.
constexpr int kMissingOutputsY = 91;

TEST(RemapMissingOutputs, TheOutputChosenInTheDialogPlaysTheSong) {
  program_test::MidiCapture synth;
  if (!synth.Open("remapsynth-")) GTEST_SKIP() << "no JACK server runs";
  std::string why;
  const std::vector<int> pitches = {60, 62, 64, 65, 67, 69};

  UserSession session;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  // Made elsewhere: the MIDI file opened and saved, its tracks then on MIDI Out 1.
  const std::string document = session.home().File("elsewhere.msd");
  ASSERT_EQ("", MakeDocumentOnMidiOut1FromFile(document, program_test::WriteQuarterNotes(session.home().File("notes.mid"), pitches,
                                                                                         std::vector<int>(pitches.size(), 100))));
  ASSERT_TRUE(session.StartProgram({document}));
  // Cancelled at first, the dialog comes again from Options > Missing Outputs…
  int left = 0, bottom = 0;
  ASSERT_TRUE(WaitUntil([&] { return FindEntryList(session, &left, &bottom); })) << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("Escape");
  ASSERT_TRUE(WaitUntil([&] { return !FindEntryList(session, &left, &bottom); })) << "Cancel left the dialog up";
  ASSERT_TRUE(session.WaitUntilSettled());
  session.x().Drag(kOptionsX, kMenuBarY, kOptionsItemX, kMissingOutputsY);
  ASSERT_EQ("", ChooseOutputForMissing(session, synth.Name()));
  EXPECT_EQ("", HearSongOn(session, synth, pitches));
}

}  // namespace
}  // namespace acceptance
