// The real zarin program playing a song whose track plays a rack of a synthesiser (Kars) into
// a reverb (Dragonfly Room Reverb, a VST 2 plug-in made with the same framework, from
// Debian's dragonfly-reverb-vst, in the test's own VST folder), with the null audio device
// writing what it plays to a WAV file: what is heard is the synthesiser's notes with their
// reverb, bounded and dying away after the notes, never noise.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "mixer/window/mixer_layout.h"
#include "plugins/library/plugin_table.h"
#include "tests/acceptance/jack_audio_recorder.h"
#include "tests/shell/program/plugin_song_program.h"
#include "tests/shell/program/program_session.h"
#include "tests/shell/program/wav_capture_reading.h"

namespace {

using namespace program_test;

constexpr const char* kSynth = "/usr/lib/vst/Kars-vst.so";
constexpr const char* kReverb = "/usr/lib/lxvst/DragonflyRoomReverb-vst.so";
constexpr int kEditorKind = 4;

class ReverbPlay : public PluginSongProgramTest {
 protected:
  void SetUp() override {
    if (access(kReverb, R_OK) != 0) GTEST_SKIP() << "dragonfly-reverb-vst is not installed";
    SetUpPlugins({kSynth, kReverb});
  }
};

double Rms(const std::vector<float>& s, size_t from, size_t to) {
  double sum = 0;
  to = std::min(to, s.size());
  for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
  return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// Stopped, the program prepares the engine again, resuming the rack's plug-ins: it waits for
// the engine's cycle in progress first, or the reverb's process and its resume run at once and
// the program dies before the captured file is finished.
TEST_F(ReverbPlay, TheReverbOfASynthesiserIsBoundedAndDiesAway) {
  int32_t synth = IndexOf("Kars-vst.so"), reverb = IndexOf("DragonflyRoomReverb-vst.so");
  ASSERT_GE(synth, 0);
  ASSERT_GE(reverb, 0);
  // Notes in the first 600 ticks, then the song plays on (silence into the reverb).
  SaveSongOnRack("reverb.bysq", {synth, reverb}, 20 * 480);
  std::string wav = session_.File("heard.wav");
  ASSERT_TRUE(ExamineInFirstRun({PluginInfoAt(synth)->uniqueId, PluginInfoAt(reverb)->uniqueId}))
      << "the plug-ins were never examined";
  env["ZARIN_NULL_CAPTURE"] = wav;
  ASSERT_TRUE(program_.Start({Path("reverb.bysq")}, env, session_.File("errors.txt")));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  std::string shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return WindowOfKind(d, kEditorKind).visible; });
  WindowLine editor = WindowOfKind(shown, kEditorKind);
  ASSERT_TRUE(editor.visible) << shown;
  x.Drag(editor.left + 150, editor.top - 8, editor.left + 150, editor.top - 8);
  x.Chord({}, "space");
  // Eight seconds of what it plays (bounded by the clock: a loaded machine may be slow).
  zarin_test::WaitUntil([&] { return NullCaptureSoFar(wav).size() >= 8 * 44100; }, 60, 100);
  x.Chord({}, "space");
  EXPECT_EQ(QuitDiscardingChanges(program_, x, dumpFile), 0) << "the program did not end cleanly at Quit";
  std::vector<float> heard = WavSamples(zarin_test::ReadWholeFile(wav));
  ASSERT_GE(heard.size(), size_t(8 * 44100)) << zarin_test::ReadWholeFile(session_.File("errors.txt"));
  double peak = 0;
  for (float v : heard) {
    ASSERT_TRUE(std::isfinite(v));
    peak = std::max(peak, double(std::fabs(v)));
  }
  // The loudest quarter of a second (the notes and their reverb) and the last one.
  constexpr size_t kWindow = 11025;
  double loudest = 0;
  for (size_t w = 0; w + kWindow <= heard.size(); w += kWindow) loudest = std::max(loudest, Rms(heard, w, w + kWindow));
  double last = Rms(heard, heard.size() - kWindow, heard.size());
  std::printf("reverb: peak %.1f dBFS, loudest %.1f dBFS RMS, last %.1f dBFS RMS\n", 20 * std::log10(peak + 1e-12),
              20 * std::log10(loudest + 1e-12), 20 * std::log10(last + 1e-12));
  EXPECT_GT(loudest, 0.001) << "nothing was heard";
  EXPECT_LT(peak, 4.0) << "far past full scale from a synthesiser and a reverb";
  // Long after the notes (the first 600 ticks) the reverb has died away: no noise of its own.
  EXPECT_LT(last, loudest * 0.01) << "the reverb did not die away";
}


// The user's path: an audio file opened (imported onto an audio track of a new song), a plug-in
// put into that track from the mixer's insert menu (the only plug-in of the test's folder),
// Play: what the null device wrote while the file played.
class AudioTrackInsert : public ReverbPlay {
 protected:
  // The plug-in file the test's folder holds.
  virtual const char* Plugin() const = 0;
  void SetUp() override {
    if (access(Plugin(), R_OK) != 0) GTEST_SKIP() << "no " << Plugin();
    SetUpPlugins({Plugin()});
  }
  int ItemMiddle(int top, int items, int separators) const { return MenuItemMiddle(item_, top, items, separators); }
  // Four seconds of a 440 Hz tone at `volume` (sox's scale) played through the plug-in of the
  // file fileName; at least six seconds of what was heard.
  void HearToneThrough(const std::string& fileName, double volume, std::vector<float>* heard);
  // The program started on `seconds` of the tone, the plug-in of fileName inserted on its track
  // from the expanded mixer's insert menu; editor_ and mixer_ are the two windows.
  void OpenToneWithInsert(const std::string& fileName, double volume, int seconds);
  // The program started on `seconds` of the tone with the mixer expanded, nothing inserted yet
  // (the plug-in of fileName examined); editor_ and mixer_ are the two windows.
  void OpenToneWithMixer(const std::string& fileName, double volume, int seconds);
  // The folder's only plug-in chosen from the expanded mixer's insert menu (the mixer in front);
  // mixer_ is the mixer grown by its row.
  void InsertFromMixer();
  // Waits (bounded) until the null device has written `samples`; what it wrote.
  std::vector<float> HearUntil(size_t samples) const;
  // Waits (bounded) until the tone has sounded for a second and a half after `from` (the song
  // may start late on a loaded machine: the null device writes silence until it does); the frame
  // where it began.
  size_t HearTheToneFrom(size_t from) const;
  // Stops, quits; everything the null device wrote, all finite.
  void StopAndQuit(std::vector<float>* heard);
  int item_ = 0;
  std::string wav_;
  WindowLine editor_, mixer_;
};

class AudioTrackReverb : public AudioTrackInsert {
 protected:
  const char* Plugin() const override { return kReverb; }
};

class AudioTrackEqualiser : public AudioTrackInsert {
 protected:
  const char* Plugin() const override { return "/usr/lib/vst/3BandEQ-vst.so"; }  // dpf-plugins-vst
};

void AudioTrackInsert::OpenToneWithInsert(const std::string& fileName, double volume, int seconds) {
  OpenToneWithMixer(fileName, volume, seconds);
  if (HasFatalFailure()) return;
  InsertFromMixer();
}

void AudioTrackInsert::OpenToneWithMixer(const std::string& fileName, double volume, int seconds) {
  int32_t plugin = IndexOf(fileName);
  ASSERT_GE(plugin, 0);
  ASSERT_TRUE(ExamineInFirstRun({PluginInfoAt(plugin)->uniqueId})) << "the plug-in was never examined";
  std::string tone = session_.File("tone.wav");
  std::string make = "sox -n -r 44100 -c 1 -b 16 '" + tone + "' synth " + std::to_string(seconds) + " sine 440 vol " +
                     std::to_string(volume) + " 2>/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0) << "sox made no tone";
  wav_ = session_.File("heard.wav");
  env["ZARIN_NULL_CAPTURE"] = wav_;
  ASSERT_TRUE(program_.Start({tone}, env, session_.File("errors.txt")));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  std::string shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return HasLine(d, "track", "tone"); });
  ASSERT_TRUE(HasLine(shown, "track", "tone")) << shown;
  shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return WindowOfKind(d, kEditorKind).visible; });
  editor_ = WindowOfKind(shown, kEditorKind);
  item_ = MenuItemHeight(shown);
  ASSERT_GT(item_, 0) << shown;
  // The mixer, expanded; its insert menu below the rows; the folder's only plug-in.
  ASSERT_TRUE(OpenExpandedMixer(item_, &mixer_, &shown)) << "the mixer was not expanded\n" << shown;
}

void AudioTrackInsert::InsertFromMixer() {
  const int expanded = mixer_.bottom - mixer_.top;
  const int h = mixer_.left + 300, v = mixer_.top + 70;  // the insert menu: its first category's submenu holds the plug-in
  ASSERT_TRUE(x.ChooseFirstInSubmenu(h, v, h + 20, ItemMiddle(v, 5, 1))) << "the pop-up was not drawn";
  std::string shown = DumpUntil(program_, dumpFile, [&](const std::string& d) {
    WindowLine w = WindowOfKind(d, 14);
    return w.visible && w.bottom - w.top > expanded;
  });
  mixer_ = WindowOfKind(shown, 14);
  ASSERT_GT(mixer_.bottom - mixer_.top, expanded)
      << "no plug-in was inserted\n" << shown << zarin_test::ReadWholeFile(session_.File("errors.txt"));
}

std::vector<float> AudioTrackInsert::HearUntil(size_t samples) const {
  std::vector<float> heard;
  zarin_test::WaitUntil([&] { return (heard = NullCaptureSoFar(wav_)).size() >= samples; }, 60, 100);
  return heard;
}

size_t AudioTrackInsert::HearTheToneFrom(size_t from) const {
  size_t onset = 0;
  zarin_test::WaitUntil(
      [&] {
        const std::vector<float> heard = NullCaptureSoFar(wav_);
        for (onset = from; onset < heard.size() && std::fabs(heard[onset]) <= 0.05f; ++onset) {}
        return onset + 3 * 44100 / 2 <= heard.size();
      },
      60, 100);
  return onset;
}

void AudioTrackInsert::StopAndQuit(std::vector<float>* heard) {
  x.Chord({}, "space");
  QuitDiscardingChanges(program_, x, dumpFile);
  *heard = WavSamples(zarin_test::ReadWholeFile(wav_));
  ASSERT_GE(heard->size(), size_t(6 * 44100)) << zarin_test::ReadWholeFile(session_.File("errors.txt"));
  for (float v2 : *heard) ASSERT_TRUE(std::isfinite(v2));
}

void AudioTrackInsert::HearToneThrough(const std::string& fileName, double volume, std::vector<float>* heard) {
  OpenToneWithInsert(fileName, volume, 4);
  if (HasFatalFailure()) return;
  // Play from the main editor: six seconds of what it plays.
  x.Drag(editor_.left + 150, editor_.top - 8, editor_.left + 150, editor_.top - 8);
  // The null device writes from the program's start: six seconds more than it held at Play.
  const size_t before = NullCaptureSoFar(wav_).size();
  x.Chord({}, "space");
  HearUntil(before + 6 * 44100);
  StopAndQuit(heard);
}

double Peak(const std::vector<float>& s) {
  double peak = 0;
  for (float v : s) peak = std::max(peak, double(std::fabs(v)));
  return peak;
}

// The reverb (Dragonfly Room Reverb, VST 2) of a quiet tone: the tone with its reverb, never
// full-scale noise.
TEST_F(AudioTrackReverb, AReverbInsertedOnAnAudioTrackPlaysItsToneNotNoise) {
  std::vector<float> heard;
  HearToneThrough("DragonflyRoomReverb-vst.so", 0.05, &heard);  // -26 dBFS
  if (HasFatalFailure()) return;
  double peak = Peak(heard), rms = Rms(heard, 0, heard.size());
  std::printf("audio track reverb: peak %.1f dBFS, RMS %.1f dBFS\n", 20 * std::log10(peak + 1e-12), 20 * std::log10(rms + 1e-12));
  EXPECT_GT(peak, 0.001) << "nothing was heard";
  EXPECT_LT(peak, 0.5) << "a -26 dBFS tone through a reverb came out near full scale";
  EXPECT_LT(rms, 0.1) << "noise";
}

// An equaliser whose bands and master all stand at 0 dB (Debian's 3 Band EQ, VST 2, as it
// opens) passes the track's tone as it is: a new insert plays its own output alone, as the
// mixer's Dry fader at its foot shows, not the tone and its copy twice as loud.
TEST_F(AudioTrackEqualiser, AFlatOnePlaysTheToneAtItsOwnLevel) {
  std::vector<float> heard;
  HearToneThrough("3BandEQ-vst.so", 0.25, &heard);  // sox's sine peaks at 0.25
  if (HasFatalFailure()) return;
  // The loudest quarter of a second of the tone: its RMS is a sine's peak over the root of 2.
  constexpr size_t kWindow = 11025;
  double loudest = 0;
  for (size_t w = 0; w + kWindow <= heard.size(); w += kWindow) loudest = std::max(loudest, Rms(heard, w, w + kWindow));
  std::printf("flat equaliser: peak %.3f, loudest %.3f RMS\n", Peak(heard), loudest);
  EXPECT_NEAR(Peak(heard), 0.25, 0.02) << "the tone peaks at 0.25 in the file";
  EXPECT_NEAR(loudest, 0.25 / std::sqrt(2.0), 0.01);
}

// The plug-in taken out with the expanded mixer's Remove button while the song plays: the
// track goes on sounding, dry, at the tone's own level (the engine, stopped while the plug-in
// closes, is prepared again without it where the song is).
TEST_F(AudioTrackEqualiser, RemovedWhilePlayingTheTrackGoesOnSounding) {
  OpenToneWithInsert("3BandEQ-vst.so", 0.25, 12);
  if (HasFatalFailure()) return;
  x.Drag(editor_.left + 150, editor_.top - 8, editor_.left + 150, editor_.top - 8);
  const size_t before = NullCaptureSoFar(wav_).size();
  x.Chord({}, "space");
  const size_t sounding = HearTheToneFrom(before);
  // The mixer to the front, then its first row's Remove button (left of its editor button).
  ASSERT_TRUE(ChooseWindowMenuItem(x, program_.Dump(dumpFile), kWindowMenuMixerItem));
  std::string front = DumpUntil(program_, dumpFile, [](const std::string& d) { return HasLine(d, "front", "14"); });
  ASSERT_TRUE(HasLine(front, "front", "14")) << front;
  const Rect remove = MixerRemoveButtonRect(true, MixerHeaderHeight(true));
  const int h = mixer_.left + (remove.left + remove.right) / 2, v = mixer_.top + (remove.top + remove.bottom) / 2;
  x.Drag(h, v, h, v);
  const size_t removed = NullCaptureSoFar(wav_).size();
  std::string shown = DumpUntil(program_, dumpFile, [&](const std::string& d) {
    WindowLine w = WindowOfKind(d, 14);
    return w.visible && w.bottom - w.top < mixer_.bottom - mixer_.top;
  });
  ASSERT_LT(WindowOfKind(shown, 14).bottom - WindowOfKind(shown, 14).top, mixer_.bottom - mixer_.top)
      << "the plug-in was not removed\n" << shown;
  HearUntil(removed + 4 * 44100);
  std::vector<float> heard;
  StopAndQuit(&heard);
  if (HasFatalFailure()) return;
  ASSERT_GE(heard.size(), removed + 4 * 44100);
  // Playing through the equaliser (a quarter of a second in), and a second from the removal on.
  const double through = Rms(heard, sounding + 11025, sounding + 11025 + 44100);
  const double after = Rms(heard, removed + 44100, removed + 3 * 44100);
  std::printf("removed while playing: %.3f RMS through the equaliser, %.3f RMS after\n", through, after);
  EXPECT_NEAR(through, 0.25 / std::sqrt(2.0), 0.01);
  EXPECT_NEAR(after, 0.25 / std::sqrt(2.0), 0.01) << "the track fell silent when its plug-in was taken out";
}

// The equaliser put in from the expanded mixer's insert menu while the song plays: the track
// goes on sounding through it, at the tone's own level (the engine, stopped while the chain
// takes the plug-in, is prepared again with it where the song is).
TEST_F(AudioTrackEqualiser, InsertedWhilePlayingTheTrackGoesOnSounding) {
  OpenToneWithMixer("3BandEQ-vst.so", 0.25, 12);
  if (HasFatalFailure()) return;
  x.Drag(editor_.left + 150, editor_.top - 8, editor_.left + 150, editor_.top - 8);
  const size_t before = NullCaptureSoFar(wav_).size();
  x.Chord({}, "space");
  const size_t sounding = HearTheToneFrom(before);
  ASSERT_TRUE(ChooseWindowMenuItem(x, program_.Dump(dumpFile), kWindowMenuMixerItem));
  std::string front = DumpUntil(program_, dumpFile, [](const std::string& d) { return HasLine(d, "front", "14"); });
  ASSERT_TRUE(HasLine(front, "front", "14")) << front;
  InsertFromMixer();
  if (HasFatalFailure()) return;
  const size_t inserted = NullCaptureSoFar(wav_).size();
  HearUntil(inserted + 4 * 44100);
  std::vector<float> heard;
  StopAndQuit(&heard);
  if (HasFatalFailure()) return;
  ASSERT_GE(heard.size(), inserted + 4 * 44100);
  // Playing dry (a quarter of a second in), and a second from the insert on.
  const double dry = Rms(heard, sounding + 11025, sounding + 11025 + 44100);
  const double after = Rms(heard, inserted + 44100, inserted + 3 * 44100);
  std::printf("inserted while playing: %.3f RMS dry, %.3f RMS after\n", dry, after);
  EXPECT_NEAR(dry, 0.25 / std::sqrt(2.0), 0.01);
  EXPECT_NEAR(after, 0.25 / std::sqrt(2.0), 0.01) << "the track fell silent when a plug-in was put in";
}

// The program on the JACK server, what its outputs play read from the server.
class AudioTrackOnJack : public AudioTrackInsert {
 protected:
  // The program started with `seconds` of a 440 Hz tone at 0.25, the folder's plug-in inserted
  // on its track from the expanded mixer, the main editor clicked.
  void StartOnJackWithInsert(acceptance::JackAudioRecorder& recorder, int seconds);
  std::string Errors() const { return zarin_test::ReadWholeFile(session_.File("errors.txt")); }
  // The RMS of what the program's outputs play from `from` on for `seconds`, once the server
  // gave that much.
  double LevelOver(acceptance::JackAudioRecorder& recorder, size_t from, size_t seconds) const {
    const size_t second = size_t(recorder.SampleRate());
    zarin_test::WaitUntil([&] { return recorder.RawFrameCount() >= from + seconds * second; }, 30.0, 100);
    return Rms(recorder.RawFrames(), from, from + seconds * second);
  }
  // Waits until, playing, the engine is prepared again with more than `above` preparations;
  // the count then (`above` when it never was).
  int64_t PreparedAgain(int64_t above) {
    std::string d = DumpUntil(program_, dumpFile, [&](const std::string& dump) {
      std::vector<int64_t> e = EngineLine(dump);
      return e.size() == 3u && e[0] == 1 && e[1] > above;
    });
    std::vector<int64_t> e = EngineLine(d);
    return e.size() == 3u && e[0] == 1 && e[1] > above ? e[1] : above;
  }
  // The plug-in (the first row) taken out with the mixer's Remove button (the mixer in front),
  // once the mixer shrank by its row.
  void RemoveTheInsert() {
    std::string shown;
    ASSERT_TRUE(RemoveFromMixer(mixer_, MixerHeaderHeight(true), &shown)) << "the plug-in was not removed\n" << shown;
  }
};

// An LV2 bundle of Debian's swh-lv2 (Plugin()) copied into the session's LV2 folder, its only
// plug-in the one the insert menu offers.
class AudioTrackLv2Effect : public AudioTrackOnJack {
 protected:
  void SetUp() override {
    if (access(Plugin(), R_OK) != 0) GTEST_SKIP() << "swh-lv2 is not installed";
    SetUpPlugins({});
    if (HasFatalFailure() || IsSkipped()) return;
    std::filesystem::create_directories(session_.File("lv2"));
    std::filesystem::copy(Plugin(), session_.File("lv2") + "/" + std::filesystem::path(Plugin()).filename().string(),
                          std::filesystem::copy_options::recursive);
  }
};

// An LV2 amplifier at 0 dB (Debian's swh-lv2 "amp", mono in and out) on the audio track, the
// program on the JACK server: the channel-count pop-up of its row (a press on the input bullet
// of its name line), its item chosen while the song plays, reopens the plug-in with the engine
// stopped; the program's JACK outputs go on sounding the track through it at the level it had.
class AudioTrackLv2Amplifier : public AudioTrackLv2Effect {
 protected:
  const char* Plugin() const override { return "/usr/lib/lv2/amp-swh.lv2"; }
};

void AudioTrackOnJack::StartOnJackWithInsert(acceptance::JackAudioRecorder& recorder, int seconds) {
  std::string tone = session_.File("tone.wav");
  const std::string make = "sox -n -r 44100 -c 1 -b 16 '" + tone + "' synth " + std::to_string(seconds) +
                           " sine 440 vol 0.25 2>/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0) << "sox made no tone";
  if (!recorder.Open()) GTEST_SKIP() << "no JACK server runs";
  env = SessionEnvironment(x, session_, dumpFile);
  env.insert_or_assign("VST_PATH", plugins_.path());
  env["ZARIN_AUDIO_DEVICE"] = "";  // the first device: the JACK server's
  ASSERT_TRUE(program_.Start({tone}, env, session_.File("errors.txt")));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  ASSERT_TRUE(recorder.ConnectToProgram(program_.pid(), 20)) << recorder.Seen() << Errors();
  std::string shown = DumpUntil(program_, dumpFile, [](const std::string& d) {
    return HasLine(d, "track", "tone") && WindowOfKind(d, kEditorKind).visible;
  });
  ASSERT_TRUE(HasLine(shown, "track", "tone")) << shown;
  editor_ = WindowOfKind(shown, kEditorKind);
  item_ = MenuItemHeight(shown);
  ASSERT_TRUE(OpenExpandedMixer(item_, &mixer_, &shown)) << "the mixer did not show or expand\n" << shown;
  // The program examines the plug-in at its start: the insert menu lists it once that is done.
  ASSERT_TRUE(x.Settle(120, true)) << "the plug-in's examination did not end";
  InsertFromMixer();
  if (HasFatalFailure()) return;
  x.Drag(editor_.left + 150, editor_.top - 8, editor_.left + 150, editor_.top - 8);
}

TEST_F(AudioTrackLv2Amplifier, AChannelCountChosenWhilePlayingKeepsTheTrackSounding) {
  acceptance::JackAudioRecorder recorder(120);
  StartOnJackWithInsert(recorder, 30);
  if (HasFatalFailure() || IsSkipped()) return;
  auto errors = [&] { return Errors(); };
  const size_t second = size_t(recorder.SampleRate());
  auto levelOver = [&](size_t from, size_t seconds) { return LevelOver(recorder, from, seconds); };
  x.Chord({}, "space");
  ASSERT_TRUE(TransportPlaying(DumpUntil(program_, dumpFile, TransportPlaying))) << "Play did not start" << errors();
  ASSERT_TRUE(ChooseWindowMenuItem(x, program_.Dump(dumpFile), kWindowMenuMixerItem));
  std::string shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return HasLine(d, "front", "14"); });
  ASSERT_TRUE(HasLine(shown, "front", "14")) << shown;
  const double through = levelOver(recorder.RawFrameCount(), 1);

  // The first row's name line: its input bullet first; the pop-up opens with the checked count
  // under the pointer, which the pointer moved along it and let go chooses.
  const Rect name = MixerNameRect(true, MixerHeaderHeight(true));
  const int h = mixer_.left + name.left + 2, v = mixer_.top + (name.top + name.bottom) / 2;
  const std::vector<int64_t> atPlay = EngineLine(program_.Dump(dumpFile));
  ASSERT_EQ(atPlay.size(), 3u);
  // Held until the menu is drawn: far more pixels than the meters playing beside it change.
  ASSERT_TRUE(x.PopUpDrag(h, v, h + 20, v + 2, kProgramWait, 1500)) << "the channel-count pop-up was not drawn";
  // The choice reached the plug-in: the engine was stopped for it (and prepared again).
  auto chosen = [&](const std::string& d) {
    std::vector<int64_t> e = EngineLine(d);
    return e.size() == 3u && (e[0] == 0 || e[1] > atPlay[1]);
  };
  shown = DumpUntil(program_, dumpFile, chosen);
  ASSERT_TRUE(chosen(shown)) << "no channel count was chosen\n" << shown;
  const double after = levelOver(recorder.RawFrameCount() + second, 2);
  const bool stillPlaying = TransportPlaying(program_.Dump(dumpFile));
  x.Chord({}, "space");
  QuitDiscardingChanges(program_, x, dumpFile);
  std::printf("channel count chosen while playing: %.3f RMS through the amplifier, %.3f RMS after\n", through, after);
  ASSERT_TRUE(stillPlaying) << "the song stopped";
  EXPECT_GT(through, 0.05) << "the tone was not heard through the amplifier" << errors();
  EXPECT_NEAR(after, through, 0.15 * through) << "the track fell silent when a channel count was chosen" << errors();
}

// A tube stage (Debian's zam-plugins "ZamTube", VST 2, as it opens: the tone comes out at about
// half its level) on the audio track, the program on the JACK server. Taken out with the
// mixer's Remove button while the song plays, the track sounds dry; Undo, still playing, brings
// the plug-in back and the track sounds through it again (not dry through the chain the engine
// was prepared with, not silent); Redo takes it out again and the track sounds dry.
class AudioTrackTube : public AudioTrackOnJack {
 protected:
  const char* Plugin() const override { return "/usr/lib/vst/ZamTube-vst.so"; }
};

TEST_F(AudioTrackTube, UndoAndRedoOfItsRemovalWhilePlayingSoundThroughTheChainAsItNowIs) {
  acceptance::JackAudioRecorder recorder(180);
  StartOnJackWithInsert(recorder, 60);
  if (HasFatalFailure() || IsSkipped()) return;
  const size_t second = size_t(recorder.SampleRate());
  x.Chord({}, "space");
  ASSERT_TRUE(TransportPlaying(DumpUntil(program_, dumpFile, TransportPlaying))) << "Play did not start" << Errors();
  ASSERT_TRUE(ChooseWindowMenuItem(x, program_.Dump(dumpFile), kWindowMenuMixerItem));
  std::string shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return HasLine(d, "front", "14"); });
  ASSERT_TRUE(HasLine(shown, "front", "14")) << shown;
  const double through = LevelOver(recorder, recorder.RawFrameCount(), 1);
  // Each step while playing: the engine is prepared again once it took the step.
  int64_t preparations = EngineLine(program_.Dump(dumpFile)).at(1);

  RemoveTheInsert();
  if (HasFatalFailure()) return;
  preparations = PreparedAgain(preparations);
  const double dry = LevelOver(recorder, recorder.RawFrameCount() + second, 2);

  x.Chord({"Control_L"}, "z");
  preparations = PreparedAgain(preparations);
  const double undone = LevelOver(recorder, recorder.RawFrameCount() + second, 2);

  x.Chord({"Control_L", "Shift_L"}, "z");
  PreparedAgain(preparations);
  const double redone = LevelOver(recorder, recorder.RawFrameCount() + second, 2);
  const bool stillPlaying = TransportPlaying(program_.Dump(dumpFile));
  x.Chord({}, "space");
  const int quit = QuitDiscardingChanges(program_, x, dumpFile);
  std::printf("tube stage: %.3f RMS through it, %.3f removed, %.3f undone, %.3f redone\n", through, dry, undone,
              redone);
  EXPECT_EQ(0, quit) << "the program did not end cleanly" << Errors();
  ASSERT_GT(through, 0.01) << "the tone was not heard through the tube stage" << Errors();
  ASSERT_GT(dry, 1.5 * through) << "the tube stage did not take the tone down" << Errors();
  EXPECT_NEAR(undone, through, 0.15 * through) << "after Undo the track did not sound through the tube stage" << Errors();
  EXPECT_NEAR(redone, dry, 0.15 * dry) << "after Redo the track did not sound dry" << Errors();
  EXPECT_TRUE(stillPlaying) << "the song stopped";
}


// A comb filter (Debian's swh-lv2 "comb", an LV2 plug-in, mono in and out) at its defaults:
// bands 172 Hz apart, which take a 440 Hz tone down to about a fifth. On the audio track, the
// program on the JACK server, what the outputs play through it, against what they play once
// it is taken out while the song plays, is what lv2apply (an independent host) makes of the
// tone's file against the file.
class AudioTrackLv2Comb : public AudioTrackLv2Effect {
 protected:
  const char* Plugin() const override { return "/usr/lib/lv2/simple_comb-swh.lv2"; }
};

TEST_F(AudioTrackLv2Comb, ItsChangeIsHeardAsAnotherHostMakesIt) {
  if (std::system("command -v lv2apply >/dev/null") != 0) GTEST_SKIP() << "lilv-utils is not installed";
  acceptance::JackAudioRecorder recorder(120);
  StartOnJackWithInsert(recorder, 30);
  if (HasFatalFailure() || IsSkipped()) return;
  const std::string tone = session_.File("tone.wav"), combed = session_.File("combed.wav");
  const std::string apply = "LV2_PATH='" + session_.File("lv2") + "' lv2apply -i '" + tone + "' -o '" + combed +
                            "' http://plugin.org.uk/swh-plugins/comb >/dev/null 2>&1";
  ASSERT_EQ(0, std::system(apply.c_str())) << "lv2apply could not run the comb filter";
  const std::vector<float> file = WavSamples(zarin_test::ReadWholeFile(tone));
  const std::vector<float> other = WavSamples(zarin_test::ReadWholeFile(combed));
  ASSERT_EQ(other.size(), file.size());
  // Past the filter's first tenth of a second, to the end of the file.
  const double expected = Rms(other, 4410, other.size()) / Rms(file, 4410, file.size());

  const size_t second = size_t(recorder.SampleRate());
  x.Chord({}, "space");
  ASSERT_TRUE(TransportPlaying(DumpUntil(program_, dumpFile, TransportPlaying))) << "Play did not start" << Errors();
  ASSERT_TRUE(ChooseWindowMenuItem(x, program_.Dump(dumpFile), kWindowMenuMixerItem));
  std::string shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return HasLine(d, "front", "14"); });
  ASSERT_TRUE(HasLine(shown, "front", "14")) << shown;
  const double through = LevelOver(recorder, recorder.RawFrameCount() + second, 2);
  const int64_t preparations = EngineLine(program_.Dump(dumpFile)).at(1);
  RemoveTheInsert();
  if (HasFatalFailure()) return;
  PreparedAgain(preparations);
  const double dry = LevelOver(recorder, recorder.RawFrameCount() + second, 2);
  const bool stillPlaying = TransportPlaying(program_.Dump(dumpFile));
  x.Chord({}, "space");
  QuitDiscardingChanges(program_, x, dumpFile);
  std::printf("comb filter: %.4f RMS through it, %.4f dry: %.3f of the tone; lv2apply %.3f\n", through, dry,
              through / dry, expected);
  ASSERT_TRUE(stillPlaying) << "the song stopped";
  ASSERT_GT(dry, 0.05) << "the tone was not heard" << Errors();
  EXPECT_NEAR(through / dry, expected, 0.1 * expected) << "the comb filter's change was not heard" << Errors();
}

}  // namespace
