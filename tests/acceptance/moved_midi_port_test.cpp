// A JACK MIDI port that a saved song plays through, changed on the server between two runs of
// the program. The song (made elsewhere, its tracks on "MIDI Out 1") is opened, its Missing
// Outputs dialog answered with a JACK synth of the test's own, saved with Control-S, and the
// program quits. Before the second run the synth's port is renamed (the client keeps its
// name), or the synth quits and another client takes its place.
//
// The program keeps its port table in the preferences and knows a port by the server's full
// name of it, so either way the song's port (a place in that table) is absent on the second
// run and the dialog comes again; the new port takes a place of its own rather than the song's
// port's. For the renamed port the dialog proposes the port of the nearest name, the renamed
// one: OK alone plays the song there. For the port that is gone the user clicks the new client
// among the outputs, and the song plays there.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/acceptance/missing_outputs.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/jack_midi_clients.h"

namespace acceptance {
namespace {

const std::vector<int> kPitches = {60, 62, 64, 65, 67, 69};

// The port renamed "input" from "in": its old entry is absent, and the dialog proposes the
// present port of the nearest name, the renamed one; OK takes it.
TEST(MovedMidiPort, ARenamedPortIsProposedByItsNameOnTheNextRun) {
  program_test::MidiCapture synth;
  if (!synth.Open("movedsynth-")) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string document = session.home().File("moved.msd");
  ASSERT_EQ("", SaveSongPlayingOn(session, document, synth, kPitches));

  ASSERT_TRUE(synth.RenamePort("input"));
  ASSERT_TRUE(session.StartProgram({document}));
  ASSERT_EQ("", AcceptProposedOutputs(session));
  EXPECT_EQ("", HearSongOn(session, synth, kPitches));
}

// The synth gone and another client there: the dialog offers the new client's port.
TEST(MovedMidiPort, APortThatIsGoneIsOfferedForRemappingOnTheNextRun) {
  auto synth = std::make_unique<program_test::MidiCapture>();
  if (!synth->Open("gonesynth-")) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string document = session.home().File("gone.msd");
  ASSERT_EQ("", SaveSongPlayingOn(session, document, *synth, kPitches));

  synth.reset();
  program_test::MidiCapture other;
  ASSERT_TRUE(other.Open("othersynth-"));
  ASSERT_TRUE(session.StartProgram({document}));
  ASSERT_EQ("", ChooseOutputForMissing(session, other.Name()));
  EXPECT_EQ("", HearSongOn(session, other, kPitches));
}

}  // namespace
}  // namespace acceptance
