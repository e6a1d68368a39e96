// The conductor list window (window kind 8): the song's initial meter, tempo and key in its
// header (the controls of conductor_list_header, the insert pop-up of record kinds among them),
// and below them one row per conductor record in the event list's columns: the mark column selects records (a
// drag carries the first row's choice on; the time selection then spans them and the song
// position moves to the earliest), a value or time cell opens the shell's number field, whose
// commit writes the record back. The song-position marker follows playback. Main thread.
#pragma once

#include <cstdint>

#include "platform/controls/controls.h"
#include "platform/events/classic_events.h"
#include "platform/quickdraw/quickdraw_types.h"
#include "toolkit/windows/app_windows.h"

// Where the header's fields (by view 3..7; their little arrows for 3..6) and the rows lie.
struct ConductorListGeometry {
  int16_t lineHeight = 12;
  Rect field[8]{};
  Rect arrows[8]{};
  Rect insertButton{};  // where the insert pop-up lies
  Rect repeatBox{};  // the check box of the song's repeat, right of the insert button
  int16_t labelBaseline = 0;
  int16_t titleBaseline = 0;
  int16_t listTop = 0;
  int16_t listBottom = 0;
  int16_t listRight = 0;
};
ConductorListGeometry GetConductorListGeometry();
int32_t CountVisibleConductorListRows();
// The listed row at the top of the list (the scroll bar's value times its scale).
int32_t GetConductorListTopRow();
// The header's text of view 3..7 as drawn ("6", "8", "120.0", "F#", "Minor").
void GetConductorHeaderText(int16_t view, Str255 text);

void DrawConductorListWindow();
// The content click of window kind 8.
int32_t HandleConductorListClick(AppWindow* w, Point local, EventRecord* event);
// Opens the field under h in visible row n (the edit opens on the row's record first).
void EditConductorListField(int32_t row, int16_t h);
// Commits an open number field and closes the edit.
void CloseConductorListEdit();
// Moves the song-position marker to the record in force at the song position (scrolling it
// into view unless an edit is open); true when it moved.
bool FollowSongPositionInConductorList();
// The scroll bar's parts as in the event list: a line moves the drawn rows' pixels and draws
// only the row it uncovers; a page or the thumb draws every row.
void ScrollConductorList(int16_t part);
void EraseConductorListMarker();
void ActivateConductorListWindow(AppWindow* w, bool active);
void UpdateConductorListScroller(AppWindow* w);
// The window's click, activation, scroller and follow procedures.
void InstallConductorListWindow();
