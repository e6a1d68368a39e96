/*
 * Trims an audio region by dragging one of its handles. The handle hit is found with the lane held
 * in gScratchRect, and the edge is followed in pixels with an inverted frame until release. The
 * release pixel is turned back into a sample position clamped to the file's bounds. The change
 * runs through RunUndoableEdit with a Trim record read by ApplyTrim, and the new range becomes the
 * time selection.
 */
#include "editors/note_entry/region_edge_drag.h"

#include <algorithm>

#include "audio/regions/region_lists.h"
#include "audio/regions/region_placement.h"
#include "base/error_report.h"
#include "base/modifier_keys.h"
#include "editors/note_entry/note_readout.h"
#include "editors/panes/pane_stack.h"
#include "editors/timeline/timeline_axis.h"
#include "editors/waveforms/region_frames.h"
#include "editors/waveforms/track_waveform.h"
#include "editors/waveforms/waveform_lanes.h"
#include "media/processing/region_trim.h"
#include "media/track_audio/track_audio.h"
#include "platform/events/classic_events.h"
#include "platform/memory/byte_order.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "song/conductor/sample_position.h"
#include "song/events/time_selection.h"
#include "song/model/audio_region.h"
#include "song/model/song_context.h"
#include "song/model/track_settings.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"
#include "toolkit/drawing/scratch_rect.h"

namespace {

// This stands for an end with no limit, in which case the drag's right bound becomes pixel 32000.
constexpr int64_t kNoEndLimit = INT64_MAX / 4;

struct Trim {
  int32_t index = -1;
  int64_t oldStart = 0, oldEnd = 0, newStart = 0, newEnd = 0;
  uint32_t dataOffset = 0;
};

// The column the region frames draw a position at.
int16_t SampleToPixel(int64_t position, float rate) {
  // Negative positions count as 0, and ticks past INT32_MAX are clamped before the column is
  // taken.
  int64_t tick = SamplePositionToTick(std::max<int64_t>(position, 0), rate);
  return TickColumn(int32_t(std::min<int64_t>(tick, INT32_MAX)), gTimelineLeftTick, gZoomLevel, gTimelineFrame.originX);
}

int64_t PixelToSample(int16_t x, float rate) { return TickToSamplePosition(XToTimeUnclamped(x), rate); }

void FrameDragged(const Rect& lane, int16_t left, int16_t right) {
  // The frame stays at least one pixel wide even when the dragged edge reaches the fixed one.
  Rect r{int16_t(lane.top + 2), left, int16_t(lane.bottom - 1), std::max<int16_t>(right, int16_t(left + 1))};
  FrameRect(&r);
}

// Follows the mouse while the button is down: the edge's pixel within [low, high].
int16_t TrackEdge(const Rect& lane, int16_t fixed, int16_t edge, int32_t which, int16_t low, int16_t high) {
  // With the gray pattern in XOR mode, drawing a frame twice removes it. Each step therefore
  // erases the old frame before drawing the new one, and the last frame is erased after release.
  PenMode(patXor);
  Pattern gray;
  PenPat(GetQDGlobalsGray(&gray));
  auto frame = [&](int16_t at) { FrameDragged(lane, which == 0 ? at : fixed, which == 0 ? fixed : at); };
  // The readout shows the song time under the edge.
  auto readout = [](int16_t at) { DrawNoteReadout(XToTime(at), kNoReadoutValue, kNoReadoutEnd, kNoReadoutVelocity); };
  frame(edge);
  readout(edge);
  while (StillDown()) {
    Point mouse;
    GetMouse(&mouse);
    int16_t at = std::clamp(mouse.h, low, high);
    if (at == edge) continue;
    frame(edge);
    edge = at;
    frame(edge);
    readout(edge);
  }
  frame(edge);
  PenNormal();
  return edge;
}

int32_t ApplyTrim(void* arg) {
  const Trim* t = static_cast<const Trim*>(arg);
  SetCurrentUndoKind(kUndoKindEdit);  // without a kind the step could not be undone
  Handle list = ViewTrackAudio(GetTrackAudio()).Regions();
  // An error is reported, but the song is still marked modified and the step still returns 0.
  OSErr err = ReplaceWithTrimmedRegion(t->index, list, t->dataOffset, t->oldStart, t->oldEnd, t->newStart,
                                       t->newEnd - t->newStart);
  if (err != noErr) ReportError(err);
  SetSongModified();
  return 0;
}

}  // namespace

void DragRegionEdge(int64_t position, const Rect& lane, int32_t index, int32_t which) {
  Handle record = GetTrackAudio();
  Handle list = ViewTrackAudio(record).Regions();
  if (!list || index < 0 || index >= CountAudioRegions(list)) return;
  float rate = TrackAudioRate(record);
  // Option widens only the end edge's limit; a start edge always stays within the file's span.
  bool unlimited = which == 1 && IsOptionModifierDown();
  const uint8_t* region = RegionRecord(list, index);
  int32_t bytesPerFrame = std::max<int32_t>(region[kRegionBytesPerFrameAt], 1);
  int64_t before = 0, fileFrames = 0;
  GetRegionFileSpan(region, &before, &fileFrames);
  Trim t;
  t.index = index;
  t.dataOffset = ReadU32BE(region + kRegionFileOffsetAt);
  t.oldStart = position;
  t.oldEnd = position + RegionLength(region);
  // The earliest start lies before frames ahead of the region's start and never below 0. The
  // latest end lies fileFrames past the earliest start, unless there is no limit.
  int64_t earliest = std::max<int64_t>(position - before, 0);
  int64_t latest = unlimited || fileFrames == 0 ? kNoEndLimit : earliest + fileFrames;
  int16_t startX = SampleToPixel(t.oldStart, rate), endX = SampleToPixel(t.oldEnd, rate);
  // A start may move from the earliest pixel up to the end's pixel, and an end from one pixel past
  // the start up to the latest pixel.
  int16_t low = which == 0 ? SampleToPixel(earliest, rate) : int16_t(startX + 1);
  int16_t high = which == 0 ? endX : (latest == kNoEndLimit ? int16_t(32000) : SampleToPixel(latest, rate));
  int16_t from = which == 0 ? startX : endX;
  int16_t to = TrackEdge(lane, which == 0 ? endX : startX, from, which, low, high);
  if (to == from) return;
  t.newStart = t.oldStart;
  t.newEnd = t.oldEnd;
  if (which == 0) {
    t.newStart = std::clamp(PixelToSample(to, rate), earliest, t.oldEnd);
    int64_t moved = t.oldStart - t.newStart;
    // The file offset follows the start: moving it 100 frames earlier with 4 bytes per frame
    // lowers the offset by 400, while a later start raises it.
    t.dataOffset = uint32_t(int64_t(t.dataOffset) - moved * bytesPerFrame);
  } else {
    t.newEnd = std::min(PixelToSample(to, rate), latest);
  }
  // A range of no length, which the clamping can produce, is not applied.
  if (t.newStart >= t.newEnd) return;
  RunUndoableEdit(ApplyTrim, &t);
  SetTimeRangeFromSamples(uint64_t(t.newStart), uint64_t(t.newEnd), rate);
  InvalidateTrackWindow();
  InvalidateEditorWindow();
}

Rect CurrentAudioPaneRect() {
  Rect saved = gScratchRect;
  // LoadCurrentPaneRect writes gScratchRect, so the caller's value is saved and then restored.
  LoadCurrentPaneRect();
  gScratchRect.bottom = int16_t(gScratchRect.bottom - 1);
  gScratchRect.left = gTimelineFrame.originX;
  Rect lane = gScratchRect;
  gScratchRect = saved;
  return lane;
}

bool HitPaneRegionHandle(Point where, int32_t* index) {
  Rect saved = gScratchRect;
  gScratchRect = CurrentAudioPaneRect();
  bool hit = HitRegionHandle(where, false, index);
  gScratchRect = saved;
  return hit;
}

bool HandleRegionHandleClick(Point where) {
  if (!gRegionDisplay) return false;
  Rect saved = gScratchRect;
  Rect lane = CurrentAudioPaneRect();
  gScratchRect = lane;
  int32_t index = -1;
  bool hit = HitRegionHandle(where, true, &index);
  Handle record = GetTrackAudio();
  Handle list = ViewTrackAudio(record).Regions();
  int64_t start = 0, end = 0;
  int32_t which = 0;
  if (hit) {
    RegionSpan(list, index, &start, &end);
    Rect r, a, b;
    GetRegionRect(gZoomLevel, gTimelineLeftTick, start, end, TrackAudioRate(record), &r);
    GetRegionHandleRects(r, &a, &b);
    // A click inside the first rectangle from GetRegionHandleRects moves the start, and any other
    // hit moves the end.
    which = PtInRect(where, &a) ? 0 : 1;
  }
  // The caller's gScratchRect is restored before the drag, which receives the lane as an argument
  // instead.
  gScratchRect = saved;
  if (!hit) return false;
  DragRegionEdge(start, lane, index, which);
  return true;
}
