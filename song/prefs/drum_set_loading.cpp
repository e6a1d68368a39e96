/*
 * Gives the current track a drum map built from a 'DSET' resource of the current resource file
 * when the track has none, then collects the map's drum rows. FindDrumSet picks the set, and
 * MakeDrumMap allocates a cleared handle kDrumMapExtraBytes larger than it. FillDrumMap copies in
 * the resource's name and id, the default velocities, the name numbers and the custom names, and
 * the track takes the handle. The set resource is released once it is copied; only the map stays.
 */
#include "song/prefs/drum_set_loading.h"

#include <algorithm>
#include <cstring>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "base/error_report.h"
#include "base/resource_files.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_drum_map.h"
#include "song/model/utility_track_access.h"
#include "song/prefs/device_sets.h"

namespace {

constexpr ResType kDrumSetType = FourCC("DSET");
constexpr Size kDrumSetHeaderBytes = 134;
constexpr int32_t kSetCustomCount = 0;
constexpr int32_t kSetNameNumbers = 6;
constexpr int32_t kDrumMapCustomNames = 564;
constexpr int32_t kMaxDrumMapName = 31;
constexpr uint8_t kDefaultVelocities[5] = {122, 100, 78, 56, 34};

Handle FindDrumSet(int16_t setId) {
  Handle set = setId != 0 ? Get1Resource(kDrumSetType, setId) : Handle();
  // Set id 0, or an id with no such resource, falls back to the first set in resource order.
  if (!set) set = Get1IndResource(kDrumSetType, 1);
  if (set && GetHandleSize(set) < kDrumSetHeaderBytes) return Handle();  // too short to be a set
  return set;
}

// The map of set (its id and name from the resource), with no rows.
void FillDrumMap(uint8_t* map, const uint8_t* set, Size setSize, Handle resource) {
  int16_t id = 0;
  ResType type = 0;
  Str255 name;
  name[0] = 0;
  GetResInfo(resource, &id, &type, name);
  // Long names are cut: a 40-character resource name keeps its first 31 characters.
  map[kDrumMapName] = uint8_t(std::min<int>(name[0], kMaxDrumMapName));
  std::memcpy(map + kDrumMapName + 1, name + 1, map[kDrumMapName]);
  WriteU16BE(map + kDrumMapSetId, uint16_t(id));
  std::memcpy(map + kDrumMapVelocities, kDefaultVelocities, sizeof kDefaultVelocities);
  std::memcpy(map + kDrumMapCustomNameCount, set + kSetCustomCount, 2);
  std::memcpy(map + kDrumMapNameNumbers, set + kSetNameNumbers, 128);
  // The custom names follow the set's 134-byte head and fill the map to its end: a 200-byte set
  // gives a 630-byte map whose last 66 bytes, from 564, are the names.
  std::memcpy(map + kDrumMapCustomNames, set + kDrumSetHeaderBytes, size_t(setSize - kDrumSetHeaderBytes));
}

// A new map from the set into the current track; false when there is no set or no memory.
bool MakeDrumMap(int16_t setId, const DeviceSetEntry* entry) {
  Handle set = FindDrumSet(setId);
  if (!set) return false;
  Size setSize = GetHandleSize(set);
  Handle map = NewHandleClear(setSize + kDrumMapExtraBytes);
  if (!map) {
    ReleaseResource(set);
    ReportError(memFullErr);
    return false;
  }
  if (entry) MoveDeviceSetEntryToFront(*entry);
  FillDrumMap(reinterpret_cast<uint8_t*>(HandleData(map)), reinterpret_cast<const uint8_t*>(HandleData(set)), setSize, set);
  ReleaseResource(set);
  TrackEntryView(gCurrentTrack).SetDrumData(map);
  gCurrentTrack[kTrackModeFlags] &= uint8_t(~kTrackModeHandlesBit);
  return true;
}

}  // namespace

void LoadTrackDrumMap(int16_t setId, const DeviceSetEntry* entry) {
  if (!IsSongTrackCurrent()) return;
  bool made = false;
  if (!GetTrackDrumMap(gCurrentTrack)) {
    if (TrackEntryView(gCurrentTrack).DrumData()) return;  // a map too short to use stays as it is
    if (!MakeDrumMap(setId, entry)) return;
    made = true;
  }
  // This runs for an existing map as well. The map is fetched again because MakeDrumMap may just
  // have installed it, and made says whether it is new.
  CollectDrumRows(const_cast<uint8_t*>(GetTrackDrumMap(gCurrentTrack)), made);
}
