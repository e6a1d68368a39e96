// The sync source as a user meets it: chosen in the info panel's pop-up (its label, where a
// first start places the panel), then Play, the program's output heard on the JACK server.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/acceptance/info_panel.h"
#include "tests/acceptance/jack_audio_recorder.h"
#include "tests/acceptance/missing_outputs.h"
#include "tests/acceptance/sound_checks.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/jack_midi_clients.h"
#include "tests/song/smf/smf_bytes.h"

namespace acceptance {
namespace {

// A song of 60 quarters at 120 a minute: 30 s, longer than the time listened to.
std::string ThirtySecondSong(const std::string& path) {
  const Bytes file = File({Header(1, 2, 480), Track({{0, Tempo(500000)}, {0, EndOfTrack()}}),
                           Chunk("MTrk", RampNotes(60, 36, 480, 240))});
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), long(file.size()));
  return path;
}

// "Internal (audio clock)", the second source of the sync label's pop-up, chosen; "" or what
// went wrong.
std::string ChooseTheAudioClock(UserSession& session) { return ChooseSyncSourceRow(session, 2); }

// With "Internal (audio clock)" (the second source of the pop-up) the song plays on Play, its
// click heard, still plays after 12 s of the server's time, falls silent at Stop and plays
// again at the next Play, and again after a Stop pressed while it was stopped.
TEST(SyncSource, PlayOnTheAudioClockGoesOnPastTwelveSeconds) {
  JackAudioRecorder recorder;
  if (!recorder.Open()) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.StartProgram({ThirtySecondSong(session.home().File("thirty.mid"))}));
  ASSERT_TRUE(recorder.ConnectToProgram(session.pid(), kStepWait)) << recorder.Seen() << "\n" << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
  const double rate = recorder.SampleRate();

  ASSERT_EQ("", ChooseTheAudioClock(session));

  PressPanelButton(session, kPanelClickX);
  size_t atPlay = recorder.FrameCount();
  PressPanelButton(session, kPanelPlayX);
  ASSERT_TRUE(WaitUntil([&] { return HasSound(recorder.Frames(), 0.01f, atPlay); }))
      << "Play on the audio clock: no click heard\n" << session.Errors();
  atPlay = recorder.FrameCount();
  const size_t past = atPlay + size_t(rate * 12);
  ASSERT_TRUE(WaitUntil([&] { return recorder.FrameCount() > past + size_t(rate * 2); }, 30))
      << "the server did not run 14 s in 30 s";
  EXPECT_TRUE(HasSound(recorder.Frames(), 0.01f, past)) << "the song stopped before 12 s\n" << session.Errors();

  // Stop silences it (longer than the beats' gap), and Play starts it again.
  const size_t atStop = recorder.FrameCount();
  PressPanelButton(session, kPanelStopX);
  ASSERT_TRUE(WaitUntil([&] { return FallenSilent(recorder, atStop, 1.5); }))
      << "Stop on the audio clock: the song plays on\n" << session.Errors();
  atPlay = recorder.FrameCount();
  PressPanelButton(session, kPanelPlayX);
  ASSERT_TRUE(WaitUntil([&] { return HasSound(recorder.Frames(), 0.01f, atPlay); }))
      << "Play again on the audio clock: no click heard\n" << session.Errors();

  // Stop, Stop once more while stopped (each hands the MIDI clock input a continue), and Play
  // still plays.
  const size_t atSecondStop = recorder.FrameCount();
  PressPanelButton(session, kPanelStopX);
  ASSERT_TRUE(WaitUntil([&] { return FallenSilent(recorder, atSecondStop, 1.5); }))
      << "the second Stop on the audio clock: the song plays on\n" << session.Errors();
  PressPanelButton(session, kPanelStopX);
  ASSERT_TRUE(session.WaitUntilSettled());
  atPlay = recorder.FrameCount();
  PressPanelButton(session, kPanelPlayX);
  EXPECT_TRUE(WaitUntil([&] { return HasSound(recorder.Frames(), 0.01f, atPlay); }))
      << "Play after Stop pressed while stopped: no click heard\n" << session.Errors();
  PressPanelButton(session, kPanelStopX);
}

// On the audio clock Play starts where the user located: bar 2 typed into the counter, then
// Space, and the synth of the test hears the song from bar 2's first note on, nothing before it.
TEST(SyncSource, PlayOnTheAudioClockStartsWhereTheUserLocated) {
  program_test::MidiCapture synth;
  if (!synth.Open("audioclockcap-")) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string document = session.home().File("located.msd");
  // Quarter notes in 4/4: bar 2 begins at the fifth.
  ASSERT_EQ("", MakeDocumentOnMidiOut1(document, {60, 62, 64, 65, 67, 69, 71, 72}));
  ASSERT_TRUE(session.StartProgram({document})) << session.Errors();
  ASSERT_EQ("", ChooseOutputForMissing(session, synth.Name()));
  ASSERT_EQ("", ChooseTheAudioClock(session));
  ASSERT_TRUE(TypeIntoBarField(session, "2")) << "the counter's bar field did not open\n" << session.Errors();
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_EQ("", HearSongOn(session, synth, {67, 69, 71, 72}));
  PressPanelButton(session, kPanelStopX);
}

}  // namespace
}  // namespace acceptance
