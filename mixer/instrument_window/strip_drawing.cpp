/*
 * Draws the instrument window: the label column, then one strip per shown entry (instruments, then
 * the aux busses and the master). Every per-strip routine reads the global gCurrentInstrument, so
 * callers set it strip by strip and restore it afterwards. Geometry calls such as ElementRect
 * leave their result in the shared gScratchRect, so each drawer copies it before the next geometry
 * call. The full redraw paints all bodies, then all names, then all contents; the partial redraws
 * focus the window, refill one area with the strip colour, draw into it and put back the port that
 * was current.
 */
#include "mixer/instrument_window/strip_drawing.h"

#include <algorithm>
#include <bit>

#include "mixer/instrument_window/strip_geometry.h"
#include "mixer/instrument_window/strip_patch_lists.h"
#include "mixer/instrument_window/strip_values.h"
#include "mixer/instrument_window/window_options.h"
#include "mixer/knobs/knob_geometry.h"
#include "mixer/meters/instrument_meters.h"
#include "mixer/outputs/instrument_values.h"
#include "platform/quickdraw/colors.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/devices/plugin_devices.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "platform/system/host_time.h"
#include "platform/text/pascal_strings.h"
#include "platform/windows/windows.h"
#include "base/app_strings.h"
#include "toolkit/drawing/color_helpers.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/drawing/track_text.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/instrument_strip_layout.h"
#include "toolkit/windows/window_appearance.h"
#include "toolkit/windows/window_sizing.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/instrument_volumes.h"
#include "song/instruments/midi_port_table.h"
#include "song/instruments/output_kinds.h"

// Set to TickCount() at the end of each full redraw.
uint32_t gInstrumentWindowDrawTick = 0;

namespace {

constexpr int16_t kInstrumentTextList = 138;
constexpr int16_t kSeparatorColour = 21;
constexpr RGBColor kStripColour{0xD8D8, 0xD8D8, 0xD8D8};
constexpr RGBColor kBusStripColour{0xC8C8, 0xCCCC, 0xD8D8};
constexpr RGBColor kTrackColour{0x5555, 0x5555, 0x5555};
constexpr RGBColor kThumbColour{0x9999, 0x9999, 0x9999};
constexpr RGBColor kThumbPressedColour{0x6666, 0x6666, 0x6666};
constexpr RGBColor kLampLit[2] = {{0xE6E6, 0x3333, 0x2222}, {0xF0F0, 0xC8C8, 0x1E1E}};
constexpr RGBColor kBlack{0, 0, 0};
constexpr Pattern kBlackPattern{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
// The element labels of the label column: element, STR# 138 item.
constexpr int16_t kLabels[][2] = {{kStripOutput, 1}, {kStripChannel, 2}, {kStripPatchList, 14}, {kStripProgram, 3},
                                  {kStripPanValue, 4}, {kStripVolumeValue, 5}};
constexpr int16_t kSendPlaceLabel = 6;
constexpr int16_t kLabelLeft = 6;
constexpr int16_t kTextFields[] = {kStripOutput, kStripChannel, kStripPatchList, kStripProgram, kStripPanValue,
                                   kStripVolumeValue};

// The instrument window's AppWindow, looked up by its kind each time.
AppWindow* Window() { return GetWindowForKind(kInstrumentWindowKindId); }

// Fetches the 1-based item of list 138 through gStringBuffer, which AppendIndString appends to, so
// the buffer is emptied first; AppendIndString takes the index one lower.
void StrText(int16_t item, Str255 text) {
  gStringBuffer[0] = 0;
  AppendIndString(kInstrumentTextList, int16_t(item - 1));
  PLstrcpy(text, gStringBuffer);
}

void NumberText(int32_t n, Str255 text) { NumToString(n, text); }

// The two-dash text every field shows when it has no value.
void EmptyText(Str255 text) {
  text[0] = 2;
  text[1] = text[2] = '-';
}

// Only the first device kind byte is checked, whatever the current part is.
bool PlaysThroughPlugin(const uint8_t* r) { return r[kInstDeviceKinds] == kDeviceKindPlugin; }

// Text size 10, or 9 when the font is taller than 12 pixels; the line height at least 12.
void ChooseFont() {
  TextSize(10);
  FontInfo info{};
  GetFontInfo(&info);
  if (info.ascent + info.descent > 12) {
    TextSize(9);
    GetFontInfo(&info);
  }
  // The leading is counted only when ascent plus descent reach 12; below that the line height is
  // exactly 12.
  int16_t height = int16_t(info.ascent + info.descent + info.leading);
  gStripLineHeight = info.ascent + info.descent < 12 ? int16_t(12) : height;
}

// Centred in r, cut with the dots to its width: a long value stays out of the next strip.
void DrawCentred(ConstStr255Param text, const Rect& r) {
  Str255 fitted;
  TruncatePStringToWidth(text, fitted, int16_t(r.right - r.left), kTruncateWithEllipsis);
  int16_t width = StringWidth(fitted);
  // The baseline sits 2 pixels above the rectangle's bottom, and the fitted string is centred
  // horizontally.
  MoveTo(int16_t((r.left + r.right - width) / 2), int16_t(r.bottom - 2));
  DrawString(fitted);
}

// Several parts in the mask give item 11, a mask without the current part gives item 13 when empty
// or item 12 otherwise, and only a single current part names its output. Example: mask 0b0101 has
// two bits set, so the field reads item 11 whatever gCurrentInstrumentPart is.
void OutputText(const uint8_t* r, Str255 text) {
  const uint8_t mask = r[kInstPartMask];
  if (std::popcount(mask) > 1) return StrText(11, text);
  if (!(mask & (1u << gCurrentInstrumentPart))) return StrText(mask == 0 ? 13 : 12, text);
  const uint8_t kind = r[kInstDeviceKinds + gCurrentInstrumentPart], port = r[kInstPorts + gCurrentInstrumentPart];
  // Port names are looked up one above the stored port, so port 0 asks for name 1.
  if (kind == kDeviceKindMidiPort) GetPortName(port + 1, text);
  else PLstrcpy(text, GetOutputKindName(kind, port));
  if (text[0] == 0) EmptyText(text);
}

void ProgramText(const uint8_t* r, Str255 text) {
  if (int32_t send = ShownSendOf(gCurrentInstrument); send >= 0) {
    gStringBuffer[0] = 0;
    // The send's flag byte is byte 3 of its kSendSize-byte entry; with kSendPostFader set the
    // field shows item 2 of the placement list, else item 1.
    bool pre = (r[kInstSends + kInstSendSize * send + 3] & kSendPostFader) != 0;
    AppendIndString(kSendPlacementList, pre ? 2 : 1);
    PLstrcpy(text, gStringBuffer);
    return;
  }
  // Busses and the master have no program: their field names the first plug-in of the rack.
  if (PlaysThroughPlugin(r) || gCurrentInstrument >= gInstrumentCount) {
    text[0] = 0;
    // A rack-less strip or an empty chain leaves the text empty, which turns into "--" below.
    Handle rack = InstrumentView(const_cast<uint8_t*>(r)).InsertRack();
    PluginInstance* plugin = rack ? GetChainPlugin(GetRackChainHead(rack), 0) : nullptr;
    if (plugin) GetPluginInstanceName(plugin, text);
    if (text[0] == 0) EmptyText(text);
    return;
  }
  // The program is a signed byte: a stored 0xFF reads as -1 and shows "--". With the from-one
  // option a stored 0 shows as "1".
  int32_t program = int8_t(r[kInstProgram]);
  if (program < 0) return EmptyText(text);
  NumberText(program + ((r[kInstOptions] & kInstOptionProgramsFromOne) ? 1 : 0), text);
}

// The name of the strip's patch list, else "--".
void PatchListText(Str255 text) {
  GetStripPatchListName(gCurrentInstrument, text);
  if (text[0] == 0) EmptyText(text);
}

// Busses and the master use the bluish colour, instruments the grey; the pen is left black for the
// callers.
void FillStripBackground(const Rect& r, int32_t index) {
  RGBForeColor(index >= gInstrumentCount ? &kBusStripColour : &kStripColour);
  PaintRect(&r);
  RGBForeColor(&kBlack);
}

// Fills the whole strip rectangle and draws the separator on its rightmost pixel column.
void DrawStripBody() {
  StripRect();
  Rect r = gScratchRect;
  FillStripBackground(r, gCurrentInstrument);
  SetForeColorIndex(kSeparatorColour);
  MoveTo(int16_t(r.right - 1), r.top);
  LineTo(int16_t(r.right - 1), int16_t(r.bottom - 1));
  RGBForeColor(&kBlack);
}

// The lamp is a 7-pixel-wide oval 2 pixels in from the element's left; the solo lamp takes the
// second lit colour, the mute lamp the first. An unlit lamp is erased, and both states are framed.
void DrawLamp(int16_t element, bool lit) {
  ElementRect(element);
  Rect oval = gScratchRect;
  oval.left = int16_t(oval.left + 2);
  oval.right = int16_t(oval.left + 7);
  if (lit) {
    RGBForeColor(&kLampLit[element == kStripSoloLamp ? 1 : 0]);
    FillOval(&oval, &kBlackPattern);
    RGBForeColor(&kBlack);
  } else {
    EraseOval(&oval);
  }
  FrameOval(&oval);
}

// The line runs half a thumb height below the track's ends, so it passes through the middle of the
// thumb wherever FaderThumbRect puts it.
void DrawFaderTrack() {
  ElementRect(kStripFaderTrack);
  const Rect& t = gScratchRect;
  int16_t x = int16_t((t.left + t.right) / 2);
  RGBForeColor(&kTrackColour);
  MoveTo(x, int16_t(t.top + kFaderThumbHeight / 2));
  LineTo(x, int16_t(t.bottom - 1 + kFaderThumbHeight / 2));
  RGBForeColor(&kBlack);
}

void DrawKnob() {
  ElementRect(kStripPanKnob);
  Rect knob = gScratchRect;
  EraseOval(&knob);
  FrameOval(&knob);
  // The pointer is drawn for the current pan on a 0..127 scale.
  DrawKnobPointer(GetCurrentStripPan(), 127);
}

void DrawStripMeters() {
  const uint8_t* r = CurrentInstrumentRecord();
  ElementRect(kStripMeter);
  Rect meter = gScratchRect;
  // Whether the meter has two bars comes from the record.
  DrawInstrumentMeters(r, &meter, StripMetersHaveTwoBars(r));
  ElementRect(kStripClip);
  Rect clip = gScratchRect;
  DrawClipIndicator(r, &clip);
}

// The link group number of a linked strip, framed.
void DrawLinkGroup(const uint8_t* r) {
  if (r[kInstLinkGroup] == 0) return;
  ElementRect(kStripLinkGroup);
  Rect box = gScratchRect;
  FrameRect(&box);
  Str255 text;
  NumberText(r[kInstLinkGroup], text);
  DrawCentred(text, box);
}

// A value whose changes are sent to the output carries a small square in the 8 pixels at the
// right of its field, where a click turns the sending on and off.
void DrawSendFlagMark(const uint8_t* r, int16_t element, const Rect& field) {
  // Only the pan and volume value fields can carry the mark, and never while a send is shown.
  uint8_t flag = element == kStripPanValue ? kSendPanChanges : element == kStripVolumeValue ? kSendVolumeChanges : 0;
  if (!flag || IsSendShown() || !(r[kInstMixerFlags] & flag)) return;
  int16_t middle = int16_t((field.top + field.bottom) / 2);
  // A 4-by-4 square, 2 to 6 pixels from the field's right edge, vertically centred.
  Rect mark{int16_t(middle - 2), int16_t(field.right - 6), int16_t(middle + 2), int16_t(field.right - 2)};
  PaintRect(&mark);
}

// Knob, lamps, fader, meters and link group have their own drawers; every other element is a text
// field centred in its rectangle, followed by the optional send-flag mark. A strip without a
// record draws nothing.
void DrawElement(int16_t element) {
  const uint8_t* r = CurrentInstrumentRecord();
  if (!r) return;
  switch (element) {
    case kStripPanKnob:
    case kStripKnobArea:
      // The master never gets a knob, even when asked for the knob element.
      if (!IsMasterStrip(gCurrentInstrument)) DrawKnob();
      return;
    case kStripMuteLamp: DrawLamp(element, !IsStripAudible(gCurrentInstrument)); return;
    case kStripSoloLamp: DrawLamp(element, IsStripSoloed(gCurrentInstrument)); return;
    case kStripFaderTrack:
      DrawFaderTrack();
      // The track is drawn first so the thumb covers it.
      DrawStripFaderThumb(false);
      return;
    case kStripMeter:
    case kStripClip:
      DrawStripMeters();
      return;
    case kStripLinkGroup: DrawLinkGroup(r); return;
    default: break;
  }
  ElementRect(element);
  Rect field = gScratchRect;
  Str255 text;
  GetStripFieldText(element, text);
  if (text[0]) DrawCentred(text, field);
  DrawSendFlagMark(r, element, field);
}

// The instrument elements a strip shows: the master has no knob and no pan, busses no
// output, channel, patch list or program of their own.
bool StripHasElement(int32_t index, int16_t element) {
  // Every element is shown for instrument entries; only busses and the master are filtered.
  if (index < gInstrumentCount) return true;
  switch (element) {
    case kStripOutput: case kStripChannel: case kStripPatchList: return false;
    case kStripPanValue: case kStripPanKnob: return !IsMasterStrip(index);
    default: return true;
  }
}

// Draws the text fields, the knob, the lamps (skipped for the master), the fader and meters, and
// for instruments only the link group. The body must already be painted, since fields draw in
// srcOr mode over it.
void DrawStripContents() {
  for (int16_t element : kTextFields)
    if (StripHasElement(gCurrentInstrument, element)) DrawElement(element);
  if (StripHasElement(gCurrentInstrument, kStripPanKnob)) DrawElement(kStripPanKnob);
  if (!IsMasterStrip(gCurrentInstrument)) {
    DrawElement(kStripMuteLamp);
    DrawElement(kStripSoloLamp);
  }
  DrawElement(kStripFaderTrack);
  DrawElement(kStripMeter);
  if (gCurrentInstrument < gInstrumentCount) DrawElement(kStripLinkGroup);
}

void DrawLabelColumn() {
  Str255 text;
  StrText(10, text);
  Rect title{GetStripNameTop(), 0, int16_t(GetStripNameTop() + kStripNameRowHeight), kStripColumnLeft};
  DrawCentred(text, title);
  // Parts 1..kInstrumentSends mean a send is shown; part 0 is the plain view.
  const bool sendShown = gInstrumentWindowPart >= 1 && gInstrumentWindowPart <= kInstrumentSends;
  for (const auto& [element, item] : kLabels) {
    // While a send is shown the program row holds the send's place before or after the fader.
    StrText(element == kStripProgram && sendShown ? kSendPlaceLabel : item, text);
    // The first strip covers whatever of a label passes the column.
    TruncatePStringToWidth(text, text, int16_t(kStripColumnLeft - kLabelLeft), kTruncateWithEllipsis);
    // Each label's baseline is 2 pixels above its element's bottom, shifted down by the strip top,
    // so it lines up with the field in every strip.
    MoveTo(kLabelLeft, int16_t(gStripTop + gStripElementRects[element].bottom - 2));
    DrawString(text);
  }
  StrText(17, text);
  MoveTo(kLabelLeft, 14);
  DrawString(text);
}

void DrawSeparatorAfter(int32_t lastIndex) {
  int16_t x = GetStripLeft(lastIndex);
  // A negative left means the entry has no place on screen, so no line is drawn.
  if (x < 0) return;
  x = int16_t(x + gInstrumentStripWidth);
  SetForeColorIndex(kSeparatorColour);
  MoveTo(x, gStripTop);
  LineTo(x, int16_t(gStripTop + gInstrumentStripHeight - 1));
  RGBForeColor(&kBlack);
}

void DrawStripName() {
  const uint8_t* r = CurrentInstrumentRecord();
  StripNameRect();
  Rect box = gScratchRect;
  Str255 name;
  // No record gives an empty name; the master uses item 10 of list 138 instead of a stored name.
  if (!r) name[0] = 0;
  else if (IsMasterStrip(gCurrentInstrument)) StrText(10, name);
  else PLstrcpy(name, r + kInstName);
  bool selected = r && (r[kInstFlags] & kInstFlagSelected);
  if (selected) {
    SetHiliteBackColor();
    EraseRect(&box);
  }
  TextFace(r && PlaysThroughPlugin(r) ? bold : normal);
  // A name wider than its box is not centred but passed to the right-aligned drawer at the line
  // height.
  if (StringWidth(name) <= box.right - box.left) DrawCentred(name, box);
  else DrawPStringRightAligned(name, false, gStripLineHeight);
  TextFace(normal);
  // Undoes the highlight background so later drawing uses black on white again.
  if (selected) {
    BackColor(whiteColor);
    ForeColor(blackColor);
  }
}

// Runs fn with gCurrentInstrument on every shown strip (instruments in table order, then the
// busses and the master) and restores it.
template <typename Fn>
void ForEachShownStrip(Fn fn) {
  int32_t saved = gCurrentInstrument;
  // Runs from index 0 through the master index; IsStripShown skips hidden instruments and anything
  // scrolled out.
  for (int32_t i = 0; i <= GetMasterIndex(); ++i) {
    if (!IsStripShown(i)) continue;
    gCurrentInstrument = i;
    fn();
  }
  gCurrentInstrument = saved;
}

// The port of the shown window, clipped to it; false when the window is not shown.
bool FocusInstrumentWindow() {
  AppWindow* w = Window();
  if (!IsAppWindowVisible(w)) return false;
  FocusAppWindow(w);
  // A fader travel of zero or less triggers the strip layout before anything is drawn.
  if (gFaderTravel <= 0) LayoutInstrumentStrip();
  return true;
}

}  // namespace

void FillStripBackgroundRect(const Rect* r) { FillStripBackground(*r, gCurrentInstrument); }

// The text is cleared first, so an unknown element or a missing record leaves an empty string.
// Channels are stored 0-based and shown 1-based.
void GetStripFieldText(int16_t element, Str255 text) {
  text[0] = 0;
  const uint8_t* r = CurrentInstrumentRecord();
  if (!r) return;
  switch (element) {
    case kStripOutput: return OutputText(r, text);
    case kStripChannel: return NumberText(r[kInstChannels] + 1, text);
    case kStripPatchList: return PatchListText(text);
    case kStripProgram: return ProgramText(r, text);
    case kStripPanValue: return NumberText(GetCurrentStripPan(), text);
    case kStripVolumeValue: return NumberText(GetCurrentStripVolume(), text);
    default: return;
  }
}

// Does nothing while the window is hidden; otherwise erases the whole port in white before
// redrawing.
void DrawInstrumentWindow() {
  if (!FocusInstrumentWindow()) return;
  ChooseFont();
  TextMode(srcOr);
  Rect bounds{};
  GetWindowPortBounds(GetAppWindowRef(Window()), &bounds);
  BackColor(whiteColor);
  EraseRect(&bounds);
  int32_t saved = gCurrentInstrument;
  // The label column is drawn with the master as the current strip; the caller's strip is put back
  // at the end.
  gCurrentInstrument = GetMasterIndex();
  DrawLabelColumn();
  ForEachShownStrip([] { DrawStripBody(); });
  int32_t lastShown = -1;
  // The instrument with the rightmost left edge is chosen, since table order need not match
  // display order.
  for (int32_t i = 0; i < gInstrumentCount; ++i)
    if (IsStripShown(i) && (lastShown < 0 || GetStripLeft(i) > GetStripLeft(lastShown))) lastShown = i;
  if (lastShown >= 0) DrawSeparatorAfter(lastShown);
  // The last bus sits at index gInstrumentCount + gAuxBusCount - 1, so its right edge gets the
  // second line.
  if (gAuxBusCount > 0) DrawSeparatorAfter(gInstrumentCount + gAuxBusCount - 1);
  DrawSendButton();
  // Names are drawn only after every body has been painted, and the contents after every name.
  ForEachShownStrip([] { DrawStripName(); });
  ForEachShownStrip([] { DrawStripContents(); });
  gCurrentInstrument = saved;
  gInstrumentWindowDrawTick = TickCount();
}

void RedrawStripElement(int16_t element) {
  // Returns early when the strip is off screen or lacks the element, for example the pan value on
  // the master.
  if (!IsStripShown(gCurrentInstrument) || !StripHasElement(gCurrentInstrument, element)) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  if (!FocusInstrumentWindow()) return;
  ChooseFont();
  TextMode(srcOr);
  ElementRect(element);
  Rect r = gScratchRect;
  if (element == kStripFaderTrack) {
    // The thumb can hang up to a thumb height below the track's rectangle (at volume 0 its top is
    // at the track's bottom minus 1), so the cleared area is extended by that much.
    r.bottom = int16_t(r.bottom + kFaderThumbHeight);
  }
  FillStripBackground(r, gCurrentInstrument);
  DrawElement(element);
  if (saved) SetPort(saved);
}

void RedrawStripNames() {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  if (!FocusInstrumentWindow()) return;
  ChooseFont();
  Rect bounds{};
  GetWindowPortBounds(GetAppWindowRef(Window()), &bounds);
  // Erases two name rows, because neighbouring strips alternate between the upper and the lower
  // row.
  Rect row{GetStripNameTop(), kStripColumnLeft, int16_t(GetStripNameTop() + 2 * kStripNameRowHeight), bounds.right};
  BackColor(whiteColor);
  EraseRect(&row);
  TextMode(srcOr);
  ForEachShownStrip([] { DrawStripName(); });
  if (saved) SetPort(saved);
}

void RefreshBusStrips() {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  if (!FocusInstrumentWindow()) return;
  ChooseFont();
  TextMode(srcOr);
  BackColor(whiteColor);
  const int32_t current = gCurrentInstrument;
  // Walks from the first bus index through the master, drawing each shown one's body and contents
  // but not its name.
  for (int32_t i = gInstrumentCount; i <= GetMasterIndex(); ++i) {
    if (!IsStripShown(i)) continue;
    gCurrentInstrument = i;
    DrawStripBody();
    DrawStripContents();
  }
  gCurrentInstrument = current;
  // The master's body covers the line after the last bus and the send button it carries.
  if (gAuxBusCount > 0) DrawSeparatorAfter(gInstrumentCount + gAuxBusCount - 1);
  DrawSendButton();
  if (saved) SetPort(saved);
}

bool IsSendButtonShown() { return !(gInstrumentWindowOptionWord & kHideSendButton); }

void DrawSendButton() {
  if (!IsSendButtonShown()) return;
  const int32_t saved = gCurrentInstrument;
  // The button's element rectangle is placed in the master strip, so the master is made current
  // just for the geometry.
  gCurrentInstrument = GetMasterIndex();
  ElementRect(kStripSendButton);
  Rect button = gScratchRect;
  EraseRect(&button);
  FrameRect(&button);
  // A second frame 2 pixels inside the first.
  InsetRect(&button, 2, 2);
  FrameRect(&button);
  gCurrentInstrument = saved;
}

void DrawStripFaderThumb(bool pressed) {
  Rect thumb = FaderThumbRect(GetCurrentStripVolume());
  // Without a pressed icon a press draws the normal icon; only without any icon is the thumb
  // painted as a rectangle with a middle line.
  CIconHandle icon = pressed && gFaderThumbPressedIcon ? gFaderThumbPressedIcon : gFaderThumbIcon;
  if (icon) return PlotCIcon(&thumb, icon);
  RGBForeColor(pressed ? &kThumbPressedColour : &kThumbColour);
  PaintRect(&thumb);
  RGBForeColor(&kBlack);
  FrameRect(&thumb);
  int16_t middle = int16_t((thumb.top + thumb.bottom) / 2);
  MoveTo(int16_t(thumb.left + 2), middle);
  LineTo(int16_t(thumb.right - 3), middle);
}

void MoveStripFaderThumb(int32_t oldVolume, int32_t newVolume) {
  if (!IsStripShown(gCurrentInstrument)) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  if (!FocusInstrumentWindow()) return;
  // Both thumb positions are covered: the old one must be erased and the new one drawn.
  Rect before = FaderThumbRect(oldVolume), after = FaderThumbRect(newVolume), both{};
  UnionRect(&before, &after, &both);
  FillStripBackground(both, gCurrentInstrument);
  SetScratchRectFrom(&both);
  // Clipping to the union keeps the redrawn track line from spreading outside the erased area; the
  // clip is widened to the port again before returning.
  ClipToScratchRect();
  DrawFaderTrack();
  DrawStripFaderThumb(false);
  ClipToPortBounds();
  if (saved) SetPort(saved);
}
