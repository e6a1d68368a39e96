// The track's sample format set by the user: the record takes the rate, size and channels,
// every region is filled again with its frames counted in the new frame size (its file, data
// offset and place kept), and what cannot be used changes nothing. In the dialog, a value out
// of its field's range is refused with the range while the dialog stays open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "audio/regions/region_lists.h"
#include "audio/regions/region_track_edits.h"
#include "media/import/track_audio_format.h"
#include "media/track_audio/track_audio.h"
#include "platform/memory/byte_order.h"
#include "song/model/audio_region.h"
#include "song_dialogs/track_audio_format_dialog.h"
#include "tests/media/processing/processing_fixture.h"
#include "tests/platform/controls/ui_test_support.h"
#include "tests/shell/dialogs/nib_dialog_script.h"
#include "toolkit/dialogs/dialog_alerts.h"
#include "toolkit/dialogs/dialog_state.h"

namespace {

class TrackAudioFormatTest : public ProcessingFixture {};

// One format to apply, the error ApplyTrackAudioFormat must return for it, and the frame count the
// region must show afterwards; a refused case expects the imported 3000.
struct FormatCase {
  TrackAudioFormat format;
  OSErr want;
  int64_t wantFrames;  // of the imported stereo 16-bit file's 3000 frames (12000 bytes)
};

TEST_F(TrackAudioFormatTest, RegionsAreCountedInTheNewFrameSize) {
  // The file has 3000 frames × 2 channels × 2 bytes = 12000 bytes, so the new frame count is 12000
  // divided by the new frame size. For example, 22050 Hz, 24 bits, stereo gives 3 × 2 = 6 bytes
  // and 2000 frames, and 8-bit mono gives 1 byte and 12000 frames. The rate of 500 and the 40 bits
  // are refused like the three channels.
  const FormatCase cases[] = {
      {{48000.0f, 16, 1}, noErr, 6000},    // the same bytes read as mono: twice the frames
      {{22050.0f, 24, 2}, noErr, 2000},    // six bytes a frame
      {{96000.0f, 8, 1}, noErr, 12000},
      {{48000.0f, 16, 3}, paramErr, 3000}, // three channels cannot be used
      {{500.0f, 16, 2}, paramErr, 3000},
      {{48000.0f, 40, 2}, paramErr, 3000},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.format.rate << " Hz, " << c.format.bits << " bits, " << c.format.channels);
    // A new file named after its case is imported on each pass, so every case starts from a
    // 3000-frame stereo region rather than from the format the previous case left.
    Import(WriteRamp("ramp" + std::to_string(int(c.format.rate)) + "_" + std::to_string(c.format.bits) + "_" +
                         std::to_string(c.format.channels) + ".aif", 2, 3000, 5));
    Handle record = CurrentTrackAudio();
    Handle list = ViewTrackAudio(record).Regions();
    ASSERT_EQ(1, CountAudioRegions(list));
    // The region's data offset and file index are read before the change, so they can be compared
    // with the same fields afterwards.
    uint32_t offset = ReadU32BE(RegionRecord(list, 0) + kRegionFileOffsetAt);
    uint16_t file = ReadU16BE(RegionRecord(list, 0) + kRegionFileIndexAt);
    EXPECT_EQ(c.want, ApplyTrackAudioFormat(record, c.format));
    TrackAudioView v = ViewTrackAudio(record);
    // The region is fetched again through the list handle taken before the change, so the checks
    // below read what ApplyTrackAudioFormat left in that list.
    const uint8_t* region = RegionRecord(list, 0);
    EXPECT_EQ(c.wantFrames, RegionLength(region));
    EXPECT_EQ(offset, ReadU32BE(region + kRegionFileOffsetAt));
    EXPECT_EQ(file, ReadU16BE(region + kRegionFileIndexAt));
    // The byte length is not recomputed: it stays 12000 in every case, refused or not, and only
    // the frame count is derived from it.
    EXPECT_EQ(12000u, ReadU32BE(region + kRegionByteLengthAt));
    // On a refusal the record keeps the imported 48000 Hz and two channels. The region's own rate
    // and size fields are checked only for accepted formats.
    if (c.want != noErr) {
      EXPECT_EQ(48000.0f, v.SampleRate());
      EXPECT_EQ(2, v.Channels());
      continue;
    }
    EXPECT_EQ(c.format.rate, v.SampleRate());
    EXPECT_EQ(c.format.bits, v.BitsPerSample());
    EXPECT_EQ(c.format.channels, v.Channels());
    EXPECT_EQ(c.format.rate, ReadF32BE(region + kRegionRateAt));
    EXPECT_EQ(c.format.bits, region[kRegionSampleSizeAt]);
    // Bits are rounded up to whole bytes, then multiplied by the channels: 24 bits stereo gives
    // (24 + 7) / 8 × 2 = 6.
    EXPECT_EQ((c.format.bits + 7) / 8 * c.format.channels, region[kRegionBytesPerFrameAt]);
  }
}

// Sets up a headless window and input environment with the dialog's resources loaded from its
// source file, so the scripted steps can drive the real dialog.
class TrackAudioFormatDialogTest : public ProcessingFixture {
 protected:
  void SetUp() override {
    ProcessingFixture::SetUp();
    setenv("ZARIN_HEADLESS", "1", 1);
    InitWindows();
    ui_test::ResetInput();
    ResetDialogState();
    InstallErrorReportHooks();  // the refusal's alert is one of the toolkit's
    // No dialog from an earlier test may remain current when the next one opens.
    gCurrentNibDialog = nullptr;
    resources_ =
        std::make_unique<ui_test::ScopedResources>(zarin_test::ReadWholeFile(ZARIN_TRACK_AUDIO_FORMAT_DIALOG_SOURCE));
  }
  void TearDown() override {
    // The resources are released first, before the input reset and the base teardown, in the
    // reverse of the order SetUp acquired them.
    resources_.reset();
    ui_test::ResetInput();
    ProcessingFixture::TearDown();
  }
  std::unique_ptr<ui_test::ScopedResources> resources_;
};

TEST_F(TrackAudioFormatDialogTest, AValueOutOfItsRangeIsRefusedWithTheRangeAndChangesNothing) {
  using namespace nib_steps;
  // Dialog item numbers of the rate, bits and channels fields, as given to Type and RefusalSteps.
  constexpr int32_t kRate = 3, kBits = 4, kChannels = 5;
  Import(WriteRamp("dialog.aif", 2, 3000, 5));
  Handle record = CurrentTrackAudio();
  // The region pointer is taken once, outside the loop. After each refused run, the pointer must
  // still show the untouched 3000 frames.
  const uint8_t* region = RegionRecord(ViewTrackAudio(record).Regions(), 0);
  struct Case {
    int32_t field;
    const char* typed;
    const char* range;
  } cases[] = {
      {kRate, "999", "from 1000 to 384000"},  {kRate, "400000", "from 1000 to 384000"},
      {kRate, "abc", "from 1000 to 384000"},  {kBits, "4", "from 8 to 32"},
      {kBits, "40", "from 8 to 32"},          {kChannels, "0", "from 1 to 2"},
      {kChannels, "3", "from 1 to 2"},        {kChannels, "", "from 1 to 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "field " << c.field << " typed \"" << c.typed << "\"");
    Refusal refusal;
    OSErr err = noErr;
    // The command runs inside the scripted steps, and its result is captured so it can be checked
    // once the script has finished.
    RunWithSteps(RefusalSteps(c.field, c.typed, &refusal), [&err] { err = ChangeTrackAudioFormat(); });
    EXPECT_EQ(1, refusal.alerts);
    EXPECT_NE(refusal.said.find(c.range), std::string::npos) << refusal.said;
    EXPECT_TRUE(refusal.refocused) << "the dialog stays open with the field in focus";
    // After a refusal the command ends as a cancel, and the record and the region keep 48000 Hz,
    // 16 bits, stereo and 3000 frames.
    EXPECT_EQ(userCanceledErr, err);
    TrackAudioView v = ViewTrackAudio(record);
    EXPECT_EQ(48000.0f, v.SampleRate());
    EXPECT_EQ(16, v.BitsPerSample());
    EXPECT_EQ(2, v.Channels());
    EXPECT_EQ(3000, RegionLength(region));
  }
  // Accepted values of 22050 Hz, 8 bits and mono give one byte a frame, so the same 12000 bytes
  // become 12000 frames.
  RunWithSteps({Type(kRate, "22050"), Type(kBits, "8"), Type(kChannels, "1"), Press(kOk)},
               [] { EXPECT_EQ(noErr, ChangeTrackAudioFormat()); });
  TrackAudioView v = ViewTrackAudio(record);
  EXPECT_EQ(22050.0f, v.SampleRate());
  EXPECT_EQ(8, v.BitsPerSample());
  EXPECT_EQ(1, v.Channels());
  EXPECT_EQ(12000, RegionLength(RegionRecord(v.Regions(), 0)));
}

}  // namespace
