/*
 * Moves the records of plug-ins that could not be opened between the members of a chain.
 * MergeKeptRecords takes over one state handle into another: it moves the handle whole when the
 * target is empty, and otherwise copies it record by record through AppendKeptRecords and then
 * disposes of the source. PassKeptRecords uses it to hand a leaving member's records to a
 * neighbour.
 */
#include "plugins/host/kept_rack_records.h"

#include "base/error_report.h"
#include "platform/memory/memory.h"
#include "plugins/host/plugin_instance.h"
#include "song/instruments/insert_rack_state.h"

void MergeKeptRecords(Handle* into, Handle* from) {
  if (!*from) return;
  if (!*into) {
    *into = *from;
    *from = Handle();
    return;
  }
  AppendKeptRecords(*into, *from);
  DisposeInsertRackState(from);
}

void AppendKeptRecords(Handle state, Handle kept) {
  if (!state || !kept || !IsValidHandle(kept)) return;
  for (int32_t n = 0, count = CountRackStateRecords(kept); n < count; ++n) {
    OSErr err = AppendRackStateRecord(&state, kept, n);
    if (err != noErr) ReportError(err);
  }
}

void PassKeptRecords(PluginInstance* leaving, PluginInstance* before, PluginInstance* after) {
  if (!leaving || (!leaving->keptBefore && !leaving->keptAfter)) return;
  if (before) {
    MergeKeptRecords(&before->keptAfter, &leaving->keptBefore);
    MergeKeptRecords(&before->keptAfter, &leaving->keptAfter);
  } else if (after) {
    MergeKeptRecords(&leaving->keptBefore, &leaving->keptAfter);
    MergeKeptRecords(&leaving->keptBefore, &after->keptBefore);
    // The merged handle now holds the leaving member's keptBefore, then its keptAfter, then the
    // after member's former keptBefore, and it becomes the after member's keptBefore. The after
    // member's old handle was already taken over by the merge, so nothing is left behind.
    after->keptBefore = leaving->keptBefore;
    leaving->keptBefore = Handle();
  }
}

void DisposeKeptRecords(PluginInstance* instance) {
  if (!instance) return;
  DisposeInsertRackState(&instance->keptBefore);
  DisposeInsertRackState(&instance->keptAfter);
}
