// The song list's once-a-second refresh: its current row is redrawn more than 58 ticks after the
// last refresh, and only while the list shows the remaining time or the total; without the
// window nothing is drawn.
#include <gtest/gtest.h>

#include <cstdlib>

#include "editors/song_list_drawing.h"
#include "editors/song_list_settings.h"
#include "platform/windows/windows.h"
#include "song/model/song_database.h"
#include "song/model/songs.h"
#include "toolkit/windows/app_windows.h"

namespace {

TEST(SongListRefresh, TheCurrentRowIsRedrawnOnceASecondWhileATimeRuns) {
  setenv("ZARIN_HEADLESS", "1", 1);
  InitWindows();
  ResetSongDatabase();
  ASSERT_EQ(noErr, CreateSongTracks(1, 1));
  gSongListSettings = SongListSettings{kSongListSingle, 0, 0, kSongListRemaining};
  EXPECT_FALSE(UpdateSecondDisplays(1000)) << "no window: nothing drawn";
  CreatePlaceholderAppWindow(GetWindowSlot(kSongListKind), &gSongListRecord, kSongListKind, "Songs", Rect{40, 0, 400, 400});
  ASSERT_TRUE(gSongListRecord.window);
  ShowWindow(gSongListRecord.window);
  struct Step {
    uint32_t now;
    uint8_t mode, flags;
    bool redrawn;
  } steps[] = {
      {2000, kSongListRemaining, 0, true},
      {2058, kSongListRemaining, 0, false},  // 58 ticks: not yet
      {2059, kSongListRemaining, 0, true},
      {3000, kSongListDurations, 0, false},  // durations stand still
      {3100, kSongListDurations, kSongListShowTotal, true},
  };
  for (const Step& s : steps) {
    gSongListSettings.timeMode = s.mode;
    gSongListSettings.flags = s.flags;
    EXPECT_EQ(s.redrawn, UpdateSecondDisplays(s.now)) << s.now;
  }
  DisposeAllAppWindows();
  gSongListSettings = SongListSettings();
}

}  // namespace
