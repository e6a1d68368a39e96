/*
 * Applies set, add, percent and ramp to the automation points of one lane target in a rack's point
 * list, or to the master-volume records. GetAutomationLaneTarget turns a lane into a target with
 * its kind, plug-in, parameter and value range. ReadPointUnits and StorePointUnits convert between
 * a point's stored form and those units. ApplyAutomationValueEdit runs RunAutomationEdit as one
 * undoable step, which edits master volume, the focused bus or master rack once, or each selected
 * track's rack. The operation and its values come from gValueOperation and gControllerEditState,
 * which must be filled before the step runs.
 */
#include "editing/transforms/automation_value_transform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "editing/transforms/controller_value_transform.h"
#include "editors/automation/focused_plugin.h"
#include "editors/timeline/lane_values.h"
#include "platform/memory/memory.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/host/plugin_parameters.h"
#include "base/arithmetic.h"
#include "toolkit/windows/editor_panes.h"
#include "song/conductor/conductor_edits.h"
#include "song/conductor/conductor_lock_state.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/sample_position.h"
#include "song/events/time_selection.h"
#include "song/instruments/instrument_volumes.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/model/song_context.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/track_iterators.h"
#include "song/model/track_length.h"
#include "song/undo/undo_rack_states.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"
#include "song/model/window_redraw.h"
#include "base/error_report.h"
#include "editing/transforms/transform_frame.h"

namespace {

// Ramp points are spaced rate / 200 samples apart, e.g. 220 samples at 44100 Hz.
constexpr double kRampPointsPerSecond = 200.0;
// Used when the option key was held, or when the rate gives a spacing below one sample.
constexpr int64_t kFallbackRampSpacing = 80;
constexpr int32_t kTrackEditCode = 3;

// Volume and send-level points hold a level on the volume curve; their units are curve indices.
bool IsVolumeKind(uint8_t kind) { return kind == kAutomationVolume || kind == kAutomationSendLevel; }

// The mask holds the kind's own bit, plus the controller and plug-in bits for parameter points and
// the controller bit for send points. CutPointListRange uses it to pick the points it removes.
uint32_t PointMask(const AutomationLaneTarget& t) {
  uint32_t mask = 1u << t.kind;
  if (t.kind == kAutomationParameter) mask |= kPointMaskController | kPointMaskPlugin;
  if (t.kind == kAutomationSendLevel || t.kind == kAutomationSendPan) mask |= kPointMaskController;
  return mask;
}

// Parameter points must match both the parameter and the plug-in index, and send points only the
// send index. Volume and pan points match on kind alone.
bool IsTargetPoint(const AutomationLaneTarget& t, const uint8_t* p) {
  AutomationView v{const_cast<uint8_t*>(p)};
  if (v.Kind() != t.kind) return false;
  if (t.kind == kAutomationParameter) return v.Index() == t.target && v.PluginIndex() == t.pluginIndex;
  if (t.kind == kAutomationSendLevel || t.kind == kAutomationSendPan) return v.Index() == t.target;
  return true;
}

AutomationPoint NewPoint(const AutomationLaneTarget& t, uint64_t time, float units) {
  AutomationPoint p;
  // The time is clamped to kLastPointTime so that it fits the record's 32-bit field.
  p.SetTime(uint32_t(std::min<uint64_t>(time, kLastPointTime)));
  p.SetKind(t.kind);
  if (t.kind == kAutomationParameter) p.SetPluginIndex(t.pluginIndex);
  // Only kinds numbered from kAutomationParameter up carry a target index.
  if (t.kind >= kAutomationParameter) p.SetTarget(t.target);
  StorePointUnits(t, units, &p);
  return p;
}

// Add offsets the value; any other operation scales it, e.g. 64 at 50 percent gives 32.
// StorePointUnits later clamps the result to the target's range.
float Operate(float old) {
  const ControllerEditState& s = gControllerEditState;
  return gValueOperation == kValueAdd ? old + s.addAmount : old * s.percent / 100.0f;
}

// Add and percent on the target's points from the first at or after start to before end.
void ChangePoints(Handle list, const AutomationLaneTarget& t, uint64_t start, uint64_t end) {
  // Null when no record lies at or after start, and then the list is left alone.
  uint8_t* p = FindAutomationRecord(list, start);
  if (!p) return;
  uint8_t* last = reinterpret_cast<uint8_t*>(HandleData(list)) + GetHandleSize(list);
  // Only whole records are visited. The scan ends at the end-of-points marker or at the first
  // record at or after end.
  for (; p + kAutomationRecordSize <= last; p += kAutomationRecordSize) {
    AutomationPoint point;
    // Each record is decoded from a copy and written back only when it is one of the target's
    // points.
    std::memcpy(point.bytes, p, kAutomationRecordSize);
    if (point.Time() >= kAutomationEndOfPoints || point.Time() >= end) break;
    if (!IsTargetPoint(t, p)) continue;
    StorePointUnits(t, Operate(ReadPointUnits(t, point)), &point);
    std::memcpy(p, point.bytes, kAutomationRecordSize);
  }
}

OSErr WritePoints(Handle rack, const AutomationLaneTarget& t, uint64_t start, uint64_t end, bool optionKey) {
  const ControllerEditState& s = gControllerEditState;
  AutomationListRef ref{rack};
  // Set writes a single point at start, replacing any point at the same time.
  if (gValueOperation == kValueSet) return InsertAutomationPoint(ref, NewPoint(t, start, s.setValue), kReplaceSamePoint);
  int64_t spacing = AutomationRampSpacing(GetRackSampleRate(rack), optionKey);
  double span = double(end - start);
  // Ramp writes a point every spacing samples and always ends with one exactly at end. E.g. start
  // 0, end 500, spacing 220 and a ramp of 0 to 100 give points at 0, 220, 440 and 500 with values
  // 0, 44, 88 and 100. An empty span writes one point with the end value.
  for (uint64_t at = start;; at += uint64_t(spacing)) {
    if (at > end) at = end;
    float units = span <= 0 ? s.rampEnd : float(s.rampStart + (s.rampEnd - s.rampStart) * double(at - start) / span);
    if (OSErr err = InsertAutomationPoint(ref, NewPoint(t, at, units), kReplaceSamePoint); err != noErr) return err;
    if (at == end) return noErr;
  }
}

// --- the undoable step ------------------------------------------------------------------

struct AutomationEdit {
  int32_t lane;
  bool optionKey;
  // The first error met in any rack, reported after the undoable step ends.
  OSErr result;
};

// Set and ramp write points and may make the rack; add and percent only change a rack that is there.
void EditFocusedRack(AutomationEdit* edit) {
  bool writes = gValueOperation == kValueSet || gValueOperation == kValueRamp;
  Handle rack = writes ? GetLaneRackHandle() : GetFocusedAutomationListRef().rack;
  if (!rack) return;
  AutomationLaneTarget t;
  if (!GetAutomationLaneTarget(edit->lane, rack, &t)) return;
  float rate = GetRackSampleRate(rack);
  // Selection ticks are converted at the rack's own sample rate, and a negative position becomes
  // 0.
  uint64_t start = uint64_t(std::max<int64_t>(0, TickToSamplePosition(int32_t(gTimeSelection.start.tick), rate)));
  uint64_t end = uint64_t(std::max<int64_t>(0, TickToSamplePosition(int32_t(gTimeSelection.end.tick), rate)));
  OSErr err = EditAutomationPoints(rack, t, start, end, edit->optionKey);
  // Only the first error is kept; later racks are still edited.
  if (err != noErr && edit->result == noErr) edit->result = err;
  // Playback is refreshed even when the edit failed part way.
  RefreshAutomationPlayback(rack);
}

int32_t EditTrackAutomation(void* arg) {
  // A track whose edit can't begin is skipped.
  if (BeginTrackEditChecked() != noErr) return 0;
  EditFocusedRack(static_cast<AutomationEdit*>(arg));
  // The track end is recomputed after its points change.
  ComputeTrackEnd();
  EndTrackEditWithCode(kTrackEditCode);
  return 0;
}

int32_t EditMasterVolume() {
  const ControllerEditState& s = gControllerEditState;
  MasterVolumeEditValues values;
  values.amount = s.addAmount;
  values.rampFirst = s.rampStart;
  values.rampLast = s.rampEnd;
  values.level = s.setValue;
  values.percentage = s.percent;
  // The range runs from the selection start to one tick before its end, e.g. ticks 0 to 960 give 0
  // and 959.
  gConductorRange[0] = int32_t(gTimeSelection.start.tick);
  gConductorRange[1] = int32_t(gTimeSelection.end.tick) - 1;
  ConductorLockState lock;
  // The conductor lock state is saved before the edit and restored after it, whatever the edit
  // returns.
  SaveConductorLockState(&lock);
  OSErr err = EditMasterVolumeInRange(values, gValueOperation);
  RestoreConductorLockState(&lock);
  return err;
}

int32_t RunAutomationEdit(void* arg) {
  auto* edit = static_cast<AutomationEdit*>(arg);
  SetCurrentUndoKind(kUndoKindControllerValues);
  SetSongModified();
  // Master volume goes to the conductor. A pane slot of 1 or more edits its one rack once, and
  // otherwise each selected track's rack is edited.
  if (edit->lane == kLaneMasterVolume) {
    edit->result = OSErr(EditMasterVolume());
  } else if (gCurrentPaneSlot >= 1) {
    EditFocusedRack(edit);  // a bus or the master: its rack is the same for every track
  } else {
    ForEachSelectedTrack(EditTrackAutomation, edit);
  }
  return 0;
}

}  // namespace

// An unknown lane returns false and leaves out untouched.
bool GetAutomationLaneTarget(int32_t lane, Handle rack, AutomationLaneTarget* out) {
  AutomationLaneTarget t;
  t.lane = lane;
  switch (lane) {
    case kLaneVolumeAutomation: t.kind = kAutomationVolume; break;
    case kLanePanAutomation: t.kind = kAutomationPan; break;
    case kLaneControllerAutomation: t.kind = kAutomationSendLevel; break;
    case kLaneControllerAutomation2: t.kind = kAutomationSendPan; break;
    // Master volume keeps the kind and range that the target starts with.
    case kLaneMasterVolume: break;
    case kLanePluginParameter: {
      t.kind = kAutomationParameter;
      t.pluginIndex = GetPanePluginIndex();
      t.plugin = rack ? GetChainPlugin(GetRackChainHead(rack), GetPanePluginIndex()) : nullptr;
      ParameterDescription d;
      // The parameter's own range is used only when the plug-in is found and the range is not
      // empty. Otherwise the plug-in is dropped and values are treated as linear 0 to 1.
      if (t.plugin && GetParameterInfo(t.plugin, gLaneController, &d) == noErr && d.maximum > d.minimum) {
        t.minimum = d.minimum;
        t.maximum = d.maximum;
      } else {
        t.plugin = nullptr;
        t.minimum = 0;
        t.maximum = 1;
      }
      break;
    }
    default: return false;
  }
  // Parameter and send targets take their index from gLaneController.
  if (t.kind == kAutomationParameter || t.kind == kAutomationSendLevel || t.kind == kAutomationSendPan)
    t.target = int16_t(gLaneController);
  *out = t;
  return true;
}

void GetAutomationTargetName(const AutomationLaneTarget& t, char* name, int32_t capacity) {
  // A capacity of zero or less writes nothing; otherwise the name is truncated to fit.
  if (capacity <= 0) return;
  name[0] = 0;
  // Only a parameter whose plug-in is known asks the plug-in for its name. Other kinds get fixed
  // text, with master volume as the fallback.
  if (t.kind == kAutomationParameter && t.plugin) {
    GetParameterName(t.plugin, t.target, name, capacity);
    return;
  }
  const char* text = "Master volume";
  switch (t.kind) {
    case kAutomationVolume: text = "Volume"; break;
    case kAutomationPan: text = "Pan"; break;
    case kAutomationParameter: text = "Parameter"; break;
    case kAutomationSendLevel: text = "Send level"; break;
    case kAutomationSendPan: text = "Send pan"; break;
    default: break;
  }
  std::snprintf(name, size_t(capacity), "%s", text);
}

float ReadPointUnits(const AutomationLaneTarget& t, const AutomationPoint& p) {
  // Volume kinds read the level back as a curve index, and other non-parameter kinds read the pan.
  // Parameters map their linear 0 to 1 value into the parameter's units when the plug-in is known.
  if (IsVolumeKind(t.kind)) return float(LookupVolumeCurveIndex(p.Level()));
  if (t.kind != kAutomationParameter) return float(p.Pan());
  float linear = p.Value();
  return t.plugin ? MapLinearToParameter(t.plugin, t.target, linear) : linear;
}

void StorePointUnits(const AutomationLaneTarget& t, float units, AutomationPoint* p) {
  // Values are first clamped to the target's range, and a non-finite value becomes the minimum.
  float v = std::isfinite(units) ? std::clamp(units, t.minimum, t.maximum) : t.minimum;
  if (IsVolumeKind(t.kind)) {
    // The rounded curve index is turned back into a stored level.
    p->SetLevel(uint16_t(VolumeCurveValue(int32_t(std::lround(v)))));
  } else if (t.kind == kAutomationParameter) {
    float linear = t.plugin ? MapParameterToLinear(t.plugin, t.target, v) : v;
    // The mapped value is clamped again because the stored parameter value must stay within 0 to
    // 1.
    p->SetValue(std::clamp(linear, 0.0f, 1.0f));
  } else {
    p->SetPan(int16_t(std::lround(v)));
  }
}

int64_t AutomationRampSpacing(double rate, bool optionKey) {
  // E.g. 48000 Hz gives 240 samples. A rate below 200 gives 0, which falls back to 80.
  int64_t spacing = int64_t(rate / kRampPointsPerSecond);
  return optionKey || spacing <= 0 ? kFallbackRampSpacing : spacing;
}

OSErr EditAutomationPoints(Handle rack, const AutomationLaneTarget& t, uint64_t start, uint64_t end,
                           bool optionKey) {
  // No rack, or an end before start, changes nothing and is not an error.
  if (!rack || end < start) return noErr;
  Handle list = GetRackAutomationList(rack);
  if (gValueOperation == kValueAdd || gValueOperation == kValuePercent) {
    // Add and percent only change points that are already there; a rack without a list has none.
    if (list) ChangePoints(list, t, start, end);
    return noErr;
  }
  if (list) {
    // Ramp widens the cut by one sample, so an old point at end goes before the ramp's last point
    // is written there.
    uint64_t cutEnd = gValueOperation == kValueRamp ? end + 1 : end;
    // A failed cut stops the edit before any point is written.
    if (OSErr err = CutPointListRange(list, start, cutEnd, false, PointMask(t), t.pluginIndex); err != noErr) return err;
  }
  return WritePoints(rack, t, start, end, optionKey);
}

bool ApplyAutomationValueEdit(int32_t lane) {
  AutomationEdit edit{lane, gControllerEditState.sineRamp != 0, noErr};
  // A bus's or the master's rack keeps its points in the instrument table, kept by the step too.
  int32_t keep = gCurrentPaneSlot >= 1 && lane != kLaneMasterVolume ? kKeepRackPointLists : 0;
  // Returns false when the undoable step could not be started; nothing is reported or redrawn
  // then.
  if (!BeginUndoableStep(&edit, RunAutomationEdit, keep)) return false;
  // Errors from the step are reported once, after it ends.
  if (edit.result != noErr) ReportError(edit.result);
  RedrawAll(0);
  return true;
}
