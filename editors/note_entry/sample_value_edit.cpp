/*
 * Edits single sample values of the current track at the lowest zoom. A click within a few pixels
 * of a sample's mark either drags the value up and down (arrow) or opens a small text editor over
 * the click (pencil). The value is converted through a per-format scale and drawn beside the mouse
 * in inverting mode while dragged. It is written for one channel through RunUndoableEdit, with a
 * SampleEditStep read by ApplySampleEdit.
 */
#include "editors/note_entry/sample_value_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/recording/audio_file_header.h"
#include "base/error_report.h"
#include "editors/note_entry/editor_clicks.h"
#include "editors/note_entry/region_edge_drag.h"
#include "editors/timeline/timeline_axis.h"
#include "editors/waveforms/sample_drawing.h"
#include "editors/waveforms/waveform_lanes.h"
#include "audio/regions/region_track_edits.h"
#include "media/processing/audio_track_commands.h"
#include "media/processing/sample_edit.h"
#include "media/track_audio/track_audio.h"
#include "platform/events/classic_events.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "song/model/media_hooks.h"
#include "song/model/song_context.h"
#include "song/model/track_settings.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"
#include "toolkit/dialogs/name_dialog.h"

namespace {

// A click counts as on a mark when it is within 3 pixels of it both across and down.
constexpr int16_t kMarkReach = 3;
constexpr uint8_t kValueTextLength = 6;

struct SampleScale {
  double scale = 65536.0;     // the lane's height stands for this many values
  double fullScale = 32768.0;
  bool isFloat = false;
};

SampleScale ScaleOf(Handle record) {
  TrackAudioView v = ViewTrackAudio(record);
  SampleScale s;
  s.isFloat = v.Encoding() == kFormatFloat32;
  if (s.isFloat) {
    s.scale = 2.0, s.fullScale = 1.0;
  } else {
    // Integer formats spread 2^bits values over the lane, with a full scale of half that: 16 bits
    // give 65536 and 32768. Float samples use 2 and 1.
    int32_t bits = std::clamp<int32_t>(v.BitsPerSample(), 8, 32);
    s.scale = std::ldexp(1.0, bits), s.fullScale = std::ldexp(1.0, bits - 1);
  }
  return s;
}

bool NearMark(Point where, Point mark) {
  return std::abs(where.h - mark.h) <= kMarkReach && std::abs(where.v - mark.v) <= kMarkReach;
}

// The value as the readout and the editor show it: at most six characters.
void FormatSampleValue(double value, bool isFloat, Str255 text) {
  char buffer[32];
  if (isFloat) std::snprintf(buffer, sizeof buffer, "%.4f", value);
  else std::snprintf(buffer, sizeof buffer, "%.0f", value);
  // Longer text is cut, not rounded: -0.5 as a float gives "-0.5000" and shows as "-0.500".
  size_t n = std::min<size_t>(std::strlen(buffer), kValueTextLength);
  text[0] = uint8_t(n);
  std::memcpy(text + 1, buffer, n);
}

// The value under the mouse drawn beside it, in inverting mode so that drawing it again
// takes it away.
void DrawDraggedSampleValue(Point at, double value, bool isFloat) {
  Str255 text;
  FormatSampleValue(value, isFloat, text);
  TextMode(srcXor);
  MoveTo(int16_t(at.h + 8), int16_t(at.v - 4));
  DrawString(text);
  TextMode(srcOr);
}

// Follows the mouse up and down from the sample's mark; the value of the release, or false
// when the mouse came back to where it was pressed.
bool DragSampleValue(const WaveLane& lane, Point mark, Point where, const SampleScale& s, double* value) {
  Point last = where;
  // The value starts from the mark's height, not the click's, and only the vertical movement since
  // the press is added, so a click slightly off the mark does not make the value jump.
  double shown = SampleValueAtY(lane, mark.v, s.scale, s.fullScale);
  DrawDraggedSampleValue(last, shown, s.isFloat);
  while (StillDown()) {
    Point mouse;
    GetMouse(&mouse);
    if (mouse.v == last.v && mouse.h == last.h) continue;
    DrawDraggedSampleValue(last, shown, s.isFloat);
    last = mouse;
    shown = SampleValueAtY(lane, mark.v + (last.v - where.v), s.scale, s.fullScale);
    DrawDraggedSampleValue(last, shown, s.isFloat);
  }
  DrawDraggedSampleValue(last, shown, s.isFloat);
  *value = shown;
  // Horizontal movement only moves the label, and a release at the press's height counts as no
  // change.
  return last.v != where.v;
}

// The pencil's small editor over the click: false when cancelled or not a number.
bool AskSampleValue(Point where, double current, const SampleScale& s, double* value) {
  Str255 text;
  FormatSampleValue(current, s.isFloat, text);
  Point global = where;
  LocalToGlobal(&global);
  if (!EditNameInDialog(global, text, 15)) return false;
  std::string typed(reinterpret_cast<const char*>(text + 1), text[0]);
  char* end = nullptr;
  double v = std::strtod(typed.c_str(), &end);
  // strtod takes the leading number of the text; text with no number, infinity or NaN cancels the
  // edit.
  if (end == typed.c_str() || !std::isfinite(v)) return false;
  *value = s.isFloat ? v : std::clamp(v, -s.fullScale, s.fullScale - 1.0);
  return true;
}

struct SampleEditStep {
  int64_t position = 0;
  SampleEditOperation values;
};

int32_t ApplySampleEdit(void* arg) {
  const SampleEditStep* step = static_cast<const SampleEditStep*>(arg);
  SetCurrentUndoKind(kUndoKindEdit);
  OSErr err = WriteSampleValuesAt(step->position, step->values);
  if (err != noErr) {
    ReportError(err);
    // After a failed write the current region list is normalized, and the song is still marked
    // modified.
    NormalizeCurrentRegionList();
  }
  SetSongModified();
  return 0;
}

}  // namespace

void EditSampleAt(int64_t position, Point where, const Rect& rect) {
  Handle record = GetTrackAudio();
  int32_t channels = std::clamp<int32_t>(ViewTrackAudio(record).Channels(), 1, 2);
  SampleScale s = ScaleOf(record);
  bool pencil = GetCurrentEditTool() == kPencilTool;
  SampleEditStep step;
  step.position = position;
  for (int32_t c = 0; c < channels; ++c) {
    Point mark;
    double current = 0;
    // Only the first channel whose mark is near the click is edited. A cancelled or unchanged edit
    // ends the click without an undo step.
    if (!GetSampleMark(record, rect, position, c, &mark, &current) || !NearMark(where, mark)) continue;
    double value = current;
    bool changed = pencil ? AskSampleValue(where, current, s, &value)
                          : DragSampleValue(ChannelLane(rect, c, channels), mark, where, s, &value);
    if (!changed) return;
    step.values.value[c] = float(value);
    step.values.changed[c] = true;
    break;
  }
  if (!step.values.changed[0] && !step.values.changed[1]) return;
  RunUndoableEdit(ApplySampleEdit, &step);
  InvalidateEditorWindow();
  InvalidateTrackWindow();
}

bool HandleSampleDotClick(Point where) {
  if (gZoomLevel != kLowestZoomLevel || IsAlternateRegionListActive() || !IsTrackAudioReady()) return false;
  int16_t tool = GetCurrentEditTool();
  if (tool != kArrowTool && tool != kPencilTool) return false;
  Rect rect = CurrentAudioPaneRect();
  if (where.h < rect.left) return false;
  // At this zoom, samples are four pixels apart, and adding 2 picks the nearest one: an x 9 pixels
  // past the lane's left gives (9 + 2) / 4 = 2 samples past the left edge's sample.
  int64_t position = int64_t(gTimelineLeftSample) + (where.h - rect.left + 2) / 4;
  Handle record = GetTrackAudio();
  int32_t channels = std::clamp<int32_t>(ViewTrackAudio(record).Channels(), 1, 2);
  for (int32_t c = 0; c < channels; ++c) {
    Point mark;
    double value = 0;
    if (GetSampleMark(record, rect, position, c, &mark, &value) && NearMark(where, mark)) {
      EditSampleAt(position, where, rect);
      // This returns true once a mark is hit, even when the edit is then cancelled.
      return true;
    }
  }
  return false;
}
