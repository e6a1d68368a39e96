// Step play as a user meets it: a song whose track plays to a JACK MIDI client of the test's
// own (chosen in the Missing Outputs dialog, missing_outputs.h), the info panel's step-play
// indicator ("St", left of the cycle indicator) clicked where a first start places the panel,
// the main editor brought to the front by its title bar and its audition tool chosen, and a
// key played on a JACK keyboard of the test's and let go: step input enters the key at the
// song's start and, advancing, plays the step's notes, the song's own first note among them,
// on the client. (The key itself may come back through the MIDI thru; only the song's notes
// tell the step.)
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/acceptance/missing_outputs.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/jack_midi_clients.h"

namespace acceptance {
namespace {

// The info panel's step-play indicator, the main editor's title bar and its audition tool (the
// tool bar's top row, left half) where a first start draws them on the 1280 x 800 screen.
constexpr int kStepPlayX = 348, kStepPlayY = 591;
constexpr int kEditorTitleX = 700, kEditorTitleY = 220;
constexpr int kAuditionToolX = 29, kAuditionToolY = 236;
// The song's notes, a quarter note each from its start (a step of the first note value, a
// quarter, holds one of them), and the key played, which none of them is.
const std::vector<int> kSongPitches = {72, 76, 79, 84};
constexpr int kKey = 40;

// Whether a note-on of one of the song's notes came from the event index from on.
bool HeardFrom(const program_test::MidiCapture& capture, size_t from) {
  const std::vector<program_test::CapturedEvent> events = capture.Events();
  for (size_t i = from; i < events.size(); ++i) {
    const program_test::CapturedEvent& e = events[i];
    if (e.size == 3 && (e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] > 0 &&
        std::find(kSongPitches.begin(), kSongPitches.end(), e.bytes[1]) != kSongPitches.end())
      return true;
  }
  return false;
}

TEST(StepPlay, WithTheIndicatorOnAStepEnteredFromTheKeyboardPlaysTheStepsNotes) {
  program_test::MidiCapture capture;
  program_test::MidiKeyboard keyboard;
  if (!capture.Open("stepcap-") || !keyboard.Open("stepkeys-")) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string document = session.home().File("elsewhere.msd");
  ASSERT_EQ("", MakeDocumentOnMidiOut1(document, kSongPitches));
  ASSERT_TRUE(session.StartProgram({document}));
  ASSERT_EQ("", ChooseOutputForMissing(session, capture.Name()));
  ASSERT_TRUE(WaitUntil([&] { return capture.FedByProcess(session.pid()); })) << "the program does not feed the client";
  ASSERT_TRUE(WaitUntil([&] { return keyboard.FeedsProcess(session.pid()); })) << "the program took no MIDI port";
  keyboard.KeepProcessToItself(session.pid());

  session.x().Click(kStepPlayX, kStepPlayY);
  ASSERT_TRUE(session.WaitUntilSettled());
  session.x().Click(kEditorTitleX, kEditorTitleY);
  ASSERT_TRUE(session.WaitUntilSettled());
  session.x().Click(kAuditionToolX, kAuditionToolY);
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_FALSE(HeardFrom(capture, 0)) << "nothing plays the song yet";
  // A cycle the loaded server overran may lose the key or the step's notes: the key is played
  // again then, a step further on, whose notes hold the song's next note.
  const long from = capture.ActUntilHeard(
      [&] {
        keyboard.Send(0x90, kKey, 100);
        keyboard.Send(0x80, kKey, 0);
      },
      [&](size_t from) { return HeardFrom(capture, from); }, kStepWait);
  EXPECT_TRUE(keyboard.KeptProcessToItself(session.pid())) << "another client played into the program";
  EXPECT_GE(from, 0) << "the step's notes were not heard\n" << session.Errors();
}

}  // namespace
}  // namespace acceptance
