/*
 * Carries out the track-menu commands on the selected tracks. Most of the work is done by small
 * callbacks run through ForEachSelectedTrackEntry, each editing the entry in gCurrentTrack, with
 * the void* carrying a flag or a GroupState across calls. Silencing runs as one undoable edit, and
 * plug-in runs go through an undoable time-selection edit. The processing handlers need a
 * qualifying track and a time selection before they act. gLastPluginItem and gLastPluginMenu keep
 * the last successful plug-in run, so menu 95's Repeat item can replay it and
 * UpdateProcessingMenus can name it.
 */
#include "application/menus/track_menu_commands.h"

#include "editing/edit_commands.h"
#include "editing/audio_processing/audio_processing_menu.h"
#include "mixer/mixer_commands.h"
#include "plugins/plugin_host_commands.h"
#include "base/error_report.h"
#include "editors/views/track_switches.h"
#include "application/app/song_activation.h"
#include "application/menus/menu_routes.h"
#include "application/menus/track_menu_state.h"
#include "platform/menus/menus.h"
#include "song/documents/playback_reset.h"
#include "song/model/media_hooks.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_iterators.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

uint16_t gLastPluginItem = kNoPluginCommand;
MenuRef gLastPluginMenu = nullptr;

namespace {

constexpr uint8_t kLowFlagBits = 0x03;
constexpr int32_t kTrackEditUndoKind = 0;  // named "Edit" in the undo texts

int32_t SetSilent(void* arg) {
  if (!gCurrentTrack) return 0;
  bool set = *static_cast<bool*>(arg);
  uint8_t flags = gCurrentTrack[kTrackFlags];
  // Only the silent bit is set or cleared; the other flag bits are unchanged.
  gCurrentTrack[kTrackFlags] = set ? uint8_t(flags | kTrackFlagSilent) : uint8_t(flags & ~kTrackFlagSilent);
  return 0;
}

int32_t SilenceSelectedTracks(void* arg) {
  // The undo kind is set inside the edit so the recorded step takes the track-edit kind.
  SetCurrentUndoKind(kTrackEditUndoKind);
  ForEachSelectedTrackEntry(SetSilent, arg);
  return 0;
}

int32_t RunPluginOverTracks(void*) { return RunPluginOnSelectedTracks(); }

// Shared by every JoinGroup call of one grouping. group is the number given to each member,
// members counts the tracks joined so far, and lowFlags is the first member's two low flag bits,
// which every member copies.
struct GroupState {
  uint8_t group = 0;
  int32_t members = 0;
  uint8_t lowFlags = 0;
};

int32_t JoinGroup(void* arg) {
  auto* state = static_cast<GroupState*>(arg);
  // Only tracks of the groupable kind join; other tracks are skipped and not counted.
  if (!gCurrentTrack || gCurrentTrack[kTrackType] != kGroupableTrackKind) return 0;
  // members is compared before it is incremented, so only the first joining track stores its low
  // bits as the pattern.
  if (state->members++ == 0) state->lowFlags = gCurrentTrack[kTrackFlags] & kLowFlagBits;
  gCurrentTrack[kTrackGroup] = state->group;
  const uint8_t flags = gCurrentTrack[kTrackFlags];
  // The song counts its soloed tracks: a member that gains or loses solo here changes the count.
  if ((flags ^ state->lowFlags) & kTrackFlagSolo) {
    SongHeaderView song(gCurrentSong);
    uint8_t count = song.SoloCount();
    // The first member never changes the count, since its bits equal the pattern. E.g. with a
    // soloed pattern, a member that was not soloed raises the count by one; with an unsoloed
    // pattern, a soloed member lowers it, never below 0.
    if (state->lowFlags & kTrackFlagSolo) ++count;
    else if (count > 0) --count;
    song.SetSoloCount(count);
  }
  // The two low bits are replaced by the pattern, and the higher bits are kept.
  gCurrentTrack[kTrackFlags] = uint8_t((flags & ~kLowFlagBits) | state->lowFlags);
  return 0;
}

void GroupSelectedTracks() {
  if (!gCurrentSong) return;
  SongHeaderView song(gCurrentSong);
  GroupState state;
  // The new group number is one past the counter; a counter of 255 wraps to 0, which the next line
  // turns into 1.
  state.group = uint8_t(song.GroupCounter() + 1);
  if (state.group == 0) state.group = 1;  // group 0 means none
  ForEachSelectedTrackEntry(JoinGroup, &state);
  // The counter advances only when some track joined. gCurrentSong is checked again because the
  // callbacks ran in between.
  if (state.members > 0 && gCurrentSong) SongHeaderView(gCurrentSong).SetGroupCounter(state.group);
}

int32_t SetDisplayBit(void* arg) {
  if (!gCurrentTrack) return 0;
  bool set = *static_cast<bool*>(arg);
  uint8_t& byte = gCurrentTrack[kTrackDisplayByte];
  byte = set ? uint8_t(byte | kTrackDisplayHighlighted) : uint8_t(byte & ~kTrackDisplayHighlighted);
  return 0;
}

// playModes: the tracks' silent, solo or mute bits changed. A track plays by its audible bit,
// and silent tracks take no part in choosing the sync source: both are worked out again.
void AfterTrackChange(bool playModes) {
  if (playModes) UpdateSyncModeForSong();
  InvalidateTrackWindow();
  SetSongModified();
  if (playModes) RecheckTrackModes();
  RedrawTrackColumns();
}

}  // namespace

void HandleTrackCommandsMenu(int16_t item) {
  // Without a song nothing runs, not even the redraw below.
  if (!gCurrentSong) return;
  switch (item) {
    case 1:
    case 2: {
      // Item 1 sets the silent bit, and item 2 clears it.
      bool set = item == 1;
      RunUndoableEdit(SilenceSelectedTracks, &set);
      // Playback is reset only for the two silence items.
      ResetPlaybackState(0);
      break;
    }
    case 5: RunUndoableTimeSelectionEdit(RunPluginOverTracks); break;
    case 7:
    // Items 7 and 8 run the same grouping here.
    case 8: GroupSelectedTracks(); break;
    default: break;
  }
  // This runs after every item, unknown ones included.
  AfterTrackChange(true);
}

void HandleTrackDisplayMenu(int16_t item) {
  if (!gCurrentSong) return;
  // Item 1 clears the highlight bit; every other item sets it.
  bool set = item != 1;
  ForEachSelectedTrackEntry(SetDisplayBit, &set);
  // The song pointer is refreshed after the callbacks and before the redraw.
  RefreshCurrentSongPtr();
  // false: no play-mode bits changed, so the sync source and the audible bits are not recomputed.
  AfterTrackChange(false);
}

void HandleAudioProcessingMenu(int16_t item) {
  // Only the selected tracks are scanned.
  if (!ScanTracksForMenuState(true)) {
    ReportError(kNoQualifyingTrackError);
    return;
  }
  // The reset comes before the time-selection check, so item 10 resets playback even when it then
  // stops for lack of a selection.
  if (item == 7 || item == 9 || item == 10) ResetPlaybackState(0);
  if (item != 7 && item != 9 && !RequireTimeSelection()) return;
  RunAudioProcessingItem(item);
}

void HandlePluginProcessingMenu(MenuRef menu, int16_t item) {
  ResetPlaybackState(0);
  // A null menu with item 1 is the Repeat item, and the remembered item and menu take its place.
  // With nothing remembered it returns, after the playback reset has already run.
  if (!menu && item == 1) {
    if (gLastPluginItem >= kNoPluginCommand) return;
    item = int16_t(gLastPluginItem);
    menu = gLastPluginMenu;
  }
  if (!IsTrackAudioReady()) {
    ReportError(kNoQualifyingTrackError);
    return;
  }
  if (!RequireTimeSelection()) return;
  // A plug-in item of the processing menu names its plug-in's table index.
  if (!menu) menu = GetMenuHandle(kPluginProcessingMenuRouteId);
  // id starts as the item number and is replaced by the item's stored reference when a menu is at
  // hand.
  URefCon id = URefCon(item);
  if (menu) GetMenuItemRefCon(menu, MenuItemIndex(item), &id);
  // A negative result returns here, leaving the remembered command unchanged.
  if (RunMixerPluginDialog(int32_t(id), 0, 0, 16) < 0) return;
  // Only a run that gets this far becomes the Repeat item's command.
  gLastPluginItem = uint16_t(item);
  gLastPluginMenu = menu;
}
