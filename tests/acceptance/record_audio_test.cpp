// Recording audio as a user meets it: a song of two audio tracks made from WAV files named on
// the command line, the first silent (the new song's first track, armed for recording as a new
// song's first track is), the second a short burst at its start (what the user plays along
// to); a ramp source of the test's own plays into the program's first JACK input; the info
// panel's Record and Stop buttons; the take read from the audio file the program writes beside
// the first track's file in the user's home.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/acceptance/jack_audio_recorder.h"
#include "tests/acceptance/jack_ramp_source.h"
#include "tests/acceptance/sound_checks.h"
#include "tests/acceptance/user_session.h"

namespace acceptance {
namespace {

// The info panel's button row and its buttons where a first start places the panel.
constexpr int kButtonRow = 591;
constexpr int kRewindX = 115, kStopX = 155, kPlayX = 175, kRecordX = 215;

// How far the take's start may lie from the input that came in while the song's start
// sounded: 10 ms at 48 kHz.
constexpr int32_t kPlacementFrames = 480;

void Press(UserSession& session, int x) { session.x().Drag(x, kButtonRow, x, kButtonRow); }

// Presses the button (Record or Play, the song standing where the user put it) and waits
// until the other track's burst is heard: the index in the recorder's raw frames of its first
// sample, or -1 when nothing was heard.
long PressUntilTheSongsStart(UserSession& session, JackAudioRecorder& recorder, int button) {
  const size_t from = recorder.RawFrameCount();
  Press(session, button);
  if (!WaitUntil([&] { return HasSound(recorder.RawFrames(), 0.05f, from); })) return -1;
  std::vector<float> heard = recorder.RawFrames();
  size_t start = from;
  while (std::fabs(heard[start]) < 0.05f) ++start;
  return long(start);
}

// The best normalised correlation of `length` frames heard from `first` on with the take from
// `at` on, over the take's places up to `within` frames either side; that place goes to lag.
double LikenessToTake(const std::vector<float>& heard, size_t first, const std::vector<short>& take, long at,
                      size_t length, long within, long* lag) {
  double best = 0;
  for (long d = -within; d <= within; ++d) {
    if (at + d < 0 || size_t(at + d) + length > take.size() || first + length > heard.size()) continue;
    double xy = 0, xx = 0, yy = 0;
    for (size_t k = 0; k < length; ++k) {
      double x = take[size_t(at + d) + k], y = heard[first + k];
      xy += x * y;
      xx += x * x;
      yy += y * y;
    }
    double likeness = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
    if (likeness > best) best = likeness, *lag = d;
  }
  return best;
}

// A mono 16-bit WAV file of the samples at the rate; false when it could not be written.
bool WriteWave(const std::string& path, const std::vector<short>& samples, int rate) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  bool whole = sf_write_short(file, samples.data(), sf_count_t(samples.size())) == sf_count_t(samples.size());
  return sf_close(file) == 0 && whole;
}

// The audio files below the folder (those libsndfile opens).
std::set<std::string> AudioFilesBelow(const std::string& folder) {
  std::set<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
    if (!entry.is_regular_file(error) || entry.path().filename().string().rfind("._", 0) == 0) continue;
    SF_INFO info{};
    if (SNDFILE* file = sf_open(entry.path().c_str(), SFM_READ, &info)) {
      sf_close(file);
      found.insert(entry.path());
    }
  }
  return found;
}

struct Take {
  std::string path;
  SF_INFO info{};
  std::vector<short> samples;
};

// The first audio file below the folder that is not among those, read whole.
bool ReadNewTake(const std::string& folder, const std::set<std::string>& before, Take* take) {
  for (const std::string& path : AudioFilesBelow(folder)) {
    if (before.count(path)) continue;
    take->path = path;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &take->info);
    if (!file) return false;
    take->samples.assign(size_t(take->info.frames) * size_t(std::max(take->info.channels, 1)), 0);
    sf_count_t got = sf_read_short(file, take->samples.data(), sf_count_t(take->samples.size()));
    sf_close(file);
    take->samples.resize(size_t(got));
    return true;
  }
  return false;
}

// Whether the samples are the ramp: one frame on from each sample to the next, but where the
// server skipped or repeated whole cycles (only allowed when it overran); the server frames
// the samples span go to span, the reason of a mismatch to why.
bool IsRamp(const std::vector<short>& samples, bool overran, int32_t cycle, int64_t* span, std::string* why) {
  *span = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    int32_t step = RampDistance(RampFrame(samples[i]), RampFrame(samples[i - 1]));
    *span += step;
    if (step == 1) continue;
    if (overran && cycle > 0 && (step - 1) % cycle == 0) continue;
    std::ostringstream out;
    out << "sample " << i << " is " << samples[i] << " after " << samples[i - 1] << " (a step of " << step
        << " frames; the server " << (overran ? "overran" : "did not overrun") << ")";
    *why = out.str();
    return false;
  }
  return true;
}

// The program with the song recorded on: the track recorded on, two seconds of silence; the
// track played along to, a 100 ms burst from its first sample, then silence; the ramp plays
// into the program's first input and the recorder hears its output.
void StartSongToRecordOn(UserSession& session, JackAudioRecorder& recorder, JackRampSource& ramp) {
  const int rate = int(recorder.SampleRate());
  const std::string silent = session.home().File("silent.wav"), burst = session.home().File("burst.wav");
  std::vector<short> samples(size_t(2 * rate), 0);
  ASSERT_TRUE(WriteWave(silent, samples, rate));
  for (size_t i = 0; i < size_t(rate / 10); ++i) samples[i] = (i / 24) % 2 ? -16000 : 16000;
  ASSERT_TRUE(WriteWave(burst, samples, rate));
  ASSERT_TRUE(session.StartProgram({silent, burst}));
  ASSERT_TRUE(recorder.ConnectToProgram(session.pid(), kStepWait))
      << recorder.Seen() << "\n" << session.Errors();
  ASSERT_TRUE(ramp.ConnectTo(recorder.ProgramClient() + ":in_1", kStepWait)) << "the program has no audio input";
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
}

// The ramp plays into the program's first input while the user records on the armed track
// along to the other track: the take the program writes is the ramp without a lost, repeated
// or foreign sample, from the input that came in while the song's start sounded, to Stop.
TEST(RecordAudio, ARampFromAJackInputIsTheTakeFromWhereRecordingStartedToStop) {
  JackRampSource ramp;  // before the recorder, which connects to the first client after it
  if (!ramp.Open()) GTEST_SKIP() << "no JACK server runs";
  JackAudioRecorder recorder;
  ASSERT_TRUE(recorder.Open());
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const int rate = int(recorder.SampleRate());
  ASSERT_NO_FATAL_FAILURE(StartSongToRecordOn(session, recorder, ramp));
  const std::set<std::string> before = AudioFilesBelow(session.home().path());

  const int overrunsAtRecord = ramp.Overruns();
  const long songStart = PressUntilTheSongsStart(session, recorder, kRecordX);
  ASSERT_GE(songStart, 0) << "the song did not start: the other track was not heard\n" << session.Errors();
  ASSERT_TRUE(WaitUntil([&] { return recorder.RawFrameCount() > size_t(songStart) + size_t(2 * rate); }));
  const size_t atStop = recorder.RawFrameCount();
  Press(session, kStopX);
  ASSERT_TRUE(session.WaitUntilSettled());
  const bool overran = ramp.Overruns() != overrunsAtRecord;

  Take take;
  ASSERT_TRUE(WaitUntil([&] { return ReadNewTake(session.home().path(), before, &take); }))
      << "no take was written into the home folder\n" << session.Errors();
  EXPECT_EQ(take.info.channels, 1) << take.path;
  EXPECT_EQ(take.info.samplerate, rate) << take.path;
  ASSERT_GE(take.samples.size(), size_t(rate)) << take.path;
  int64_t span = 0;
  EXPECT_TRUE(IsRamp(take.samples, overran, ramp.CycleFrames(), &span, &why))
      << take.path << ": " << why;

  // Where the take starts: the input of the moment the other track's first sample sounded.
  const int32_t startFrame = int32_t(recorder.FrameTimeAt(songStart) % kRampPeriod);
  const int32_t off = RampDistance(RampFrame(take.samples.front()), startFrame);
  if (overran && std::abs(off) > kPlacementFrames)
    std::cout << "the take's start not judged: the server overran while recording (" << off << " frames off)\n";
  else
    EXPECT_LE(std::abs(off), kPlacementFrames) << "the take starts " << off << " frames from the song's start";
  // Where it ends: at Stop, not before.
  const int64_t heldFrames = int64_t(recorder.FrameTimeAt(atStop)) - int64_t(recorder.FrameTimeAt(songStart));
  EXPECT_GE(span, heldFrames - kPlacementFrames) << "the take ends before Stop was pressed";

  // Played from the start, the take is heard where it was played along: a player hears the
  // song's start as late as the server's playback latency says, and what they play reaches the
  // program as late as its capture latency says; the take from that much after its start is
  // what sounds from the song's start on (after the burst).
  const int32_t latency = ramp.PortLatency(recorder.ProgramClient() + ":out_1", false) +
                          ramp.PortLatency(recorder.ProgramClient() + ":in_1", true);
  ramp.Mute(true);  // the armed track lets its input through while it plays
  Press(session, kRewindX);
  ASSERT_TRUE(session.WaitUntilSettled());
  const int overrunsAtPlay = recorder.Overruns();
  const long playStart = PressUntilTheSongsStart(session, recorder, kPlayX);
  ASSERT_GE(playStart, 0) << "nothing was heard from the song's start\n" << session.Errors();
  ASSERT_TRUE(WaitUntil([&] { return recorder.RawFrameCount() > size_t(playStart) + size_t(2 * rate); }));
  Press(session, kStopX);
  const long afterBurst = rate / 5;
  const size_t length = size_t(3 * rate / 2);  // holds a wrap of the ramp, which fixes the place
  long lag = 0;
  const double likeness = LikenessToTake(recorder.RawFrames(), size_t(playStart + afterBurst), take.samples,
                                         afterBurst + latency, length, rate / 10, &lag);
  // Cycles the server could not finish leave holes in what was heard, or move what follows
  // them: neither the likeness nor the place tells anything then.
  if (recorder.Overruns() != overrunsAtPlay) {
    std::cout << "the take's playing not judged: the server overran (likeness " << likeness << ", " << lag
              << " frames off)\n";
  } else {
    EXPECT_GT(likeness, 0.99) << "what plays from the song's start is not the take";
    EXPECT_LE(std::abs(lag), kPlacementFrames) << "the take plays " << lag << " frames off the place "
                                               << latency << " frames into it that the server's latency gives";
  }
}

// The edit the keys Z with `modifiers` make, then the song played from its start: what was
// heard up to a second after the other track's burst, which ends at *afterBurst; false (with
// why) when the program hung or nothing was heard from the song's start.
bool PlayAfterEdit(UserSession& session, JackAudioRecorder& recorder, const std::vector<std::string>& modifiers,
                   std::vector<float>* heard, size_t* afterBurst, std::string* why) {
  const size_t rate = size_t(recorder.SampleRate());
  session.Key("z", modifiers);
  if (!session.WaitUntilSettled()) {
    *why = "the program ended or hung after the edit";
    return false;
  }
  Press(session, kRewindX);
  if (!session.WaitUntilSettled()) {
    *why = "the program ended or hung after Rewind";
    return false;
  }
  const long playStart = PressUntilTheSongsStart(session, recorder, kPlayX);
  if (playStart < 0) {
    *why = "nothing was heard from the song's start";
    return false;
  }
  *afterBurst = size_t(playStart) + rate / 5;
  if (!WaitUntil([&] { return recorder.RawFrameCount() > *afterBurst + rate; })) {
    *why = "the recorder heard nothing more";
    return false;
  }
  Press(session, kStopX);
  *heard = recorder.RawFrames();
  heard->resize(*afterBurst + rate);
  return true;
}

// Edit > Undo Record (Control-Z) after a pass that recorded only audio takes the take out of
// the song: played from its start again, only the other track's burst is heard, not the ramp.
// Edit > Redo Record (Shift-Control-Z) puts it back: played again, the take is heard.
TEST(RecordAudio, UndoRecordTakesTheAudioTakeOutAndRedoPutsItBack) {
  JackRampSource ramp;
  if (!ramp.Open()) GTEST_SKIP() << "no JACK server runs";
  JackAudioRecorder recorder;
  ASSERT_TRUE(recorder.Open());
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const int rate = int(recorder.SampleRate());
  ASSERT_NO_FATAL_FAILURE(StartSongToRecordOn(session, recorder, ramp));
  const std::set<std::string> before = AudioFilesBelow(session.home().path());
  const long songStart = PressUntilTheSongsStart(session, recorder, kRecordX);
  ASSERT_GE(songStart, 0) << "the song did not start: the other track was not heard\n" << session.Errors();
  ASSERT_TRUE(WaitUntil([&] { return recorder.RawFrameCount() > size_t(songStart) + size_t(rate); }));
  Press(session, kStopX);
  ASSERT_TRUE(session.WaitUntilSettled());
  Take take;
  ASSERT_TRUE(WaitUntil([&] { return ReadNewTake(session.home().path(), before, &take); }))
      << "no take was written into the home folder\n" << session.Errors();
  ASSERT_GE(take.samples.size(), size_t(rate / 2)) << take.path;

  ramp.Mute(true);  // the armed track lets its input through while it plays
  std::vector<float> heard;
  size_t afterBurst = 0;
  ASSERT_TRUE(PlayAfterEdit(session, recorder, {"Control_L"}, &heard, &afterBurst, &why))
      << "Undo: " << why << ": Undo took back more than the pass\n" << session.Errors();
  EXPECT_FALSE(HasSound(heard, 0.01f, afterBurst)) << "the take still plays after Undo Record";

  // Edit > Redo Record (Shift-Control-Z) puts the take back: played from the start again, it
  // sounds after the burst, where the same run heard silence after Undo.
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_TRUE(PlayAfterEdit(session, recorder, {"Control_L", "Shift_L"}, &heard, &afterBurst, &why))
      << "Redo: " << why << "\n" << session.Errors();
  EXPECT_TRUE(HasSound(heard, 0.01f, afterBurst)) << "the take is not heard after Redo Record";
  session.Key("q", {"Control_L"});
}

}  // namespace
}  // namespace acceptance
