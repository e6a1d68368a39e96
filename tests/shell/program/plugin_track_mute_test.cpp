// Muting a track that plays a plug-in instrument while its note sounds, in the real zarin
// program heard on its JACK outputs: the song's track holds one note of amsynth (its VST 2
// plug-in, from Debian's amsynth package) for sixteen seconds; a click on the track's M in the
// track window while the note sounds silences the output within a bound, as a muted track's
// note on a MIDI output ends at once, not at the note's own end (the engine, which times a
// plug-in instrument's notes itself, once let it sound on).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/library/plugin_table.h"
#include "song/events/seq_event.h"
#include "tests/acceptance/jack_audio_recorder.h"
#include "tests/shell/program/plugin_song_program.h"
#include "tests/shell/program/program_session.h"
#include "tests/shell/program/wav_capture_reading.h"
#include "tests/song/documents/document_fixture.h"
#include "tests/test_support.h"

namespace {

using namespace program_test;

constexpr const char* kSynth = "/usr/lib/vst/amsynth_vst.so";
constexpr int kEditorKind = 4;
// In the track window: the M cell of a row (x 31..42) and the rows of 16 pixels below the
// header's 31.
constexpr int kMuteCellX = 36, kListTop = 31, kRowHeight = 16;
constexpr uint16_t kHeldTicks = 32 * 480;  // sixteen seconds at 120 a minute
constexpr float kHeard = 0.01f;
// From the click to silence: the click's way to the engine, a block or two, the synthesiser's
// release and the quiet stretch judged; the note itself would sound for fifteen seconds more.
constexpr double kSilenceBound = 4.0;

class PluginTrackMute : public PluginSongProgramTest {
 protected:
  void SetUp() override { SetUpPlugins({kSynth}); }
};

TEST_F(PluginTrackMute, MutingTheTrackWhileItsNoteSoundsSilencesTheInstrument) {
  const int32_t synth = IndexOf("amsynth_vst.so");
  ASSERT_GE(synth, 0);
  SaveSongOnRack("mute.bysq", {synth}, 40 * 480, [](uint32_t) {
    std::vector<uint8_t> bytes(kLongEventSize);
    FillLongEvent(bytes.data(), 1, 0x90, 48, 100, kHeldTicks);
    ASSERT_EQ(noErr, doc_test::PutCurrentTrackEvents(std::move(bytes)));
  });
  ASSERT_TRUE(ExamineInFirstRun({PluginInfoAt(synth)->uniqueId})) << "the plug-in was never examined";
  // Opened after the first run, whose clients are not this program's.
  acceptance::JackAudioRecorder recorder(60);
  if (!recorder.Open()) GTEST_SKIP() << "no JACK server runs";
  env.erase("ZARIN_AUDIO_DEVICE");  // the first device: the JACK server's
  env.erase("ZARIN_NULL_CAPTURE");
  ASSERT_TRUE(program_.Start({Path("mute.bysq")}, env, session_.File("errors.txt")));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  auto errors = [&] { return zarin_test::ReadWholeFile(session_.File("errors.txt")); };
  ASSERT_TRUE(recorder.ConnectToProgram(program_.pid(), 20)) << recorder.Seen() << errors();
  const std::string shown = DumpUntil(program_, dumpFile, [](const std::string& d) {
    return WindowOfKind(d, kEditorKind).visible && WindowOfKind(d, kTrackWindowKind).visible;
  });
  const WindowLine editor = WindowOfKind(shown, kEditorKind), list = WindowOfKind(shown, kTrackWindowKind);
  ASSERT_TRUE(editor.visible && list.visible) << shown;
  auto peakSince = [&](size_t from) {
    const std::vector<float> s = recorder.Frames();
    return s.size() > from ? Peak(std::vector<float>(s.begin() + long(from), s.end())) : 0.0f;
  };

  x.Drag(editor.left + 150, editor.top - 8, editor.left + 150, editor.top - 8);
  const size_t atPlay = recorder.FrameCount();
  x.Chord({}, "space");
  ASSERT_TRUE(TransportPlaying(DumpUntil(program_, dumpFile, TransportPlaying))) << "Play did not start" << errors();
  ASSERT_TRUE(zarin_test::WaitUntil([&] { return peakSince(atPlay) >= kHeard; }, 10, 100))
      << "the held note was not heard" << errors();
  // Half a second more of it: the note sounds on, it is no short blip.
  const size_t sounding = recorder.FrameCount();
  ASSERT_TRUE(zarin_test::WaitUntil([&] { return recorder.FrameCount() > sounding + size_t(recorder.SampleRate() / 2); }, 5, 50));
  ASSERT_GE(peakSince(sounding), kHeard) << "the note did not hold" << errors();

  // The track window brought to the front by its title bar, then its first row's M clicked.
  x.Drag(list.left + 150, list.top - 8, list.left + 150, list.top - 8);
  const std::string front = DumpUntil(program_, dumpFile, [](const std::string& d) {
    return HasLine(d, "front", std::to_string(kTrackWindowKind));
  });
  ASSERT_TRUE(HasLine(front, "front", std::to_string(kTrackWindowKind))) << "the track window did not come to the front\n"
                                                                        << front;
  const int overruns = recorder.Overruns();
  const size_t atClick = recorder.FrameCount();
  x.Click(list.left + kMuteCellX, list.top + kListTop + kRowHeight / 2);
  const bool silent = zarin_test::WaitUntil([&] { return acceptance::FallenSilent(recorder, atClick); }, kSilenceBound, 50);
  const std::string afterClick = program_.Dump(dumpFile);
  const float lastPeak = peakSince(recorder.FrameCount() - size_t(recorder.SampleRate() / 4));
  x.Chord({}, "space");
  // A mute marks the song modified (it was saved unmodified): the click took.
  ASSERT_TRUE(HasLine(afterClick, "modified", "1")) << "the click did not mute the track\n" << afterClick;
  EXPECT_TRUE(TransportPlaying(afterClick)) << "the song stopped: the silence proves nothing" << errors();
  EXPECT_TRUE(silent) << "the muted track's note sounded on through the instrument (peak " << lastPeak
                      << " over the last quarter second; overruns " << recorder.Overruns() - overruns << ")"
                      << errors();
  QuitDiscardingChanges(program_, x, dumpFile);
}

}  // namespace
