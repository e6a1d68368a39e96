/*
 * Forwards region media requests to the entries of gRegionMediaHooks, each of which may be absent.
 * The two calls that return a result give kRegionMediaNotInstalled when their entry is missing;
 * the overview refreshes, the overview shifts and the edit brackets then do nothing instead.
 */
#include "audio/regions/region_media_hooks.h"

#include "audio/engine/audio_edit_bracket.h"

// Value-initialised, so every entry stays null until installed.
RegionMediaHooks gRegionMediaHooks = {};

OSErr RegisterPastedRegionFile(const FSSpec* file, uint16_t* index, int16_t flags) {
  return gRegionMediaHooks.registerMediaFile ? gRegionMediaHooks.registerMediaFile(file, index, flags) : kRegionMediaNotInstalled;
}

OSErr CombinePastedRegions(Handle trackAudio, Handle trackPart, Handle placed, int32_t first, int32_t end,
                           Handle* combined) {
  return gRegionMediaHooks.combineRegionLists
             ? gRegionMediaHooks.combineRegionLists(trackAudio, trackPart, placed, first, end, combined)
             : kRegionMediaNotInstalled;
}

void RefreshRegionOverview(uint32_t startTick, uint32_t endTick) {
  if (gRegionMediaHooks.requestOverviewUpdate) gRegionMediaHooks.requestOverviewUpdate(startTick, endTick);
}

void ShiftRegionOverviewForInsert(uint32_t tick, uint32_t count) {
  if (gRegionMediaHooks.shiftOverviewForInsert) gRegionMediaHooks.shiftOverviewForInsert(tick, count);
}

void ShiftRegionOverviewForDelete(uint32_t tick, uint32_t count) {
  if (gRegionMediaHooks.shiftOverviewForDelete) gRegionMediaHooks.shiftOverviewForDelete(tick, count);
}

// Passes kEditHold with kEditOpen; CloseCurrentAudioEdit passes kEditResume with kEditClose, so
// the two calls are meant to be used as a pair.
void OpenCurrentAudioEdit() {
  if (gRegionMediaHooks.bracketAudioEdit) gRegionMediaHooks.bracketAudioEdit(kEditHold, kEditOpen);
}

void CloseCurrentAudioEdit() {
  if (gRegionMediaHooks.bracketAudioEdit) gRegionMediaHooks.bracketAudioEdit(kEditResume, kEditClose);
}
