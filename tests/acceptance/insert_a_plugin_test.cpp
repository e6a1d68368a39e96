// Inserting a plug-in from the plug-in chooser into a track and hearing it: a MIDI file of one
// track whose channel volume is 0 is silent through the built-in synth; Window > Plug-in
// Chooser lists the machine's VST plug-ins, and the contextual menu of the synthesiser's row
// (Kars, from Debian's dpf-plugins) puts it into the current track, which then plays through
// it: Play is heard on the JACK server. The session's plug-in folders hold the synthesiser
// alone, so that the chooser's rows are the VST folder's in scan order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/acceptance/jack_audio_recorder.h"
#include "tests/acceptance/sound_checks.h"
#include "tests/acceptance/user_session.h"

namespace acceptance {
namespace {

const std::string kSynth = "/usr/lib/vst/Kars-vst.so";  // Debian's dpf-plugins-vst
constexpr int kIntoTrackItemBelow = 36;  // a contextual menu's second item below the click

// A type-0 file: channel volume 0, then a note every half second for five minutes (the first
// play, meant to last three seconds, may run on for long while a loaded machine holds back
// the key that stops it: the second play must still find notes ahead).
std::string SilentSynthSong() {
  auto text = [](std::initializer_list<int> bytes) { std::string s; for (int b : bytes) s += char(b); return s; };
  std::string track = text({0x00, 0xB0, 0x07, 0x00});
  for (int i = 0; i < 600; ++i) {
    int note = 0x3C + i % 12;
    track += i == 0 ? text({0x00}) : text({0x81, 0x70});  // 240 ticks after the last note-off
    track += text({0x90, note, 0x64, 0x81, 0x70, 0x80, note, 0x40});
  }
  track += text({0x00, 0xFF, 0x2F, 0x00});
  std::string file = text({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0});
  size_t n = track.size();
  file += text({'M', 'T', 'r', 'k', int(n >> 24) & 0xFF, int(n >> 16) & 0xFF, int(n >> 8) & 0xFF, int(n) & 0xFF});
  return file + track;
}


// Play for at most the time (on the clock: a copy of the recording may take long on a loaded
// machine) and stop: whether sound was heard on the JACK server meanwhile.
bool HeardWhilePlaying(UserSession& session, JackAudioRecorder& recorder, double seconds) {
  size_t from = recorder.FrameCount();
  session.Key("space");
  auto start = std::chrono::steady_clock::now();
  bool heard = false;
  while (!heard && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
    usleep(250000);
    heard = HasSound(recorder.Frames(), 0.01f, from);
  }
  session.Key("space");
  return heard;
}

TEST(InsertAPlugin, ASynthesiserFromTheChooserIsHeardInTheTrack) {
  JackAudioRecorder recorder;
  if (!recorder.Open()) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  session.KeepHomeBare();  // the chooser as a first start's scan leaves it
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  if (!session.UsePlugins({kSynth})) GTEST_SKIP() << kSynth << " is not installed";
  constexpr int row = 0;  // the session's only VST
  std::string song = session.home().File("quiet.mid");
  ASSERT_TRUE(zarin_test::WriteWholeFile(song, SilentSynthSong()));

  ASSERT_TRUE(session.StartProgram({song}));
  ASSERT_TRUE(recorder.ConnectToProgram(session.pid(), kStepWait))
      << recorder.Seen() << "\n" << session.Errors();
  ASSERT_TRUE(session.WaitUntilPluginsExamined());  // the chooser's rows are all there
  // A first start's examinations on a loaded machine outlast the recorder's length: each
  // listening starts a recording of its own.
  ASSERT_TRUE(recorder.ListenFromNow(kStepWait));
  EXPECT_FALSE(HeardWhilePlaying(session, recorder, 3)) << "the built-in synth plays at volume 0";

  // Each step waits for what the user would see before the next: the chooser, then the row's
  // menu (a loaded machine may show either seconds after the click).
  program_test::XServer& x = session.x();
  ASSERT_TRUE(OpenPluginChooser(session)) << "the plug-in chooser did not open\n" << session.Errors();
  int h = kChooserLeft + 60, v = kChooserTop + kChooserFirstRow + row * kChooserRowHeight + kChooserRowHeight / 2;
  // The row chosen first, so that what the menu's press changes is the menu alone: a menu
  // that would reach below the screen opens higher, and its item is found from its top.
  x.Click(h, v);
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::string failed = ChooseContextualItem(session, h, v, kIntoTrackItemBelow);
  ASSERT_EQ("", failed) << "the row's menu: " << session.Errors();
  ASSERT_TRUE(recorder.ListenFromNow(kStepWait));
  EXPECT_TRUE(HeardWhilePlaying(session, recorder, kStepWait)) << "the synthesiser was not heard\n" << session.Errors();
}

}  // namespace
}  // namespace acceptance
