/*
 * Works out the enabled state of the track menus from the selected tracks. TrackQualifiesForMenus
 * is the per-track test shared by two passes. The quick scan in ScanTracksForMenuState stops at
 * the first qualifying track through gIterationAbort, while CountSelectedTracksForMenus counts
 * every selected track. The counts feed ComputeTrackCommandsMask and, with the front window's
 * kind, ComputeTransformMenuMask; UpdateTrackMenusState applies both masks to menus 86 and 430.
 */
#include "application/menus/track_menu_state.h"

#include "application/menus/menu_bar.h"
#include "application/menus/menu_items.h"
#include "toolkit/windows/app_windows.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_iterators.h"

namespace {

struct ScanState {
  uint8_t songMode = 0;
  TrackMenuCounts counts;
};

uint8_t CurrentSongMode() { return gCurrentSong ? SongHeaderView(gCurrentSong).SongMode() : 0; }

int32_t NoteQualifying(void* arg) {
  auto* state = static_cast<ScanState*>(arg);
  if (gCurrentTrack && TrackQualifiesForMenus(gCurrentTrack, state->songMode)) {
    state->counts.qualifies = true;
    // Setting gIterationAbort stops the iteration at the first qualifying track;
    // ScanTracksForMenuState clears it afterwards.
    gIterationAbort = 1;
  }
  return 0;
}

int32_t CountTrack(void* arg) {
  auto* state = static_cast<ScanState*>(arg);
  if (!gCurrentTrack) return 0;
  TrackEntryView track(gCurrentTrack);
  TrackMenuCounts& c = state->counts;
  ++c.selected;
  if (track.Flags() & kTrackFlagSilent) ++c.silent;
  if (track.ActiveRegionList()) ++c.withAudio;
  if (track.Group() != 0) ++c.grouped;
  // Unlike the scan, counting goes on past a qualifying track so every count covers the whole
  // selection.
  if (TrackQualifiesForMenus(gCurrentTrack, state->songMode)) c.qualifies = true;
  return 0;
}

// Item n is bit n-1; e.g. item 5 clears 0x10.
void ClearBit(uint32_t* mask, int16_t item) { *mask &= ~(1u << (item - 1)); }

}  // namespace

bool TrackQualifiesForMenus(const uint8_t* entry, uint8_t songMode) {
  if (!entry) return false;
  // The view is only read here.
  TrackEntryView track(const_cast<uint8_t*>(entry));
  // A silent track never qualifies, whatever audio it has.
  if (track.Flags() & kTrackFlagSilent) return false;
  bool secondListOn = (track.OutputFlags() & kTrackOutputSecondRegions) && track.RegionList2();
  bool stepInputAudio = songMode == kSongModeStepInput && track.RegionList();
  bool recordingAudio = songMode == kSongModeRecord && track.ActiveRegionList();
  return secondListOn || stepInputAudio || recordingAudio;
}

bool ScanTracksForMenuState(bool selectedOnly) {
  if (!gCurrentSong) return false;
  ScanState state;
  state.songMode = CurrentSongMode();
  if (selectedOnly) ForEachSelectedTrackEntry(NoteQualifying, &state);
  else ForEachTrack(NoteQualifying, &state);
  // Cleared after either iteration so a stop set by NoteQualifying cannot cut short the next
  // iteration.
  gIterationAbort = 0;
  return state.counts.qualifies;
}

TrackMenuCounts CountSelectedTracksForMenus() {
  ScanState state;
  if (!gCurrentSong) return state.counts;
  state.songMode = CurrentSongMode();
  ForEachSelectedTrackEntry(CountTrack, &state);
  // grouping comes from section mode, not from the tracks.
  state.counts.grouping = gSectionMode != 0;
  return state.counts;
}

uint32_t ComputeTrackCommandsMask(const TrackMenuCounts& c) {
  // Starts with items 1..8 all enabled: (1 << 8) - 1 = 0xFF. With no track selected, every count
  // is 0, so items 1, 2, 4, 5, 7 and 8 are cleared.
  uint32_t mask = (1u << kTrackCommandItems) - 1;
  if (c.silent == c.selected) ClearBit(&mask, 1);  // every selected track has the flag already
  // Item 2 needs at least one silent track among the selected ones.
  if (c.silent == 0) ClearBit(&mask, 2);
  if (c.withAudio == 0) ClearBit(&mask, 5);
  // Item 4 stays enabled only while some selected track lacks audio; e.g. 3 selected with 3 having
  // audio clears it.
  if (c.withAudio == c.selected) ClearBit(&mask, 4);
  // In section mode both grouping items are cleared, whatever the counts.
  if (c.grouping) {
    ClearBit(&mask, 7);
    ClearBit(&mask, 8);
  } else {
    if (c.grouped == 0) ClearBit(&mask, 8);
    // Item 7 needs at least two selected tracks.
    if (c.selected < 2) ClearBit(&mask, 7);
  }
  return mask;
}

uint32_t ComputeTransformMenuMask(const TransformMenuInputs& in) {
  // Tested in order: a front marker list decides first, then no selection or callerFlag, then a
  // qualifying track; all items otherwise.
  if (in.markerListFront) return kTransformMarkerListItems;
  if (in.selectedTracks == 0 || in.callerFlag) return kTransformNoTrackItems;
  if (in.trackQualifies) return kTransformAudioTrackItems;
  return kTransformAllItems;
}

void UpdateTrackMenusState() {
  TrackMenuCounts counts = CountSelectedTracksForMenus();
  EnableMenuItemsByMask(GetMenuHandle(kTrackCommandsMenuId), ComputeTrackCommandsMask(counts), kTrackCommandItems);
  // Menu 86 is updated even when the transform menu is absent.
  if (!gTransformMenu) return;
  TransformMenuInputs in;
  in.markerListFront = GetAppWindowKind(GetFrontAppWindow()) == kMarkerListKind;
  in.selectedTracks = counts.selected;
  in.trackQualifies = counts.qualifies;
  int16_t items = int16_t(CountMenuItems(gTransformMenu));
  // Passing items - 1 leaves the last item outside the mask; e.g. a 14-item menu has items 1..13
  // set from bits 0..12.
  EnableMenuItemsByMask(gTransformMenu, ComputeTransformMenuMask(in), int16_t(items - 1));
}
