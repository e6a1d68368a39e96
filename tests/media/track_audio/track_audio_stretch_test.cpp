// A track's audio time-stretched over a range as scale time asks: a tone in a file of the
// test's own placed on the current track, then a range of it made twice as long and half as
// long. The range holds the tone at its pitch for the new length, a shorter result is followed
// by silence up to the old end, and the audio behind plays from the file as before.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/recording/audio_file_header.h"
#include "audio/recording/record_files.h"
#include "audio/recording/recording_hooks.h"
#include "audio/regions/region_placement.h"
#include "audio/regions/region_takes.h"
#include "media/track_audio/audio_stretch.h"
#include "media/track_audio/sample_access.h"
#include "media/track_audio/track_audio.h"
#include "platform/files/catalog.h"
#include "platform/files/file_locations.h"
#include "platform/files/forks.h"
#include "platform/memory/byte_order.h"
#include "song/conductor/sample_position.h"
#include "song/model/song_context.h"
#include "song/model/track_entries.h"
#include "tests/song/undo/undo_fixture.h"
#include "tests/test_support.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int64_t kToneFrames = 96000;
constexpr double kTone = 440.0;

int16_t ToneSample(int64_t i) { return int16_t(std::lround(12000.0 * std::sin(2.0 * M_PI * kTone * double(i) / kRate))); }

class TrackAudioStretch : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    savedChooser_ = gRecordingMediaHooks.chooseRecordFile;
    gRecordingMediaHooks.chooseRecordFile = nullptr;
    FSSpec inside{};
    PathToSpec(folder_.File("x"), &inside);
    gRecordFolderVRefNum = inside.vRefNum;
    gRecordFolderDirID = inside.parID;
    AddSongInSlot(0, 1);
    SetCurrentTrackIndex(0);
    ASSERT_EQ(noErr, NewTrackAudio());
    FSSpec tone = WriteTone();
    TakePlacement placement;
    placement.startTick = 1;
    ASSERT_EQ(noErr, MakeRegionFromTake(TrackEntryView(gCurrentTrack).RegionList(), &tone, placement));
  }
  void TearDown() override {
    gRecordingMediaHooks.chooseRecordFile = savedChooser_;
    gRecordFolderVRefNum = 0;
    gRecordFolderDirID = 0;
    UndoFixture::TearDown();
  }
  // A mono 16-bit AIFF of the tone.
  FSSpec WriteTone() {
    FSSpec file{};
    PathToSpec(folder_.File("tone " + std::to_string(++tones_) + ".aif"), &file);
    EXPECT_EQ(noErr, FSpCreate(&file, FourCC("Test"), kAiffFileType, -1));
    std::vector<uint8_t> bytes(size_t(kToneFrames) * 2);
    for (int64_t i = 0; i < kToneFrames; ++i) WriteU16BE(&bytes[size_t(i) * 2], uint16_t(ToneSample(i)));
    FSIORefNum fork = 0;
    EXPECT_EQ(noErr, FSpOpenDF(&file, fsRdWrPerm, &fork));
    EXPECT_EQ(noErr, WriteAudioFileHeader(int16_t(fork), 1, 16, FourCC("NONE"), bytes.size(), kRate, kAiffFileType));
    EXPECT_EQ(noErr, FSWriteFork(fork, fsAtMark, 0, bytes.size(), bytes.data(), nullptr));
    FSCloseFork(fork);
    return file;
  }
  // The track's samples from position on.
  std::vector<int16_t> Samples(int64_t position, int64_t count) {
    std::vector<uint8_t> raw(size_t(count) * 2);
    Handle regions = ViewTrackAudio(TrackEntryView(gCurrentTrack).RegionList()).Regions();
    EXPECT_EQ(noErr, ReadRegionListFrames(raw.data(), position, regions, count, int32_t(raw.size())));
    std::vector<int16_t> samples(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) samples[size_t(i)] = int16_t(ReadU16BE(&raw[size_t(i) * 2]));
    return samples;
  }
  static double Frequency(const std::vector<int16_t>& s) {
    size_t first = 0, last = 0;
    int rises = -1;
    for (size_t i = s.size() / 4 + 1; i < 3 * s.size() / 4; ++i)
      if (s[i - 1] < 0 && s[i] >= 0) {
        if (rises < 0) first = i;
        last = i;
        ++rises;
      }
    return rises > 0 ? double(rises) * kRate / double(last - first) : 0.0;
  }
  void Check(int64_t frames);
  zarin_test::TempFolder folder_;
  int tones_ = 0;
  OSErr (*savedChooser_)(ConstStr255Param, ConstStr255Param, FSSpec*) = nullptr;
};

// Half a second of the tone from a tick inside it stretched to frames: the tone at its pitch for the new length, a
// shorter result followed by silence to the old end, the audio behind as the file has it.
void TrackAudioStretch::Check(int64_t frames) {
  constexpr uint32_t kStartTick = 481;
  const int64_t kA = TickToSamplePosition(int32_t(kStartTick), float(kRate)), kB = kA + 24000;
  ASSERT_GT(kA, 0);
  ASSERT_EQ(noErr, StretchCurrentTrackAudio(kStartTick, kA, kB, frames, true));
  std::vector<int16_t> range = Samples(kA, frames);
  EXPECT_NEAR(kTone, Frequency(range), kTone * 0.03);
  int64_t end = std::max(kA + frames, kB);
  if (frames < kB - kA) {
    std::vector<int16_t> gap = Samples(kA + frames, kB - kA - frames);
    EXPECT_EQ(std::vector<int16_t>(gap.size(), 0), gap) << "silence up to the old end";
  }
  std::vector<int16_t> behind = Samples(end, 1000);
  for (int64_t i = 0; i < 1000; ++i) ASSERT_EQ(ToneSample(end + i), behind[size_t(i)]) << i;
}

TEST_F(TrackAudioStretch, TwiceAsLong) { Check(48000); }

TEST_F(TrackAudioStretch, HalfAsLongFollowedBySilence) { Check(12000); }

}  // namespace
