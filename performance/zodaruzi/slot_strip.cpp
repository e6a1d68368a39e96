/*
 * Draws the slot strip's user-pane controls and handles their events. Each slot is painted as
 * bands, one per variation, in the colour of the style LaneStyle reports for that lane and
 * variation. The style control shows the names of the styles in the settings' mask.
 * InstallRhythmSlotControls gives every pane a draw procedure, a hit procedure and a Carbon
 * handler whose user data is the control id; both draw paths end in DrawRhythmSlotControl, and
 * hits go on to ClickRhythmSlotControl. The slots and the style pop-up's swatches take their
 * colours from one table, scaled by a factor out of 256.
 */
#include "performance/zodaruzi/slot_strip.h"

#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "performance/zodaruzi/rhythm_engine.h"
#include "performance/zodaruzi/rhythm_session.h"
#include "performance/zodaruzi/rhythm_settings.h"
#include "performance/zodaruzi/zodaruzi_window.h"
#include "platform/menus/menus.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/text.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/windows.h"

namespace {

// One RGB triple per style, indexed by style number; GetStyleColor reads a row only for styles
// 0..kRhythmStyleCount-1.
constexpr uint16_t kStyleColors[kRhythmStyleCount][3] = {
    {0x0000, 0x9999, 0x0000}, {0x0000, 0xEFFF, 0x0000}, {0x8000, 0xDFFF, 0x6000}, {0xFFFF, 0x6666, 0x6666},
    {0xEFFF, 0x0000, 0x0000}, {0x6FFF, 0x0000, 0x0000}, {0x1800, 0x1800, 0xAFFF}, {0xFFFF, 0xFFFF, 0x0000},
    {0xFFFF, 0x9000, 0x1000}, {0x1000, 0xFFFF, 0xFFFF}, {0x8000, 0x8FFF, 0x8FFF}, {0x38FF, 0x2800, 0x38FF},
    {0xDD00, 0xDD00, 0xFF00}, {0x7000, 0x5000, 0xD000}, {0x8000, 0x3000, 0xA000}, {0x6800, 0x1000, 0x6800},
    {0x3200, 0x2000, 0x6800}, {0x9200, 0x4000, 0x6800}, {0x4800, 0x3000, 0x3400}};
constexpr uint16_t kNoStyleGrey = 0xEFFF;
// The style pop-up: 19 rows a column, and the one style a user may toggle there.
constexpr uint32_t kStylePopupRows = 19;
constexpr int32_t kChoosableStyle = 13;

}  // namespace

// Each component is multiplied by factor/256 in 64-bit arithmetic and capped at 0xFFFF. Factor 256
// leaves it unchanged, 197 turns 0x8000 into 25216, and a factor above 256 brightens only up to
// the cap. Any style outside the table, negative included, takes the grey.
RGBColor GetStyleColor(int32_t style, int32_t factor) {
  auto scale = [factor](uint16_t c) { return uint16_t(std::min<int64_t>(int64_t(c) * factor / 256, 0xFFFF)); };
  if (style < 0 || style >= kRhythmStyleCount) return RGBColor{scale(kNoStyleGrey), scale(kNoStyleGrey), scale(kNoStyleGrey)};
  return RGBColor{scale(kStyleColors[style][0]), scale(kStyleColors[style][1]), scale(kStyleColors[style][2])};
}

void SetStyleBackColor(int32_t style, int32_t factor) {
  RGBColor c = GetStyleColor(style, factor);
  RGBBackColor(&c);
}

// Keeping the divisor at least 1 means a zero variation count cannot divide by zero. Band v spans
// from edge v to edge v+1, so neighbouring bands share an edge and leave no gap.
int32_t SlotBandEdge(int32_t v, int32_t extent, int32_t variations) {
  return MulDivRound32(v, extent, std::max(variations, 1));
}

namespace {

// Draws a six-row triangle in the slot's top-left corner: row i runs 5-i pixels right from the
// left edge, so row 0 is six pixels wide and row 5 is one point. The extra-rolls colour is tested
// last, so it wins when both flags are set. The foreground is left black afterwards.
void DrawFlagTriangle(const Rect& r, uint8_t flags) {
  RGBColor color{0, 0, 0};
  if (flags & kLaneRideVariant) color = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
  if (flags & kLaneExtraRolls) color = RGBColor{0xFFFF, 0, 0};
  RGBForeColor(&color);
  for (int16_t i = 0; i < 6; ++i) {
    MoveTo(r.left, int16_t(r.top + i));
    LineTo(int16_t(r.left + 5 - i), int16_t(r.top + i));
  }
  RGBColor black{0, 0, 0};
  RGBForeColor(&black);
}

// Bands run left to right when the lane's result entry 0 has low byte 1, and top to bottom
// otherwise. Each band is erased in its style's colour. A 2-pixel separator at 197/256 of that
// colour then straddles its far edge, except after the last band or a band without a style. The
// background is saved and restored around the bands.
void DrawSlot(ControlRef control, int32_t lane) {
  Rect r;
  GetControlBounds(control, &r);
  RGBColor keptBack;
  GetBackColor(&keptBack);
  int32_t n = RhythmVariations();
  bool tagged = (gRhythmSession.laneResults[lane][0] & 0xFF) == 1;
  int32_t extent = tagged ? r.right - r.left : r.bottom - r.top;
  for (int32_t v = 0; v < n; ++v) {
    int32_t style = LaneStyle(lane, v);
    int32_t from = SlotBandEdge(v, extent, n), to = SlotBandEdge(v + 1, extent, n);
    Rect band = r;
    if (tagged) band.left = int16_t(r.left + from), band.right = int16_t(r.left + to);
    else band.top = int16_t(r.top + from), band.bottom = int16_t(r.top + to);
    SetStyleBackColor(style, 256);
    EraseRect(&band);
    if (v < n - 1 && style >= 0) {
      Rect line = r;
      if (tagged) line.left = int16_t(r.left + to - 1), line.right = int16_t(r.left + to + 1);
      else line.top = int16_t(r.top + to - 1), line.bottom = int16_t(r.top + to + 1);
      SetStyleBackColor(style, 197);
      EraseRect(&line);
    }
    // Variation v's flags sit in entry v + 1, because entry 0 decides the orientation; only
    // variation 0's flags can draw the triangle.
    uint8_t flags = uint8_t(gRhythmSession.laneResults[lane][v + 1] & 0xFF);
    if (v == 0 && (flags & (kLaneRideVariant | kLaneExtraHits))) DrawFlagTriangle(r, flags);
  }
  RGBBackColor(&keptBack);
  bool selected = gRhythmSession.selectedSlot == uint32_t(lane);
  PenNormal();
  RGBColor frame{0, 0, 0};
  // The selected slot gets a 2-pixel pen and its own colour, slots of a hidden window a pale one,
  // and the rest black.
  if (selected) {
    PenSize(2, 2);
    frame = RGBColor{0x3333, 0x6666, 0xCCCC};
  } else if (!IsZodaruziWindowActive()) {
    frame = RGBColor{0xC800, 0xC800, 0xD800};
  }
  RGBForeColor(&frame);
  FrameRect(&r);
  PenNormal();
  RGBColor black{0, 0, 0};
  RGBForeColor(&black);
}

// A mask of 0 shows the names of kDefaultStyleMask instead, drawn in 11-point text near the
// control's bottom.
void DrawStyleControl(ControlRef control) {
  Rect r;
  GetControlBounds(control, &r);
  EraseRect(&r);
  FrameRect(&r);
  Str255 names;
  GetStyleMaskNames(RhythmSettings().StyleMask() ? RhythmSettings().StyleMask() : kDefaultStyleMask, names);
  TextSize(11);
  MoveTo(int16_t(r.left + 4), int16_t(r.bottom - 5));
  DrawText(names + 1, 0, names[0]);
}

}  // namespace

// Builds a Pascal string in which text[0] is the length. Each set bit s appends string s+1 of the
// style names list, with a comma first when text is not empty. For example, mask 0b101 gives
// strings 1 and 3 joined by a comma. Names are cut so the total never passes 255 bytes.
void GetStyleMaskNames(uint32_t mask, Str255 text) {
  text[0] = 0;
  for (int32_t s = 0; s < kRhythmStyleCount; ++s) {
    if (!(mask & (1u << s))) continue;
    Str255 name;
    GetIndString(name, kStyleNamesStrList, int16_t(s + 1));
    if (text[0] && text[0] < 255) text[++text[0]] = ',';
    int32_t n = std::min<int32_t>(name[0], 255 - text[0]);
    std::memcpy(text + 1 + text[0], name + 1, size_t(n));
    text[0] = uint8_t(text[0] + n);
  }
}

// Paints the cell in the item's style colour from two pixels left of the item text, never left of
// the cell, then draws the text over it. The item index serves as the style number, which holds
// because RunStylePopup adds one item per style in order.
void DrawStyleMenuSwatch(int32_t item, const Rect* cell) {
  RGBColor saved;
  GetBackColor(&saved);
  SetStyleBackColor(item, 256);
  Rect swatch = *cell;
  swatch.left = int16_t(std::max<int32_t>(cell->left, PopUpItemTextLeft(cell) - 2));
  EraseRect(&swatch);
  DrawPopUpItemText(item, cell);
  RGBBackColor(&saved);
}

// Lists every style with its mask bit shown as a mark, but leaves only kChoosableStyle enabled.
// The pop-up opens on the first marked style, or on item 0 when none is marked. A choice inside
// the style range flips that bit; a cancelled or out-of-range choice returns mask unchanged.
uint32_t RunStylePopup(uint32_t mask, Point where) {
  BeginPopUpMenu();
  gPopUp.rowsPerColumn = kStylePopupRows;
  gPopUp.drawHook = DrawStyleMenuSwatch;
  int32_t current = -1;
  for (int32_t s = 0; s < kRhythmStyleCount; ++s) {
    Str255 name;
    GetIndString(name, kStyleNamesStrList, int16_t(s + 1));
    // An empty resource string becomes "?" so no item is added without a title.
    if (name[0] == 0) name[0] = 1, name[1] = '?';
    AddPopUpItem(name);
    SetPopUpItemFlag(s);
    if (s != kChoosableStyle) DisablePopUpItem(s);
    if (!(mask & (1u << s))) continue;
    MarkPopUpItem(s);
    if (current < 0) current = s;
  }
  if (PopUpMenuAtPoint(where.v, where.h, current < 0 ? 0 : current) && gPopUpChoice >= 0 &&
      gPopUpChoice < kRhythmStyleCount)
    mask ^= 1u << gPopUpChoice;
  return mask;
}

void DrawRhythmSlotControl(ControlRef control, int32_t id) {
  if (id == kStyleControl) DrawStyleControl(control);
  else if (id >= kFirstSlotControl && id < kFirstSlotControl + kRhythmLaneCount) DrawSlot(control, id - kFirstSlotControl);
}

namespace {

int32_t ControlIdOf(ControlRef control) {
  ControlID id{};
  GetControlID(control, &id);
  return id.id;
}

void DrawPane(ControlRef control, ControlPartCode) { DrawRhythmSlotControl(control, ControlIdOf(control)); }

ControlPartCode HitPane(ControlRef control, Point where) {
  Rect r;
  GetControlBounds(control, &r);
  return PtInRect(where, &r) ? kControlButtonPart : kControlNoPart;
}

}  // namespace

// Claims draw events with noErr. Hit events go to ClickRhythmSlotControl and are then passed on,
// so the standard hit handling still runs. The id comes from the handler's user data, not from the
// event.
OSStatus HandleRhythmSlotControlEvent(EventHandlerCallRef, EventRef event, void* userData) {
  if (GetEventClass(event) != kEventClassControl) return eventNotHandledErr;
  ControlRef control = nullptr;
  GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr, &control);
  int32_t id = int32_t(reinterpret_cast<intptr_t>(userData));
  switch (GetEventKind(event)) {
    case kEventControlDraw:
      if (control) DrawRhythmSlotControl(control, id);
      return noErr;
    case kEventControlHit:
      ClickRhythmSlotControl(id);
      return eventNotHandledErr;  // the standard handling goes on
    default:
      return eventNotHandledErr;
  }
}

// Walks ids from kFirstSlotControl to kStyleControl, keeping only the lane ids and the style
// control, and skips panes the window lacks. The UPP and procedure pointers are statics, made once
// and shared by all panes; each pane gets its own handler with its id as user data.
void InstallRhythmSlotControls(WindowRef window) {
  static const EventTypeSpec kTypes[] = {{kEventClassControl, kEventControlDraw}, {kEventClassControl, kEventControlHit}};
  static EventHandlerUPP handler = NewEventHandlerUPP(HandleRhythmSlotControlEvent);
  static ControlUserPaneDrawUPP draw = DrawPane;
  static ControlUserPaneHitTestUPP hit = HitPane;
  for (int32_t id = kFirstSlotControl; id <= kStyleControl; ++id) {
    if (id >= kFirstSlotControl + kRhythmLaneCount && id != kStyleControl) continue;
    ControlID cid{0, id};
    ControlRef control = nullptr;
    if (GetControlByID(window, &cid, &control) != noErr || !control) continue;
    SetControlData(control, kControlEntireControl, kControlUserPaneDrawProcTag, sizeof draw, &draw);
    SetControlData(control, kControlEntireControl, kControlUserPaneHitTestProcTag, sizeof hit, &hit);
    InstallEventHandler(GetControlEventTarget(control), handler, 2, kTypes, reinterpret_cast<void*>(intptr_t(id)), nullptr);
  }
}
