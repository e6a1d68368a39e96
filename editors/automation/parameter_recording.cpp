/*
 * Turns plug-in parameter changes into points of a rack's automation list and installs these as
 * the plug-in host's hook entries. RecordRackParameterPoint inserts a point at the tick's sample
 * position. It first adds a time-0 seed for a plug-in and parameter the list does not hold yet.
 * HoldRackParameterValue rewrites the value of the point that playback reads at the tick, then
 * refreshes the engine's copy of the list. Both build records through ParameterPoint and store the
 * rack in gLastRecordedRack.
 */
#include "editors/automation/parameter_recording.h"

#include <algorithm>
#include <cstring>

#include "editors/automation/automation_points.h"
#include "editors/automation/rack_focus.h"
#include "audio/render/stream_automation.h"
#include "plugins/host/plugin_host_hooks.h"
#include "song/conductor/sample_position.h"
#include "song/instruments/rack_automation_fields.h"

// Both entry points set this whenever their argument check passes, whether or not a point changes.
Handle gLastRecordedRack;

namespace {

// Builds a kAutomationParameter point whose target is the parameter, narrowed to 16 bits, of the
// plug-in at chainPosition.
AutomationPoint ParameterPoint(uint32_t time, float value, int32_t chainPosition, int32_t parameter) {
  AutomationPoint point;
  point.SetTime(time);
  point.SetValue(value);
  point.SetPluginIndex(chainPosition);
  point.SetKind(kAutomationParameter);
  point.SetTarget(int16_t(parameter));
  return point;
}

// True when the rack's list holds a point for the plug-in and parameter.
bool HasParameterPoint(Handle rack, const AutomationPoint& probe) {
  Handle list = GetRackAutomationList(rack);
  // A rack without a list gives end -1, so the loop does not run and the answer is false.
  int32_t end = list ? PointListEndIndex(list) : -1;
  for (int32_t i = 0; i < end; ++i)
    if (IsSamePointTarget(PointRecordAt(list, i), probe.bytes)) return true;
  return false;
}

uint32_t PointTimeAtTick(Handle rack, int32_t tick) {
  // A tick of 0 or below counts as tick 1, and the sample position is clamped to 0..kLastPointTime
  // so it fits the point's 32-bit time.
  int64_t position = TickToSamplePosition(std::max(tick, 1), GetRackSampleRate(rack));
  return uint32_t(std::clamp<int64_t>(position, 0, kLastPointTime));
}

}  // namespace

OSErr RecordRackParameterPoint(Handle rack, int32_t tick, float value, int32_t chainPosition,
                               int32_t parameter, bool noPoint, bool firstPoint) {
  // A null rack or a negative parameter is refused before gLastRecordedRack changes.
  if (!rack || parameter < 0) return kNoTrackRackErr;
  AutomationListRef ref{rack};
  AutomationPoint point = ParameterPoint(PointTimeAtTick(rack, tick), value, chainPosition, parameter);
  OSErr err = noErr;
  // The seed uses kRefuseSamePoint, so it never overwrites a time-0 point. For example, the first
  // recorded move at tick 480 leaves a point at 0 and one at tick 480's sample position, both with
  // the new value.
  if (firstPoint && !HasParameterPoint(rack, point))
    err = InsertAutomationPoint(ref, ParameterPoint(0, value, chainPosition, parameter), kRefuseSamePoint);
  // A failed seed insert skips the recorded point and returns that error; with noPoint only the
  // seed can be written.
  if (err == noErr && !noPoint) err = InsertAutomationPoint(ref, point, kReplaceSamePoint);
  gLastRecordedRack = rack;
  return err;
}

OSErr HoldRackParameterValue(Handle rack, int32_t tick, float value, int32_t chainPosition, int32_t parameter) {
  if (!rack || parameter < 0) return kNoTrackRackErr;
  gLastRecordedRack = rack;
  Handle list = GetRackAutomationList(rack);
  int32_t end = list ? PointListEndIndex(list) : -1;
  AutomationPoint probe = ParameterPoint(PointTimeAtTick(rack, tick), value, chainPosition, parameter);
  int32_t read = -1;
  // The walk stops at the first point later than the tick, so read ends on the last matching point
  // at or before it; the break treats the list as ordered by time.
  for (int32_t i = 0; i < end; ++i) {
    uint8_t* record = PointRecordAt(list, i);
    if (AutomationView{record}.Time() > probe.Time()) break;
    if (IsSamePointTarget(record, probe.bytes)) read = i;
  }
  // With no such point the list is untouched and the engine is not refreshed.
  if (read < 0) return noErr;
  AutomationPoint point;
  // The record is copied out, its value is set through AutomationPoint, and it is copied back in
  // place, so the stored time and target stay as they were.
  std::memcpy(point.bytes, PointRecordAt(list, read), sizeof point.bytes);
  point.SetValue(value);
  std::memcpy(PointRecordAt(list, read), point.bytes, sizeof point.bytes);
  // The engine holds its own copy of the list from the last preparation: Play reads that.
  return RefreshAutomationPlayback(rack);
}

void InstallParameterRecordingHooks() {
  gPluginHostHooks.focusedPluginRack = GetFocusedPluginHandle;
  gPluginHostHooks.recordParameterPoint = [](Handle rack, int32_t tick, float value, int32_t chainPosition,
                                             int32_t parameter, bool noPoint, bool firstPoint) {
    // This entry returns nothing, so any insertion error is dropped here.
    RecordRackParameterPoint(rack, tick, value, chainPosition, parameter, noPoint, firstPoint);
  };
  gPluginHostHooks.holdParameterPoint = [](Handle rack, int32_t tick, float value, int32_t chainPosition,
                                           int32_t parameter) -> OSErr {
    OSErr err = HoldRackParameterValue(rack, tick, value, chainPosition, parameter);
    // Hold returns kAutomationBusyErr only through its refresh. By then the list already holds the
    // new value, so only the engine's copy lacks it.
    return err == kAutomationBusyErr ? kHeldValueNotPlayedErr : err;
  };
  // Plug-ins asking whether automation plays back hear the engine's read switch.
  gPluginHostHooks.isAutomationReading = [] {
    // Only bit 0 of the switch counts; the relaxed load orders nothing else in the engine's state.
    return (gAutomationReadSwitch.load(std::memory_order_relaxed) & 1) != 0;
  };
}
