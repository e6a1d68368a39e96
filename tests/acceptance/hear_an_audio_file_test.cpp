// Importing an audio file and pressing Space: a WAV file named on the command line or dropped
// on the track window from the desktop, an Ogg file chosen through File > Import Audio File >
// Import Audio File…; the user hears the file's sound from its start on the JACK server, with
// nothing set up beforehand: a brand-new user's home (`KeepHomeBare`), whose first start
// examines a few real plug-ins meanwhile.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "tests/acceptance/info_panel.h"
#include "tests/acceptance/jack_audio_recorder.h"
#include "tests/acceptance/sound_checks.h"
#include "tests/acceptance/user_session.h"
#include "tests/media/mpeg_frames.h"
#include "tests/shell/program/xdnd_drag_source.h"

namespace acceptance {
namespace {

const std::string kWave = "/usr/share/sounds/alsa/Front_Center.wav";  // Debian's alsa-utils
const std::string kOgg = "/usr/share/sounds/freedesktop/stereo/audio-channel-front-left.oga";  // sound-theme-freedesktop

// A point of the track window's rows as a first start places the window (at the screen's top
// left).
constexpr int kTrackRowsX = 124, kTrackRowsY = 85;

// The AIFF file an import of an Ogg file writes beside it, in the folder; "" while none.
std::string ConvertedFile(const std::string& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.path().extension() == ".AIF" && entry.path().filename().string()[0] != '.') return entry.path();
  return "";
}

// The file's first channel, read apart from the program (libsndfile); empty when unreadable.
std::vector<float> FileSamples(const std::string& path, double* rate) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return {};
  std::vector<float> all(size_t(info.frames) * size_t(info.channels));
  sf_count_t got = sf_readf_float(file, all.data(), info.frames);
  sf_close(file);
  std::vector<float> first;
  for (sf_count_t f = 0; f < got; ++f) first.push_back(all[size_t(f) * size_t(info.channels)]);
  *rate = info.samplerate;
  return first;
}

size_t FirstAbove(const std::vector<float>& frames, size_t from, float level) {
  for (size_t i = from; i < frames.size(); ++i)
    if (std::fabs(frames[i]) >= level) return i;
  return frames.size();
}

// Where the file's first sound starts (a twentieth of its peak).
size_t FileSoundStart(const std::vector<float>& file) {
  float peak = 0;
  for (float v : file) peak = std::max(peak, std::fabs(v));
  return FirstAbove(file, 0, peak / 20);
}

// `length` samples of the file from its first sound matched with the recording, over the lags
// that put that sound within 0.1 s of `near`: the best normalised correlation (likeness) and,
// at that lag, the level at which the file is heard (gain 1: as loud as the file; another
// sound heard at the same time, uncorrelated with the file, leaves it alone).
struct FileStartMatch {
  double likeness = 0, gain = 0;
  long lag = 0;  // frames from `near` to where the file's first sound is heard
};
FileStartMatch MatchFileStart(const std::vector<float>& heard, size_t near, const std::vector<float>& file,
                              size_t length, double rate, double reach = 0.1) {
  const size_t start = FileSoundStart(file);
  const long window = long(reach * rate);
  FileStartMatch best;
  for (long lag = -window; lag <= window; ++lag) {
    long at = long(near) + lag;
    if (at < 0 || size_t(at) + length > heard.size() || start + length > file.size()) continue;
    double xy = 0, xx = 0, yy = 0;
    for (size_t k = 0; k < length; ++k) {
      double x = file[start + k], y = heard[size_t(at) + k];
      xy += x * y;
      xx += x * x;
      yy += y * y;
    }
    if (xx > 0 && yy > 0 && xy / std::sqrt(xx * yy) > best.likeness) best = {xy / std::sqrt(xx * yy), xy / xx, lag};
  }
  return best;
}

// The amplitude of a sine of the frequency in `length` frames from `from` on (one bin of a
// Fourier sum over whole cycles' worth of frames).
double ToneLevel(const std::vector<float>& frames, size_t from, size_t length, double frequency, double rate) {
  double re = 0, im = 0;
  for (size_t k = 0; k < length && from + k < frames.size(); ++k) {
    const double phase = 2 * M_PI * frequency * double(k) / rate;
    re += frames[from + k] * std::cos(phase);
    im += frames[from + k] * std::sin(phase);
  }
  return 2 * std::sqrt(re * re + im * im) / double(length);
}

class HearAnAudioFile : public ::testing::Test {
 protected:
  // The recorder and the display; false (the test skipped) when either cannot run here.
  bool Ready(const std::string& source) { return OpenRecorderAndDisplay() && TakeUsersCopy(source); }
  bool OpenRecorderAndDisplay() {
    if (!recorder_.Open()) return Skip("no JACK server runs");
    std::string why;
    session_.KeepHomeBare();
    session_.UsePlugins(kRealPlugins);
    return session_.StartDisplay(&why) || Skip(why);
  }
  // The source's sound and the user's copy of it; false when it cannot be read at the
  // server's rate.
  bool TakeUsersCopy(const std::string& source) {
    double rate = 0;
    file_ = FileSamples(source, &rate);
    if (file_.empty()) return Skip(source + " is not installed");
    if (rate != recorder_.SampleRate()) return Skip("the server does not run at the file's rate");
    // The user's own copy: what the import makes beside it goes into the test's home.
    copy_ = session_.home().File(source.substr(source.rfind('/') + 1));
    return zarin_test::WriteWholeFile(copy_, zarin_test::ReadWholeFile(source));
  }
  // The program started without a document and the user's copy imported with File > Import
  // Audio File, its converted copy written.
  void StartAndImport() {
    ASSERT_TRUE(session_.StartProgram({}));
    ASSERT_TRUE(session_.WaitUntilSettled());
    ASSERT_EQ(ImportAudioFileWithMenu(session_, copy_), "");
    ASSERT_TRUE(WaitUntil([&] { return !ConvertedFile(session_.home().path()).empty(); }))
        << "the import wrote no AIFF file\n" << session_.Errors();
    ASSERT_TRUE(session_.WaitUntilSettled());
  }
  bool Skip(const std::string& why) {
    skipped_ = why;
    return false;
  }
  // Space, and the first frame heard after it; waits until `seconds` more of the song were
  // heard. What is heard is taken frame for frame as the program played it: placed on the
  // host's timeline, a loaded server's cycle times (an estimate that swings within what counts
  // as no overrun) stretch the recording by a few frames a cycle, as if the file played fast. The file's start is heard once the program has taken the key: a key pressed while
  // the program still starts (its plug-in scan behind the start-up picture, seconds on a
  // loaded machine) waits for the start to end.
  void PlayAndListen(double seconds, size_t* firstHeard) {
    const size_t atPlay = atPlay_ = recorder_.RawFrameCount();
    overrunsAtPlay_ = recorder_.Overruns();
    EXPECT_FALSE(HasSound(recorder_.RawFrames())) << "sound before Play";
    session_.Key("space");
    ASSERT_TRUE(WaitUntil([&] {
      const std::vector<float> heard = recorder_.RawFrames();
      *firstHeard = FirstAbove(heard, atPlay, 0.01f);
      return *firstHeard < heard.size();
    })) << "nothing heard after Space\n"
        << session_.Errors();
    const double rate = recorder_.SampleRate();
    ASSERT_TRUE(WaitUntil([&] { return recorder_.RawFrameCount() >= *firstHeard + size_t(seconds * rate); }));
  }
  // Cycles the server could not finish in time leave holes in what the recorder heard, so a
  // comparison tells nothing about the program then.
  int OverrunsSincePlay() const { return recorder_.Overruns() - overrunsAtPlay_; }
  // Waits until the server ran `quiet` seconds without an overrun, `bound` seconds at most.
  void WaitForQuietServer(double quiet, double bound) {
    int seen = recorder_.Overruns();
    auto since = std::chrono::steady_clock::now();
    WaitUntil([&] {
      const auto now = std::chrono::steady_clock::now();
      if (recorder_.Overruns() != seen) seen = recorder_.Overruns(), since = now;
      return now - since >= std::chrono::duration<double>(quiet);
    }, bound);
  }
  // Space, then the first half second of the file's sound is heard from its start.
  void ExpectHeardFromItsStart() {
    const double rate = recorder_.SampleRate();
    const size_t length = size_t(0.5 * rate);
    size_t firstHeard = 0;
    ASSERT_NO_FATAL_FAILURE(PlayAndListen(0.6, &firstHeard));
    const double likeness = MatchFileStart(recorder_.RawFrames(), firstHeard, file_, length, rate).likeness;
    const int overruns = OverrunsSincePlay();
    if (likeness <= 0.9 && overruns > 0)
      GTEST_SKIP() << "the server overran " << overruns << " times while the file played (likeness " << likeness << ")";
    if (likeness > 0.9) return;
    // What was heard instead, to tell a late or early start, a gap and another sound apart.
    const std::vector<float> heard = recorder_.RawFrames();
    const FileStartMatch wider = MatchFileStart(heard, firstHeard, file_, length, rate, 1.0);
    const size_t before = size_t(0.05 * rate);
    const size_t from = firstHeard > before ? firstHeard - before : 0;
    float loudestBefore = 0;
    for (size_t i = from; i < firstHeard; ++i) loudestBefore = std::max(loudestBefore, std::fabs(heard[i]));
    ADD_FAILURE() << "what is heard is not the file's start: likeness " << likeness << "; within a second of the first "
                  << "sound the best is " << wider.likeness << " at " << double(wider.lag) / rate << " s; the loudest "
                  << "frame of the 50 ms before it " << loudestBefore << "; first heard " << double(firstHeard - atPlay_) / rate
                  << " s after Space\n" << session_.Errors();
  }
  JackAudioRecorder recorder_;
  UserSession session_;
  std::vector<float> file_;
  std::string copy_;
  std::string skipped_;
  int overrunsAtPlay_ = 0;
  size_t atPlay_ = 0;
};

TEST_F(HearAnAudioFile, AWaveFileNamedOnTheCommandLinePlays) {
  if (!Ready(kWave)) GTEST_SKIP() << skipped_;
  ASSERT_TRUE(session_.StartProgram({copy_}));
  ASSERT_TRUE(recorder_.ConnectToProgram(session_.pid(), kStepWait))
      << recorder_.Seen() << "\n" << session_.Errors();
  ASSERT_TRUE(session_.WaitUntilSettled());
  ExpectHeardFromItsStart();
}

// Dropped from the desktop (a drag source of the test's own on the X display, as a file
// manager drops files) on the track window of a program started without a document.
TEST_F(HearAnAudioFile, AWaveFileDroppedOnTheTrackWindowPlays) {
  if (!Ready(kWave)) GTEST_SKIP() << skipped_;
  ASSERT_TRUE(session_.StartProgram({}));
  ASSERT_TRUE(recorder_.ConnectToProgram(session_.pid(), kStepWait))
      << recorder_.Seen() << "\n" << session_.Errors();
  ASSERT_TRUE(session_.WaitUntilSettled());
  program_test::XServer& x = session_.x();
  std::string why;
  ASSERT_TRUE(program_test::DropFilesWithXdnd(x.name(), x.originX() + kTrackRowsX, x.originY() + kTrackRowsY, {copy_}, kStepWait, &why))
      << why << "\n" << session_.Errors();
  ASSERT_TRUE(session_.WaitUntilSettled());
  ExpectHeardFromItsStart();
}

// The highlight's blue frame (0x3874D8 or near it) in the pixels.
size_t FramePixels(const std::vector<uint32_t>& pixels) {
  return size_t(std::count_if(pixels.begin(), pixels.end(), [](uint32_t c) {
    int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
    return std::abs(r - 0x38) < 12 && std::abs(g - 0x74) < 12 && std::abs(b - 0xD8) < 12;
  }));
}

// While the file is dragged over the track window (before its drop), the row under the pointer
// shows the drop highlight, a frame as wide as the window; with the drop it goes.
TEST(DropHighlight, AFileDraggedOverTheTrackWindowFramesTheRowUnderThePointer) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string copy = session.home().File("Front_Center.wav");
  if (!zarin_test::WriteWholeFile(copy, zarin_test::ReadWholeFile(kWave))) GTEST_SKIP() << kWave << " is not installed";
  ASSERT_TRUE(session.StartProgram({}));
  ASSERT_TRUE(session.WaitUntilWindowsShown());
  ASSERT_TRUE(session.WaitUntilSettled());
  program_test::XServer& x = session.x();
  // The track window's row band at the pointer, across the window.
  auto rowBand = [&] { return x.Grab(0, kTrackRowsY - 12, x.windowWidth(), kTrackRowsY + 12); };
  const size_t before = FramePixels(rowBand());
  size_t framed = 0;
  ASSERT_TRUE(program_test::DropFilesWithXdnd(
      x.name(), x.originX() + kTrackRowsX, x.originY() + kTrackRowsY, {copy}, kStepWait, &why,
      [&] { WaitUntil([&] { return (framed = FramePixels(rowBand())) > before + 400; }); }))
      << why << "\n" << session.Errors();
  EXPECT_GT(framed, before + 400) << "no frame over the row while the file was over it";
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_TRUE(WaitUntil([&] { return FramePixels(rowBand()) <= before; })) << "the frame stayed after the drop";
}

TEST_F(HearAnAudioFile, AnOggFileChosenWithFileImportAudioFilePlays) {
  if (!Ready(kOgg)) GTEST_SKIP() << skipped_;
  ASSERT_TRUE(session_.StartProgram({}));
  ASSERT_TRUE(recorder_.ConnectToProgram(session_.pid(), kStepWait))
      << recorder_.Seen() << "\n" << session_.Errors();
  ASSERT_TRUE(session_.WaitUntilSettled());
  const std::string failed = ImportAudioFileWithMenu(session_, copy_);
  ASSERT_EQ(failed, "");
  const std::string folder = session_.home().path();
  ASSERT_TRUE(WaitUntil([&] { return !ConvertedFile(folder).empty(); })) << "the import wrote no AIFF file\n"
                                                                          << session_.Errors();
  ASSERT_TRUE(session_.WaitUntilSettled());
  ExpectHeardFromItsStart();
}

// The files the program writes beside the user's own (the converted copy, the song, its
// overview cache) say their kind by their extensions: no "._" sidecar joins them.
TEST_F(HearAnAudioFile, AnImportAndASaveLeaveNoSidecarsBesideTheUsersFiles) {
  if (!Ready(kOgg)) GTEST_SKIP() << skipped_;
  ASSERT_NO_FATAL_FAILURE(StartAndImport());
  const std::string folder = session_.home().path();
  ASSERT_NE(session_.SaveAs("mysong"), "") << session_.Errors();
  ASSERT_TRUE(session_.WaitUntilSettled());
  std::vector<std::string> names, sidecars;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (!entry.is_regular_file(error)) continue;
    const std::string name = entry.path().filename().string();
    (name.rfind("._", 0) == 0 ? sidecars : names).push_back(name);
  }
  std::string listed;
  for (const std::string& name : names) listed += " " + name;
  EXPECT_TRUE(sidecars.empty()) << "beside the user's files:" << listed << "; sidecar " << sidecars.front();
  EXPECT_NE(std::string::npos, listed.find("mysong.msd")) << listed;
}

// The converted copy an undone import made goes when the program quits without saving: the
// user's folder keeps only the source.
TEST_F(HearAnAudioFile, AnUndoneImportsCopyGoesWhenTheSongIsLeftUnsaved) {
  if (!Ready(kOgg)) GTEST_SKIP() << skipped_;
  ASSERT_NO_FATAL_FAILURE(StartAndImport());
  const std::string folder = session_.home().path();
  session_.Key("z", {"Control_L"});
  ASSERT_TRUE(session_.WaitUntilSettled());
  const std::vector<uint32_t> before = session_.Screen();
  session_.Key("q", {"Control_L"});
  ASSERT_TRUE(session_.WaitUntilDialogUp(before)) << "no question about the changes\n" << session_.Errors();
  session_.Key("d");  // Don't Save
  ASSERT_EQ(0, session_.program().Wait(kStepWait)) << session_.Errors();
  EXPECT_EQ("", ConvertedFile(folder)) << "the undone import's copy stayed";
  EXPECT_TRUE(std::filesystem::exists(copy_));
}

// A second file imported with File > Import Audio File into a song that plays one already
// goes onto a track of its own, and Space plays both: the WAV named on the command line at its
// level and, beside it, a tone sox made at a rate other than the server's (mono, 22050 Hz)
// at its pitch and level.
TEST_F(HearAnAudioFile, ASecondFileImportedWithTheMenuPlaysBesideTheFirst) {
  if (!Ready(kWave)) GTEST_SKIP() << skipped_;
  constexpr double kTone = 1500, kToneLevel = 0.25;
  const std::string tone = session_.home().File("tone.wav");
  if (std::system(("sox -n -r 22050 -c 1 -b 16 '" + tone + "' synth 3 sine 1500 vol 0.25").c_str()) != 0)
    GTEST_SKIP() << "sox is not installed";
  ASSERT_TRUE(session_.StartProgram({copy_}));
  ASSERT_TRUE(recorder_.ConnectToProgram(session_.pid(), kStepWait))
      << recorder_.Seen() << "\n" << session_.Errors();
  ASSERT_TRUE(session_.WaitUntilSettled());
  ASSERT_EQ(ImportAudioFileWithMenu(session_, tone), "");
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(session_.home().File("tone.AIF")); }))
      << "the import wrote no AIFF file\n" << session_.Errors();
  ASSERT_TRUE(session_.WaitUntilSettled());

  const double rate = recorder_.SampleRate();
  const size_t length = size_t(0.5 * rate);
  size_t songStart = 0;
  ASSERT_NO_FATAL_FAILURE(PlayAndListen(1.2, &songStart));
  const std::vector<float> frames = recorder_.RawFrames();
  const double toneLevel = ToneLevel(frames, songStart + size_t(0.1 * rate), length, kTone, rate);
  const double fileGain = MatchFileStart(frames, songStart + FileSoundStart(file_), file_, length, rate).gain;
  const int overruns = OverrunsSincePlay();
  // The recorder hears the sum of the two outputs: a mono track in the middle, at full level on
  // each side, comes twice as loud.
  const bool right = std::fabs(toneLevel - 2 * kToneLevel) < 0.1 && std::fabs(fileGain - 2) < 0.2;
  if (!right && overruns > 0)
    GTEST_SKIP() << "the server overran " << overruns << " times while the song played";
  EXPECT_NEAR(toneLevel, 2 * kToneLevel, 0.1) << "the imported tone is not heard at its pitch and level";
  EXPECT_NEAR(fileGain, 2, 0.2) << "the first file is not heard at its level";
}

// An MP3 file (a sox sweep that lame encoded) with one damaged frame, chosen with File > Import
// Audio File: the AIFF copy the import writes holds the sound an independent decoder (ffmpeg)
// gives, the damaged frame left out as it leaves it out and nothing after it lost; Space plays
// the sweep on past that frame without a silent stretch.
TEST_F(HearAnAudioFile, AnMp3FileWithADamagedFrameIsImportedAllButThatFrame) {
  zarin_test::TempFolder made;
  const std::string wav = made.File("sweep.wav"), mp3 = made.File("damaged.mp3"), reference = made.File("reference.wav");
  if (!OpenRecorderAndDisplay()) GTEST_SKIP() << skipped_;
  const int rate = int(recorder_.SampleRate());
  constexpr double kSeconds = 4;
  if (std::system(("sox -n -r " + std::to_string(rate) + " -c 1 -b 16 '" + wav + "' synth " + std::to_string(kSeconds) +
                   " sine 200-3000 vol 0.5 && lame --quiet -b 128 '" + wav + "' '" + mp3 + "'").c_str()) != 0)
    GTEST_SKIP() << "sox and lame (Debian's sox and lame packages) are needed";
  std::string bytes = zarin_test::ReadWholeFile(mp3);
  ASSERT_TRUE(zarin_test::DamageMiddleMpegFrame(&bytes, 0));
  ASSERT_TRUE(zarin_test::WriteWholeFile(mp3, bytes));
  if (std::system(("ffmpeg -v quiet -y -i '" + mp3 + "' -c:a pcm_s16le '" + reference + "'").c_str()) != 0)
    GTEST_SKIP() << "ffmpeg (Debian's ffmpeg package) is needed";
  double referenceRate = 0;
  const std::vector<float> independent = FileSamples(reference, &referenceRate);
  // The independent decoder leaves the damaged frame (1152 frames) out, and only that.
  ASSERT_EQ(independent.size(), size_t(kSeconds * rate) - 1152);

  if (!TakeUsersCopy(mp3)) GTEST_SKIP() << skipped_;
  ASSERT_NO_FATAL_FAILURE(StartAndImport());
  double convertedRate = 0;
  const std::vector<float> converted = FileSamples(ConvertedFile(session_.home().path()), &convertedRate);
  EXPECT_EQ(convertedRate, referenceRate);
  ASSERT_EQ(converted.size(), independent.size()) << "the copy is not the file's sound less the damaged frame";
  size_t worstAt = 0;
  for (size_t i = 0; i < converted.size(); ++i)
    if (std::fabs(converted[i] - independent[i]) > std::fabs(converted[worstAt] - independent[worstAt])) worstAt = i;
  EXPECT_LE(std::fabs(converted[worstAt] - independent[worstAt]) * 32768, 2)
      << "the copy differs at " << double(worstAt) / rate << " s";

  ASSERT_TRUE(recorder_.ConnectToProgram(session_.pid(), kStepWait)) << recorder_.Seen() << "\n" << session_.Errors();
  // A cycle the server could not finish leaves a hole in what the recorder heard, whatever the
  // program played: a pass it overran in is not judged. Each pass waits (a while at most) for
  // the server to run a second clean before Space, and a spoiled one is played again from the
  // start (Space stops, Rewind goes to the start), kReplays passes at most. A pass the server
  // ran clean through must have no silent stretch; when none ran clean the case cannot tell.
  constexpr int kReplays = 4;
  const size_t window = size_t(rate / 100);  // 10 ms
  std::string tried;
  for (int attempt = 1; attempt <= kReplays; ++attempt) {
    WaitForQuietServer(1.0, 20);
    size_t firstHeard = 0;
    ASSERT_NO_FATAL_FAILURE(PlayAndListen(kSeconds * 3 / 4, &firstHeard));
    const std::vector<float> heard = recorder_.RawFrames();
    const int overruns = OverrunsSincePlay();
    size_t silentAt = 0;
    for (size_t at = firstHeard; at + window <= firstHeard + size_t(kSeconds * 3 / 4 * rate) && !silentAt; at += window)
      if (!HasSound(std::vector<float>(heard.begin() + long(at), heard.begin() + long(at + window)))) silentAt = at;
    if (!silentAt) return;
    tried += "play " + std::to_string(attempt) + ": silence " + std::to_string(double(silentAt - firstHeard) / rate) +
             " s into the file (server overruns: " + std::to_string(overruns) + ")\n";
    if (overruns == 0) FAIL() << tried << session_.Errors();
    if (attempt == kReplays) GTEST_SKIP() << "the server overran in every pass:\n" << tried;
    std::cout << tried << "The server overran: the file is played again.\n";
    session_.Key("space");
    PressPanelButton(session_, kPanelRewindX);
    ASSERT_TRUE(WaitUntil([&] {
      const size_t now = recorder_.RawFrameCount();
      return now > window * 25 && !HasSound(recorder_.RawFrames(), 0.01f, now - window * 25);
    })) << "the file sounds on after Space stopped it";
    ASSERT_TRUE(recorder_.ListenFromNow(kStepWait)) << "the server ran no cycle";
  }
}

}  // namespace
}  // namespace acceptance
