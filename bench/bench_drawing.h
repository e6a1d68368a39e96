// What the drawing benchmarks share: the headless screen they draw on, and a track's event
// list filled with ready-made records.
#pragma once

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/app_state.h"
#include "platform/memory/memory.h"
#include "platform/windows/windows.h"
#include "song/events/event_lists.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/screen_bounds.h"

// The windows of a headless screen of the size ("1700x1100"), drawn in colour in the list
// font's line height.
inline void StartHeadlessColourScreen(const char* size) {
  setenv("ZARIN_HEADLESS", "1", 1);
  setenv("ZARIN_SCREEN", size, 1);
  InitWindows();
  gStandardLineHeight = 12;
  gScreenDepthIndex = kColourScreenLevel;
  gAppState[0] |= kAppWord0ColourDrawing;
}

// Track index t's event list becomes bytes (records and the end record).
inline void StoreTrackEvents(int32_t t, const std::vector<uint8_t>& bytes) {
  SetCurrentTrackIndex(t);
  EnsureTrackEventList();
  Handle list = GetCurrentTrackEventList();
  SetHandleSize(list, Size(bytes.size()));
  std::memcpy(HandleData(list), bytes.data(), bytes.size());
  WriteU32BE(gCurrentTrack + kTrackEventBytes, uint32_t(bytes.size()));
}
