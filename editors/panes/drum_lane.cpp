/*
 * Draws the current pane's track as a drum lane and gives the rectangles its notes occupy.
 * DrawDrumLane clips to the rows below the caption band, draws grid lines, then walks the notes
 * with gNoteDrawProc set to the wide view's bar or the narrow view's diamond; each of those leaves
 * the note's rect in gNoteRect. Colours go through UseColour, which skips setting the fore colour
 * when it equals the last one set, a cache reset at each walk. A note whose pitch has no drum-map
 * row sets gNoteWithoutRow, which makes DrawDrumLane load the drum set and walk once more.
 */
#include "editors/panes/drum_lane.h"

#include <algorithm>

#include "editors/lanes/lane_drawing.h"
#include "editors/note_drawing/note_boxes.h"
#include "editors/note_drawing/track_note_walk.h"
#include "editors/panes/drum_list_names.h"
#include "editors/timeline/timeline_axis.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_drum_map.h"
#include "song/prefs/device_sets.h"
#include "toolkit/drawing/color_helpers.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/editor_panes.h"

namespace {

// Velocity levels are clamped into 0..5 before either colour table is indexed.
constexpr int32_t kLevels = 6;
// The level colours, loudest first; the second set marks selected notes.
constexpr RGBColor kLevelColours[kLevels] = {
    {0xE000, 0x1000, 0x1000}, {0xE000, 0x7000, 0x1000}, {0xD000, 0xB000, 0x1000},
    {0x3000, 0xA000, 0x3000}, {0x2000, 0x7000, 0xD000}, {0x6000, 0x4000, 0xB000}};
constexpr RGBColor kSelectedLevelColours[kLevels] = {
    {0x6000, 0x0000, 0x0000}, {0x6000, 0x3000, 0x0000}, {0x5800, 0x4800, 0x0000},
    {0x0800, 0x4000, 0x0800}, {0x0000, 0x2800, 0x6000}, {0x2800, 0x1000, 0x5000}};
// The lightness change AdjustColorLightness applies to the level colour for the lighter extra bar.
constexpr int32_t kLightBarDelta = 0x3000;

// Set by NoteHasRow during a walk and cleared by DrawDrumLane before each walk.
bool gNoteWithoutRow = false;
// The colour UseColour last set; reset before every walk.
RGBColor gLastColour{1, 1, 1};

bool IsWideView() { return gCurrentViewMode == kWideDrumViewMode; }

// A note counts as selected only when its track is selected as well.
bool IsSelected(const uint8_t* e) { return IsCurrentTrackSelected() && (e[kEventFlags] & kEventSelected); }

bool SameColour(const RGBColor& a, const RGBColor& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

void UseColour(const RGBColor& c) {
  if (SameColour(c, gLastColour)) return;
  gLastColour = c;
  RGBForeColor(&c);
}

const RGBColor& LevelColour(const uint8_t* e, uint8_t velocity) {
  int16_t level = std::clamp<int16_t>(GetVelocityLevel(velocity, 0), 0, kLevels - 1);
  return IsSelected(e) ? kSelectedLevelColours[level] : kLevelColours[level];
}

// The lane colour blended toward the level colour by velocity: 10 % at velocity 0, all of it
// at 127.
RGBColor BlendedColour(const uint8_t* e, uint8_t velocity) {
  RGBColor lane, out;
  RGB8ToRGBColor(gLaneBackdropColour, &lane);
  // Weight = low 7 bits * 90 / 127 + 10: velocity 64 gives 45 + 10 = 55.
  BlendRGB(&out, &lane, &LevelColour(e, velocity), (velocity & 0x7F) * 90 / 127 + 10);
  return out;
}

bool NoteHasRow(uint8_t note) {
  const uint8_t* map = GetTrackDrumMap(gCurrentTrack);
  // A track without a drum map, or a note on row 0, has no row.
  if (map && map[kDrumMapRowOfNote + (note & 0x7F)] != 0) return true;
  gNoteWithoutRow = true;
  return false;
}

// The wide view's bar, first a lighter one for a velocity that carries an extra amount.
void DrawDrumNoteBar(const uint8_t* e) {
  if (!NoteHasRow(e[kEventData1])) return;
  uint8_t velocity = e[kEventData2];
  // The loop repeat's offset is added in 64 bits and capped at INT32_MAX.
  int32_t tick = int32_t(std::min<int64_t>(int64_t(SeqEventTime(e)) + gLoopDrawOffset, INT32_MAX));
  // Bit 7 marks a velocity extended by data byte 3: a low velocity of 100 plus 40 gives min(127,
  // 140) = 127 for the light bar.
  if (velocity & 0x80) {
    uint8_t extended = uint8_t(std::min(127, (velocity & 0x7F) + e[kEventData3]));
    Rect light;
    GetDrumNoteRect(gCurrentTrack, tick, extended, e[kEventData1], GetNoteDuration(e), &light);
    RGBColor c = LevelColour(e, velocity);
    AdjustColorLightness(&c, kLightBarDelta);
    if (IsColorDrawingOn()) UseColour(c);
    // Painted first, so the real bar, rising from the same row bottom by the smaller velocity,
    // paints over its lower part.
    PaintRect(&light);
  }
  GetDrumNoteRect(gCurrentTrack, tick, velocity, e[kEventData1], GetNoteDuration(e), &gNoteRect);
  // Without colour drawing, the bar is painted in the current pen colour with no level colour.
  if (!IsColorDrawingOn()) {
    PaintRect(&gNoteRect);
    return;
  }
  if (gDrawPrefs & kDrawPrefsOneNoteColour) UseColour(BlendedColour(e, velocity));
  else UseColour(LevelColour(e, velocity));
  PaintRect(&gNoteRect);
}

// The narrow view's diamond of the note at tick: centred on the tick's x in its row, its size
// falling with the velocity level.
Rect DiamondRect(const uint8_t* e, int32_t tick, int16_t* centreX = nullptr, int16_t* centreY = nullptr) {
  Rect row;
  GetDrumNoteRect(gCurrentTrack, tick, 127, e[kEventData1], 0, &row);
  int16_t level = GetVelocityLevel(e[kEventData2], 0);
  // Size falls with level and is never below 2: a row height of 9 at level 2 gives 8 * 6 / 8 = 6
  // pixels.
  int16_t size = int16_t(std::max(2, (GetDrumRowHeight() - 1) * (kLevels + 2 - level) / (kLevels + 2)));
  // The centre x is the row rect's left edge, the tick's pixel, because the rect is asked for at
  // length 0.
  int16_t cx = row.left, cy = int16_t(row.bottom - GetDrumRowHeight() / 2);
  if (centreX) *centreX = cx;
  if (centreY) *centreY = cy;
  // An odd size puts the extra pixel below and to the right: size 5 spans cy - 2 to cy + 3.
  return Rect{int16_t(cy - size / 2), int16_t(cx - size / 2), int16_t(cy + (size + 1) / 2), int16_t(cx + (size + 1) / 2)};
}

// The narrow view's mark at the note's start: a diamond whose size falls with the velocity
// level; the repeats of a looping track draw it hollow.
void DrawDrumNoteMark(const uint8_t* e) {
  if (!NoteHasRow(e[kEventData1])) return;
  int32_t tick = int32_t(std::min<int64_t>(int64_t(SeqEventTime(e)) + gLoopDrawOffset, INT32_MAX));
  int16_t cx = 0, cy = 0;
  gNoteRect = DiamondRect(e, tick, &cx, &cy);
  SetDrumNoteColour(e, e[kEventData2], 0);
  PolyHandle diamond = OpenPoly();
  MoveTo(cx, gNoteRect.top);
  LineTo(gNoteRect.right, cy);
  LineTo(cx, gNoteRect.bottom);
  LineTo(gNoteRect.left, cy);
  LineTo(cx, gNoteRect.top);
  ClosePoly();
  if (gGhostDrawing) FramePoly(diamond);
  else PaintPoly(diamond);
  KillPoly(diamond);
}

void WalkDrumNotes() {
  gNoteDrawProc = IsWideView() ? DrawDrumNoteBar : DrawDrumNoteMark;
  // Reset so that a colour set outside the walk is not mistaken for the cached one.
  gLastColour = RGBColor{1, 1, 1};
  gDrawingDrumLane = true;
  // kTrackFlag40 picks DrawLoopedTrackNotes over DrawTrackNotes.
  if (gCurrentTrack && (TrackEntryView(gCurrentTrack).Flags() & kTrackFlag40)) DrawLoopedTrackNotes();
  else DrawTrackNotes();
  gDrawingDrumLane = false;
  // Leaves the fore colour black for drawing after the lane.
  ForeColor(blackColor);
}

}  // namespace

bool GetDrumNoteRect(const uint8_t* track, int32_t tick, uint8_t velocity, uint8_t note, int32_t length, Rect* out) {
  *out = Rect{0, 0, 0, 0};
  const uint8_t* map = GetTrackDrumMap(track);
  // The map is read only when it exists and gives a nonzero row; out stays empty otherwise.
  int32_t row = map ? map[kDrumMapRowOfNote + (note & 0x7F)] : 0;
  if (row == 0) return false;
  Rect r = GetDrumRowRect(row);
  bool tall = (map[kDrumMapNoteFlags + (note & 0x7F)] & kDrumNoteTallRow) != 0;
  // Tall rows scale with velocity: a 20-pixel row at velocity 64 gets 20 * 64 / 127 = 10 pixels
  // from the bottom.
  if (tall) r.top = int16_t(r.bottom - (r.bottom - r.top) * (velocity & 0x7F) / 127);
  r.bottom = int16_t(r.bottom - 1);
  r.left = TickToClampedPixel(tick);
  // The end pixel minus 1, but at least one past left: a length of 0 gives right = left + 1.
  r.right = int16_t(std::max<int32_t>(TickToClampedPixel(ClampToTickRange(int64_t(tick) + length)) - 1, r.left + 1));
  *out = r;
  return tall;
}

bool GetDrumNoteMarkRect(const uint8_t* e, Rect* out) {
  *out = Rect{0, 0, 0, 0};
  const uint8_t* map = GetTrackDrumMap(gCurrentTrack);
  if (!map || map[kDrumMapRowOfNote + (e[kEventData1] & 0x7F)] == 0) return false;
  // Uses the note's own time, with no loop repeat's offset.
  int32_t tick = int32_t(std::min<uint32_t>(SeqEventTime(e), INT32_MAX));
  if (!IsWideView()) *out = DiamondRect(e, tick);
  else GetDrumNoteRect(gCurrentTrack, tick, e[kEventData2], e[kEventData1], GetNoteDuration(e), out);
  return true;
}

void SetDrumNoteColour(const uint8_t* event, uint8_t velocity, int16_t base) {
  if (!IsColorDrawingOn()) return;
  if (gDrawPrefs & kDrawPrefsOneNoteColour) {
    UseColour(gChannelColors[IsSelected(event) ? kSelectedNoteColour : kPlainNoteColour]);
    return;
  }
  int16_t level = std::clamp<int16_t>(GetVelocityLevel(velocity, base), 0, kLevels - 1);
  UseColour(IsSelected(event) ? kSelectedLevelColours[level] : kLevelColours[level]);
}

void DrawDrumGridLines() {
  const uint8_t* map = GetTrackDrumMap(gCurrentTrack);
  if (!map) return;
  Pattern gray;
  PenPat(GetQDGlobalsGray(&gray));
  int16_t left = gTimelineFrame.originX, right = gScratchRect.right;
  if (IsWideView()) {
    // Rows from the first visible one up to the map's row count, capped at 127, stopping at the
    // first row below the scratch rect.
    for (int32_t row = GetFirstVisibleDrumRow(); row <= std::min<int32_t>(map[kDrumMapRowCount], 127); ++row) {
      Rect r = GetDrumRowRect(row);
      if (r.top >= gScratchRect.bottom) break;
      MoveTo(left, int16_t(r.bottom - 1));
      LineTo(right, int16_t(r.bottom - 1));
    }
  } else {
    int16_t height = GetDrumRowHeight();
    // A line at the bottom pixel of each row-height band, starting with the first visible row.
    for (int32_t y = GetDrumRowTop(GetFirstVisibleDrumRow()) + height - 1; y < gScratchRect.bottom; y += height) {
      MoveTo(left, int16_t(y));
      LineTo(right, int16_t(y));
    }
  }
  // Undoes the gray pattern set above.
  PenNormal();
}

void DrawDrumLane() {
  if (!gCurrentTrack || !GetTrackDrumMap(gCurrentTrack)) return;
  // The rows scrolled above the list stay hidden under its caption band.
  Rect rows = gScratchRect;
  // The clip's top is the first visible row's top, held inside the scratch rect.
  rows.top = int16_t(std::clamp<int32_t>(GetDrumRowTop(GetFirstVisibleDrumRow()), rows.top, rows.bottom));
  ClipRect(&rows);
  DrawDrumGridLines();
  gNoteWithoutRow = false;
  WalkDrumNotes();
  // Loading the drum set is tried once per draw; notes still without a row after it are skipped.
  if (gNoteWithoutRow) {
    LoadDrumSetForCurrentOutput();
    gNoteWithoutRow = false;
    WalkDrumNotes();
  }
  // Restores the scratch-rect clip narrowed above.
  ClipToScratchRect();
}
