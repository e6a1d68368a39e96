// The commands that make tracks: split stereo gives each channel of a ramp its own mono file
// and track (silent regions stay silent), and audio to MIDI turns a click track of known
// onsets into one note per hit at the hit's tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio/regions/region_lists.h"
#include "audio/regions/region_track_edits.h"
#include "media/processing/audio_to_midi.h"
#include "media/processing/split_stereo.h"
#include "media/processing/strip_silence.h"
#include "media/track_audio/track_audio.h"
#include "song/conductor/sample_position.h"
#include "song/events/seq_event.h"
#include "song/model/audio_region.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_selection.h"
#include "song/model/track_numbers.h"
#include "song/model/utility_track_access.h"
#include "song/undo/undo_exchange.h"
#include "tests/media/processing/processing_fixture.h"

namespace {

class TrackCommandsTest : public ProcessingFixture {};

TEST_F(TrackCommandsTest, SplitStereoGivesEachChannelItsOwnTrackAndFile) {
  Import(WriteRamp("ramp.aif", 2, 20000, 9));
  Handle list = ViewTrackAudio(CurrentTrackAudio()).Regions();
  bool remove = false;
  ASSERT_EQ(noErr, SetRegionRange(list, 4000, 7000, &remove, false));
  std::vector<int16_t> stereo = Samples(0, 20000);
  int32_t tracks = GetSongTrackCount();
  int32_t stereoTrack = GetCurrentTrackIndex();
  SplitStereoCommand();
  EXPECT_EQ(0, errorsShown_);
  ASSERT_EQ(tracks + 2, GetSongTrackCount());
  for (int32_t c = 0; c < 2; ++c) {
    SetCurrentTrackIndex(tracks + c);
    ASSERT_EQ(1, Channels());
    std::vector<int16_t> mono = Samples(0, 20000);
    for (int64_t i = 0; i < 20000; ++i) ASSERT_EQ(stereo[size_t(i * 2 + c)], mono[size_t(i)]) << c << " " << i;
    Handle l = ViewTrackAudio(CurrentTrackAudio()).Regions();
    int32_t silent = 0;
    for (int32_t r = 0; r < CountAudioRegions(l); ++r) silent += IsSilentRegion(RegionRecord(l, r));
    EXPECT_EQ(1, silent);
  }
  std::vector<std::string> files = FolderFiles();
  ASSERT_EQ(3u, files.size());
  for (const std::string& name : files) {
    if (name == "ramp.aif") continue;
    SF_INFO info;
    std::vector<int16_t> mono = ReadWithSndfile(folder_.File(name), &info);
    EXPECT_EQ(1, info.channels);
    EXPECT_EQ(20000 - 3000, info.frames) << "the silent region takes no data";
  }
  SetCurrentTrackIndex(stereoTrack);
  EXPECT_FALSE(ViewTrackAudio(CurrentTrackAudio()).Regions()) << "the stereo track's audio is released";
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(tracks, GetSongTrackCount());
  SetCurrentTrackIndex(stereoTrack);
  EXPECT_EQ(stereo, Samples(0, 20000));
}

TEST_F(TrackCommandsTest, AMonoTrackIsLeftAlone) {
  Import(WriteRamp("ramp.aif", 1, 5000, 9));
  std::vector<uint8_t> regions = RegionBytes();
  int32_t tracks = GetSongTrackCount();
  SplitStereoCommand();
  EXPECT_EQ(tracks, GetSongTrackCount());
  EXPECT_EQ(regions, RegionBytes());
  EXPECT_EQ(0, errorsShown_);
}

// Of two stereo tracks only the selected one is split; the other keeps its stereo audio.
TEST_F(TrackCommandsTest, OnlyTheSelectedStereoTrackIsSplit) {
  Import(WriteRamp("first.aif", 2, 6000, 9));
  int32_t first = GetCurrentTrackIndex();
  Import(WriteRamp("second.aif", 2, 6000, 13));
  int32_t second = GetCurrentTrackIndex();
  std::vector<uint8_t> regions = RegionBytes();
  ClearTrackSelectionMask();
  SetCurrentTrackIndex(first);
  SelectTrackSlot(TrackEntryView(gCurrentTrack).Number());
  StoreSelectionInSong();
  int32_t tracks = GetSongTrackCount();
  SplitStereoCommand();
  EXPECT_EQ(0, errorsShown_);
  EXPECT_EQ(tracks + 2, GetSongTrackCount());
  SetCurrentTrackIndex(first);
  EXPECT_FALSE(ViewTrackAudio(CurrentTrackAudio()).Regions()) << "the selected track was split";
  SetCurrentTrackIndex(second);
  EXPECT_EQ(2, Channels());
  EXPECT_EQ(regions, RegionBytes());
}

// A click track: each click one loud sample followed by a tail under the gate, and between
// the clicks stretches of a sawtooth just over the gate (peaks too weak for a note).
std::vector<int16_t> ClickTrack(const std::vector<int64_t>& onsets, int64_t frames) {
  std::vector<int16_t> samples(size_t(frames), 0);
  for (size_t n = 0; n < onsets.size(); ++n) {
    int64_t at = onsets[n];
    samples[size_t(at)] = int16_t(20000 - 1000 * int(n));
    for (int64_t k = 1; k < 40; ++k) samples[size_t(at + k)] = int16_t((k % 2 ? -1 : 1) * (400 - k * 9));
    int64_t noiseEnd = n + 1 < onsets.size() ? onsets[n + 1] - 1000 : frames - 1000;
    for (int64_t k = at + 2000; k < noiseEnd; ++k) samples[size_t(k)] = int16_t((k % 90) * 20 - 900);
  }
  return samples;
}

// The ticks of the notes 60 of the track.
std::vector<uint32_t> HitTicks(int32_t track) {
  SetCurrentTrackIndex(track);
  std::vector<uint32_t> ticks;
  for (uint8_t* e = GetCurrentTrackEventsPtr(); e && ReadU32BE(e) != 0; e += kLongEventSize) {
    EXPECT_EQ(0x90, e[kEventStatus] & 0xF0);
    EXPECT_EQ(kHitNoteKey, e[kEventData1]);
    ticks.push_back(ReadU32BE(e));
  }
  return ticks;
}

// Each click becomes one note 60 at its frame's tick, within one tick: on one track, and on
// two selected tracks whose clicks lie between each other's (each track's peaks its own).
TEST_F(TrackCommandsTest, AudioToMidiPlacesOneNotePerHit) {
  struct Case {
    const char* name;
    std::vector<std::vector<int64_t>> onsets;  // per track
  };
  const Case cases[] = {
      {"one track", {{2000, 14000, 26500, 38000, 51000}}},
      {"two tracks", {{3000, 27000, 50000}, {15000, 39000}}},
  };
  int32_t files = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> sources;
    std::vector<int64_t> all;
    for (size_t t = 0; t < c.onsets.size(); ++t) {
      Import(WriteSamples("clicks" + std::to_string(files++) + ".aif", 1, ClickTrack(c.onsets[t], 60000)));
      sources.push_back(TrackEntryView(gCurrentTrack).Number());
      all.insert(all.end(), c.onsets[t].begin(), c.onsets[t].end());
    }
    for (int32_t number : sources) SelectTrackSlot(number);
    StoreSelectionInSong();  // as a click in the track list leaves it
    std::sort(all.begin(), all.end());
    float rate = ViewTrackAudio(CurrentTrackAudio()).SampleRate();
    SelectFrames(0, 60000);
    gSilenceThreshold = 500.0f;
    int32_t tracks = GetSongTrackCount();
    AudioToMidiCommand();
    EXPECT_EQ(0, errorsShown_);
    ASSERT_EQ(tracks + 1, GetSongTrackCount());
    std::vector<uint32_t> ticks = HitTicks(tracks);
    ASSERT_EQ(all.size(), ticks.size());
    for (size_t i = 0; i < ticks.size(); ++i) {
      int64_t want = SamplePositionToTick(all[i], rate);
      EXPECT_LE(std::llabs(int64_t(ticks[i]) - want), 1) << i;
    }
  }
}

// The detector runs on from track to track within one command: a click no louder than the
// peaks of the track before it is no hit, though the same click alone on a track is one.
TEST_F(TrackCommandsTest, AudioToMidiJudgesAHitAgainstThePeaksOfTheTracksBefore) {
  std::vector<int16_t> loud(60000, 0), soft(60000, 0);
  loud[30000] = 24000;
  soft[3000] = 9000;
  struct Case {
    const char* name;
    std::vector<std::vector<int16_t>> tracks;
    size_t notes;
  } cases[] = {{"soft alone", {soft}, 1}, {"soft after loud", {loud, soft}, 1}};
  int32_t files = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> sources;
    for (const std::vector<int16_t>& samples : c.tracks) {
      Import(WriteSamples("peaks" + std::to_string(files++) + ".aif", 1, samples));
      sources.push_back(TrackEntryView(gCurrentTrack).Number());
    }
    for (int32_t number : sources) SelectTrackSlot(number);
    StoreSelectionInSong();
    SelectFrames(0, 60000);
    gSilenceThreshold = 500.0f;
    int32_t tracks = GetSongTrackCount();
    AudioToMidiCommand();
    EXPECT_EQ(0, errorsShown_);
    ASSERT_EQ(tracks + 1, GetSongTrackCount());
    EXPECT_EQ(c.notes, HitTicks(tracks).size());
  }
}

}  // namespace
