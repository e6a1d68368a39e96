// The on-screen keyboard as a user plays it: a song whose track plays to a JACK MIDI client of
// the test's own, View > MIDI Thru and Window > On-screen Keyboard where a first start draws
// the menus; a key clicked and typing keys held (XTest) sound on the track's port, one note
// each, ended at the release; played while the info panel's Record runs, they are in the song
// saved under a typed name, as far apart in ticks as they sounded apart. The keys play at the
// program's default velocity, the editors' one.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "tests/acceptance/info_panel.h"
#include "tests/acceptance/jack_audio_recorder.h"
#include "tests/acceptance/missing_outputs.h"
#include "tests/acceptance/performance_windows.h"
#include "tests/acceptance/sound_checks.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/jack_midi_clients.h"
#include "tests/shell/program/saved_notes.h"

namespace acceptance {
namespace {

// The info panel's Record and Stop buttons where a first start places the panel.
constexpr int kButtonRow = 591, kStopX = 155, kRecordX = 215;
// In the key area at the keyboard's first octave (4: C is note 48): C's upper part, E's lower.
constexpr int kCX = kKeyAreaX + 4, kCY = kKeyAreaY + 15;
constexpr int kEX = kKeyAreaX + 30, kEY = kKeyAreaY + 50;

// True when the notes heard after the first `from` hold a note-on of pitch and its note-off.
bool HoldsOnAndOff(const program_test::MidiCapture& capture, size_t from, int pitch, HeardNote* onNote) {
  std::vector<HeardNote> heard = HeardNotes(capture);
  bool on = false;
  for (size_t i = from; i < heard.size(); ++i) {
    if (heard[i].pitch != pitch) continue;
    if (heard[i].on && !on && onNote) *onNote = heard[i];
    if (heard[i].on) on = true;
    else if (on) return true;
  }
  return false;
}

// Waits until the notes heard after the first `from` hold a note-on of pitch and its note-off.
bool HeardOnAndOff(const program_test::MidiCapture& capture, size_t from, int pitch, HeardNote* onNote = nullptr) {
  return WaitUntil([&] { return HoldsOnAndOff(capture, from, pitch, onNote); });
}

// A key of the window clicked until its note and the note's end are heard: clicked again when
// the loaded server overran and lost either, three times at most.
bool ClickedNoteHeard(UserSession& session, const program_test::MidiCapture& capture, int x, int y, int pitch,
                      HeardNote* onNote = nullptr) {
  size_t from = 0;
  return capture.ActUntilHeard(
             [&] {
               from = HeardNotes(capture).size();
               session.x().Click(x, y);
             },
             [&](size_t) { return HoldsOnAndOff(capture, from, pitch, onNote); }, kStepWait) >= 0;
}

void HoldKey(UserSession& session, const std::string& key) {
  session.x().KeyState(key, true);
  usleep(300000);  // held as a player holds it
  session.x().KeyState(key, false);
}

// A typed key held until its note is heard, pressed again (at most twice more) when a press
// fell while the program took itself for the background (its presses play nothing then).
bool TypedNoteHeard(UserSession& session, const program_test::MidiCapture& capture, const std::string& key, int pitch,
                    HeardNote* onNote = nullptr) {
  for (int tries = 0; tries < 3; ++tries) {
    size_t from = HeardNotes(capture).size();
    // Held until its note sounds, as a player holds it.
    session.x().KeyState(key, true);
    WaitUntil([&] {
      std::vector<HeardNote> heard = HeardNotes(capture);
      return std::any_of(heard.begin() + long(from), heard.end(), [&](const HeardNote& n) { return n.on && n.pitch == pitch; });
    }, 2.0);
    session.x().KeyState(key, false);
    if (HeardOnAndOff(capture, from, pitch, onNote)) return true;
  }
  return false;
}

TEST(OnScreenKeyboard, ClickedAndTypedKeysSoundOnTheTracksPortAndAreRecorded) {
  program_test::MidiCapture capture;
  if (!capture.Open("keyscap-")) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string document = session.home().File("keys.msd");
  ASSERT_EQ("", MakeDocumentOnMidiOut1(document, {36}));
  ASSERT_TRUE(session.StartProgram({document}));
  ASSERT_EQ("", ChooseOutputForMissing(session, capture.Name()));
  ASSERT_TRUE(WaitUntil([&] { return capture.FedByProcess(session.pid()); })) << "the program does not feed the client";
  ASSERT_TRUE(ShowKeyboardWithThru(session)) << "no keyboard window\n" << session.Errors();

  EXPECT_TRUE(ClickedNoteHeard(session, capture, kCX, kCY, 48)) << "the clicked C\n" << Describe(HeardNotes(capture));
  // The keyboard plays at the program's default velocity (75, the editors' velocity field),
  // spread by its default of 2: from two below to one above.
  for (const HeardNote& n : HeardNotes(capture))
    if (n.on && n.pitch == 48) { EXPECT_TRUE(n.velocity >= 73 && n.velocity <= 76) << n.velocity; }
  EXPECT_TRUE(TypedNoteHeard(session, capture, "e", 52)) << "the typed E\n" << Describe(HeardNotes(capture));
  HoldKey(session, "bracketright");  // an octave up
  EXPECT_TRUE(TypedNoteHeard(session, capture, "q", 60)) << "Q an octave up\n" << Describe(HeardNotes(capture));
  HoldKey(session, "bracketleft");

  // Recorded: a click, then a typed key a second later, while Record runs. (A click made again
  // is recorded again: the last one recorded is the one heard.)
  const std::vector<uint32_t> atRest = InfoPanelCounter(session);
  session.x().Drag(kRecordX, kButtonRow, kRecordX, kButtonRow);
  ASSERT_TRUE(session.WaitUntilSettled());
  // Past the count-in: the song moves, and the counter with it.
  ASSERT_TRUE(WaitUntilCounterMoves(session, atRest)) << "Record did not run\n" << session.Errors();
  HeardNote clicked{}, typed{};
  const int32_t stallsAtRecord = capture.Stalls();
  ASSERT_TRUE(ClickedNoteHeard(session, capture, kEX, kEY, 52, &clicked)) << Describe(HeardNotes(capture));
  usleep(1000000);
  ASSERT_TRUE(TypedNoteHeard(session, capture, "t", 55, &typed)) << "G\n" << Describe(HeardNotes(capture));
  // The program has taken in the key's release before Stop.
  ASSERT_TRUE(session.WaitUntilSettled());
  session.x().Drag(kStopX, kButtonRow, kStopX, kButtonRow);
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::string saved = session.SaveAs("played");
  ASSERT_FALSE(saved.empty()) << session.Errors();
  std::multiset<program_test::NoteKey> notes;
  ASSERT_TRUE(WaitUntil([&] { return (notes = program_test::DocumentNotes(saved)).size() >= 3; })) << session.Errors();
  long e = -1, g = -1, quarter = 0;
  for (const program_test::NoteKey& n : notes) {
    if (std::get<1>(n) == 52) e = std::get<0>(n);
    if (std::get<1>(n) == 55) g = std::get<0>(n);
    if (std::get<1>(n) == 36) quarter = std::get<3>(n);  // the song's own quarter note, at 120 a minute
  }
  ASSERT_GT(quarter, 0) << "the song's own note is gone";
  ASSERT_GE(e, 0) << "the clicked E was not recorded";
  ASSERT_GE(g, 0) << "the typed G was not recorded";
  // Recorded as far apart as they sounded. The server's frames between the two leave out the
  // cycles it skipped when it overran; the test's clock when they came counts the delay of a
  // late cycle: what sounded lies between the two (which agree on a machine at rest). A note
  // that an overrunning server let out late sounded later than it was played: then the two
  // need only agree within a quarter of a second either way.
  const double ticksPerSecond = 2 * double(quarter);  // at 120 a minute
  const double byFrames = (typed.seconds - clicked.seconds) * ticksPerSecond;
  const double byClock = (typed.clockSeconds - clicked.clockSeconds) * ticksPerSecond;
  const int32_t overruns = capture.Stalls() - stallsAtRecord;
  const double slack = overruns == 0 ? quarter / 8.0 : quarter / 2.0, recorded = double(g - e);
  if (overruns != 0)
    std::cout << "the server overran " << overruns << " times: the recorded gap may differ by a quarter of a second\n";
  EXPECT_TRUE(recorded >= std::min(byFrames, byClock) - slack && recorded <= std::max(byFrames, byClock) + slack)
      << "recorded " << recorded << " ticks apart; heard " << byFrames << " by the server's frames, " << byClock
      << " by the clock (the server overran " << overruns << " times)";
  session.Key("q", {"Control_L"});
}

// A first start's keyboard plays at once: Window > On-screen Keyboard, nothing else chosen, and
// the key area does not say "MIDI Thru Off"; a key pressed lights while it is held (its upper
// part turns from white to the highlight) and its note sounds through the new song's track, on
// the built-in synth, heard on the program's JACK audio ports.
TEST(OnScreenKeyboard, AFirstStartsKeyboardSoundsAClickedKeyAndLightsIt) {
  JackAudioRecorder recorder;
  if (!recorder.Open()) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.StartProgram({}));
  ASSERT_TRUE(recorder.ConnectToProgram(session.pid(), kStepWait)) << recorder.Seen() << "\n" << session.Errors();
  ASSERT_TRUE(ShowKeyboard(session)) << "no keyboard window\n" << session.Errors();
  EXPECT_TRUE(ThruShown(session)) << "the key area says MIDI Thru Off";
  const size_t atPress = recorder.FrameCount();
  // The C key's upper part, left of the C sharp: white before the press.
  const int left = kKeyAreaX + 2, right = kKeyAreaX + 6, top = kKeyAreaY + 4, bottom = kKeyAreaY + 30;
  size_t white = 0, lit = 0;
  const bool drawn = session.x().PopUpDragTo(
      kCX, kCY,
      [&](const std::vector<uint32_t>& before, const std::vector<uint32_t>& shown, int*, int*) {
        const int width = session.x().windowWidth();
        for (int y = top; y < bottom; ++y)
          for (int x = left; x < right; ++x) {
            const size_t at = size_t(y * width + x);
            white += (before[at] & 0xFFFFFF) == 0xFFFFFF;
            lit += (before[at] & 0xFFFFFF) == 0xFFFFFF && (shown[at] & 0xFFFFFF) != 0xFFFFFF;
          }
        return false;
      },
      kStepWait / 3);
  const size_t keyPixels = size_t((right - left) * (bottom - top));
  EXPECT_TRUE(drawn && white == keyPixels && lit == keyPixels)
      << "the pressed key did not light: " << lit << " of " << white << " white pixels of " << keyPixels;
  EXPECT_TRUE(WaitUntil([&] { return HasSound(recorder.Frames(), 0.01f, atPress); }))
      << "the key's note is not heard\n" << session.Errors();
  session.Key("q", {"Control_L"});
}

// The wheels' tracks in the keyboard window (nib "keys"): the bend's at 6, 8 and the
// modulation's at 34, 8, each 20 wide and 59 high; the top is the wheel's maximum.
constexpr int kBendX = kKeysContentX + 16, kModX = kKeysContentX + 44;
constexpr int kWheelTopY = kKeysContentY + 10, kWheelMiddleY = kKeysContentY + 37, kWheelLowY = kKeysContentY + 62;

// The controller 1 values and the pitch bends (0..16383) among the events, in order.
void HeardWheels(const std::vector<program_test::CapturedEvent>& events, std::vector<int>* modulation,
                 std::vector<int>* bends) {
  modulation->clear();
  bends->clear();
  for (const program_test::CapturedEvent& e : events) {
    if (e.size != 3) continue;
    if ((e.bytes[0] & 0xF0) == 0xB0 && e.bytes[1] == 1) modulation->push_back(e.bytes[2]);
    if ((e.bytes[0] & 0xF0) == 0xE0) bends->push_back(e.bytes[1] | e.bytes[2] << 7);
  }
}

// The wheels dragged to their tops sound on the track's port as the thru plays them: the
// modulation climbs to 127 and stays there; the bend climbs to 16383 and, let go, springs back
// to its centre (8192: data 0, 64).
TEST(OnScreenKeyboard, TheWheelsSendModulationAndABendThatSpringsBack) {
  program_test::MidiCapture capture;
  if (!capture.Open("wheelcap-")) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string document = session.home().File("wheels.msd");
  ASSERT_EQ("", MakeDocumentOnMidiOut1(document, {36}));
  ASSERT_TRUE(session.StartProgram({document}));
  ASSERT_EQ("", ChooseOutputForMissing(session, capture.Name()));
  ASSERT_TRUE(WaitUntil([&] { return capture.FedByProcess(session.pid()); })) << "the program does not feed the client";
  ASSERT_TRUE(ShowKeyboardWithThru(session)) << "no keyboard window\n" << session.Errors();

  // Each wheel's drag is made again when the server overran and its last values did not come.
  std::vector<int> modulation, bends;
  auto heardFrom = [&](size_t from) {
    const std::vector<program_test::CapturedEvent> events = capture.Events();
    HeardWheels(std::vector<program_test::CapturedEvent>(events.begin() + std::min(from, events.size()), events.end()),
                &modulation, &bends);
  };
  const int32_t stallsBeforeModulation = capture.Stalls();
  const long modulationAt = capture.ActUntilHeard(
      [&] { session.x().Drag(kModX, kWheelLowY, kModX, kWheelTopY); },
      [&](size_t from) {
        heardFrom(from);
        return !modulation.empty() && modulation.back() == 127;
      },
      kStepWait);
  EXPECT_GE(modulationAt, 0) << "modulation heard: " << ::testing::PrintToString(modulation) << ", overruns "
                             << capture.Stalls() << "\n" << session.Errors();
  ASSERT_FALSE(modulation.empty());
  // A cycle the server overran takes its values away: then the first heard can be higher.
  if (capture.Stalls() == stallsBeforeModulation || modulation.front() < 20)
    EXPECT_LT(modulation.front(), 20) << "the press low on the wheel";
  else
    std::cout << "the first modulation heard is " << modulation.front() << ": the server overran "
              << capture.Stalls() - stallsBeforeModulation << " times\n";
  EXPECT_TRUE(std::is_sorted(modulation.begin(), modulation.end())) << "the wheel only went up";
  EXPECT_TRUE(bends.empty()) << "no bend from the modulation wheel";

  const long bendAt = capture.ActUntilHeard(
      [&] { session.x().Drag(kBendX, kWheelMiddleY, kBendX, kWheelTopY); },
      [&](size_t from) {
        heardFrom(from);
        return std::find(bends.begin(), bends.end(), 16383) != bends.end() && bends.back() == 8192;
      },
      kStepWait);
  EXPECT_GE(bendAt, 0) << "bends heard: " << ::testing::PrintToString(bends) << ", overruns " << capture.Stalls()
                       << "\n" << session.Errors();
  ASSERT_FALSE(bends.empty());
  EXPECT_NEAR(8192, bends.front(), 1000) << "the press in the wheel's middle";
  HeardWheels(capture.Events(), &modulation, &bends);
  EXPECT_EQ(127, modulation.back()) << "the modulation stays where it was left";
  session.Key("q", {"Control_L"});
}

}  // namespace
}  // namespace acceptance
