/*
 * Draws the header strip above each editor pane and supplies the geometry that both drawing and
 * click tests use. DrawPaneHeader builds a Header for the current pane: its strip, line height,
 * baseline, and either the current track or the instrument record of a slot pane. It then fills
 * the strip and draws the title, mode, output, length, buttons, plug-in chain and close box in
 * turn, each clipped to its own column. Column, button, close and collapse rects come only from
 * the strip and line height, so the same rect serves a click. DragPaneDivider moves one pane's top
 * and lays the stack out again.
 */
#include "editors/panes/pane_headers.h"

#include <algorithm>
#include <cstring>

#include "editors/panes/note_row_lines.h"
#include "editors/panes/pane_colours.h"
#include "editors/timeline/timeline_axis.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/text.h"
#include "platform/resources/resource_manager.h"
#include "platform/text/pascal_strings.h"
#include "platform/windows/windows.h"
#include "toolkit/drawing/screen_bounds.h"
#include "toolkit/dialogs/note_names.h"
#include "toolkit/drawing/bitmap_resources.h"
#include "toolkit/drawing/color_helpers.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
#include "song/conductor/conductor_map.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/devices/plugin_devices.h"
#include "base/app_state.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/media_hooks.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_selection.h"
#include "song/model/track_settings.h"
#include "song/model/track_length.h"
#include "song/model/utility_track_access.h"

namespace {

// The strip ends this many pixels short of the window's right edge.
constexpr int16_t kScrollBarInset = 15;
// The column offsets below are added to strip.left + 4 * line height. With a 12-pixel line, the
// mode column therefore starts 48 + 166 = 214 pixels in.
constexpr int16_t kModeColumn = 166;
constexpr int16_t kModeColumnWidth = 182;
constexpr int16_t kNoteNameWidth = 27;
constexpr int16_t kOutputColumn = 350;
constexpr int16_t kOutputColumnWidth = 192;
constexpr int16_t kChainColumn = 545;
constexpr int16_t kChainColumnWidth = 150;
constexpr int16_t kChainTexts = 214;
constexpr int16_t kLengthColumn = 127;
constexpr int16_t kLengthColumnEnd = 155;
constexpr int16_t kLargeFontSize = 16;
// This bit of the track's output-flags byte makes the title bold italic.
constexpr uint8_t kBoldItalicBit = 0x01;
constexpr int16_t kTempoLaneMode = 8;
constexpr int16_t kGreatestTitledViewMode = 16;
// The vertical-axis-only constraint for DragGrayRgn.
constexpr SInt16 kVerticalDragOnly = 2;
constexpr uint8_t kInstrumentMuteBit = 0x40;
constexpr uint8_t kInstrumentSoloBit = 0x80;
constexpr int16_t kPatternBitmap = 332;
constexpr int16_t kSectionsBitmap = 333;
constexpr int16_t kTitleSeparator = 126;
constexpr int16_t kLengthSeparator = 154;
// This caps the names walked per chain, whatever the width.
constexpr int32_t kMaxChainNames = 64;
constexpr int32_t kPluginInstanceNameBytes = 32;
// Buttons 0..2 draw a letter. The zero for button 3 marks the play switch, drawn as a framed box
// with the loop mark instead.
constexpr char kButtonLetters[kHeaderButtonCount] = {'R', 'M', 'S', 0};

// This is a per-draw snapshot handed to each column drawer. At most one of track and instrument is
// set: a slot above 0 gives an instrument, and such a pane gets no track. A plug-in pane at slot 0
// has neither.
struct Header {
  Rect strip;
  int16_t line;      // text row height
  // The baseline is strip.bottom - 4, and every text column draws on it.
  int16_t baseline;
  const EditorPane* pane;
  uint8_t* track;       // null for instrument panes
  uint8_t* instrument;  // the Instrument entry of an instrument pane, else null
};

// This is the same test GetPaneDrawingClass uses to send a pane to kLaneClass.
bool IsInstrumentPane(const EditorPane& pane) { return gCurrentPaneSlot > 0 || pane.kind >= kPaneKindPluginBase; }

// An instrument pane's slot s (from 1) shows the entry s - 1 places after the instruments.
uint8_t* PaneInstrument() {
  // Slot 1 gives entry gInstrumentCount and slot 2 gives gInstrumentCount + 1; slot 0 gives null.
  return gCurrentPaneSlot > 0 ? GetInstrumentRecord(gInstrumentCount + gCurrentPaneSlot - 1) : nullptr;
}

void PascalCopy(Str255 to, const uint8_t* from, int32_t most) {
  // The length is cut to most, e.g. a source of length 40 with most 31 copies 31 bytes.
  to[0] = uint8_t(std::min<int32_t>(from[0], most));
  std::memcpy(to + 1, from + 1, to[0]);
}

int16_t ColumnX(const Header& h, int16_t offset) { return int16_t(h.strip.left + 4 * h.line + offset); }

void DrawTextAt(const Header& h, int16_t x, int16_t right, ConstStr255Param text) {
  // The clip runs from x to the nearer of right and the strip's right. An empty span draws
  // nothing, so text never spills past its column or the strip.
  Rect clip{h.strip.top, x, h.strip.bottom, std::min(right, h.strip.right)};
  if (clip.right <= clip.left) return;
  ClipRect(&clip);
  MoveTo(x, h.baseline);
  DrawPString(text);
}

void DrawTitle(const Header& h) {
  if (gCurrentViewMode == kTempoLaneMode) {  // the lane's title alone, no track fields
    Str255 title;
    GetViewModeTitle(kTempoLaneMode, title);
    Rect column = GetPaneHeaderColumnRect(h.strip, h.line, kHeaderTitleColumn);
    DrawTextAt(h, column.left, column.right, title);
    return;
  }
  // An instrument pane draws its instrument's name here. It has no track, so it returns at the
  // next test.
  if (h.instrument) {
    Str255 name;
    PascalCopy(name, h.instrument + kInstName, kInstrumentNameMax);
    Rect title = GetPaneHeaderColumnRect(h.strip, h.line, kHeaderTitleColumn);
    DrawTextAt(h, title.left, title.right, name);
  }
  if (!h.track) return;
  TrackEntryView track(h.track);
  Str255 text, name;
  // The title is the 1-based number, a dot and a space, then the name, e.g. track number 4 gives
  // "5. " and the name.
  NumToString(track.Number() + 1, text);
  text[++text[0]] = '.';
  text[++text[0]] = ' ';
  GetTrackNameText(h.track, name);
  // Both the copy and the new length stop at 255 bytes, so a long name is cut rather than
  // overrunning the string.
  std::memcpy(text + text[0] + 1, name + 1, std::min<int>(name[0], 255 - text[0]));
  text[0] = uint8_t(std::min<int>(text[0] + name[0], 255));
  bool muted = track.Flags() & kTrackFlagSilent;
  bool slanted = muted || IsAlternateRegionListActive();  // the header's track is the current one
  // The output-flags bit gives bold italic and takes precedence. Otherwise a silent track or an
  // active alternate region list gives italic.
  Style face = (h.track[kTrackOutputFlags] & kBoldItalicBit) ? Style(bold | italic) : slanted ? Style(italic) : Style(normal);
  TextFace(face);
  RGBColor dimmed{0x8000, 0x8000, 0x8000};
  // Only a silent track is dimmed to mid grey. The face and colour are reset to normal and black
  // after drawing.
  if (muted) RGBForeColor(&dimmed);
  Rect title = GetPaneHeaderColumnRect(h.strip, h.line, kHeaderTitleColumn);
  DrawTextAt(h, title.left, title.right, text);
  TextFace(normal);
  ForeColor(blackColor);
}

void DrawModeColumn(const Header& h) {
  Rect column = GetPaneHeaderColumnRect(h.strip, h.line, kHeaderModeColumn);
  int16_t x = column.left, right = column.right;
  FontInfo info;
  GetFontInfo(&info);
  // In view mode 0, with a font under 16 pixels tall, the top pitch's note name (clamped to
  // 0..127) comes first, and the mode title then starts 27 pixels further right.
  if (gCurrentViewMode == 0 && info.ascent + info.descent < kLargeFontSize) {
    Str255 note;
    MakeNoteName(note, std::clamp<int32_t>(GetPaneTopPitch(), 0, 127), 0);
    DrawTextAt(h, x, right, note);
    x = int16_t(x + kNoteNameWidth);
  }
  Str255 title;
  GetViewModeTitle(gCurrentViewMode, title);
  // The tempo lane's title is already drawn in the title column, so it is not repeated here.
  if (gCurrentViewMode != kTempoLaneMode && title[0]) DrawTextAt(h, x, right, title);
}

void DrawLengthColumn(const Header& h) {
  Str255 text;
  if (h.instrument && gCurrentSong) {
    // An instrument pane shows the song's bar count, built from two big-endian 16-bit halves, high
    // then low.
    NumToString(long(uint32_t(ReadU16BE(gCurrentSong + kSongBarsHigh)) << 16 | ReadU16BE(gCurrentSong + kSongBarsLow)), text);
  } else if (h.track && !(h.track[kTrackPlayFlags] & kTrackPlayFlagNoTemplate)) {
    NumToString(GetTrackLengthBars(), text);  // h.track is the current track
  } else {
    return;
  }
  Rect column = GetPaneHeaderColumnRect(h.strip, h.line, kHeaderLengthColumn);
  DrawTextAt(h, column.left, column.right, text);
}

// A track pane's output: the instrument it plays through the table, else its MIDI destination.
void DrawOutputColumn(const Header& h) {
  if (!h.track) return;
  Str255 name;
  // This reads the current track. A negative result or a missing record falls back to the endpoint
  // name kept in the track, cut to one byte less than its field.
  int32_t instrument = GetTrackInstrumentOrNone();
  const uint8_t* record = instrument >= 0 ? GetInstrumentRecord(instrument) : nullptr;
  if (record) PascalCopy(name, record + kInstName, kInstrumentNameMax);
  else PascalCopy(name, h.track + kTrackEndpointName, kTrackEndpointNameSize - 1);
  Rect column = GetPaneHeaderColumnRect(h.strip, h.line, kHeaderOutputColumn);
  DrawTextAt(h, column.left, column.right, name);
}

// The plug-ins of the pane's rack; a track pane without a chain shows what it has instead.
void DrawChainColumn(const Header& h) {
  Rect column = GetPaneHeaderColumnRect(h.strip, h.line, kHeaderChainColumn);
  int16_t x = column.left, right = column.right;
  // A column cut to nothing by the window's right edge draws nothing.
  if (right <= x) return;
  Str255 text{};
  // The column's pixel width limits how many plug-in names are gathered.
  if (h.track) GetTrackChainColumnText(int16_t(right - x), text);
  else if (h.instrument) GetChainNamesText(InstrumentView(h.instrument).InsertRack(), int16_t(right - x), text);
  if (text[0]) DrawTextAt(h, x, right, text);
}

// With the classic look (the highlight-colour bit of application word 0), a track pane's
// separators after the title and after the length, and a black line along the strip's bottom.
void DrawClassicSeparators(const Header& h) {
  if (!h.track || !(gAppState[0] & kAppWord0HighlightColour)) return;
  ClipRect(&h.strip);
  ForeColor(blackColor);
  // The title separator sits a fixed 126 pixels in, while the length separator scales with the
  // line height through ColumnX.
  for (int16_t x : {int16_t(h.strip.left + kTitleSeparator), ColumnX(h, kLengthSeparator)}) {
    MoveTo(x, h.strip.top);
    LineTo(x, int16_t(h.strip.bottom - 1));
  }
  MoveTo(h.strip.left, int16_t(h.strip.bottom - 1));
  LineTo(int16_t(h.strip.right - 1), int16_t(h.strip.bottom - 1));
}

bool IsButtonOn(const Header& h, int32_t i) {
  // An instrument pane lights only mute and solo, from its own flag byte. Its record and play
  // buttons stay off.
  if (h.instrument) return (i == 1 && (h.instrument[kInstFlags] & kInstrumentMuteBit)) ||
                           (i == 2 && (h.instrument[kInstFlags] & kInstrumentSoloBit));
  // In a track pane, buttons 0..2 map to the record, mute and solo switches, and button 3 is never
  // lit.
  return i <= kSwitchSolo && IsTrackSwitchOn(h.track, TrackSwitch(i));
}

void DrawButtons(const Header& h) {
  ClipRect(&h.strip);
  for (int32_t i = 0; i < kHeaderButtonCount; ++i) {
    Rect b = GetPaneHeaderButtonRect(h.strip, h.line, int16_t(i));
    // The play-switch slot is drawn unlit, with the track's loop mark inside it.
    if (!kButtonLetters[i]) {
      EraseRect(&b);
      FrameRect(&b);
      DrawLoopSwitchMark(b, h.track);
      continue;
    }
    DrawSwitchBox(b, kButtonLetters[i], IsButtonOn(h, i));
  }
}

void DrawCloseBoxAndGrip(const Header& h) {
  // With a single pane there is no close box, collapse box or grip, matching the empty rect
  // GetPaneHeaderCloseBox returns.
  if (gEditorPaneCount <= 1) return;
  Rect box = GetPaneHeaderCloseBox(h.strip, h.line);
  int16_t size = int16_t(box.right - box.left);
  ClipRect(&h.strip);
  EraseRect(&box);
  FrameRect(&box);
  // The collapse box: a bar across its middle.
  Rect collapse = GetPaneHeaderCollapseBox(h.strip, h.line);
  EraseRect(&collapse);
  FrameRect(&collapse);
  MoveTo(int16_t(collapse.left + 2), int16_t((collapse.top + collapse.bottom) / 2));
  LineTo(int16_t(collapse.right - 3), int16_t((collapse.top + collapse.bottom) / 2));
  // The top pane gets no grip, and DragPaneDivider refuses index 0.
  if (gCurrentPaneIndex == 0) return;
  // The grip lines end size + 9 pixels past the strip's left when the current track's number
  // exceeds 8, else size + 13.
  int16_t right = int16_t(gCurrentTrack && TrackEntryView(gCurrentTrack).Number() > 8 ? size + 9 : size + 13);
  // The lowest grip line sits (line + 4) / 2 - 1 pixels above the pane's top, e.g. 7 with a
  // 12-pixel line. The three lines then rise in steps of 2.
  int16_t lowest = int16_t(h.pane->top - ((h.line + 4) / 2 - 1));
  for (int16_t k = 0; k < 3; ++k) {
    MoveTo(int16_t(h.strip.left + size + 4), int16_t(lowest - 2 * k));
    LineTo(int16_t(h.strip.left + right), int16_t(lowest - 2 * k));
  }
}

void DrawStrip(const Header& h, bool selected) {
  int16_t colour = selected ? kSelectedHeaderColour : kHeaderColour;
  ClipRect(&h.strip);
  RGBColor fill = PaneColour(colour, RGBColor{0xEEEE, 0xEEEE, 0xEEEE});
  RGBBackColor(&fill);
  EraseRect(&h.strip);
  BackColor(whiteColor);
  SetPaneForeColour(colour);
  FrameRect(&h.strip);
  // The frame uses the chosen colour entry, and the top edge uses the entry two after it.
  SetPaneForeColour(int16_t(colour + 2));
  MoveTo(h.strip.left, h.strip.top);
  LineTo(int16_t(h.strip.right - 1), h.strip.top);
  SetPaneForeColour(selected ? kSelectedHeaderTextColour : kHeaderTextColour);
  // On a monochrome screen the text colour is forced to black.
  if (!IsColourScreen()) ForeColor(blackColor);
}

}  // namespace

void GetViewModeTitle(int16_t mode, Str255 title) {
  title[0] = 0;
  if (mode >= 0 && mode <= kGreatestTitledViewMode) GetIndString(title, kViewModeTitles, int16_t(mode + 1));
}

bool GetPaneHeaderRect(Rect* strip) { return GetPaneHeaderRectOf(gCurrentPaneIndex, strip); }

bool GetPaneHeaderRectOf(int16_t index, Rect* strip) {
  Rect bounds{};
  if (gMainEditorRecord.window) GetWindowPortBounds(gMainEditorRecord.window, &bounds);
  int16_t line = gStandardLineHeight;
  // The index is clamped to the array, so an out-of-range index reads the first or last slot.
  int16_t divider = int16_t(gEditorPanes[std::clamp<int16_t>(index, 0, kMaxEditorPanes - 1)].top);
  *strip = Rect{int16_t(divider - line - 5), bounds.left, divider, int16_t(bounds.right - kScrollBarInset)};
  return gMainEditorRecord.window && strip->top < bounds.bottom - kHeaderBottomMargin;
}

Rect GetPaneHeaderColumnRect(const Rect& strip, int16_t line, int16_t column) {
  // This is the same offset as ColumnX, recomputed here because no Header is at hand.
  auto at = [&](int16_t offset) { return int16_t(strip.left + 4 * line + offset); };
  switch (column) {
    case kHeaderTitleColumn:
      return Rect{strip.top, int16_t(strip.left + kHeaderTitleLeft), strip.bottom, int16_t(strip.left + kHeaderTitleRight)};
    case kHeaderModeColumn: return Rect{strip.top, at(kModeColumn), strip.bottom, int16_t(at(kModeColumn) + kModeColumnWidth)};
    case kHeaderOutputColumn:
      return Rect{strip.top, at(kOutputColumn), strip.bottom, int16_t(at(kOutputColumn) + kOutputColumnWidth)};
    case kHeaderLengthColumn: return Rect{strip.top, at(kLengthColumn), strip.bottom, at(kLengthColumnEnd)};
    case kHeaderChainColumn: {
      // The chain column stops 16 pixels short of the main window's right edge.
      int16_t right = int16_t(std::min<int32_t>(at(kChainColumn) + kChainColumnWidth, GetMainWindowRight() - 16));
      return Rect{strip.top, at(kChainColumn), strip.bottom, right};
    }
    // An unknown column gives an empty rect, which DrawTextAt rejects.
    default: return Rect{};
  }
}

Rect GetPaneHeaderButtonRect(const Rect& strip, int16_t line, int16_t button) {
  // Buttons sit side by side, one line height each. With a 12-pixel line, button 2 starts 127 + 24
  // = 151 pixels in.
  int16_t left = int16_t(strip.left + kHeaderButtonsLeft + button * line);
  return Rect{int16_t(strip.top + 2), left, int16_t(strip.top + 2 + line), int16_t(left + line)};
}

Rect GetPaneHeaderCloseBox(const Rect& strip, int16_t line) {
  if (gEditorPaneCount <= 1) return Rect{};
  // The side is line - 2, capped at 9, e.g. 9 for a 12-pixel line and 6 for an 8-pixel line.
  int16_t size = int16_t(std::min<int16_t>(int16_t(line - 2), 9));
  return Rect{int16_t(strip.top + 2), int16_t(strip.right - size - 4), int16_t(strip.top + 2 + size), int16_t(strip.right - 4)};
}

Rect GetPaneHeaderCollapseBox(const Rect& strip, int16_t line) {
  Rect box = GetPaneHeaderCloseBox(strip, line);
  if (box.right <= box.left) return box;
  // The close box is shifted left by its width plus a 4-pixel gap. An empty close box passes
  // through unchanged.
  int16_t step = int16_t(box.right - box.left + 4);
  return Rect{box.top, int16_t(box.left - step), box.bottom, int16_t(box.right - step)};
}

Rect GetPaneHeaderModeField() {
  Rect strip{};
  if (gEditorPaneCount <= 0 || !GetPaneHeaderRect(&strip)) return Rect{};
  Header h{};
  h.strip = strip;
  h.line = gStandardLineHeight;
  // This uses the drawn mode column's left edge but clips the right edge to the strip, unlike
  // GetPaneHeaderColumnRect.
  int16_t left = ColumnX(h, kModeColumn);
  return Rect{strip.top, left, strip.bottom, int16_t(std::min<int32_t>(left + kModeColumnWidth, strip.right))};
}

void DrawPaneHeader(bool isCurrent) {
  (void)isCurrent;
  Header h{};
  if (gEditorPaneCount <= 0 || !GetPaneHeaderRect(&h.strip)) return;
  h.pane = &gEditorPanes[gCurrentPaneIndex];
  h.line = gStandardLineHeight;
  h.baseline = int16_t(h.strip.bottom - 4);
  // A pane with no song also gets no track, so only instrument fields, if any, are drawn.
  h.track = IsInstrumentPane(*h.pane) || !gCurrentSong ? nullptr : gCurrentTrack;
  h.instrument = PaneInstrument();
  // A pane counts as selected when its track entry is selected or its bit in gPaneVisitMask is
  // set.
  bool selected = (h.track && IsTrackEntrySelected(h.track)) || (gPaneVisitMask & (1u << gCurrentPaneIndex));
  RestoreDefaultTextFont();
  DrawStrip(h, selected);
  DrawClassicSeparators(h);
  // The text colour is set again because the separators leave the fore colour black.
  SetPaneForeColour(selected ? kSelectedHeaderTextColour : kHeaderTextColour);
  if (!IsColourScreen()) ForeColor(blackColor);
  DrawTitle(h);
  DrawModeColumn(h);
  // In tempo lane mode only the title, the mode column and the close box are drawn.
  if (gCurrentViewMode != kTempoLaneMode) {
    DrawOutputColumn(h);
    DrawLengthColumn(h);
    DrawButtons(h);
    DrawChainColumn(h);
  }
  DrawCloseBoxAndGrip(h);
  ForeColor(blackColor);
  ClipToPortBounds();
}

bool DragPaneDivider(int16_t index, Point start) {
  if (index <= 0 || index >= gEditorPaneCount || !gMainEditorRecord.window) return false;
  // The header rect is computed only for the current pane, so the target pane is made current
  // briefly and the previous one restored.
  int16_t saved = gCurrentPaneIndex;
  SelectEditorPaneIndex(index);
  Rect strip;
  GetPaneHeaderRect(&strip);
  SelectEditorPaneIndex(saved);
  Rect bounds;
  GetWindowPortBounds(gMainEditorRecord.window, &bounds);
  // The outline may move no higher than the previous pane's top and no lower than the window's
  // bottom.
  Rect limit{int16_t(gEditorPanes[index - 1].top), bounds.left, bounds.bottom, bounds.right};
  RgnHandle outline = NewRgn();
  RectRgn(outline, &strip);
  SInt32 offset = DragGrayRgn(outline, start, &limit, &bounds, kVerticalDragOnly, nullptr);
  DisposeRgn(outline);
  // DragGrayRgn returns the vertical offset in the high word. 0x8000 there means the mouse was
  // released outside the slop rect, which counts as no move.
  int16_t dv = int16_t(uint32_t(offset) >> 16);
  if (dv == 0 || uint16_t(dv) == 0x8000) return false;
  // The new top is held at or below the previous pane's top, e.g. previous top 100, this top 150
  // and dv = -70 give 100.
  gEditorPanes[index].top = uint16_t(std::max<int32_t>(gEditorPanes[index].top + dv, gEditorPanes[index - 1].top));
  LayoutEditorPanes();
  UpdateAllPaneScrollers();
  return true;
}

bool IsTrackSwitchOn(const uint8_t* track, TrackSwitch which) {
  if (!track) return false;
  switch (which) {
    case kSwitchRecord: return (track[kTrackModeFlags] & kTrackModeArmed) != 0;
    case kSwitchMute: return (track[kTrackFlags] & kTrackFlagMute) != 0;
    case kSwitchSolo: return (track[kTrackFlags] & kTrackFlagSolo) != 0;
  }
  return false;
}

void DrawLoopSwitchMark(const Rect& box, uint8_t* track) {
  if (track && (TrackEntryView(track).Flags() & kTrackFlag40))
    DrawBitmapResource(nullptr, box.left, box.top, 0, TrackEntryView(track).SectionList() ? kSectionsBitmap : kPatternBitmap);
}

void DrawSwitchBox(const Rect& box, char letter, bool on) {
  EraseRect(&box);
  FrameRect(&box);
  if (on) {
    // With the box painted, srcBic clears the letter's pixels out of the fill. srcOr is restored
    // afterwards in both states.
    PaintRect(&box);
    TextMode(srcBic);
  }
  // The letter is centred horizontally, e.g. a 12-wide box and a 6-wide letter give left + 3.
  MoveTo(int16_t(box.left + (box.right - box.left - CharWidth(letter)) / 2), int16_t(box.bottom - 2));
  DrawChar(letter);
  TextMode(srcOr);
}

// The names of the rack's plug-ins joined by ",", until the text is as wide as width; false
// when the rack runs no chain (none, its inserts off, or shared).
void GetTrackChainColumnText(int16_t width, Str255 text) {
  text[0] = 0;
  // When the track's rack runs a chain, the names are kept. With no valid current track the text
  // stays empty.
  if (!HasValidCurrentTrack() || GetChainNamesText(GetTrackInsertRack(), width, text)) return;
  uint8_t kind = TrackEntryView(gCurrentTrack).OutputKind();
  // With no chain, a ready audio track gets item 8 of list 214, any other non-instrument track
  // gets item 7, and an instrument track stays empty.
  if (kind == kAudioTrackOutputKind && IsTrackAudioReady()) GetIndString(text, kChainTexts, 8);
  else if (kind != kInstrumentTrackOutputKind) GetIndString(text, kChainTexts, 7);
}

bool GetChainNamesText(Handle rack, int16_t width, Str255 text) {
  text[0] = 0;
  // A handle that is not an insert rack, or a rack with its inserts off, gives false and an empty
  // text.
  if (!IsInsertRack(rack) || (GetRackFlags(rack) & kRackFlagInsertsOff)) return false;
  uint32_t head = GetRackChainHead(rack);
  if (!head) return false;
  // The width test runs before each name is added, so the last name may pass the width;
  // DrawTextAt's clip cuts it.
  for (int32_t n = 0; n < kMaxChainNames && StringWidth(text) < width; ++n) {
    const PluginInstance* plugin = GetChainPlugin(head, n);
    if (!plugin) break;
    uint8_t name[kPluginInstanceNameBytes];
    GetPluginInstanceName(plugin, name);
    // A comma goes before every name after the first, and is dropped once the text is full.
    if (n > 0 && text[0] < 255) text[++text[0]] = ',';
    // Each copy takes only what fits in 255 bytes, so text[0] never wraps.
    int32_t room = std::min<int32_t>(name[0], 255 - text[0]);
    std::memcpy(text + text[0] + 1, name + 1, size_t(room));
    text[0] = uint8_t(text[0] + room);
  }
  return true;
}
