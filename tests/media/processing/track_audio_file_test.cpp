// A track's audio written to one file: the whole region list or a run of regions that each
// play part of their file, as AIFF (bit 7 of gMidiPrefs set) and as CAF, read back with
// libsndfile sample for sample against what the regions play; the header's rate read by the
// test's own decoder of the AIFF 80-bit extended float and the CAF 64-bit float, at 44.1 kHz and
// at a rate with a fraction (22254.545 Hz) that the file must keep; and what sox, a reader of
// its own, says the header holds (rate, channels, sample size, length).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "audio/recording/audio_file_header.h"
#include "media/processing/track_audio_file.h"
#include "media/track_audio/track_audio.h"
#include "platform/files/file_locations.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "sequencer/midi/coremidi_driver.h"
#include "song/conductor/sample_position.h"
#include "song/model/audio_region.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "tests/media/ogg_files.h"
#include "tests/media/processing/processing_fixture.h"

namespace {

// The rate a header states: AIFF's COMM extended float, or CAF's desc chunk's double.
double HeaderRate(const std::string& bytes) {
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  if (bytes.size() >= 28 && std::memcmp(b, "caff", 4) == 0) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = bits << 8 | b[20 + i];
    double rate;
    std::memcpy(&rate, &bits, 8);
    return rate;
  }
  for (size_t at = 12; at + 26 <= bytes.size();) {
    const uint32_t size = ReadU32BE(b + at + 4);
    if (std::memcmp(b + at, "COMM", 4) == 0) {
      const uint8_t* e = b + at + 8 + 8;  // channels, frames, bits, then the rate
      const int exponent = ((e[0] & 0x7F) << 8 | e[1]) - 16383;
      uint64_t mantissa = 0;
      for (int i = 0; i < 8; ++i) mantissa = mantissa << 8 | e[2 + i];
      return std::ldexp(double(mantissa), exponent - 63);
    }
    at += 8 + size + (size & 1);
  }
  return 0.0;
}

// What `sox --i` with the flag says of the file; empty when sox is missing or refuses it.
std::string SoxInfo(const char* flag, const std::string& path) {
  std::string out;
  if (FILE* p = popen(("sox --i " + std::string(flag) + " '" + path + "' 2>/dev/null").c_str(), "r")) {
    char line[256];
    while (fgets(line, sizeof line, p)) out += line;
    if (pclose(p) != 0) out.clear();
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

class TrackAudioFile : public ProcessingFixture {
 protected:
  void SetUp() override {
    ProcessingFixture::SetUp();
    savedPrefs_ = gMidiPrefs;
  }
  void TearDown() override {
    gMidiPrefs = savedPrefs_;
    ProcessingFixture::TearDown();
  }
  void UseAiff(bool aiff) {
    gMidiPrefs = uint16_t(aiff ? gMidiPrefs | kMidiPrefAiffFiles : gMidiPrefs & ~kMidiPrefAiffFiles);
  }
  // The current track's region list made of the runs {first frame, frames} of its one file,
  // each a region of its own; the last one silent when silentLast.
  void CutIntoRuns(const std::vector<std::pair<int64_t, int64_t>>& runs, bool silentLast) {
    Handle list = ViewTrackAudio(GetActiveTrackAudioRecord()).Regions();
    ASSERT_TRUE(list);
    std::vector<uint8_t> first(RegionRecord(list, 0), RegionRecord(list, 0) + kRegionSize);
    const uint32_t offset = ReadU32BE(first.data() + kRegionFileOffsetAt);
    const int32_t frameBytes = first[kRegionBytesPerFrameAt];
    SetHandleSize(list, Size(runs.size() * kRegionSize));
    for (size_t i = 0; i < runs.size(); ++i) {
      uint8_t* r = RegionRecord(list, int32_t(i));
      std::memcpy(r, first.data(), kRegionSize);
      WriteU32BE(r + kRegionFileOffsetAt, uint32_t(offset + runs[i].first * frameBytes));
      WriteU32BE(r + kRegionByteLengthAt, uint32_t(runs[i].second * frameBytes));
      SetRegionLength(r, runs[i].second);
      if (silentLast && i + 1 == runs.size()) WriteU16BE(r + kRegionFlagsAt, uint16_t(RegionFlags(r) | kRegionFlagSilent));
    }
  }
  OSErr Write(const std::string& name, const TrackAudioWriteOptions& options = {}) {
    NewFileRecord target;
    target.file = zarin_test::SpecFor(folder_.File(name));
    target.valid = 1;
    return WriteTrackAudioToFile(&target, options);
  }
  uint16_t savedPrefs_ = 0;
};

std::vector<int16_t> Ramp(int64_t frames, int16_t channels) {
  std::vector<int16_t> s;
  for (int64_t i = 0; i < frames; ++i)
    for (int16_t c = 0; c < channels; ++c) s.push_back(int16_t(uint16_t(i * 37 + c * 20011)));
  return s;
}

TEST_F(TrackAudioFile, TheWholeTrackReadsBackSampleForSampleAtItsRate) {
  const struct {
    const char* what;
    double rate;
    int16_t channels;
    bool aiff;
  } cases[] = {{"AIFF 44.1 kHz stereo", 44100.0, 2, true},
               {"CAF 44.1 kHz stereo", 44100.0, 2, false},
               {"AIFF 22254.545 Hz mono", 22254.545, 1, true},
               {"CAF 22254.545 Hz mono", 22254.545, 1, false}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<int16_t> ramp = Ramp(70001, c.channels);  // more than one transfer
    Import(WriteSamples("source" + std::to_string(n) + ".aif", c.channels, ramp, c.rate));
    UseAiff(c.aiff);
    const std::string name = "out" + std::to_string(n++) + (c.aiff ? ".aif" : ".caf");
    ASSERT_EQ(noErr, Write(name));
    SF_INFO info;
    EXPECT_EQ(ramp, ReadWithSndfile(folder_.File(name), &info));
    EXPECT_EQ(c.channels, info.channels);
    EXPECT_EQ(c.aiff ? SF_FORMAT_AIFF : SF_FORMAT_CAF, info.format & SF_FORMAT_TYPEMASK);
    EXPECT_NEAR(double(float(c.rate)), HeaderRate(zarin_test::ReadWholeFile(folder_.File(name))), 1e-9)
        << "the rate keeps its fraction";
    if (SoxInfo("-c", folder_.File(name)).empty()) continue;  // no sox here
    EXPECT_NEAR(c.rate, std::stod(SoxInfo("-r", folder_.File(name))), 1.0) << "sox reads another rate";
    EXPECT_EQ(std::to_string(c.channels), SoxInfo("-c", folder_.File(name)));
    EXPECT_EQ("16", SoxInfo("-b", folder_.File(name)));
    EXPECT_EQ(std::to_string(ramp.size() / size_t(c.channels)), SoxInfo("-s", folder_.File(name))) << "sox counts another length";
  }
}

// A track of 8-bit offset-binary samples (an AIFF-C 'raw ' file, as libsndfile writes unsigned
// bytes) reads back with the values it was written with, in either file type.
TEST_F(TrackAudioFile, OffsetBinaryAudioReadsBackAsWritten) {
  std::vector<short> ramp(3000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = short((int((i * 3) % 251) - 125) * 256);
  std::string path = folder_.File("unsigned.aif");
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 1;
  info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_U8;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_TRUE(f) << sf_strerror(nullptr);
  ASSERT_EQ(sf_count_t(ramp.size()), sf_write_short(f, ramp.data(), sf_count_t(ramp.size())));
  sf_close(f);
  Import(path);
  for (bool aiff : {true, false}) {
    SCOPED_TRACE(aiff ? "AIFF" : "CAF");
    UseAiff(aiff);
    const std::string name = aiff ? "out.aif" : "out.caf";
    ASSERT_EQ(noErr, Write(name));
    EXPECT_EQ(std::vector<int16_t>(ramp.begin(), ramp.end()), ReadWithSndfile(folder_.File(name), &info));
  }
}

// A track of 24-bit and of 32-bit float samples keeps its sample format in either file type:
// libsndfile reads back every sample's value and sox names the width.
TEST_F(TrackAudioFile, WideSamplesKeepTheirFormat) {
  const struct {
    const char* what;
    int format;
    const char* bits;
  } cases[] = {{"24-bit", SF_FORMAT_PCM_24, "24"}, {"32-bit float", SF_FORMAT_FLOAT, "32"}};
  int n = 0;
  for (const auto& c : cases) {
    std::vector<int> ramp(4001);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = int((int64_t(i) * 1234567 % 16777216 - 8388608) * 256);
    const std::string path = folder_.File("wide" + std::to_string(n) + ".aif");
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_AIFF | c.format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_TRUE(f) << sf_strerror(nullptr);
    ASSERT_EQ(sf_count_t(ramp.size()), sf_write_int(f, ramp.data(), sf_count_t(ramp.size())));
    sf_close(f);
    Import(path);
    for (bool aiff : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (aiff ? " AIFF" : " CAF"));
      UseAiff(aiff);
      const std::string name = folder_.File("wide" + std::to_string(n) + (aiff ? "-out.aif" : "-out.caf"));
      NewFileRecord target;
      target.file = zarin_test::SpecFor(name);
      target.valid = 1;
      ASSERT_EQ(noErr, WriteTrackAudioToFile(&target, {}));
      SF_INFO back{};
      SNDFILE* r = sf_open(name.c_str(), SFM_READ, &back);
      ASSERT_TRUE(r) << sf_strerror(nullptr);
      std::vector<int> got(size_t(back.frames));
      sf_read_int(r, got.data(), sf_count_t(got.size()));
      sf_close(r);
      EXPECT_EQ(c.format, back.format & SF_FORMAT_SUBMASK);
      EXPECT_EQ(ramp, got);
      if (!SoxInfo("-b", name).empty()) { EXPECT_EQ(c.bits, SoxInfo("-b", name)); }
    }
    ++n;
  }
}

// Parts of three regions write one file as long as the three; a trailing silent region is left
// out of the whole list and written as zeros when its index is named.
TEST_F(TrackAudioFile, PartsOfThreeRegionsFollowOneAnother) {
  const std::vector<int16_t> ramp = Ramp(5000, 2);
  Import(WriteSamples("source.aif", 2, ramp, 48000.0));
  const std::vector<std::pair<int64_t, int64_t>> runs = {{100, 300}, {2000, 1500}, {4990, 10}, {0, 50}};
  CutIntoRuns(runs, true);
  UseAiff(true);
  ASSERT_EQ(noErr, Write("cut.aif"));
  std::vector<int16_t> want;
  for (size_t i = 0; i < 3; ++i) want.insert(want.end(), ramp.begin() + runs[i].first * 2, ramp.begin() + (runs[i].first + runs[i].second) * 2);
  SF_INFO info;
  EXPECT_EQ(want, ReadWithSndfile(folder_.File("cut.aif"), &info));
  TrackAudioWriteOptions last;
  last.firstRegion = 3;
  last.endRegion = 4;
  ASSERT_EQ(noErr, Write("last.aif", last));
  EXPECT_EQ(std::vector<int16_t>(100, 0), ReadWithSndfile(folder_.File("last.aif"), &info));
}

// A file the song plays is never overwritten; an unused file of that name is replaced, and a
// write that fails leaves it as it was and no partial file beside it.
TEST_F(TrackAudioFile, AFileInUseIsRefusedAndAnUnusedOneReplaced) {
  const std::string source = WriteSamples("source.aif", 1, Ramp(1000, 1), 44100.0);
  Import(source);
  UseAiff(true);
  const std::string before = zarin_test::ReadWholeFile(source);
  NewFileRecord target;
  target.file = zarin_test::SpecFor(source);
  EXPECT_EQ(kTrackAudioFileInUse, WriteTrackAudioToFile(&target, {}));
  EXPECT_EQ(before, zarin_test::ReadWholeFile(source));
  ASSERT_TRUE(zarin_test::WriteWholeFile(folder_.File("old.aif"), std::string(100000, 'x')));
  ASSERT_EQ(noErr, Write("old.aif"));
  SF_INFO info;
  EXPECT_EQ(Ramp(1000, 1), ReadWithSndfile(folder_.File("old.aif"), &info));
  const std::string written = zarin_test::ReadWholeFile(folder_.File("old.aif"));
  const std::vector<std::string> files = FolderFiles();
  RegionRecord(ViewTrackAudio(GetActiveTrackAudioRecord()).Regions(), 0)[kRegionBytesPerFrameAt] = 0;
  EXPECT_NE(noErr, Write("old.aif"));
  EXPECT_EQ(written, zarin_test::ReadWholeFile(folder_.File("old.aif")));
  EXPECT_EQ(files, FolderFiles());
}

// The selection dragged out of the program: the track's regions are cut at its two ticks and
// what lies between them is written, one region after the other, into a file of the chosen
// folder named after the track with ".AIF" (a number added to a name that is taken: the
// earlier files stay as they were); a range past the track's end is written as silence there.
TEST_F(TrackAudioFile, ASelectionDraggedOutIsWrittenIntoTheFolderNamedAfterTheTrack) {
  const float rate = 48000.0f;
  const std::vector<int16_t> ramp = Ramp(9000, 2);
  Import(WriteSamples("source.aif", 2, ramp, rate));
  const std::vector<std::pair<int64_t, int64_t>> runs = {{100, 3000}, {4000, 2500}, {7000, 2000}};
  CutIntoRuns(runs, false);
  // What the regions play, frame after frame (silence past their end).
  std::vector<int16_t> played;
  for (const auto& run : runs) played.insert(played.end(), ramp.begin() + run.first * 2, ramp.begin() + (run.first + run.second) * 2);
  std::memset(gCurrentTrack + kTrackName, ' ', kTrackNameLength);
  std::memcpy(gCurrentTrack + kTrackName, "Dialogue", 8);
  UseAiff(true);
  ASSERT_TRUE(std::filesystem::create_directory(folder_.File("dropped")));
  const FSSpec folder = zarin_test::SpecFor(folder_.File("dropped"));
  struct Case {
    const char* what;
    int64_t from, to;  // sample positions
    const char* name;
  };
  std::vector<std::pair<std::string, std::vector<int16_t>>> files;
  for (const Case& c : {Case{"inside one region", 200, 2900, "Dialogue.AIF"},
                        Case{"across three regions", 2500, 6000, "Dialogue1.AIF"},
                        Case{"past the track's end", 5000, 8000, "Dialogue2.AIF"}}) {
    SCOPED_TRACE(c.what);
    const uint32_t start = SamplePositionToTick(c.from, rate), end = SamplePositionToTick(c.to, rate);
    const int64_t a = TickToSamplePosition(int32_t(start), rate), b = TickToSamplePosition(int32_t(end), rate);
    std::vector<int16_t> want(size_t(b - a) * 2, 0);
    for (int64_t f = a; f < b && f < int64_t(played.size() / 2); ++f)
      for (int ch = 0; ch < 2; ++ch) want[size_t((f - a) * 2 + ch)] = played[size_t(f * 2 + ch)];
    FSSpec written{};
    ASSERT_EQ(noErr, WriteTrackAudioRange(&folder, start, end, &written));
    const std::string path = folder_.File(std::string("dropped/") + c.name);
    EXPECT_EQ(path, SpecToPath(&written));
    SF_INFO info;
    EXPECT_EQ(want, ReadWithSndfile(path, &info));
    files.push_back({path, want});
  }
  for (const auto& [path, samples] : files) {
    SF_INFO info;
    EXPECT_EQ(samples, ReadWithSndfile(path, &info)) << path << " was replaced";
  }
  FSSpec written{};
  EXPECT_EQ(paramErr, WriteTrackAudioRange(&folder, 500, 500, &written)) << "an empty range";
}

}  // namespace
