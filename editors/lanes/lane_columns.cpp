/*
 * Keeps one lane value per desktop pixel column in gLaneColumns and fills it as a step function.
 * Each builder calls FillColumnsToTick or FillColumnsToSample with the value that held up to a
 * time, then FillColumnsToEnd with the last value; each call returns the column where the next run
 * starts. BuildLaneColumns hands a lane kind to its builder, which writes wherever target points:
 * the values array, the reference array or a caller's scratch buffer. EnsureLaneColumnsCurrent
 * resizes the arrays and compares the recorded view state with the current one, rebuilding and
 * recording only when they differ.
 */
#include "editors/lanes/lane_columns.h"

#include <algorithm>

#include "editors/lanes/lane_scale.h"
#include "editors/timeline/lane_values.h"
#include "editors/timeline/timeline_axis.h"
#include "toolkit/drawing/screen_bounds.h"
#include "toolkit/windows/editor_panes.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"

LaneColumns gLaneColumns;

namespace {

// SizeLaneColumns and ResetLaneDragState store this in leftSample, so ColumnStateMatches fails
// unless the timeline's left sample equals it.
constexpr uint64_t kNeverMatchingPosition = 0x00000000FFFFFFFFull;

// One column per desktop pixel; an inverted rectangle gives 0 columns rather than a negative
// count.
int32_t DesktopWidth() { return std::max<int32_t>(gDesktopBounds.right - gDesktopBounds.left, 0); }

// -1 without a current track, so the recorded track can still be compared.
int32_t CurrentTrackNumber() { return gCurrentTrack ? TrackEntryView(gCurrentTrack).Number() : -1; }

// Column of an x, held in 0..count.
int32_t EndColumnOf(int64_t x, bool* atRight) {
  int64_t end = x - gTimelineFrame.originX;
  if (end >= gLaneColumns.count) {
    if (atRight) *atRight = true;
    return gLaneColumns.count;
  }
  return int32_t(std::max<int64_t>(end, 0));
}

// Writes value into target[first, end) and returns where the next run begins; with no target it
// only returns end. Channels follow only when target is the values array, so reference and scratch
// fills leave them alone. When first lies past end, nothing is written and first is returned
// (first 5, end 3 gives 5), so runs never move left.
int32_t FillTo(int32_t value, int32_t first, int32_t end, uint8_t channel) {
  LaneColumns& c = gLaneColumns;
  if (!c.target) return end;
  first = std::max(first, 0);
  for (int32_t i = first; i < end; ++i) c.target[i] = value;
  if (c.target == c.values.data())
    for (int32_t i = first; i < end; ++i) c.channels[size_t(i)] = channel;
  return std::max(end, first);
}

bool ColumnStateMatches(int32_t kind) {
  const LaneColumns& c = gLaneColumns;
  // Every field RecordLaneColumnState stores must match, and the width must too, before the built
  // columns are reused.
  return c.leftSample == gTimelineLeftSample && c.zoom == gZoomLevel && c.leftTick == gTimelineLeftTick &&
         c.kind == kind && c.pane == gCurrentPaneIndex && c.track == CurrentTrackNumber() &&
         c.controller == gLaneController && c.count == DesktopWidth();
}

}  // namespace

// Nothing happens while count and the values size both equal the width. Otherwise the three arrays
// are refilled at the new width, values and reference with kNoLaneValue and channels with 0.
void SizeLaneColumns() {
  LaneColumns& c = gLaneColumns;
  int32_t width = DesktopWidth();
  if (c.count == width && int32_t(c.values.size()) == width) return;
  // This must be read before assign, which can move the storage; a null target becomes values, and
  // a target elsewhere (a scratch buffer) is kept as it is.
  bool targetValues = c.target == c.values.data() || !c.target;
  bool targetReference = c.target && c.target == c.reference.data();
  c.values.assign(size_t(width), kNoLaneValue);
  c.reference.assign(size_t(width), kNoLaneValue);
  c.channels.assign(size_t(width), 0);
  c.count = width;
  if (targetValues) c.target = c.values.data();
  else if (targetReference) c.target = c.reference.data();
  c.leftSample = kNeverMatchingPosition;
}

// Clamped only below; LaneColumnValue handles indexes past the end.
int32_t LaneColumnIndex(int32_t x) { return std::max(x - int32_t(gTimelineFrame.originX), 0); }

// A null array or an index outside 0..count-1 gives kNoLaneValue.
int32_t LaneColumnValue(const int32_t* columns, int32_t index) {
  if (!columns || index < 0 || index >= gLaneColumns.count) return kNoLaneValue;
  return columns[index];
}

int32_t GetLaneMappingRange(int32_t kind) {
  // The plug-in parameter lane uses its scale range, truncated, when it lies in 1..1e9; every
  // other case asks GetLaneRange.
  if (kind == kLanePluginParameter && gLaneScale.scaleRange >= 1.0f && gLaneScale.scaleRange < 1.0e9f)
    return int32_t(gLaneScale.scaleRange);
  return GetLaneRange(kind);
}

int32_t GetLaneValueLimit(int32_t kind) {
  int32_t range = GetLaneMappingRange(kind);
  // For the plug-in parameter lane the range itself stays drawable. With range 100 the limit is
  // 101, so 100 is drawn; for other kinds a value equal to the range counts as no value.
  return kind == kLanePluginParameter ? range + 1 : range;
}

int32_t FillColumnsToTick(int32_t value, int32_t first, int32_t tick, uint8_t channel, bool* atRight) {
  // A tick at or past kLaneRightEdgeTick fills to the last column and sets *atRight; other ticks
  // become x relative to the lane's left tick.
  int32_t end = tick >= kLaneRightEdgeTick ? gLaneColumns.count
                                           : EndColumnOf(TimeToX(tick, gLaneScale.laneLeftTick), atRight);
  if (tick >= kLaneRightEdgeTick && atRight) *atRight = true;
  return FillTo(value, first, end, channel);
}

int32_t FillColumnsToSample(int32_t value, int32_t first, uint64_t position, uint8_t channel, bool* atRight) {
  return FillTo(value, first, EndColumnOf(SamplePositionToX(position, gTimelineLeftSample), atRight), channel);
}

int32_t FillColumnsToEnd(int32_t value, int32_t first, uint8_t channel) {
  bool atRight = false;
  // A local flag, so the caller's atRight is not touched.
  return FillColumnsToTick(value, first, kLaneRightEdgeTick, channel, &atRight);
}

// Always gives noErr; it does nothing without a target or columns. Kinds not listed fill every
// column with their value limit, which the graph walk treats as no value.
OSErr BuildLaneColumns(int32_t kind) {
  if (!gLaneColumns.target || gLaneColumns.count <= 0) return noErr;
  switch (kind) {
    case kLanePitchBend:
    case kLaneController:
    case kLaneChannelPressure:
    case kLaneProgram:
    case kLanePolyPressure: BuildEventLaneColumns(kind); break;
    case kLaneVelocity: BuildVelocityLaneColumns(); break;
    case kLaneTempo:
    case kLaneMasterVolume: BuildConductorLaneColumns(kind); break;
    case kLaneVolumeAutomation:
    case kLanePanAutomation:
    case kLaneControllerAutomation:
    case kLaneControllerAutomation2:
    case kLanePluginParameter: BuildPointLaneColumns(kind); break;
    default: FillColumnsToEnd(GetLaneValueLimit(kind), 0, 0); break;
  }
  return noErr;
}

void RecordLaneColumnState(int32_t kind) {
  LaneColumns& c = gLaneColumns;
  c.leftSample = gTimelineLeftSample;
  c.zoom = gZoomLevel;
  c.leftTick = gTimelineLeftTick;
  c.kind = kind;
  c.pane = gCurrentPaneIndex;
  c.track = CurrentTrackNumber();
  c.controller = gLaneController;
}

// The order matters. Resizing first may mark the state stale; target is pointed back at values
// before building, so a target left by a reference build is not written.
void EnsureLaneColumnsCurrent() {
  int32_t kind = GetCurrentLaneKind();
  SizeLaneColumns();
  if (ColumnStateMatches(kind)) return;
  ComputeLaneScale(kind);
  gLaneColumns.target = gLaneColumns.values.data();
  BuildLaneColumns(kind);
  RecordLaneColumnState(kind);
}

void ResetLaneDragState() { gLaneColumns.leftSample = kNeverMatchingPosition; }

// Builds pitch bend into reference from the timeline's left tick instead of the lane's. It then
// restores target and laneLeftTick, so the shown lane is untouched; no channels are written, since
// target is not values.
void BuildBendReferenceColumns() {
  LaneColumns& c = gLaneColumns;
  SizeLaneColumns();
  if (c.count <= 0) return;
  int32_t* saved = c.target;
  int32_t savedLeft = gLaneScale.laneLeftTick;
  gLaneScale.laneLeftTick = gTimelineLeftTick;
  c.target = c.reference.data();
  BuildEventLaneColumns(kLanePitchBend);
  c.target = saved;
  gLaneScale.laneLeftTick = savedLeft;
}
