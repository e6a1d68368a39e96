// The plug-in chooser window (window kind 13): every entry of the table of plug-ins, one row
// each, in columns (vendor, product, kind, category, version, first seen, load count) under a
// row of their titles. A click selects a plug-in; a double click on the selected row of a
// usable plug-in puts it into the current track's strip of the mixer when the track has
// audio; the row's contextual menu puts it into the current track's rack (any track).
// The vertical bar scrolls the rows. Interim: no sorting, search field, column resizing or drag
// yet; the contextual menu offers only the current track's rack.
#pragma once

#include <cstdint>

#include "platform/events/classic_events.h"
#include "platform/quickdraw/quickdraw_types.h"

struct AppWindow;

constexpr int16_t kChooserFirstRowTop = 56;  // rows start this far down
constexpr int16_t kChooserColumnWidths[7] = {120, 120, 100, 100, 70, 100, 70};
constexpr int16_t kChooserMenuId = 182;
constexpr int16_t kChooserItemIntoTrack = 2;  // the current track's rack

// The display row under a point of the window (local), -1 for none.
int32_t FindChooserRow(Point local);
// The table index of the selected plug-in, -1 when none is selected.
int32_t GetChooserSelection();
void DrawPluginChooser();
// The shell's content-click entry of window kind 13.
int32_t HandlePluginChooserClick(AppWindow* w, Point local, EventRecord* event);
void InstallPluginChooser();
