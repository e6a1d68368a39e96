// The generic view of a plug-in editor window, drawn by the program for every plug-in: a
// header with the plug-in's name and, when the parameters fill more than one page, the page
// and its arrows; then one row per parameter of the page: its name, a slider, and its display
// text with its unit label. A click or drag on a slider sets the parameter; the gesture is
// recorded as automation of the plug-in's rack. Main thread only.
//
// A click or drag sets the parameter with SetPluginParameterChecked mode 2, a switch toggles, and
// the gesture's first and last values are recorded with RecordParameterAutomation at the current
// position.
#pragma once

#include <cstdint>

#include "platform/quickdraw/quickdraw_types.h"

struct PluginInstance;
struct PluginWindowRecord;

// The view's own rectangle (top left 0, 0): room for the parameters, at most a page of
// kGenericViewMaxRows; empty for a plug-in without parameters.
constexpr int32_t kGenericViewMaxRows = 24;
Rect GetGenericViewRect(PluginInstance* instance);
// The parameter rows a content area of that height holds (at least 1).
int32_t GenericViewRowsPerPage(const Rect& content);
// The number of pages the plug-in's parameters take in the content area.
int32_t GenericViewPageCount(PluginInstance* instance, const Rect& content);
// The header's arrow that turns to the previous or the next page (local coordinates).
Rect GenericViewArrowRect(const Rect& content, bool forward);
// The slider of row n of the page (local coordinates).
Rect GenericViewSliderRect(const Rect& content, int32_t row);

// Draws the view into the current port (the window's), in its content rectangle.
void DrawGenericView(PluginInstance* instance, PluginWindowRecord* record, const Rect& content);
// A click at the local point: the page arrows turn the page, a slider follows the mouse until
// the button is released (a switch parameter toggles). True when the click did something.
bool GenericViewClick(PluginInstance* instance, PluginWindowRecord* record, Point where, const Rect& content);
// A sum of the bits of the values the page shows: when it changes, the view is out of date.
uint32_t GenericViewValueSum(PluginInstance* instance, const PluginWindowRecord* record, const Rect& content);
