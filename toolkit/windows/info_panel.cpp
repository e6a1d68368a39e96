/*
 * Draws the info panel in its window's port. DrawInfoPanel saves the port and gScratchRect, paints
 * the background pictures, then draws the contents: indicator lamps, output label, sync and mode
 * labels, sync and mode lamps, the counter and the counter window. Nearly every helper works
 * through the shared gScratchRect and the clip, so each step sets gScratchRect to its cell before
 * drawing, and ClipToInfoPanel puts the clip back to the panel's bounds afterwards.
 * UpdateInfoPanel, ActivateInfoPanel and RedrawCounterWindow redraw only the counter area;
 * UpdateInfoPanel first compares the transport option byte with the value last shown.
 */
#include "toolkit/windows/info_panel.h"

#include <algorithm>

#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pictures.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "platform/text/pascal_strings.h"
#include "platform/windows/windows.h"
#include "sequencer/midi/instrument_routing.h"
#include "sequencer/transport/sync_source.h"
#include "sequencer/transport/transport_tempo.h"
#include "base/app_strings.h"
#include "base/pen_numbers.h"
#include "toolkit/dialogs/value_fields.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/offscreen_images.h"
#include "toolkit/drawing/screen_bounds.h"
#include "toolkit/drawing/scratch_pictures.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/counter_display.h"
#include "toolkit/windows/counter_window.h"
#include "toolkit/windows/window_activation.h"
#include "toolkit/windows/window_appearance.h"
#include "song/events/utility_event_selection.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/output_kinds.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_template.h"

int16_t gInfoPanelLampPictures[kInfoPanelLampCount] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
int8_t gInfoPanelStyleByte = 0;

namespace {

constexpr int16_t kLabelTextSize = 10;
constexpr int16_t kLabelTextHeight = 10;
// The sequence text and the all-channels text of the general list (items 98 and 84).
constexpr int16_t kSequenceTrackText = 97;
constexpr int16_t kAllChannelsText = 83;
constexpr uint8_t kNoOutputKind = 11;
constexpr int16_t kChannelNumberOffset = 15;
// The indicators: the editor's mode bit 0 and the transport display word's bit 0x100.
constexpr uint8_t kEditorModeIndicator = 0x01;
constexpr uint16_t kDisplayIndicator = 0x100;
// The transport option byte: the sync lamps' bits, the mode lamps' bits, the counter rect bit.
constexpr uint8_t kSyncLampBits[2] = {0x01, 0x02};
constexpr uint8_t kModeLampBits[5] = {0x04, 0x08, 0x10, 0x20, 0x40};
constexpr uint8_t kOptionCounterRect = 0x80;
constexpr int16_t kCounterForeColour = 22;
constexpr int16_t kLampSize = 8;
// The lamps' places: indicators, sync lamps and mode lamps in columns right of the time well.
constexpr int16_t kLampPlaces[kInfoPanelLampCount][2] = {
    {8, 344}, {24, 344}, {8, 360}, {24, 360}, {8, 376}, {24, 376}, {8, 392}, {24, 392}, {44, 392}};

// The transport option byte as of the last UpdateInfoPanel call. It starts at 0, so a first call
// with option byte 0 draws nothing.
uint8_t gInfoPanelShownValue = 0;

// The track template is not a real track, so it counts as no track.
bool HasCurrentTrack() { return gCurrentTrack && gCurrentTrack != gTrackTemplate; }

// The MIDI channel (0-based) of the track's first instrument part; 0 without an instrument.
int32_t GetTrackChannel(const uint8_t* track) {
  const uint8_t* record = GetInstrumentRecord(GetTrackInstrument(track, 0));
  return record ? record[kInstChannels] : 0;
}

// name "-" channel, for the kinds that have a channel.
void AppendOutputChannel(StringPtr out, uint8_t kind, int32_t channel) {
  // Kind 11 has no output, so its label stays the bare name with no dash.
  if (kind == kNoOutputKind) return;
  AppendPChar(out, '-');
  // Channel values above 15 (0-based) stand for all channels, so the all-channels text takes the
  // number's place.
  if (channel > 15) {
    Str255 all;
    PLstrcpy(all, out);
    AppendPString(all, GetAppString(kAllChannelsText));
    PLstrcpy(out, all);
    return;
  }
  Str255 number;
  // Shown 1-based: channel 0 prints as 1.
  NumToString(channel + 1, number);
  AppendPString(out, number);
}

// The output's name alone (without the channel) in gStringBuffer; false when the label is not
// an output name (no track, a sequence, an instrument).
bool GetTrackOutputName(uint8_t* kind, int32_t* channel) {
  // Tracks with child sequences or instrument slots are labelled by other texts, so they return
  // false before any output is read.
  if (!HasCurrentTrack() || gCurrentTrack[kTrackChildCount] != 0 || TrackUsesInstrumentSlots(gCurrentTrack))
    return false;
  *kind = gCurrentTrack[kTrackType];
  *channel = GetTrackChannel(gCurrentTrack);
  // The name lands in gStringBuffer; both callers copy it out before building or drawing more.
  GetOutputKindName(*kind, gCurrentTrack[kTrackMidiOutput]);
  return true;
}

// A lit lamp that has a picture draws it and returns at once. Otherwise an indicator (codeLamp)
// draws a ring, filled while lit. Any other lamp draws a frame with a filled inset square only
// while lit; unlit, it leaves the background untouched.
void DrawLampAt(int32_t lamp, bool lit, bool codeLamp) {
  GetInfoPanelLampRect(lamp, &gScratchRect);
  if (lit && DrawPictureInScratchRect(gInfoPanelLampPictures[lamp])) return;
  if (codeLamp) {
    // The indicator drawn by code: a ring, filled red while lit.
    RGBColor red{0xE000, 0x1000, 0x1000}, ring{0x4000, 0x4000, 0x4000};
    RGBForeColor(lit ? &red : &ring);
    if (lit) PaintOval(&gScratchRect);
    RGBForeColor(&ring);
    FrameOval(&gScratchRect);
  } else if (lit) {
    ForeColor(blackColor);
    FrameRect(&gScratchRect);
    // The 2-pixel inset leaves a gap inside the frame: an 8x8 lamp gets a 4x4 filled centre.
    InsetRect(&gScratchRect, 2, 2);
    PaintRect(&gScratchRect);
  }
  // The code-drawn paths end in black for whatever draws next; the picture path at the top returns
  // before this.
  ForeColor(blackColor);
}

// The style's panel picture at the panel's top left, in the current clip.
void DrawPanelPicture() {
  Rect frame;
  // With no picture for the style, the erased panel is left as it is.
  if (PicHandle pic = LoadPictureWithFrame(GetStyleWord(kStylePanelPicture), &frame)) {
    // The frame is moved to 0,0 so the picture's stored origin doesn't shift it: a frame at top
    // 10, left 20 is drawn from the panel's top left.
    OffsetRect(&frame, int16_t(-frame.left), int16_t(-frame.top));
    DrawPicture(pic, &frame);
  }
}

// The caller's clip is saved and restored around the counter drawing, which is clipped to the
// counter area alone.
void DrawCounterArea() {
  SaveClipRgn();
  SetScratchRectToCounterArea();
  ClipToScratchRect();
  ResetCounterCaches();
  DrawCounterDisplay(1);
  RestoreClipRgn();
}

// The current port goes into *saved before anything else, so callers can restore it even when the
// panel has no window and false is returned.
bool SetPortToInfoPanel(GrafPtr* saved) {
  GetPort(saved);
  if (!GetAppWindowRef(&gInfoPanelRecord)) return false;
  SetPortToAppWindow(&gInfoPanelRecord);
  return true;
}

// The counter area drawn at once, then the whole panel marked for its update; the clip is the
// panel's again afterwards.
void RedrawCounterAreaAndRefresh() {
  GrafPtr saved = nullptr;
  if (SetPortToInfoPanel(&saved)) {
    BeginScreenDrawing();
    DrawWithDeviceLoop([](void*) { DrawCounterArea(); }, nullptr);
    EndScreenDrawing();
    // After the immediate draw the whole port is invalidated, so the next update also redraws the
    // rest of the panel.
    InvalAppWindowPort(&gInfoPanelRecord);
    // Leaves the clip and gScratchRect at the panel's bounds.
    ClipToInfoPanel();
  }
  if (saved) SetPort(saved);
}

}  // namespace

void GetInfoPanelLampRect(int32_t lamp, Rect* rect) {
  // Out-of-range lamp numbers are clamped, so -1 gives lamp 0's rectangle and 12 gives lamp 8's.
  lamp = std::clamp<int32_t>(lamp, 0, kInfoPanelLampCount - 1);
  // Lamp 8, for instance, has top 44 and left 392, giving the rectangle {44, 392, 52, 400}.
  int16_t top = kLampPlaces[lamp][0], left = kLampPlaces[lamp][1];
  *rect = Rect{top, left, int16_t(top + kLampSize), int16_t(left + kLampSize)};
}

void UnionRectIntoScratch(const Rect* a, const Rect* b) { UnionRect(a, b, &gScratchRect); }

void SetDefaultFontWithMaxSize(int16_t size) {
  TextFont(gDefaultFontId);
  // A default size of 0 or less is no limit, and size is then used as is. With a default of 12 and
  // size 10, 10 is set; with a default of 9, 9 is set.
  TextSize(std::min(size, gDefaultFontSize > 0 ? gDefaultFontSize : size));
}

void DrawInfoText(ConstStr255Param text, int16_t height) {
  // gScratchRect itself is shrunk, not a copy. DrawTrackOutputLabel relies on the shrunk bottom
  // for its channel baseline.
  gScratchRect.top = int16_t(gScratchRect.top + 1);
  gScratchRect.bottom = int16_t(gScratchRect.bottom - 2);
  gScratchRect.right = int16_t(gScratchRect.right - 2);
  ClipToScratchRect();
  int16_t width = StringWidth(text);
  // A cell 118 wide with text 58 wide starts the text 30 right of its left edge. Text wider than
  // the cell gives a negative offset, which the max below pins to the left edge.
  int16_t h = int16_t(gScratchRect.left + (gScratchRect.right - gScratchRect.left - width) / 2);
  // For the output cell after shrinking (top 43, bottom 54) and height 10, the baseline is 43 +
  // (11 + 10) / 2 = 53.
  int16_t v = int16_t(gScratchRect.top + (gScratchRect.bottom - gScratchRect.top + height) / 2);
  MoveTo(std::max(h, gScratchRect.left), v);
  DrawString(text);
}

StringPtr GetInfoPanelString(int16_t n) {
  // The buffer is emptied first so the item is appended to nothing.
  gStringBuffer[0] = 0;
  return AppendIndString(kInfoPanelStrings, int16_t(n - 1));
}

StringPtr GetTrackOutputLabel() {
  gStringBuffer[0] = 0;
  if (!HasCurrentTrack()) return LoadDeviceListString(1);
  // Checked in order, first match wins: a track with children shows the sequence text even if it
  // also uses instrument slots.
  if (gCurrentTrack[kTrackChildCount] != 0) return GetAppString(kSequenceTrackText);
  if (TrackUsesInstrumentSlots(gCurrentTrack)) {
    // A slotted track whose first instrument has no record falls through to the output name and
    // channel below.
    if (const uint8_t* record = GetInstrumentRecord(GetTrackInstrument(gCurrentTrack, 0))) {
      PLstrcpy(gStringBuffer, record + kInstName);
      return gStringBuffer;
    }
  }
  uint8_t kind = 0;
  int32_t channel = 0;
  GetTrackOutputName(&kind, &channel);
  Str255 label;
  PLstrcpy(label, gStringBuffer);
  AppendOutputChannel(label, kind, channel);
  PLstrcpy(gStringBuffer, label);
  return gStringBuffer;
}

void DrawTrackOutputLabel(int16_t height) {
  uint8_t kind = 0;
  int32_t channel = 0;
  // The cell is erased before either branch, so a shorter label leaves nothing of the old one.
  gScratchRect = kOutputLabelCell;
  EraseRect(&gScratchRect);
  // A negative style byte, or a label that is not an output name, draws the whole label centred in
  // one piece.
  if (gInfoPanelStyleByte < 0 || !GetTrackOutputName(&kind, &channel)) {
    DrawInfoText(GetTrackOutputLabel(), height);
    return;
  }
  Str255 name;
  PLstrcpy(name, gStringBuffer);
  DrawInfoText(name, height);
  if (kind == kNoOutputKind) return;
  // The channel goes 15 pixels from the cell's left edge, on the line just above the shrunk bottom
  // DrawInfoText left in gScratchRect: 53 for this cell.
  MoveTo(int16_t(kOutputLabelCell.left + kChannelNumberOffset), int16_t(gScratchRect.bottom - 1));
  // Channels above 15 show the all-channels text; otherwise the 1-based number is drawn by
  // DrawNumberRightAligned.
  if (channel > 15) DrawString(GetAppString(kAllChannelsText));
  else DrawNumberRightAligned(channel + 1, 2);
}

void DrawInfoPanelLabels(int16_t height) {
  // srcOr sets only the glyphs' pixels and leaves the erased cell's background around them.
  TextMode(srcOr);
  TextSize(kLabelTextSize);
  gScratchRect = kSyncLabelCell;
  EraseRect(&gScratchRect);
  // Sync source n uses item n + 1, so source 0 shows item 1.
  DrawInfoText(GetInfoPanelString(int16_t(GetSyncSource() + 1)), height);
  int16_t mode = GetCounterMode();
  gScratchRect = kModeLabelCell;
  EraseRect(&gScratchRect);
  // Only modes 0-2 have names (items 16-18); any other mode leaves the erased cell blank.
  if (mode >= 0 && mode <= 2) DrawInfoText(GetInfoPanelString(int16_t(mode + kCounterModeStringBase)), height);
  TextFace(normal);
  // Resets the clip that DrawInfoText narrowed to the last cell.
  ClipToInfoPanel();
}

void DrawInfoPanelLamps() {
  // Lamps 0 and 1 are the code-drawn indicators, but a picture set for them is still used while
  // lit.
  DrawLampAt(0, (gEditorModeByte & kEditorModeIndicator) != 0, true);
  DrawLampAt(1, (gDisplayWord & kDisplayIndicator) != 0, true);
}

void DrawSyncLamps() {
  // Bits 0x01 and 0x02 light lamps 2 and 3.
  for (int32_t i = 0; i < 2; ++i) DrawLampAt(2 + i, (gClockOptionByte & kSyncLampBits[i]) != 0, false);
}

void DrawModeLamps() {
  // Bits 0x04 to 0x40 light lamps 4 to 8 in order, so bit 0x10 lights lamp 6.
  for (int32_t i = 0; i < 5; ++i) DrawLampAt(4 + i, (gClockOptionByte & kModeLampBits[i]) != 0, false);
}

void SetScratchRectToCounterArea() {
  // Bit 0x80 picks the style's own counter rectangle. Without it, the area is the union of counter
  // elements 0 and 5.
  if (gClockOptionByte & kOptionCounterRect) {
    GetStyleRect(kStyleCounterRect, &gScratchRect);
    return;
  }
  Rect first, last;
  GetCounterElementRect(0, &first);
  GetCounterElementRect(5, &last);
  UnionRectIntoScratch(&first, &last);
}

void DrawInfoPanelBackground() {
  ClipToInfoPanel();
  // This puts the panel's bounds in gScratchRect, which EraseRect then clears.
  LoadAppWindowBounds(&gInfoPanelRecord);
  EraseRect(&gScratchRect);
  DrawPanelPicture();
  Rect frame;
  // The second picture is clipped to the union of counter elements 0 and 5. It is drawn at its own
  // frame, without the move to 0,0 that the panel picture gets.
  if (PicHandle second = LoadPictureWithFrame(GetStyleWord(kStyleSecondPicture), &frame)) {
    Rect first, last;
    GetCounterElementRect(0, &first);
    GetCounterElementRect(5, &last);
    UnionRectIntoScratch(&first, &last);
    ClipToScratchRect();
    DrawPicture(second, &frame);
    // The clip and gScratchRect go back to the panel.
    ClipToInfoPanel();
  }
}

void DrawInfoPanelContents() {
  ForeColor(blackColor);
  DrawInfoPanelLamps();
  // The labels use the default font at no more than 10 points.
  SetDefaultFontWithMaxSize(kLabelTextSize);
  DrawTrackOutputLabel(kLabelTextHeight);
  // The output label narrowed the clip to its cell; it is reset before the next cells.
  ClipToInfoPanel();
  DrawInfoPanelLabels(kLabelTextHeight);
  DrawSyncLamps();
  DrawModeLamps();
  ResetCounterCaches();
  // In DrawInfoPanel the current port is the panel's, so this asks whether a value field is in the
  // panel.
  if (IsValueFieldIn(GetQDGlobalsThePort())) RedrawValueField();
  DrawCounterDisplay(1);
  // The clip goes back to the panel for the counter window's drawing.
  ClipToInfoPanel();
  DrawCounterWindow();
}

void RestoreBackgroundInScratch() {
  // Only the area in gScratchRect is restored: the clip limits the panel picture to it, and the
  // saved clip comes back afterwards.
  SaveClipRgn();
  EraseRect(&gScratchRect);
  ClipToScratchRect();
  DrawPanelPicture();
  RestoreClipRgn();
}

// As a side effect, gScratchRect holds the panel's bounds afterwards.
void ClipToInfoPanel() {
  LoadAppWindowBounds(&gInfoPanelRecord);
  ClipToScratchRect();
}

void RedrawInfoPanel() {
  BeginScreenDrawing();
  DrawInfoPanelBackground();
  EndScreenDrawing();
}

void DrawInfoPanel() {
  GrafPtr saved = nullptr;
  // gScratchRect is shared by every helper, so it is saved here and put back for the caller.
  Rect savedScratch = gScratchRect;
  // Without a panel window nothing is drawn, but the port and gScratchRect are still restored.
  if (SetPortToInfoPanel(&saved)) {
    RedrawInfoPanel();
    BeginScreenDrawing();
    // The background comes first, then the contents in a second screen-drawing batch.
    DrawInfoPanelContents();
    EndScreenDrawing();
  }
  gScratchRect = savedScratch;
  if (saved) SetPort(saved);
}

bool UpdateInfoPanel() {
  // Equal values mean nothing shown has changed: no drawing, and false.
  if (gClockOptionByte == gInfoPanelShownValue) return false;
  // The value is recorded before drawing, so if the panel has no window, the same value is not
  // tried again and true is still returned.
  gInfoPanelShownValue = gClockOptionByte;
  RedrawCounterAreaAndRefresh();
  return true;
}

void ActivateInfoPanel() { RedrawCounterAreaAndRefresh(); }

void RedrawCounterWindow() {
  // Only the counter flags decide: the application-state bit once read here is the high-level
  // event flag, which is clear nearly always and would freeze the counter.
  if (!(gCounterDisplayFlags & kCounterRedrawsWindow)) return;
  // A hidden panel is skipped before the port is changed.
  if (!IsAppWindowVisible(&gInfoPanelRecord)) return;
  GrafPtr saved = nullptr;
  if (SetPortToInfoPanel(&saved)) {
    SetForeColorIndex(kCounterForeColour);
    GrafPtr port = GetQDGlobalsThePort();
    // The port bits are locked before the screen batch begins and unlocked after it ends.
    LockPortBits(port);
    BeginScreenDrawing();
    // In section mode the counter is drawn with argument 0; otherwise with 1, as the other callers
    // use.
    DrawWithDeviceLoop([](void*) { DrawCounterDisplay(gSectionMode ? 0 : 1); }, nullptr);
    EndScreenDrawing();
    UnlockPortBits(port);
  }
  if (saved) SetPort(saved);
}
