// The plug-in processing dialog: the plug-in chosen from the processing menu opens in a rack of
// its own with its editor window, its settings of the last run given back; the dialog asks
// for the stretch processed after the selection (ticks, shown in seconds); OK keeps the
// settings with the plug-in's entry and processes the current track's selection through it
// as one undoable step (media/processing/plugin_processing.h). Interim: no preview and no
// drawing of the rack inside the dialog (the mixer's drawing in a dialog).
#include "mixer/mixer_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/error_report.h"
#include "media/processing/plugin_processing.h"
#include "platform/memory/memory.h"
#include "platform/windows/windows.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/host/plugin_editor_windows.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/library/plugin_loading.h"
#include "plugins/library/plugin_table.h"
#include "song/instruments/insert_rack_state.h"
#include "song/instruments/plugin_hooks.h"
#include "song/instruments/rack_automation_fields.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_text.h"

namespace {

constexpr int32_t kExtraField = 5, kSecondsText = 6, kPluginText = 7;
constexpr int16_t kProcessingHelpId = 553;
constexpr float kDefaultRate = 44100.0f;

int32_t gExtraTicks = 384;  // remembered between runs
int32_t gShownTicks = -1;   // the ticks the seconds text shows

void PString(const char* text, Str255 out) {
  size_t n = std::min<size_t>(std::strlen(text), 255);
  out[0] = uint8_t(n);
  std::memcpy(out + 1, text, n);
}

void ShowSeconds(WindowRef window, int32_t ticks) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", ExtraTicksSeconds(ticks));
  Str255 shown;
  PString(text, shown);
  SetDialogText(window, shown, kSecondsText);
}

// The plug-in's editor keeps running while the dialog is up, and the seconds follow the field.
void DialogIdle(NibDialog* d) {
  IdlePluginEditorWindows();
  int32_t ticks = GetDialogNumber(d->window, kExtraField);
  if (ticks < 0) ticks = 0;
  if (ticks != gShownTicks) {
    gShownTicks = ticks;
    ShowSeconds(d->window, ticks);
  }
}

OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  OSStatus result = HandleNibDialogEvent(callRef, event, static_cast<NibDialog*>(data), 1);
  return result == paramErr ? OSStatus(eventNotHandledErr) : result;
}

// The extra ticks asked for; false for Cancel.
bool AskExtraTicks(const PluginInfo* entry, int32_t* ticks) {
  NibDialog d;
  OSStatus err = CreateNibDialog("plugproc", &d, HandleEvent, kProcessingHelpId);
  bool ok = false;
  if (err == noErr) {
    NewNibDialogEventUPP(&d);
    Str255 name;
    std::memcpy(name, entry->name, size_t(entry->name[0]) + 1);
    SetDialogText(d.window, name, kPluginText);
    SetDialogFieldNumber(&d, *ticks, kExtraField);
    gShownTicks = *ticks;
    ShowSeconds(d.window, *ticks);
    gDialogFocusItem = kExtraField;
    ok = RunNibDialogModal(&d, kExtraField, DialogIdle) == 1;
    if (ok) *ticks = std::max(0, GetDialogNumber(d.window, kExtraField));
  }
  DisposeNibDialog(&d);
  return ok;
}

// The plug-in in a rack of its own, with the settings of its last run when it has them.
OSErr OpenInTemporaryRack(int32_t index, Handle rack) {
  PluginInfo* entry = PluginInfoAt(index);
  Handle kept = entry->processingState;
  if (kept && IsValidHandle(kept) && CountRackStateRecords(kept) == 1) {
    ApplyInsertRackState(rack, kept, kRackApplyKeepEditorFrame);
    if (GetRackChainHead(rack)) return noErr;
  }
  uint32_t head = 0;
  OSErr err = LoadPlugin(index, GetRackSampleRate(rack), -1, &head, kLoadCheckLimit);
  SetRackChainHead(rack, head);
  if (head) return noErr;
  return err != noErr ? err : OSErr(paramErr);
}

void KeepSettings(int32_t index, Handle rack) {
  Handle state = SaveInsertRackState(rack);
  PluginInfo* entry = PluginInfoAt(index);
  if (!state || !entry) return;
  DisposeInsertRackState(&entry->processingState);
  entry->processingState = state;
}

}  // namespace

int32_t RunMixerPluginDialog(int32_t index, int32_t, int32_t, int32_t) {
  if (index < 0 || index >= CountPlugins() || !PluginInfoAt(index)) return kPluginDialogUnavailable;
  uint8_t cell[4] = {};
  OSErr err = noErr;
  Handle rack = EnsureInsertRack(cell, kDefaultRate, false, &err);
  if (!rack) {
    ReportError(err);
    return err;
  }
  err = OpenInTemporaryRack(index, rack);
  int32_t result = kPluginDialogUnavailable;
  if (err != noErr) {
    ReportError(err);
  } else {
    OpenPluginEditorWindow(GetChainPlugin(GetRackChainHead(rack), 0));
    int32_t ticks = gExtraTicks;
    if (AskExtraTicks(PluginInfoAt(index), &ticks)) {
      gExtraTicks = ticks;
      KeepSettings(index, rack);
      result = RunPluginProcessingCommand(GetRackChainHead(rack), ticks);
    }
  }
  DisposeInsertRack(rack);
  return result;
}
