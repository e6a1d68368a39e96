// The Vezaze Zodaruzi window's slot strip: the eight pattern-slot controls (10..17) show, one
// band per variation, the style that made each variation of their lane in that style's colour,
// and a click puts a slot's pattern into the track; the style control (29) names the styles a
// run may use and its click toggles them in a pop-up.
#pragma once

#include <cstdint>

#include "platform/controls/controls.h"
#include "platform/events/carbon_events.h"
#include "platform/quickdraw/quickdraw_types.h"

constexpr int32_t kFirstSlotControl = 10;
constexpr int32_t kStyleControl = 29;
constexpr int16_t kStyleNamesStrList = 148;

// Each component of the style's colour times factor / 256 (a negative style: the grey).
RGBColor GetStyleColor(int32_t style, int32_t factor);
void SetStyleBackColor(int32_t style, int32_t factor);
// The band edges of a slot extent pixels long with n variations: edge v (v = 1..n-1).
int32_t SlotBandEdge(int32_t v, int32_t extent, int32_t variations);

// The slot controls' and the style control's handler ('cntl' draw and hit; user data: the
// control id).
OSStatus HandleRhythmSlotControlEvent(EventHandlerCallRef callRef, EventRef event, void* userData);
// Makes the nine user panes draw and take clicks through the handler.
void InstallRhythmSlotControls(WindowRef window);
// Draws a slot (control 10 + s) or the style control in the window's port.
void DrawRhythmSlotControl(ControlRef control, int32_t id);
// The names of the styles of mask, joined with ",".
void GetStyleMaskNames(uint32_t mask, Str255 text);
// The click on the style control: the style pop-up (the style names, 19 rows a column, each
// on its style's colour, the styles of mask checked); only style 13 can be chosen, and the
// choice toggles its bit. Answers the mask.
uint32_t RunStylePopup(uint32_t mask, Point where);
// The style pop-up's item drawing: the item's text on its style's colour.
void DrawStyleMenuSwatch(int32_t item, const Rect* cell);
