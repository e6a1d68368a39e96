// Single samples written at a position: exactly the one frame changes, in the channel asked,
// as a one-frame region of a new file at that position; Undo gives the original back.
#include <gtest/gtest.h>

#include "audio/regions/region_lists.h"
#include "audio/regions/region_track_edits.h"
#include "media/processing/sample_edit.h"
#include "media/track_audio/track_audio.h"
#include "song/model/audio_region.h"
#include "song/undo/undo_exchange.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"
#include "tests/media/processing/processing_fixture.h"

namespace {

// Runs WriteSampleValuesAt as the body of an undoable edit, so that UndoLastEdit can reverse it.
class SampleEditTest : public ProcessingFixture {
 protected:
  // Passed through RunUndoableEdit's void pointer: the frame to write, plus per-channel values and
  // changed flags.
  struct Edit {
    int64_t position;
    SampleEditOperation values;
  };
  static int32_t Apply(void* arg) {
    Edit* e = static_cast<Edit*>(arg);
    // The undo kind is set inside the edit body, before the write it describes.
    SetCurrentUndoKind(kUndoKindEdit);
    return WriteSampleValuesAt(e->position, e->values);
  }
};

// channel is the only channel marked changed. value is truncated to int16_t when the expected
// samples are built.
struct SampleCase {
  int16_t channels;
  int64_t frames, position;
  int16_t channel;
  float value;
};

TEST_F(SampleEditTest, OneFrameOfOneChannelChangesAsARegionOfItsOwn) {
  // The cases cover a middle frame, the second channel of a stereo file, frame 0 with the largest
  // int16_t, and the last frame (5002 of 5003) with the smallest.
  const SampleCase cases[] = {{1, 9001, 4321, 0, 12345.0f}, {2, 7001, 3333, 1, -20000.0f}, {2, 7001, 0, 0, 32767.0f},
                              {1, 5003, 5002, 0, -32768.0f}};
  int n = 0;
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, frame " << c.position);
    Import(WriteRamp("ramp" + std::to_string(n++) + ".aif", c.channels, c.frames, 13));
    std::vector<int16_t> original = Samples(0, c.frames);
    // The selection lies away from every edited frame and is read back, so the test can check that
    // the edit keeps it.
    SelectFrames(10, 20);
    int64_t a = 0, b = 0;
    SelectionFrames(&a, &b);
    std::vector<std::string> before = FolderFiles();
    Edit e{c.position, {}};
    e.values.value[c.channel] = c.value;
    e.values.changed[c.channel] = true;
    RunUndoableEdit(Apply, &e);
    EXPECT_EQ(0, errorsShown_);
    std::vector<int16_t> want = original;
    // Only the index position × channels + channel differs: frame 3333, channel 1 of a stereo file
    // is index 6667.
    want[size_t(c.position * c.channels + c.channel)] = int16_t(c.value);
    EXPECT_EQ(want, Samples(0, c.frames));
    EXPECT_EQ(before.size() + 1, FolderFiles().size()) << "one new file";
    Handle list = ViewTrackAudio(CurrentTrackAudio()).Regions();
    int32_t one = 0;
    // Counts the regions that span exactly [position, position + 1), and exactly one of them must.
    for (int32_t i = 0; i < CountAudioRegions(list); ++i) {
      int64_t s = 0, end = 0;
      RegionSpan(list, i, &s, &end);
      if (s == c.position && end == c.position + 1) ++one;
    }
    EXPECT_EQ(1, one) << "a one-frame region at the position";
    int64_t a2 = 0, b2 = 0;
    SelectionFrames(&a2, &b2);
    EXPECT_EQ(a, a2) << "the selection is kept";
    EXPECT_EQ(b, b2);
    ASSERT_EQ(noErr, UndoLastEdit());
    EXPECT_EQ(original, Samples(0, c.frames));
  }
}

TEST_F(SampleEditTest, NothingChangedWritesNothing) {
  Import(WriteRamp("ramp.aif", 1, 3001, 5));
  std::vector<uint8_t> regions = RegionBytes();
  std::vector<std::string> files = FolderFiles();
  SampleEditOperation none;
  // Called outside an undoable edit. With no channel marked changed, the call fails before
  // touching the region list or the folder.
  EXPECT_EQ(kEmptySelectionErr, WriteSampleValuesAt(100, none));
  EXPECT_EQ(regions, RegionBytes());
  EXPECT_EQ(files, FolderFiles());
}

}  // namespace
