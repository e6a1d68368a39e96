// Delete tracks around playback and the windows: a section track that leaves a playing song
// prepares section playback again once per deletion (the transport's reset flag holds the
// rest back), and the deletion redraws the track list and the mixer besides the editors.
#include <atomic>
#include <vector>

#include "editing/track_commands.h"
#include "sequencer/transport/transport_position.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/transport_hooks.h"
#include "song/model/window_redraw.h"
#include "tests/editing/editing_fixture.h"

using editing_test::EditingFixture;
using undo_test::Events;

namespace {

int gResets = 0;

void CountingReset(bool prepare, bool sectionReset, bool keepPosition) {
  ++gResets;
  ResetTransportForEdit(prepare, sectionReset, keepPosition);
}

class TrackDeleteTest : public EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    kept_ = gSongTransportHooks;
    gSongTransportHooks.resetAfterEdit = CountingReset;
    gResets = 0;
  }
  void TearDown() override {
    gSongTransportHooks = kept_;
    gSectionMode = 0;
    gTransportFlagWord = 0;
    EditingFixture::TearDown();
  }
  // Three tracks with a note each; sectionTracks of them (from the first) loop as sections.
  void MakeTracks(int sectionTracks) {
    MakeSong(3);
    for (int i = 0; i < 3; ++i) {
      SetCurrentTrackIndex(i);
      undo_test::SetTrackEvents(Events({{uint32_t(100 + i), 0x90, uint32_t(60 + i)}}));
      if (i < sectionTracks) gCurrentTrack[kTrackModeFlags] |= kTrackModeSection;
    }
    std::vector<uint8_t> scope = undo_test::Scope({0, 1});
    RestoreTrackSelection(scope.data());
    SetCurrentTrackIndex(2);
  }
  SongTransportHooks kept_;
};

TEST_F(TrackDeleteTest, SectionPlaybackIsPreparedAgainOncePerDeletion) {
  const struct {
    const char* name;
    bool playing;
    int sectionTracks;
    uint32_t flagBefore;
    int resets;
  } cases[] = {
      {"two section tracks leave a playing song", true, 2, 0, 1},
      {"the reset flag is already up", true, 2, kTransportFlagSectionReset, 0},
      {"nothing plays", false, 2, 0, 0},
      {"no section track leaves", true, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeTracks(c.sectionTracks);
    gSectionMode = 1;
    gTransportFlagWord = c.flagBefore;
    gResets = 0;
    gSongTransportHooks.isClockPlayingSong = c.playing ? [](Handle) { return true; } : kept_.isClockPlayingSong;
    DeleteSelectedTracks();
    EXPECT_EQ(1, GetSongTrackCount());
    EXPECT_EQ(c.resets, gResets);
  }
}

TEST_F(TrackDeleteTest, TheTrackListAndTheMixerAreRedrawn) {
  MakeTracks(0);
  constexpr int kTrackWindow = 5, kMixerWindow = 14;
  uint32_t trackBefore = gRedrawRequests[kTrackWindow], mixerBefore = gRedrawRequests[kMixerWindow];
  DeleteSelectedTracks();
  EXPECT_GT(gRedrawRequests[kTrackWindow], trackBefore);
  EXPECT_GT(gRedrawRequests[kMixerWindow], mixerBefore);
}

}  // namespace
