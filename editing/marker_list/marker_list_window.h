// The marker list window (window kind 11): the song's markers one a row (a lock mark for a
// marker locked to time, its time as the song displays times, the mark of the marker in force
// at the song position, its name) under a header pop-up: a new marker at the song position
// (the marker dialog), Move Markers (a time code the selected markers move to), Select Locked
// Markers and Copy Markers as Text. A click selects markers (Shift widens to the clicked one, a drag carries the first
// row's choice on; the time selection then spans them), the first 14 pixels of a row toggle
// the marker's lock, the mark column locates the song position to the marker, and a double
// click on a row opens the marker dialog on it. Main thread.
#pragma once

#include <cstdint>

#include "platform/events/classic_events.h"
#include "platform/quickdraw/quickdraw_types.h"
#include "toolkit/windows/app_windows.h"

// Columns of a row (local x): the lock mark, the time (right-aligned), the current-marker mark,
// the name.
enum : int16_t {
  kMarkerLockLeft = 2,
  kMarkerLockRight = 14,
  kMarkerTimeLeft = 14,
  kMarkerTimeRight = 76,
  kMarkerMarkLeft = 82,
  kMarkerMarkRight = 100,
  kMarkerNameLeft = 100,
};

struct MarkerListGeometry {
  int16_t lineHeight = 12;
  Rect popUp{};
  int16_t listTop = 0;
  int16_t listBottom = 0;
  int16_t listRight = 0;
};
MarkerListGeometry GetMarkerListGeometry();
int32_t CountVisibleMarkerRows();
// The marker in the list's first row (the scroll bar's value).
int32_t GetMarkerListTopRow();
// The marker in force at the song position (-1 none), as the list last showed it.
int32_t GetCurrentListMarker();

void DrawMarkerListWindow();
// The content click of window kind 11.
int32_t HandleMarkerListClick(AppWindow* w, Point local, EventRecord* event);
// The header pop-up's choice (from 0): 0 a new marker, 1 move markers, 2 select the locked
// markers, 3 copy the selected markers as text.
void RunMarkerListChoice(int32_t choice);
// The current marker follows the song position; true when it changed.
bool FollowSongPositionInMarkerList();
// Locates the song position to tick and scrolls the list to the marker in force there.
void LocateToMarker(uint32_t tick);
void UpdateMarkerListScroller(AppWindow* w);
// The window's click, scroller and follow procedures, the marker dialog's hooks and Transform
// item 7 (Move Markers with the list in front).
void InstallMarkerListWindow();
