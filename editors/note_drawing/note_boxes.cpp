/*
 * Measures and draws one note event at a time in the current port. ComputeNoteRect turns an
 * event's pitch and time, plus the repeat offset, into gNoteRect. The draw procs, the velocity
 * stem and the note walk's right-edge test all read gNoteRect afterwards. Colour comes from the
 * channel table, switched only when the channel changes, or in one-colour mode from its first two
 * entries; ghost drawing uses a fixed gray. The file also holds the display globals the note walks
 * share and maps a y back to a pitch.
 */
#include "editors/note_drawing/note_boxes.h"

#include <algorithm>
#include <climits>

#include "editors/timeline/timeline_axis.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/screen_bounds.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/app_windows.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/track_selection.h"

Rect gNoteRect{};
NoteDrawProc gNoteDrawProc = DrawNoteBox;
uint8_t gGhostDrawing = 0;
int32_t gLoopDrawOffset = 0;
RGBColor gChannelColors[16] = {
    {0x0000, 0x0000, 0xA000}, {0xD000, 0x0000, 0x0000}, {0x3000, 0x8000, 0x3000}, {0x8000, 0x4000, 0x0000},
    {0x6000, 0x0000, 0x8000}, {0x0000, 0x7000, 0x7000}, {0xA000, 0x6000, 0x0000}, {0x4000, 0x4000, 0x4000},
    {0x0000, 0x4000, 0xD000}, {0xB000, 0x0000, 0x6000}, {0x5000, 0x7000, 0x0000}, {0x7000, 0x2000, 0x2000},
    {0x2000, 0x2000, 0x9000}, {0x0000, 0x6000, 0x4000}, {0x9000, 0x5000, 0x5000}, {0x3000, 0x3000, 0x3000}};
RGBColor gGhostColor{0xB000, 0xB000, 0xB000};
uint8_t gShowVelocity = 0;
uint8_t gShowSysExLabels = 1;
bool gDrawingDrumLane = false;

namespace {

constexpr int32_t kStemShift = 2;

bool IsEventSelected(const uint8_t* event) {
  return IsCurrentTrackSelected() && (event[kEventFlags] & kEventSelected);
}

}  // namespace

int16_t PitchRowY(int32_t pitch) {
  // Pitches are clamped to 0..131 before they index the row table, so any data byte maps to a row.
  pitch = std::clamp<int32_t>(pitch, kLowestPitchRow, kHighestPitchRow);
  return ClampToQDRange(int32_t(gNoteRowPosition[pitch]) + gTimelineFrame.top);
}

bool AreNotesInOneColour() { return (gDrawPrefs & kDrawPrefsOneNoteColour) != 0; }

void SetOneColourFore(bool selected) { RGBForeColor(&gChannelColors[selected ? kSelectedNoteColour : kPlainNoteColour]); }

void ComputeNoteRect(const uint8_t* event) {
  int64_t start = int64_t(SeqEventTime(event)) + gLoopDrawOffset;
  gNoteRect.top = PitchRowY(event[kEventData1]);
  gNoteRect.bottom = ClampToQDRange(int32_t(gNoteRect.top) + gNoteMetric);
  gNoteRect.left = TickToClampedPixel(ClampToTickRange(start));
  gNoteRect.right = TickToClampedPixel(ClampToTickRange(start + GetNoteDuration(event)));
  // A note under three pixels wide is widened from its left: left 50 and right 50 become right 52.
  if (gNoteRect.right - gNoteRect.left + 1 < kMinNoteWidth)
    gNoteRect.right = ClampToQDRange(gNoteRect.left + kMinNoteWidth - 1);
}

void DrawNoteBox(const uint8_t* event) {
  ComputeNoteRect(event);
  bool selected = IsEventSelected(event);
  // In one-colour mode on a colour screen, selection changes the colour. Otherwise a selected note
  // is drawn hollow (erased and framed), and an unselected one is painted in the current pen,
  // usually the channel colour set by the caller.
  if (AreNotesInOneColour() && IsColourScreen()) {
    SetOneColourFore(selected);
    PaintRect(&gNoteRect);
  } else if (selected) {
    EraseRect(&gNoteRect);
    FrameRect(&gNoteRect);
  } else {
    PaintRect(&gNoteRect);
  }
}

void DrawGhostNote(const uint8_t* event) {
  ComputeNoteRect(event);
  if (IsColourScreen()) {
    RGBForeColor(&gGhostColor);
    PaintRect(&gNoteRect);
  } else {
    Pattern gray;
    FillRect(&gNoteRect, GetQDGlobalsGray(&gray));
  }
  // The frame is drawn in the same ghost pen, outlining the gray box.
  FrameRect(&gNoteRect);
}

// Velocity 100 gives a 25-pixel stem; 127 gives 31.
int16_t VelocityStemHeight(int32_t velocity) { return int16_t((velocity & 0x7F) >> kStemShift); }

void DrawVelocityStem(const uint8_t* event) {
  Rect stem = gNoteRect;
  // The stem keeps the note's bottom and left and rises above its top by the stem height, so it
  // also covers the note's first column.
  stem.top = ClampToQDRange(stem.top - VelocityStemHeight(event[kEventData2]));
  stem.right = ClampToQDRange(stem.left + 1);
  PaintRect(&stem);
}

int32_t DrawNoteInChannelColor(const uint8_t* event, int32_t lastChannel) {
  int32_t channel = EventChannel(event);
  // The colour switches only when the channel differs from lastChannel; callers pass -1 to force
  // the first switch. The channel in force is returned so the next call can skip it.
  if (!AreNotesInOneColour() && IsColourScreen() && !gGhostDrawing && channel != lastChannel) {
    RGBForeColor(&gChannelColors[channel]);
    lastChannel = channel;
  }
  // A null proc draws nothing but still answers the channel.
  if (gNoteDrawProc) gNoteDrawProc(event);
  return lastChannel;
}

void SetShowVelocity(bool show) {
  if (uint8_t(show) == gShowVelocity) return;
  gShowVelocity = uint8_t(show);
  InvalAppWindowPort(&gMainEditorRecord);
}

int16_t PitchAtY(int32_t y) {
  int16_t best = 0;
  // The row chosen is the one whose top is nearest at or above y; ties keep the lower pitch. If
  // pitch 60's row starts at 200 and 61's at 194, y 197 gives 61. A y above every row answers 127.
  int32_t bestTop = INT32_MIN;
  for (int16_t p = 0; p <= 127; ++p) {
    int32_t top = PitchRowY(p);
    if (top <= y && top > bestTop) {
      bestTop = top;
      best = p;
    }
  }
  return bestTop == INT32_MIN ? int16_t(127) : best;
}
