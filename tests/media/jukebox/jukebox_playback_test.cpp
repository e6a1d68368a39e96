// The jukebox plays its list through the real engine on the null device: files added as the
// window's folder walk adds them (an AIFF file read directly, a WAVE file decoded first), the
// first row played, and the play-list task moving on at the end of each entry: the device's
// capture holds each file's samples bit for bit, in list order, with only silence between
// them, and the jukebox stops after the last row. Pause keeps the place and play goes on from
// it; stepping back early in an entry plays the previous row.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <string>
#include <vector>

#include "audio/devices/coreaudio_io.h"
#include "audio/engine/engine_state.h"
#include "audio/engine/jukebox_playback.h"
#include "base/error_report_hooks.h"
#include "media/jukebox/jukebox_decode_ahead.h"
#include "media/jukebox/jukebox_decoding.h"
#include "media/jukebox/jukebox_files.h"
#include "media/jukebox/jukebox_hooks.h"
#include "media/jukebox/jukebox_list.h"
#include "media/jukebox/jukebox_movie_loads.h"
#include "media/jukebox/jukebox_player.h"
#include "media/ogg_stream_decode.h"
#include "platform/dialogs/param_text.h"
#include "platform/files/sidecars.h"
#include "media/movie/movie_sound_channel.h"
#include "audio/streams/stream_media_hooks.h"
#include "sequencer/transport/transport_engine.h"
#include "tests/audio/transport/capture_fixture.h"
#include "tests/media/mpeg_frames.h"
#include "tests/media/ogg_files.h"

namespace {

// Frame i of file f: never 0, never the same in two files or two places of one file.
int16_t SampleOf(int32_t file, int32_t i) { return int16_t(1000 * (file + 1) + (i * 7) % 997 + 1); }

bool WriteFile(const std::string& path, int format, int32_t file, int32_t frames, int rate) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = format | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  std::vector<int16_t> x(static_cast<size_t>(frames));
  for (int32_t i = 0; i < frames; ++i) x[size_t(i)] = SampleOf(file, i);
  sf_writef_short(f, x.data(), frames);
  return sf_close(f) == 0;
}

// "" when equal, else where the first difference lies and the sizes.
std::string Difference(const std::vector<float>& heard, const std::vector<float>& expected) {
  size_t i = 0;
  while (i < heard.size() && i < expected.size() && heard[i] == expected[i]) ++i;
  if (i == heard.size() && i == expected.size()) return "";
  return "first difference at " + std::to_string(i) + " of " + std::to_string(heard.size()) + " heard, " +
         std::to_string(expected.size()) + " expected";
}

class JukeboxPlayback : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    OpenCapture(64, "heard.wav");
    DisposeJukeboxList();
    gJukebox = JukeboxState();
    gJukeboxWindowHooks = JukeboxWindowHooks();
    gJukeboxWindowHooks.isWindowOpen = [] { return true; };
    InstallOggStreamHooks();   // the program's engine decodes Ogg Vorbis through media
    InstallMovieSoundHooks();  // a movie's sound goes to the engine as it is
    rate_ = int(gCoreAudioDriver.sampleRate);
  }
  void TearDown() override {
    StopJukebox();
    CloseJukeboxPlayers(kJukeboxBothSlots);
    DisposeJukeboxList();
    gJukeboxWindowHooks = JukeboxWindowHooks();
    gErrorReportHooks = ErrorReportHooks();
    gStreamMediaHooks.openMovieAudioExtraction = nullptr;
    gStreamMediaHooks.closeMovieAudioExtraction = nullptr;
    gStreamMediaHooks.decodeMovieAudio = nullptr;
    CaptureTest::TearDown();
  }
  void Add(const std::string& name) {
    FSSpec spec = zarin_test::SpecFor(folder_.File(name));
    JukeboxAddSettings settings;
    JukeboxFileIteration it;
    ASSERT_EQ(MakeJukeboxFileIteration(&spec, &settings, &it), noErr);
    AddJukeboxFile(&it);
    ASSERT_EQ(it.result, noErr);
  }
  // The jukebox's task on top of the idle-task stack runs once, as the idle pass runs it.
  static void RunJukeboxTask() {
    if (IsJukeboxTaskActive()) TopIdleTask()();
  }
  // Device cycles with the idle work of the program between them, until the jukebox stopped
  // (bounded by the frames of the files and a margin).
  void PlayUntilStopped(int32_t frames) {
    for (int32_t i = 0; i < frames / 64 + 400 && gJukebox.playState == kJukeboxPlaying; ++i) {
      RunJukeboxTask();
      if (gJukebox.playState == kJukeboxPlaying) Cycles(1);
    }
  }
  // The non-silent runs of what was heard, in order.
  static std::vector<std::vector<float>> Runs(const std::vector<float>& heard) {
    std::vector<std::vector<float>> runs;
    for (size_t i = 0; i < heard.size();) {
      while (i < heard.size() && heard[i] == 0.0f) ++i;
      if (i == heard.size()) break;
      std::vector<float> run;
      while (i < heard.size() && heard[i] != 0.0f) run.push_back(heard[i++]);
      runs.push_back(run);
    }
    return runs;
  }
  // Plays row 0 (its loading, if any, run to the end) in the slot state given, pauses it after
  // some device cycles and plays it on to its end: what is heard must be the sound's start
  // (the blocks on their way to the device when it stopped at most heard again), silence,
  // then the rest of the sound from the frame it was paused at. format 0 is not checked.
  void PlayPausedAndResumed(const std::string& capture, int32_t state, OSType format, const std::vector<float>& whole,
                            bool decodeBuffer = false) {
    OpenCapture(64, capture);
    ASSERT_EQ(PlayJukeboxRow(0, false, false), noErr);
    for (int32_t run = 0; run < 10 && TopIdleTask() == LoadJukeboxSamples; ++run) LoadJukeboxSamples();
    EXPECT_EQ(state, gJukebox.player[0].state);
    if (format != 0) { EXPECT_EQ(gJukebox.player[0].format, format); }
    EXPECT_EQ(bool(gJukebox.player[0].decodeBuffer), decodeBuffer);
    EXPECT_EQ(gJukebox.player[0].frames, uint64_t(whole.size()));
    EXPECT_EQ(gJukebox.player[0].tempSpec.name[0], 0) << "no temporary file";
    for (int32_t i = 0; i < 40; ++i) Cycles(1);
    PauseJukebox(false);
    ASSERT_EQ(gJukebox.playState, kJukeboxPaused);
    const uint64_t resume = gJukebox.resumeFrame;
    ASSERT_GT(resume, 0u);
    ASSERT_LT(resume, uint64_t(whole.size()));
    ASSERT_EQ(PlayJukeboxRow(0, false, false), noErr);
    EXPECT_EQ(state, gJukebox.player[0].state) << "resumed in the same slot";
    PlayUntilStopped(int32_t(whole.size()));
    EXPECT_EQ(gJukebox.playState, kJukeboxStopped);
    std::vector<std::vector<float>> runs = Runs(Heard());
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(Difference(runs[0], std::vector<float>(whole.begin(), whole.begin() + long(runs[0].size()))), "");
    EXPECT_LE(resume, runs[0].size());
    EXPECT_LE(runs[0].size() - resume, 2u * 64u);
    EXPECT_EQ(Difference(runs[1], std::vector<float>(whole.begin() + long(resume), whole.end())), "");
    CloseJukeboxPlayers(kJukeboxBothSlots);
  }
  static std::vector<float> Expected(int32_t file, int32_t frames) {
    std::vector<float> x(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i) x[size_t(i)] = float(SampleOf(file, i)) / 32768.0f;
    return x;
  }
  int rate_ = 44100;
};

// The option that has a movie's sound (a WAVE file here) decoded into a temporary file, run
// after run, instead of handed to the engine as it is.
void DecodeMovies() {
  gJukeboxWindowHooks.options = [] { return uint16_t(kJukeboxDecodeMovies); };
}

TEST_F(JukeboxPlayback, TheListPlaysEachFileInOrderAndStopsAfterTheLast) {
  const int32_t frames[] = {3000, 2000, 2500};
  ASSERT_TRUE(WriteFile(folder_.File("a.aif"), SF_FORMAT_AIFF, 0, frames[0], rate_));
  ASSERT_TRUE(WriteFile(folder_.File("b.wav"), SF_FORMAT_WAV, 1, frames[1], rate_));
  ASSERT_TRUE(WriteFile(folder_.File("c.aif"), SF_FORMAT_AIFF, 2, frames[2], rate_));
  for (const char* name : {"a.aif", "b.wav", "c.aif"}) Add(name);
  ASSERT_EQ(gJukeboxRowCount, 3);
  DecodeMovies();
  static int sRefreshes;
  sRefreshes = 0;
  gJukeboxWindowHooks.refreshBusStrips = [] { ++sRefreshes; };
  ASSERT_EQ(PlayJukeboxRow(0, false, false), noErr);
  EXPECT_EQ(sRefreshes, 0);
  EXPECT_EQ(gJukebox.playState, kJukeboxPlaying);
  // While the first plays, the WAVE file after it is loaded ahead into the second slot by the
  // play-list task's passes.
  Cycles(4);
  for (int32_t pass = 0; pass < 10 && gJukebox.prefetchState != 2; ++pass) JukeboxPlayListTask();
  EXPECT_EQ(gJukebox.prefetchState, 2);
  EXPECT_EQ(gJukebox.player[1].entry, 1);
  EXPECT_EQ(gJukebox.player[1].state, kJukeboxSlotLoading) << "held in memory";
  EXPECT_EQ(gJukebox.player[1].tempSpec.name[0], 0) << "no temporary file";
  PlayUntilStopped(frames[0] + frames[1] + frames[2]);
  EXPECT_EQ(gJukebox.playState, kJukeboxStopped);
  EXPECT_EQ(gJukeboxCurrentRow, 2);
  EXPECT_FALSE(IsJukeboxTaskActive());
  EXPECT_EQ(sRefreshes, 3) << "the mixer's bus strips drawn again as each entry stopped";
  std::vector<std::vector<float>> runs = Runs(Heard());
  ASSERT_EQ(runs.size(), 3u);
  for (int32_t f = 0; f < 3; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(Difference(runs[size_t(f)], Expected(f, frames[f])), "");
  }
}

TEST_F(JukeboxPlayback, APausedEntryGoesOnFromWhereItStopped) {
  const int32_t frames = 6000;
  ASSERT_TRUE(WriteFile(folder_.File("long.aif"), SF_FORMAT_AIFF, 0, frames, rate_));
  Add("long.aif");
  ASSERT_EQ(PlayJukeboxRow(0, false, false), noErr);
  for (int32_t i = 0; i < 40; ++i) Cycles(1);
  PauseJukebox(false);
  EXPECT_EQ(gJukebox.playState, kJukeboxPaused);
  uint64_t resume = gJukebox.resumeFrame;
  EXPECT_GT(resume, 0u);
  EXPECT_LT(resume, uint64_t(frames));
  ASSERT_EQ(PlayJukeboxRow(0, false, false), noErr);
  PlayUntilStopped(frames);
  EXPECT_EQ(gJukebox.playState, kJukeboxStopped);
  // The part before the pause, silence, then the rest from the resume frame to the end: nothing
  // skipped, and at most the blocks that were on their way to the device when it stopped heard
  // again.
  std::vector<std::vector<float>> runs = Runs(Heard());
  ASSERT_EQ(runs.size(), 2u);
  std::vector<float> whole = Expected(0, frames);
  EXPECT_EQ(Difference(runs[0], std::vector<float>(whole.begin(), whole.begin() + long(runs[0].size()))), "");
  EXPECT_LE(resume, runs[0].size());
  EXPECT_LE(runs[0].size() - resume, 2u * 64u);
  EXPECT_EQ(Difference(runs[1], std::vector<float>(whole.begin() + long(resume), whole.end())), "");
}

// An entry whose file gave no duration takes one from its frames when it starts, to the
// nearest second: 2.6 seconds show as 0:03.
TEST_F(JukeboxPlayback, AnEntryWithoutADurationTakesItsLengthWhenItPlays) {
  ASSERT_TRUE(WriteFile(folder_.File("a.aif"), SF_FORMAT_AIFF, 0, rate_ * 26 / 10, rate_));
  Add("a.aif");
  JukeboxEntryAt(0).SetMinutesSeconds(0, 0);
  ASSERT_EQ(PlayJukeboxRow(0, false, false), noErr);
  EXPECT_EQ(JukeboxEntryAt(0).DurationSeconds(), 3u);
}

TEST_F(JukeboxPlayback, SteppingBackEarlyPlaysThePreviousRowAndLateRestartsTheEntry) {
  ASSERT_TRUE(WriteFile(folder_.File("a.aif"), SF_FORMAT_AIFF, 0, rate_ * 6, rate_));
  ASSERT_TRUE(WriteFile(folder_.File("b.aif"), SF_FORMAT_AIFF, 1, rate_ * 6, rate_));
  Add("a.aif");
  Add("b.aif");
  ASSERT_EQ(PlayJukeboxRow(1, false, false), noErr);
  for (int32_t i = 0; i < 10; ++i) Cycles(1);  // well under 3.99 seconds in
  StepJukebox(-1, 0);
  EXPECT_EQ(gJukeboxCurrentRow, 0);
  EXPECT_EQ(gJukebox.playState, kJukeboxPlaying);
  // Past four seconds in, stepping back starts the same entry again.
  for (int32_t i = 0; i < (rate_ * 4) / 64 + 20; ++i) Cycles(1);
  EXPECT_GT(GetJukeboxElapsedSeconds(true), 3.99);
  StepJukebox(-1, 0);
  EXPECT_EQ(gJukeboxCurrentRow, 0);
  EXPECT_EQ(gJukebox.playState, kJukeboxPlaying);
  EXPECT_LT(GetJukeboxElapsedSeconds(true), 1.0);
}

// With repeat on, the end of the list plays its first row again; the end-of-list step (the
// window's pause item) runs only without repeat.
TEST_F(JukeboxPlayback, WithRepeatTheListStartsAgainAtItsFirstRow) {
  static uint16_t options = 0;
  static int32_t endItems = 0;
  options = kJukeboxRepeat;
  endItems = 0;
  gJukeboxWindowHooks.options = [] { return options; };
  gJukeboxWindowHooks.runItem = [](int32_t item, int32_t) { endItems += item == 3; };
  ASSERT_TRUE(WriteFile(folder_.File("a.aif"), SF_FORMAT_AIFF, 0, 1000, rate_));
  ASSERT_TRUE(WriteFile(folder_.File("b.aif"), SF_FORMAT_AIFF, 1, 1000, rate_));
  Add("a.aif");
  Add("b.aif");
  ASSERT_EQ(PlayJukeboxRow(1, false, false), noErr);
  for (int32_t i = 0; i < 1000 / 64 + 40 && gJukeboxCurrentRow == 1; ++i) {
    Cycles(1);
    if (IsJukeboxTaskActive()) JukeboxPlayListTask();
  }
  EXPECT_EQ(gJukeboxCurrentRow, 0) << "the first row again";
  EXPECT_EQ(gJukebox.playState, kJukeboxPlaying);
  EXPECT_EQ(endItems, 0);
  options = 0;  // without repeat the list ends after its last row
  PlayUntilStopped(2000);
  EXPECT_EQ(gJukebox.playState, kJukeboxStopped);
  EXPECT_EQ(gJukeboxCurrentRow, 1);
  EXPECT_EQ(endItems, 1);
}

// A movie entry's sound (here a WAVE file, which the movie reader opens) is loaded run after
// run from the idle-task stack into memory: a sound longer than one run takes several passes,
// playback starts when the last run is in, and it plays from memory, no temporary file made.
TEST_F(JukeboxPlayback, AMovieEntryIsLoadedInRunsAndPlaysWhenWhole) {
  const int32_t frames = int32_t(kJukeboxLoadRunBytes / 2) * 2 + 1000;  // mono 16-bit: three runs
  ASSERT_TRUE(WriteFile(folder_.File("long.wav"), SF_FORMAT_WAV, 2, frames, rate_));
  Add("long.wav");
  DecodeMovies();
  ASSERT_EQ(PlayJukeboxRow(0, false, false), noErr);
  EXPECT_EQ(gJukebox.player[0].state, kJukeboxSlotLoading);
  EXPECT_EQ(TopIdleTask(), LoadJukeboxSamples);
  int32_t runs = 0;
  for (; runs < 10 && TopIdleTask() == LoadJukeboxSamples; ++runs) LoadJukeboxSamples();
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(gJukebox.player[0].state, kJukeboxSlotLoading);
  EXPECT_EQ(gJukebox.player[0].frames, uint64_t(frames));
  EXPECT_EQ(gJukebox.player[0].bytes, uint32_t(frames) * 2u);
  EXPECT_EQ(gJukebox.player[0].tempSpec.name[0], 0) << "held in memory";
  EXPECT_EQ(TopIdleTask(), JukeboxPlayListTask) << "playing, followed by the play-list task";
  PlayUntilStopped(frames);
  EXPECT_EQ(gJukebox.playState, kJukeboxStopped);
  std::vector<std::vector<float>> heard = Runs(Heard());
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(Difference(heard[0], Expected(2, frames)), "");
}

// A movie's sound of 10,000,000 bytes is held in memory until more than 3,999,999 bytes are
// in; that run puts it into a temporary file, which the later runs follow and which is deleted
// when the slot closes. The file holds the whole sound.
TEST_F(JukeboxPlayback, AMovieSoundTooLargeForMemoryGoesToATemporaryFile) {
  const int32_t frames = 5000000;  // mono 16-bit
  ASSERT_TRUE(WriteFile(folder_.File("large.wav"), SF_FORMAT_WAV, 0, frames, rate_));
  Add("large.wav");
  DecodeMovies();
  ASSERT_EQ(PlayJukeboxRow(0, false, false), noErr);
  const uint32_t runBytes = kJukeboxLoadRunBytes / 2 * 2;
  for (uint32_t run = 1; TopIdleTask() == LoadJukeboxSamples && run < 40; ++run) {
    LoadJukeboxSamples();
    if (TopIdleTask() != LoadJukeboxSamples) break;
    SCOPED_TRACE(testing::Message() << "run " << run);
    const bool held = uint64_t(run) * runBytes <= kJukeboxMemoryBytes;
    ASSERT_EQ(gJukebox.player[0].state, held ? kJukeboxSlotLoading : kJukeboxSlotFile);
    ASSERT_EQ(gJukebox.player[0].tempSpec.name[0] != 0, !held);
  }
  const JukeboxPlayer& p = gJukebox.player[0];
  ASSERT_EQ(p.state, kJukeboxSlotFile);
  EXPECT_EQ(p.frames, uint64_t(frames));
  EXPECT_FALSE(p.data) << "memory given back";
  FSSpec temp = p.tempSpec;
  ASSERT_NE(temp.name[0], 0);
  ASSERT_EQ(CloseJukeboxPlayers(kJukeboxSlot0), noErr);
  FInfo info;
  EXPECT_EQ(FSpGetFInfo(&temp, &info), fnfErr) << "the temporary file is gone with the slot";
}

// A row chosen while another plays or loads: the jukebox's task on the idle-task stack is the
// one the new row needs (the loader for a movie's sound, the play-list task for a file that
// plays at once), and the new row is the one heard.
TEST_F(JukeboxPlayback, ARowChosenWhileAnotherPlaysOrLoadsTakesOver) {
  ASSERT_TRUE(WriteFile(folder_.File("long.aif"), SF_FORMAT_AIFF, 0, rate_ * 4, rate_));
  // A name of its own: the temporary file is named after the entry, and test programs run side
  // by side share the temporary folder.
  ASSERT_TRUE(WriteFile(folder_.File("loading.wav"), SF_FORMAT_WAV, 1, int32_t(kJukeboxLoadRunBytes), rate_));
  ASSERT_TRUE(WriteFile(folder_.File("short.aif"), SF_FORMAT_AIFF, 2, 1500, rate_));
  Add("long.aif");
  Add("loading.wav");
  Add("short.aif");
  DecodeMovies();
  ASSERT_EQ(PlayJukeboxRow(0, false, false), noErr);
  Cycles(4);
  ASSERT_EQ(TopIdleTask(), JukeboxPlayListTask);
  ASSERT_EQ(PlayJukeboxRow(1, false, false), noErr);  // the movie row, while the AIFF plays
  EXPECT_EQ(TopIdleTask(), LoadJukeboxSamples);
  EXPECT_EQ(gJukebox.player[0].state, kJukeboxSlotLoading);
  RunJukeboxTask();  // one run of several
  ASSERT_EQ(PlayJukeboxRow(2, false, false), noErr);  // the short AIFF, while the movie loads
  EXPECT_EQ(TopIdleTask(), JukeboxPlayListTask);
  EXPECT_EQ(gJukebox.player[0].state, kJukeboxSlotFile);
  PlayUntilStopped(1500);
  EXPECT_EQ(gJukebox.playState, kJukeboxStopped);
  EXPECT_EQ(gJukeboxCurrentRow, 2);
  std::vector<std::vector<float>> runs = Runs(Heard());
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(Difference(runs.back(), Expected(2, 1500)), "") << "the row chosen last is heard to its end";
}

TEST_F(JukeboxPlayback, AMissingFileIsDisabledAndTheNextRowPlays) {
  ASSERT_TRUE(WriteFile(folder_.File("gone.aif"), SF_FORMAT_AIFF, 0, 2000, rate_));
  ASSERT_TRUE(WriteFile(folder_.File("here.aif"), SF_FORMAT_AIFF, 1, 2000, rate_));
  Add("gone.aif");
  Add("here.aif");
  ASSERT_EQ(unlink(folder_.File("gone.aif").c_str()), 0);
  ASSERT_EQ(PlayJukeboxRow(0, false, false), noErr);
  EXPECT_TRUE(JukeboxEntryAt(0).Flags() & kJukeboxDisabled);
  PlayUntilStopped(4000);
  EXPECT_EQ(gJukeboxCurrentRow, 1);
  std::vector<std::vector<float>> runs = Runs(Heard());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(Difference(runs[0], Expected(1, 2000)), "");
}

// What the jukebox told the user, read back instead of shown.
std::string gToldText;
int16_t ReadBackAlert(int16_t) {
  ConstStringPtr text = GetParamText(0);
  gToldText.append(reinterpret_cast<const char*>(text + 1), text[0]);
  return 1;
}

// A row whose file has no sound this program plays: a whole file of a kind it knows (a video
// with no sound track, made by ffmpeg) stays where the user keeps it and in play, skipped
// with the reason told; a damaged one (a movie cut short, its index lost) and a missing one
// are disabled, the damaged one moved into "Disabled" beside it. The next row plays in every
// case.
TEST_F(JukeboxPlayback, AFileIsMovedAsideOnlyWhenItIsDamagedNotForASoundWeDoNotPlay) {
  const std::string ffmpeg = "timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x48:rate=10:duration=2 ";
  ASSERT_TRUE(zarin_test::RunCommand(ffmpeg + "-c:v mpeg4 -an '" + folder_.File("picture.mp4") + "'"));
  ASSERT_TRUE(zarin_test::RunCommand(ffmpeg + "-f lavfi -i sine=frequency=440:duration=2 -c:v mpeg4 -c:a aac '" +
                                     folder_.File("cut.mp4") + "'"));
  std::string whole = zarin_test::ReadWholeFile(folder_.File("cut.mp4"));
  ASSERT_GT(whole.size(), 2000u);
  ASSERT_TRUE(zarin_test::WriteWholeFile(folder_.File("cut.mp4"), whole.substr(0, whole.size() / 2)));
  ASSERT_TRUE(WriteFile(folder_.File("gone.mp4"), SF_FORMAT_WAV, 0, 2000, rate_));
  ASSERT_TRUE(WriteFile(folder_.File("here.aif"), SF_FORMAT_AIFF, 1, 2000, rate_));
  struct Case {
    const char* name;
    bool disabled, moved, told;
  } cases[] = {
      {"picture.mp4", false, false, true},
      {"cut.mp4", true, true, false},
      {"gone.mp4", true, false, false},
  };
  gErrorReportHooks.showCautionAlert = ReadBackAlert;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenCapture(64, std::string(c.name) + ".wav");
    StopJukebox();
    CloseJukeboxPlayers(kJukeboxBothSlots);
    DisposeJukeboxList();
    gJukebox = JukeboxState();
    gToldText.clear();
    FSSpec file = zarin_test::SpecFor(folder_.File(c.name));
    ASSERT_EQ(AddJukeboxEntry(&file, FourCC("MooV"), false, nullptr, -1, 2.0f, 0, 0), noErr);
    Add("here.aif");
    if (std::string(c.name) == "gone.mp4") ASSERT_EQ(unlink(folder_.File(c.name).c_str()), 0);
    ASSERT_EQ(PlayJukeboxRow(0, false, false), noErr);
    EXPECT_EQ(bool(JukeboxEntryAt(0).Flags() & kJukeboxDisabled), c.disabled);
    EXPECT_EQ(access(folder_.File(c.name).c_str(), F_OK) == 0, !c.moved && std::string(c.name) != "gone.mp4");
    EXPECT_EQ(access(folder_.File(std::string("Disabled/") + c.name).c_str(), F_OK) == 0, c.moved);
    EXPECT_EQ(gToldText.find(c.name) != std::string::npos, c.told) << gToldText;
    PlayUntilStopped(4000);
    EXPECT_EQ(gJukeboxCurrentRow, 1);
    std::vector<std::vector<float>> runs = Runs(Heard());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(Difference(runs[0], Expected(1, 2000)), "");
  }
}

// Where the decoded reference lies in what was heard: the offset (from `from` on) at which the
// first `count` samples of the reference, as 16-bit values, match what was heard most closely,
// and the largest difference there in 16-bit steps.
struct Alignment {
  size_t at = 0;
  int32_t worst = 1 << 30;
};
Alignment Align(const std::vector<float>& heard, size_t from, const std::vector<float>& reference, size_t first,
                size_t count) {
  Alignment best;
  for (size_t at = from; at < from + 20000 && at + count <= heard.size(); ++at) {
    int32_t worst = 0;
    for (size_t i = 0; i < count && worst <= best.worst; ++i)
      worst = std::max(worst, std::abs(int32_t(std::lround(heard[at + i] * 32768.0f)) -
                                       zarin_test::To16(reference[first + i])));
    if (worst < best.worst) best = Alignment{at, worst};
  }
  return best;
}

size_t FirstSound(const std::vector<float>& heard, size_t from) {
  while (from < heard.size() && heard[from] == 0.0f) ++from;
  return from;
}

// An Ogg Vorbis entry plays from its own file, decoded block by block as the engine needs it
// (no decoded copy is made first), and the entry after it follows: the capture holds the
// stream's samples as an independent decoder gives them, then the AIFF file's.
TEST_F(JukeboxPlayback, AnOggFileIsStreamedAsItPlaysAndTheNextRowFollowsIt) {
  ASSERT_TRUE(zarin_test::MakeOggSweep(folder_.File("sweep.ogg"), rate_, 1, 0.4));
  ASSERT_TRUE(WriteFile(folder_.File("after.aif"), SF_FORMAT_AIFF, 1, 1500, rate_));
  Add("sweep.ogg");
  Add("after.aif");
  ASSERT_EQ(JukeboxEntryAt(0).Kind(), kJukeboxKindOgg);
  zarin_test::DecodedAudio reference = zarin_test::DecodeWithSndfile(folder_.File("sweep.ogg"));
  ASSERT_GT(reference.Frames(), 10000);
  ASSERT_EQ(PlayJukeboxRow(0, false, false), noErr);
  const JukeboxPlayer& p = gJukebox.player[0];
  EXPECT_EQ(p.state, kJukeboxSlotFile);
  EXPECT_EQ(p.format, FourCC("OggV"));
  EXPECT_EQ(p.frames, uint64_t(reference.Frames()));
  EXPECT_EQ(p.tempSpec.name[0], 0) << "no decoded copy";
  PlayUntilStopped(int32_t(reference.Frames()) + 1500);
  EXPECT_EQ(gJukebox.playState, kJukeboxStopped);
  EXPECT_EQ(gJukeboxCurrentRow, 1);
  std::vector<float> heard = Heard();
  size_t start = FirstSound(heard, 0);
  Alignment ogg = Align(heard, start > 8 ? start - 8 : 0, reference.samples, 0, size_t(reference.Frames()));
  EXPECT_LE(ogg.worst, 2) << "the whole stream, decoded as the independent decoder does";
  size_t next = FirstSound(heard, ogg.at + size_t(reference.Frames()));
  ASSERT_LT(next, heard.size());
  std::vector<float> rest(heard.begin() + long(next), heard.end());
  rest.resize(std::min<size_t>(rest.size(), 1500));
  EXPECT_EQ(Difference(rest, Expected(1, 1500)), "");
}

// A paused Ogg entry goes on from the frame where it stopped: the stream is positioned there
// and decoded on from it.
TEST_F(JukeboxPlayback, APausedOggEntryGoesOnFromItsFrame) {
  ASSERT_TRUE(zarin_test::MakeOggSweep(folder_.File("sweep.ogg"), rate_, 1, 0.5));
  Add("sweep.ogg");
  zarin_test::DecodedAudio reference = zarin_test::DecodeWithSndfile(folder_.File("sweep.ogg"));
  ASSERT_EQ(PlayJukeboxRow(0, false, false), noErr);
  for (int32_t i = 0; i < 60; ++i) Cycles(1);
  PauseJukebox(false);
  ASSERT_EQ(gJukebox.playState, kJukeboxPaused);
  uint64_t resume = gJukebox.resumeFrame;
  ASSERT_GT(resume, 0u);
  ASSERT_LT(resume, uint64_t(reference.Frames()));
  ASSERT_EQ(PlayJukeboxRow(0, false, false), noErr);
  PlayUntilStopped(int32_t(reference.Frames()));
  EXPECT_EQ(gJukebox.playState, kJukeboxStopped);
  std::vector<float> heard = Heard();
  size_t first = FirstSound(heard, 0);
  Alignment before = Align(heard, first > 8 ? first - 8 : 0, reference.samples, 0, size_t(resume));
  EXPECT_LE(before.worst, 2);
  size_t count = size_t(reference.Frames()) - size_t(resume);
  Alignment after = Align(heard, before.at + size_t(resume), reference.samples, size_t(resume), count);
  EXPECT_LE(after.worst, 2) << "the rest of the stream from the resume frame, nothing skipped";
}

// A file that plays through a movie (a WAVE file) hands its sound to the engine as it is, the
// engine's movie extraction filling the channel: no temporary file, every frame heard once in
// order, and after a pause the sound goes on from the frame where it stopped. With the option
// that asks for it, the sound is decoded into memory first, and is heard the same.
TEST_F(JukeboxPlayback, AMoviesSoundGoesToTheEngineAsItIsUnlessDecodingIsAsked) {
  const int32_t frames = 7000;
  ASSERT_TRUE(WriteFile(folder_.File("m.wav"), SF_FORMAT_WAV, 1, frames, rate_));
  Add("m.wav");
  static uint16_t options = 0;
  gJukeboxWindowHooks.options = [] { return options; };
  struct Case {
    const char* what;
    uint16_t options;
    int32_t state;
  };
  for (const Case& c : {Case{"to the engine", 0, kJukeboxSlotMovie}, Case{"decoded first", kJukeboxDecodeMovies, kJukeboxSlotLoading}}) {
    SCOPED_TRACE(c.what);
    options = c.options;
    PlayPausedAndResumed(std::string("heard-") + (c.options ? "decoded" : "movie") + ".wav", c.state, 0,
                         Expected(1, frames));
  }
}

// A WAVE file of mu-law or A-law samples is compressed sound the engine's Sound Converter
// decodes from the file block by block as it plays (slot state 3); a FLAC file is sound
// compressed at a variable rate, decoded ahead into the slot's decoding buffer (state 3 too):
// every frame heard once, in order, equal to what an independent reader decodes from the
// file, and after a pause the sound goes on from the frame where it stopped. With the option
// that asks for decoding first, the same file is loaded into memory instead and heard the same.
TEST_F(JukeboxPlayback, ACompressedMovieSoundIsDecodedByTheEngineAsItPlays) {
  const int32_t frames = 9000;
  static uint16_t options = 0;
  gJukeboxWindowHooks.options = [] { return options; };
  struct Case {
    const char* what;
    int container;
    int codec;
    int channels;
    uint16_t options;
    int32_t state;
    OSType format;
    bool decodeBuffer;  // decoded ahead into the slot's buffer
  };
  const Case cases[] = {
      {"mu-law", SF_FORMAT_WAV, SF_FORMAT_ULAW, 1, 0, kJukeboxSlotDecoding, kMuLawFormat, false},
      {"A-law", SF_FORMAT_WAV, SF_FORMAT_ALAW, 1, 0, kJukeboxSlotDecoding, kALawFormat, false},
      // Two bytes a frame: a resume that lands between a frame's two samples hears the right
      // channel's ramp on the left.
      {"mu-law in two channels", SF_FORMAT_WAV, SF_FORMAT_ULAW, 2, 0, kJukeboxSlotDecoding, kMuLawFormat, false},
      {"mu-law decoded first", SF_FORMAT_WAV, SF_FORMAT_ULAW, 1, kJukeboxDecodeMovies, kJukeboxSlotLoading,
       FourCC("twos"), false},
      {"mu-law AIFF-C", SF_FORMAT_AIFF, SF_FORMAT_ULAW, 1, 0, kJukeboxSlotFile, kMuLawFormat, false},
      {"FLAC", SF_FORMAT_FLAC, SF_FORMAT_PCM_16, 1, 0, kJukeboxSlotDecoding, FourCC("flac"), true},
      {"FLAC in two channels", SF_FORMAT_FLAC, SF_FORMAT_PCM_16, 2, 0, kJukeboxSlotDecoding, FourCC("flac"), true},
      {"FLAC decoded first", SF_FORMAT_FLAC, SF_FORMAT_PCM_16, 1, kJukeboxDecodeMovies, kJukeboxSlotLoading,
       FourCC("twos"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    options = c.options;
    DisposeJukeboxList();
    const std::string name = std::string(c.what) + (c.container == SF_FORMAT_FLAC   ? ".flac"
                                                     : c.container == SF_FORMAT_AIFF ? ".aifc"
                                                                                      : ".wav");
    SF_INFO info{};
    info.samplerate = rate_;
    info.channels = c.channels;
    info.format = c.container | c.codec;
    SNDFILE* f = sf_open(folder_.File(name).c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    const size_t width = size_t(c.channels);
    std::vector<int16_t> ramp(static_cast<size_t>(frames) * width);
    for (int32_t i = 0; i < frames; ++i)
      for (size_t side = 0; side < width; ++side) ramp[size_t(i) * width + side] = SampleOf(int32_t(side) * 5, i);
    sf_writef_short(f, ramp.data(), frames);
    ASSERT_EQ(sf_close(f), 0);
    // What the file holds on its left side, decoded by another reader.
    SF_INFO readInfo{};
    f = sf_open(folder_.File(name).c_str(), SFM_READ, &readInfo);
    ASSERT_NE(f, nullptr);
    std::vector<int16_t> decoded(static_cast<size_t>(frames) * width);
    ASSERT_EQ(sf_readf_short(f, decoded.data(), frames), frames);
    sf_close(f);
    std::vector<float> whole(static_cast<size_t>(frames));
    for (size_t i = 0; i < whole.size(); ++i) whole[i] = float(decoded[i * width]) / 32768.0f;
    Add(name);
    PlayPausedAndResumed("heard-" + name, c.state, c.format, whole, c.decodeBuffer);
    EXPECT_EQ(gJukeboxDecodeRing.underruns.load(), 0u) << "the ring never ran dry";
  }
}

}  // namespace

namespace {

// A sweep of the frames at the rate into a file of the format (sndfile's encoders), one
// channel; false when sndfile cannot write the format.
bool WriteSweep(const std::string& path, int format, int rate, int32_t frames) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  std::vector<float> x(static_cast<size_t>(frames));
  double phase = 0;
  for (int32_t i = 0; i < frames; ++i) {
    phase += 2.0 * M_PI * (200.0 + 3000.0 * double(i) / frames) / rate;
    x[size_t(i)] = float(0.5 * std::sin(phase));
  }
  sf_writef_float(f, x.data(), frames);
  return sf_close(f) == 0;
}

class JukeboxDecodeAhead : public JukeboxPlayback {
 protected:
  // Device cycles until the jukebox stopped; before each, the decoding worker is given the time
  // to fill half the ring (or have the whole sound in), a bounded wait.
  void PlayWithTheWorker(int32_t frames) {
    for (int32_t i = 0; i < frames / 64 + 400 && gJukebox.playState == kJukeboxPlaying; ++i) {
      RunJukeboxTask();
      const Handle ring = gJukebox.player[0].decodeBuffer;
      const uint64_t half = ring ? uint64_t(GetHandleSize(ring)) / 2 : 0;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!gJukeboxDecodeRing.ended.load() && gJukeboxDecodeRing.written.load() - gJukeboxDecodeRing.read.load() < half &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
      if (gJukebox.playState == kJukeboxPlaying) Cycles(1);
    }
  }
};

// A FLAC file longer than the slot's decoding buffer holds: the worker decodes ahead while the
// engine plays, the ring goes round several times, and the capture holds every frame once, in
// order, exactly as an independent reader decodes them; the engine never found the ring dry.
TEST_F(JukeboxDecodeAhead, ALongFlacFileGoesRoundTheRingAndIsHeardWhole) {
  const int32_t frames = rate_ * 6;
  ASSERT_TRUE(WriteSweep(folder_.File("long.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, rate_, frames));
  Add("long.flac");
  zarin_test::DecodedAudio reference = zarin_test::DecodeWithSndfile(folder_.File("long.flac"));
  ASSERT_EQ(reference.Frames(), frames);
  ASSERT_EQ(PlayJukeboxRow(0, false, false), noErr);
  const JukeboxPlayer& p = gJukebox.player[0];
  ASSERT_EQ(p.state, kJukeboxSlotDecoding);
  ASSERT_TRUE(p.decodeBuffer);
  EXPECT_EQ(JukeboxDecodeBufferBytes(float(rate_), 1), (uint32_t(rate_) * 4 + 4000));
  const uint64_t ringBytes = uint64_t(GetHandleSize(p.decodeBuffer));
  PlayWithTheWorker(frames);
  EXPECT_EQ(gJukebox.playState, kJukeboxStopped);
  EXPECT_GT(gJukeboxDecodeRing.written.load(), 2 * ringBytes) << "the ring went round";
  EXPECT_EQ(gJukeboxDecodeRing.underruns.load(), 0u);
  std::vector<float> heard = Heard();
  size_t start = FirstSound(heard, 0);
  Alignment whole = Align(heard, start > 8 ? start - 8 : 0, reference.samples, 0, size_t(frames));
  EXPECT_LE(whole.worst, 1) << "every frame, in order";
}

// An MP3 file plays decoded ahead into the slot's buffer: what is heard is the sound an
// independent decoder gets from the file (the encoder's delay aside), and after a pause it
// goes on near the frame where it stopped.
TEST_F(JukeboxDecodeAhead, AnMp3FileIsDecodedAheadAndGoesOnAfterAPause) {
  const int32_t frames = rate_ * 3;
  if (!WriteSweep(folder_.File("sweep.mp3"), SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, rate_, frames))
    GTEST_SKIP() << "this sndfile writes no MP3";
  Add("sweep.mp3");
  zarin_test::DecodedAudio reference = zarin_test::DecodeWithSndfile(folder_.File("sweep.mp3"));
  ASSERT_GT(reference.Frames(), frames / 2);
  ASSERT_EQ(PlayJukeboxRow(0, false, false), noErr);
  ASSERT_EQ(gJukebox.player[0].state, kJukeboxSlotDecoding);
  EXPECT_EQ(gJukebox.player[0].format, FourCC(".mp3"));
  EXPECT_EQ(gJukebox.player[0].compressionID, -2);
  for (int32_t i = 0; i < 400; ++i) Cycles(1);
  PauseJukebox(false);
  ASSERT_EQ(gJukebox.playState, kJukeboxPaused);
  const size_t resume = size_t(gJukebox.resumeFrame);
  ASSERT_GT(resume, 20000u);
  ASSERT_EQ(PlayJukeboxRow(0, false, false), noErr);
  PlayWithTheWorker(frames);
  EXPECT_EQ(gJukebox.playState, kJukeboxStopped);
  EXPECT_EQ(gJukeboxDecodeRing.underruns.load(), 0u);
  std::vector<float> heard = Heard();
  size_t start = FirstSound(heard, 0);
  // Lossy sound from two decoders: a few steps of 16 bits apart at most. This decoder plays
  // the encoder's delay, the other leaves it out: the delay is where the two first agree.
  Alignment before = Align(heard, start > 8 ? start - 8 : 0, reference.samples, 2000, 4000);
  EXPECT_LE(before.worst, 16) << "the sound's start";
  const int64_t delay = int64_t(before.at) - 2000 - int64_t(start);
  // The resumed sound begins after the silence that follows the frames played before the pause.
  size_t second = FirstSound(heard, start + resume + 2 * 64 + 1);
  ASSERT_LT(second, heard.size());
  const size_t tail = resume + size_t(rate_ / 5);  // past the frames the decoder needs to settle
  Alignment after = Align(heard, second, reference.samples, tail, 4000);
  EXPECT_LE(after.worst, 16) << "the rest after the pause";
  const int64_t expected = int64_t(second) + int64_t(tail) + delay - int64_t(resume);
  EXPECT_LT(std::abs(double(int64_t(after.at) - expected)) / rate_, 0.03) << "goes on where it stopped";
}

// The MPEG audio frame in the middle of a CAF file's data chunk damaged (mpeg_frames.h).
bool DamageMiddleFrame(const std::string& path) {
  std::string bytes = zarin_test::ReadWholeFile(path);
  const size_t data = bytes.find("data");
  return data != std::string::npos && zarin_test::DamageMiddleMpegFrame(&bytes, data + 16) &&
         zarin_test::WriteWholeFile(path, bytes);
}

// An MP3 stream (in a CAF file, which the jukebox decodes ahead through the sound converter)
// with one damaged frame: that frame is lost as an independent decoder (ffmpeg) loses it and
// the rest is heard as it gives it, never a silent stretch where the frame lay.
TEST_F(JukeboxDecodeAhead, AnMp3StreamWithADamagedFrameLosesThatFrameOnly) {
  const int32_t frames = rate_ * 3;
  const std::string wav = folder_.File("sweep.wav"), caf = folder_.File("damaged.caf");
  ASSERT_TRUE(WriteSweep(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate_, frames));
  if (std::system(("ffmpeg -v error -y -i '" + wav + "' -c:a libmp3lame -b:a 128k '" + caf + "'").c_str()) != 0)
    GTEST_SKIP() << "ffmpeg (Debian's ffmpeg package, with its MP3 encoder) is needed";
  auto decode = [this](const std::string& path) {
    const std::string out = folder_.File("decoded.wav");
    EXPECT_EQ(std::system(("ffmpeg -v quiet -y -i '" + path + "' -c:a pcm_s16le '" + out + "'").c_str()), 0);
    return zarin_test::DecodeWithSndfile(out);
  };
  const int64_t whole = decode(caf).Frames();
  ASSERT_TRUE(DamageMiddleFrame(caf));
  zarin_test::DecodedAudio independent = decode(caf);
  // The independent decoder drops the damaged frame and nothing else.
  ASSERT_EQ(independent.Frames(), whole - 1152);

  Add("damaged.caf");
  ASSERT_EQ(PlayJukeboxRow(0, false, false), noErr);
  PlayWithTheWorker(frames);
  EXPECT_EQ(gJukebox.playState, kJukeboxStopped);
  const std::vector<float> heard = Heard();
  const size_t start = FirstSound(heard, 0);
  // Lossy sound from two decoders, a few 16-bit steps apart at most; this one plays the
  // encoder's delay first. Aligned at the start, the two agree to the reference's last frame.
  const Alignment head = Align(heard, start > 8 ? start - 8 : 0, independent.samples, 2000, 4000);
  ASSERT_LE(head.worst, 16) << "the sound's start";
  const size_t at = head.at - 2000;
  const size_t count = size_t(independent.Frames()) - 2000;
  ASSERT_LE(at + count, heard.size()) << "heard too little";
  int32_t worst = 0;
  size_t worstAt = 0;
  for (size_t i = 0; i < count; ++i) {
    const int32_t d = std::abs(int32_t(std::lround(heard[at + i] * 32768.0f)) - zarin_test::To16(independent.samples[i]));
    if (d > worst) worst = d, worstAt = i;
  }
  EXPECT_LE(worst, 16) << "at " << double(worstAt) / rate_ << " s of the reference";
}

}  // namespace

namespace {

// How a movie entry's sound is opened follows its sample description: linear sound (its
// description converted to version 2) goes to the engine as it is with the description's
// channels, bits and rate and the file's size as its bytes; sound compressed at a variable
// rate is decoded ahead into the slot's buffer; sound compressed at a fixed ratio that the
// engine's own converter does not read from the file is loaded first.
TEST_F(JukeboxPlayback, AMovieEntryOpensAsItsSoundDescriptionSays) {
  struct Case {
    const char* name;
    int format;
    int channels;
    int32_t state;
    int16_t bits;
    int16_t compression;
    bool decodeBuffer;
  };
  const Case cases[] = {
      {"plain.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kJukeboxSlotMovie, 16, 0, false},
      {"deep.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, kJukeboxSlotMovie, 24, 0, false},
      {"lossless.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, kJukeboxSlotDecoding, 16, -2, true},
      {"adpcm.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, kJukeboxSlotLoading, 16, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisposeJukeboxList();
    SF_INFO info{};
    info.samplerate = rate_;
    info.channels = c.channels;
    info.format = c.format;
    SNDFILE* f = sf_open(folder_.File(c.name).c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    std::vector<float> x(size_t(rate_ / 4) * size_t(c.channels), 0.25f);
    sf_writef_float(f, x.data(), rate_ / 4);
    ASSERT_EQ(sf_close(f), 0);
    Add(c.name);
    ASSERT_EQ(PlayJukeboxRow(0, false, false), noErr);
    const JukeboxPlayer& p = gJukebox.player[0];
    EXPECT_EQ(p.state, c.state);
    EXPECT_EQ(bool(p.decodeBuffer), c.decodeBuffer);
    if (c.state != kJukeboxSlotLoading) {
      EXPECT_EQ(p.channels, c.channels);
      EXPECT_EQ(p.bits, c.bits);
      EXPECT_EQ(p.sampleRate, float(rate_));
      EXPECT_EQ(p.compressionID, c.compression);
    }
    if (c.state == kJukeboxSlotMovie) { EXPECT_EQ(p.bytes, JukeboxEntryAt(0).Size()) << "the file's size"; }
    if (c.decodeBuffer) { EXPECT_EQ(GetHandleSize(p.decodeBuffer) >= Size(JukeboxDecodeBufferBytes(float(rate_), 2)), true); }
    StopJukebox();
    CloseJukeboxPlayers(kJukeboxBothSlots);
    EXPECT_FALSE(gJukebox.player[0].decodeBuffer) << "freed with the slot";
  }
}

}  // namespace

namespace {

// A sound at another rate than the device's is converted to the device's rate on its way into
// the ring: its sweep is heard as long as it lasts (not faster or slower), and the frequency
// it reaches at its end is the sweep's own, so the rate is not mistaken either way.
TEST_F(JukeboxDecodeAhead, ASoundAtAnotherRateIsHeardAtItsOwnSpeed) {
  for (int rate : {rate_ / 2, 32000}) {
    SCOPED_TRACE(rate);
    DisposeJukeboxList();
    OpenCapture(64, "heard-" + std::to_string(rate) + ".wav");
    const std::string name = "at-" + std::to_string(rate) + ".flac";
    const int32_t frames = rate * 2;
    ASSERT_TRUE(WriteSweep(folder_.File(name), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, rate, frames));
    Add(name);
    ASSERT_EQ(PlayJukeboxRow(0, false, false), noErr);
    ASSERT_EQ(gJukebox.player[0].state, kJukeboxSlotDecoding);
    PlayWithTheWorker(frames * 4);
    EXPECT_EQ(gJukebox.playState, kJukeboxStopped);
    EXPECT_EQ(gJukeboxDecodeRing.underruns.load(), 0u);
    std::vector<float> heard = Heard();
    size_t first = FirstSound(heard, 0);
    size_t last = heard.size();
    while (last > first && heard[last - 1] == 0.0f) --last;
    const double seconds = double(last - first) / rate_;
    EXPECT_NEAR(seconds, 2.0, 0.03) << "heard for as long as the sound lasts";
    // Zero crossings over the last 0.1 s: the sweep ends near 3200 Hz, 640 crossings.
    size_t from = last - size_t(rate_ / 10), crossings = 0;
    for (size_t i = from + 1; i < last; ++i) crossings += (heard[i - 1] < 0) != (heard[i] < 0);
    EXPECT_NEAR(double(crossings), 2.0 * 0.1 * 3190.0, 30.0);
    CloseJukeboxPlayers(kJukeboxBothSlots);
  }
}

}  // namespace
