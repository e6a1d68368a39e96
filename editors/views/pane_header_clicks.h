// What a click in a pane's header strip does: selecting panes, dragging the divider above a
// pane or the drum column's edge, removing and collapsing panes, the view-mode pop-up and the
// lane field's row pop-up, the insert menu, the length field (a track's own length, or on a
// row of its own the song's, never below its events and its last marker) and the toggle
// columns (record, mute, solo, play switch) of the pane's track or instrument row.
#pragma once

#include <cstdint>

#include "platform/events/classic_events.h"
#include "platform/quickdraw/quickdraw_types.h"

enum PaneHeaderHit : int16_t {
  kHeaderHitContent = 0,       // not in a header: the pane content
  kHeaderHitDivider = 1,       // the header outside every field
  kHeaderHitRemove = 2,        // the close box
  kHeaderHitLane = 3,          // the title: the lane or sub-mode field
  kHeaderHitViewMode = 4,
  kHeaderHitOutput = 5,
  kHeaderHitRecord = 6,        // 6..9: the toggle columns
  kHeaderHitMute = 7,
  kHeaderHitSolo = 8,
  kHeaderHitPlaySwitch = 9,
  kHeaderHitLength = 10,       // not in the tempo view
  kHeaderHitCollapse = 11,
  kHeaderHitInsert = 12,
  kHeaderHitDrumDivider = 13,  // drum views only
  kHeaderHitContextMenu = 99,  // a contextual-menu click anywhere in a header
};

// The drum column's width is dragged between these (pixels).
constexpr int16_t kMinDrumColumnWidth = 28;
constexpr int16_t kMaxDrumColumnWidth = 255;

// The hit code of a window point; *pane takes the pane whose header (or content) it is, -1
// for none. event may be null (no contextual-menu click).
int16_t HitPaneHeader(Point where, const EventRecord* event, int16_t* pane);
// True when the click is for the content (the caller goes on to the tools), false when it
// was handled here.
bool HandlePaneHeaderClick(Point where, EventRecord* event);
// Runs a toggle column's procedure for pane: a track pane (outside the tempo view) runs
// trackProc with flag, an instrument row runs rowProc with the instrument index set to its
// entry and redraws the columns. The pane that was current is current again afterwards.
void RunPaneColumnAction(void (*trackProc)(bool), void (*rowProc)(), int16_t pane, bool flag);
// The insert menu of the current track's rack at a local point of the current port, for a new
// slot: effects, or with shift every plug-in.
void RunTrackInsertMenu(Point where, const EventRecord* event);
// The current track's own length, exactly `bars` bars (1 for 0) (the length field and the
// track list's length cell): the mark is lifted for the store (a marked track keeps its
// length) and set again, so that its events no longer decide it.
void SetTrackLengthBars(int32_t bars);
// The current track's length field over `field`: the value drag of 0..9999 bars from its
// length in whole bars, after a field still open is committed. The field stays open for
// typing and is committed later (Return, a click, a menu command), when another track may be
// current: the commit calls store with the bars while this track (found by song and number)
// is current, and leaves the track current then as it was; nothing when the track is gone.
// False without a real current track.
bool DragTrackLengthField(Rect field, void (*store)(int32_t bars));
// The drum column's width from a pointer x (kept when outside 28..255); the song's width
// byte takes it and a change marks the song modified.
void SetDrumColumnWidthFromPointer(int16_t x);
// Installs the header click as the editor's pane-header route.
void InstallPaneHeaderClicks();
