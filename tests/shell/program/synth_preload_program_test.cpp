// The built-in synth's instruments of a real MIDI file opened in the real program: they are
// read once the song is open, before Play (the state dump says so), and Space then plays the
// first note on its time: in the null device's capture the first notes of the first play lie
// as far apart as those of a second play from the start (when the instruments were read by
// the first in any case): the first note is not held back while its instrument is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/acceptance/sound_checks.h"
#include "tests/shell/program/program_session.h"
#include "tests/shell/program/wav_capture_reading.h"
#include "tests/test_support.h"

namespace {

using namespace program_test;

constexpr double kRate = 48000.0;
// Reading an instrument's samples held a first note back 50 to 180 ms (less when the font is
// in the page cache already: the state dump's check is the one that shows the samples read
// ahead). A note of the note channels takes effect at the start of the null device's next
// buffer (512 frames, 10.7 ms): one may fall a buffer apart from where it fell in the other play.
constexpr double kTolerance = 0.020;
constexpr size_t kNotes = 2;  // the first note, against the next

struct Instrument {
  int msb = 0, lsb = 0, program = 0, drum = 0, loaded = 0;
};

std::vector<Instrument> SynthInstruments(const std::string& dump) {
  std::vector<Instrument> out;
  for (const std::string& line : DumpLines(dump, "synthinstrument")) {
    std::istringstream in(line);
    Instrument i;
    if (in >> i.msb >> i.lsb >> i.program >> i.drum >> i.loaded) out.push_back(i);
  }
  return out;
}

bool AllLoaded(const std::vector<Instrument>& list) {
  for (const Instrument& i : list)
    if (!i.loaded) return false;
  return !list.empty();
}

// The left channel of a stereo capture from a frame on.
std::vector<float> LeftFrom(const std::vector<float>& samples, size_t frame) {
  std::vector<float> left;
  for (size_t i = frame * 2; i + 1 < samples.size(); i += 2) left.push_back(samples[i]);
  return left;
}

class SynthPreload : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    std::string why;
    if (!x.Start(&why)) GTEST_SKIP() << why;
    env = SessionEnvironment(x, home, dumpFile);
    env["ZARIN_MIDI_DRIVERS"] = "none";  // the built-in synth alone
    env["ZARIN_AUDIO_DEVICE"] = "Null Output";
    env["ZARIN_NULL_CAPTURE"] = wav;
  }
  void TearDown() override {
    if (program.Alive()) program.Terminate();
  }
  std::string Errors() { return zarin_test::ReadWholeFile(home.File("errors.txt")); }
  // Space once the program settled, and the times of the first kNotes attacks heard after it
  // (seconds into what the capture holds from a stretch of the silence before on: an attack
  // is found against what came before it).
  std::vector<double> PlayTheFirstNotes(const std::vector<double>& notes) {
    EXPECT_TRUE(x.Settle()) << Errors();
    size_t atPlay = 0;
    DumpUntil(program, dumpFile, [&](const std::string&) { return (atPlay = Captured().size() / 2) > 0; });
    EXPECT_GT(atPlay, 0u) << "the null device captures nothing\n" << Errors();
    x.Chord({}, "space");
    const size_t wanted = atPlay + size_t((notes[kNotes - 1] - notes[0] + 1.0) * kRate);
    std::vector<double> onsets;
    DumpUntil(program, dumpFile, [&](const std::string&) {
      std::vector<float> samples = Captured();
      if (samples.size() / 2 < wanted) return false;
      onsets = acceptance::FindOnsets(LeftFrom(samples, atPlay - std::min(atPlay, size_t(0.25 * kRate))), kRate);
      return true;
    });
    EXPECT_GE(onsets.size(), kNotes) << "the first notes were not heard\n" << Errors();
    onsets.resize(kNotes);
    return onsets;
  }
  // Until the last quarter second captured is silent.
  bool WaitForQuiet() {
    bool quiet = false;
    DumpUntil(program, dumpFile, [&](const std::string&) {
      std::vector<float> samples = Captured();
      const size_t tail = size_t(0.25 * kRate) * 2;
      return quiet = samples.size() > tail && !acceptance::HasSound(samples, 0.001f, samples.size() - tail);
    });
    return quiet;
  }
  // What the null device has played so far (its capture is written to a part file while it runs).
  std::vector<float> Captured() { return NullCaptureSoFar(wav); }

  XServer x;
  zarin_test::TempFolder home;
  std::string dumpFile = home.File("state.txt");
  std::string wav = home.File("heard.wav");
  std::map<std::string, std::string> env;
  Program program;
};

TEST_P(SynthPreload, TheSongsInstrumentsAreReadBeforePlayAndItsFirstNoteIsOnTime) {
  const std::string song = GetParam();
  const std::vector<double> notes = acceptance::NoteOnSeconds(zarin_test::ReadWholeFile(song));
  if (notes.size() < 3) GTEST_SKIP() << song << " is not installed";
  ASSERT_TRUE(program.Start({song}, env, home.File("errors.txt")));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight)) << Errors();
  const std::string dump = DumpUntil(program, dumpFile, [](const std::string& d) { return AllLoaded(SynthInstruments(d)); });
  std::string listed;
  for (const std::string& line : DumpLines(dump, "synthinstrument")) listed += line + "\n";
  ASSERT_TRUE(AllLoaded(SynthInstruments(dump))) << "the song's instruments were not read before Play:\n" << listed;
  // The first play, then (stopped and back at the start) a second, whose
  // instruments were read by the first anyway: the first notes fall alike in both.
  std::vector<double> first, again;
  ASSERT_NO_FATAL_FAILURE(first = PlayTheFirstNotes(notes));
  x.Chord({}, "space");   // stop
  x.Chord({}, "Return");  // back to the start
  ASSERT_TRUE(WaitForQuiet()) << "the song did not stop\n" << Errors();
  ASSERT_NO_FATAL_FAILURE(again = PlayTheFirstNotes(notes));
  for (size_t k = 1; k < kNotes; ++k)
    EXPECT_NEAR(first[k] - first[0], again[k] - again[0], kTolerance)
        << "note " << k << " after the first: the first play's first note was held back (onsets " << first[0] << ", "
        << first[k] << " s; again " << again[0] << ", " << again[k] << " s)";
}

// Debian's planetblupi-music-midi: a piano line alone at the start, and a song that opens
// with several instruments and the drums together.
INSTANTIATE_TEST_SUITE_P(RealFiles, SynthPreload,
                         ::testing::Values("/usr/share/planetblupi/music/music000.mid",
                                           "/usr/share/planetblupi/music/music001.mid",
                                           "/usr/share/planetblupi/music/music002.mid"));

}  // namespace
