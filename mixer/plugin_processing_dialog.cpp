// The plug-in processing dialog: the plug-in chosen from the processing menu opens in a rack of
// its own with its editor window, its settings of the last run given back; the dialog asks
// for the stretch processed after the selection (ticks, shown in seconds); OK keeps the
// settings with the plug-in's entry and processes the current track's selection through it
// as one undoable step (media/processing/plugin_processing.h). While the dialog is up the
// track plays through the plug-in's rack in place of its own, so that Preview plays the
// selection as OK will render it (a silenced track too: its flag is back afterwards); the
// track's own rack is back before the edit and at the end. The dialog opens where it was at the
// last OK.
// The dialog's lower part (item 4) shows that rack as the mixer shows a track's: drawn and
// clicked through the mixer's own code, with the mixer selection on the current track while
// it does (and given back after).
#include "mixer/mixer_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audio/devices/audio_driver.h"
#include "audio/engine/engine_channels.h"
#include "base/error_report.h"
#include "media/processing/plugin_processing.h"
#include "media/track_audio/track_audio.h"
#include "mixer/window/mixer_clicks.h"
#include "mixer/window/mixer_drawing.h"
#include "mixer/window/mixer_layout.h"
#include "mixer/window/mixer_rows.h"
#include "mixer/window/mixer_selection.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/quickdraw/screen.h"
#include "platform/quickdraw/regions.h"
#include "base/event_records.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"
#include "platform/controls/controls.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/windows.h"
#include "plugins/host/plugin_parameters.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/host/plugin_editor_windows.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/library/plugin_loading.h"
#include "plugins/library/plugin_name_split.h"
#include "plugins/library/plugin_table.h"
#include "song/instruments/insert_rack_state.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/midi_clock_out.h"
#include "sequencer/transport/transport_engine.h"
#include "song/events/time_selection.h"
#include "song/instruments/plugin_hooks.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/song_context.h"
#include "song/model/track_template.h"
#include "song/instruments/rack_automation_fields.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"

namespace {

constexpr int32_t kPreviewButton = 3, kRackPane = 4, kExtraField = 5, kSecondsText = 6, kPluginText = 7;
constexpr int16_t kProcessingHelpId = 553;
constexpr int16_t kPreviewTitles = 553;  // 1 the play title, 2 the stop title
constexpr float kDefaultRate = 44100.0f;

int32_t gExtraTicks = 384;  // remembered between runs
Rect gDialogFrame{0, 0, 0, 0};  // the dialog's content on screen at the last OK (empty: none yet)
int32_t gShownTicks = -1;   // the ticks the seconds text shows
bool gPreviewing = false;   // Preview plays the selection now

// The track's own rack while the temporary rack stands in for it.
struct RackSwap {
  uint8_t* track = nullptr;
  uint32_t own = 0;
  Handle rack;  // the stand-in
  bool swapped = false;
};
RackSwap gRackSwap;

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

void ShowPreviewTitle(WindowRef window, bool playing) {
  ControlRef button = nullptr;
  if (FindDialogView(window, kPreviewButton, &button) != noErr) return;
  Str255 title;
  GetIndString(title, kPreviewTitles, playing ? 2 : 1);
  if (title[0]) SetControlTitle(button, title);
}

void StopPreview(WindowRef window) {
  if (!gPreviewing) return;
  gPreviewing = false;
  StopTransport(false);
  if (window) ShowPreviewTitle(window, false);
}

// The selection plays from its start through the track's rack, now the plug-in's; a start
// that fails (the transport reports why) resets the output devices.
void StartPreview(WindowRef window) {
  Play(std::max<uint32_t>(gTimeSelection.start.tick, 1));
  if (!gTransportRunning) {
    ResetOutputDevices();
    return;
  }
  gPreviewing = true;
  ShowPreviewTitle(window, true);
}

// The preview ends with the selection, or when the transport stopped by itself.
void PreviewIdle(WindowRef window) {
  if (!gPreviewing) return;
  if (!gTransportRunning || SongPositionToTick() >= gTimeSelection.end.tick) StopPreview(window);
}

// --- the rack in the dialog --------------------------------------------------------------------

// The mixer selection on the current track while the rack pane is drawn or clicked.
struct MixerStandIn {
  int32_t kind = 0, item = 0;
  GrafPtr port = nullptr;
};

// The pane's top-left becomes the port's origin, as the mixer window's is for its drawing.
MixerStandIn EnterRackPane(ControlRef pane, RgnHandle clip) {
  MixerStandIn kept;
  kept.kind = GetMixerSelectionKind();
  kept.item = GetMixerSelectionItem();
  if (HasValidCurrentTrack()) StoreMixerSelection(kMixerSelectsTrack, gCurrentTrack[kTrackNumber]);
  GetPort(&kept.port);
  SetPortWindowPort(GetControlOwner(pane));
  Rect r;
  GetControlBounds(pane, &r);
  if (clip) GetClip(clip);
  SetOrigin(int16_t(-r.left), int16_t(-r.top));
  Rect inside{0, 0, int16_t(r.bottom - r.top), int16_t(r.right - r.left)};
  ClipRect(&inside);
  return kept;
}

void LeaveRackPane(const MixerStandIn& kept, RgnHandle clip) {
  SetOrigin(0, 0);
  if (clip) SetClip(clip);
  if (kept.port) SetPort(kept.port);
  StoreMixerSelection(kept.kind, kept.item);
}

void DrawRackPane(ControlRef pane, ControlPartCode) {
  RgnHandle clip = NewRgn();
  MixerStandIn kept = EnterRackPane(pane, clip);
  ForeColor(blackColor);
  BackColor(whiteColor);
  Rect r;
  GetControlBounds(pane, &r);
  Rect inside{0, 0, int16_t(r.bottom - r.top), int16_t(r.right - r.left)};
  EraseRect(&inside);
  DrawMixerRack(false);
  LeaveRackPane(kept, clip);
  if (clip) DisposeRgn(clip);
}

ControlPartCode HitRackPane(ControlRef pane, Point where) {
  Rect r;
  GetControlBounds(pane, &r);
  return PtInRect(where, &r) ? kControlButtonPart : kControlNoPart;
}

// A click in the pane is the mixer's click at the same place of its window.
ControlPartCode TrackRackPane(ControlRef pane, Point start, ControlActionUPP) {
  Rect r;
  GetControlBounds(pane, &r);
  RgnHandle clip = NewRgn();
  MixerStandIn kept = EnterRackPane(pane, clip);
  gLastMousePoint = Point{int16_t(start.v - r.top), int16_t(start.h - r.left)};
  HandleMixerClick(1);
  LeaveRackPane(kept, clip);
  if (clip) DisposeRgn(clip);
  RedrawDialogView(GetControlOwner(pane), kRackPane);
  return kControlButtonPart;
}

// The rows' height with the mixer selection on the current track (the rack standing in).
int16_t RackPaneHeight() {
  int32_t kind = GetMixerSelectionKind(), item = GetMixerSelectionItem();
  if (HasValidCurrentTrack()) StoreMixerSelection(kMixerSelectsTrack, gCurrentTrack[kTrackNumber]);
  MixerRows rows;
  CollectMixerRows(&rows);
  int16_t height = MixerWindowHeight(rows.heights, rows.count, gMixerExpanded != 0);
  StoreMixerSelection(kind, item);
  return height;
}

// The pane below the dialog's own items, as wide as the mixer and as tall as its rows.
void InstallRackPane(WindowRef window) {
  ControlRef pane = nullptr;
  if (FindDialogView(window, kRackPane, &pane) != noErr) return;
  Rect r;
  GetControlBounds(pane, &r);
  r.right = int16_t(r.left + kMixerWidth);
  r.bottom = int16_t(r.top + RackPaneHeight());
  SetControlBounds(pane, &r);
  SizeWindow(window, kMixerWidth, r.bottom, true);
  SetUserPaneProcs(pane, DrawRackPane, HitRackPane, TrackRackPane);
}

// The plug-in's own editor shows in a window of the X server over the program's windows, so
// the dialog goes beside the editor window (to its right, else below it) when it would lie
// under it and there is room.
void KeepClearOfEditor(WindowRef dialog, PluginInstance* plugin) {
  Point position{}, size{};
  bool shown = false;
  if (!plugin || !GetPluginWindowFrame(plugin, &position, &size, &shown) || !shown) return;
  constexpr int16_t kGap = 8, kTitleBar = 24;
  Rect editor{int16_t(position.v - kTitleBar), position.h, int16_t(position.v + size.v), int16_t(position.h + size.h)};
  Rect frame{}, content{}, room{}, overlap{};
  if (GetWindowBounds(dialog, kWindowStructureRgn, &frame) != noErr ||
      GetWindowBounds(dialog, kWindowContentRgn, &content) != noErr ||
      GetAvailableWindowPositioningBounds(GetMainDevice(), &room) != noErr || !SectRect(&frame, &editor, &overlap))
    return;
  const int16_t width = int16_t(frame.right - frame.left), height = int16_t(frame.bottom - frame.top);
  int16_t left = frame.left, top = frame.top;
  if (editor.right + kGap + width <= room.right) {
    left = int16_t(editor.right + kGap);
  } else if (editor.bottom + kGap + height <= room.bottom) {
    top = int16_t(editor.bottom + kGap);
  } else {
    return;
  }
  MoveWindow(dialog, int16_t(left + content.left - frame.left), int16_t(top + content.top - frame.top), false);
}

// The rack's plug-ins changed (their editors, automation): the pane shows it.
void RackPaneIdle(WindowRef window) {
  MixerStandIn kept;
  kept.kind = GetMixerSelectionKind();
  kept.item = GetMixerSelectionItem();
  if (HasValidCurrentTrack()) StoreMixerSelection(kMixerSelectsTrack, gCurrentTrack[kTrackNumber]);
  MixerRows rows;
  CollectMixerRows(&rows);
  StoreMixerSelection(kept.kind, kept.item);
  bool changed = false;
  for (int32_t i = 0; i < rows.count; ++i) {
    const bool meters = PollMeterParameters(rows.plugins[i]);  // meters move without telling
    if (!rows.plugins[i]->changeFlags && !meters) continue;
    rows.plugins[i]->changeFlags = 0;
    changed = true;
  }
  if (changed) RedrawDialogView(window, kRackPane);
}

// The plug-in's editor keeps running while the dialog is up, and the seconds follow the field.
void DialogIdle(NibDialog* d) {
  IdlePluginEditorWindows();
  PreviewIdle(d->window);
  RackPaneIdle(d->window);
  int32_t ticks = GetDialogNumber(d->window, kExtraField);
  if (ticks < 0) ticks = 0;
  if (ticks != gShownTicks) {
    gShownTicks = ticks;
    ShowSeconds(d->window, ticks);
  }
}

OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<NibDialog*>(data);
  OSStatus result = HandleNibDialogEvent(callRef, event, d, 1);
  if (result == paramErr) return eventNotHandledErr;
  if (result != eventNotHandledErr || GetEventClass(event) != kEventClassCommand) return result;
  if (d->command.commandID != UInt32(kPreviewButton)) return result;
  if (gPreviewing) StopPreview(d->window);
  else StartPreview(d->window);
  return noErr;
}

// The extra ticks asked for; false for Cancel.
bool AskExtraTicks(const PluginInfo* entry, PluginInstance* plugin, int32_t* ticks) {
  NibDialog d;
  OSStatus err = CreateNibDialog("plugproc", &d, HandleEvent, kProcessingHelpId);
  bool ok = false;
  if (err == noErr) {
    NewNibDialogEventUPP(&d);
    Str255 name;
    PluginShownName(entry, name);
    SetDialogText(d.window, name, kPluginText);
    InstallRackPane(d.window);
    if (!EmptyRect(&gDialogFrame)) MoveWindow(d.window, gDialogFrame.left, gDialogFrame.top, false);
    KeepClearOfEditor(d.window, plugin);
    SetDialogFieldNumber(&d, *ticks, kExtraField);
    gShownTicks = *ticks;
    ShowSeconds(d.window, *ticks);
    gDialogFocusItem = kExtraField;
    ok = RunNibDialogModal(&d, kExtraField, DialogIdle) == 1;
    StopPreview(d.window);
    if (ok) *ticks = std::max(0, GetDialogNumber(d.window, kExtraField));
    if (ok) GetWindowBounds(d.window, kWindowContentRgn, &gDialogFrame);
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

// The track's audio goes with the stand-in: the format and the region list live in the track's
// rack record. The list is the track's own (the stand-in only borrows it).
void LendTrackAudio(Handle own, Handle rack) {
  if (!own || !IsValidHandle(own) || GetHandleSize(own) < kTrackAudioBytes || GetHandleSize(rack) < kTrackAudioBytes) return;
  const uint8_t* from = reinterpret_cast<const uint8_t*>(HandleData(own));
  uint8_t* to = reinterpret_cast<uint8_t*>(HandleData(rack));
  std::memcpy(to + kTrackAudioRateAt, from + kTrackAudioRateAt, 4);
  std::memcpy(to + kTrackAudioColorAt, from + kTrackAudioColorAt, size_t(kTrackAudioOverviewAliasAt - kTrackAudioColorAt));
  SetTrackAudioRegionList(rack, TrackAudioRegionList(own));
}

// The track plays through `rack` in place of its own (or its own again).
void StandInForTrackRack(Handle rack) {
  if (!gCurrentSong || gCurrentTrack == gTrackTemplate) return;
  gRackSwap.track = gCurrentTrack;
  gRackSwap.own = ReadU32BE(gCurrentTrack + kTrackInsertRack);
  LendTrackAudio(Handle(gRackSwap.own), rack);
  gRackSwap.rack = rack;
  WriteU32BE(gCurrentTrack + kTrackInsertRack, rack.id);
  gRackSwap.swapped = true;
}

void GiveTrackItsRack() {
  if (!gRackSwap.swapped) return;
  WriteU32BE(gRackSwap.track + kTrackInsertRack, gRackSwap.own);
  SetTrackAudioRegionList(gRackSwap.rack, Handle());
  gRackSwap = RackSwap();
}

// The rate of the temporary rack: the track's rack's, else the device's.
float TemporaryRackRate() {
  Handle own = GetTrackInsertRack();
  float rate = own ? GetRackSampleRate(own) : 0.0f;
  if (rate <= 0.0f) rate = gAudioSampleRate;
  return rate > 0.0f ? rate : kDefaultRate;
}

void KeepSettings(int32_t index, Handle rack) {
  Handle state = SaveInsertRackState(rack);
  PluginInfo* entry = PluginInfoAt(index);
  if (!state || !entry) return;
  DisposeInsertRackState(&entry->processingState);
  entry->processingState = state;
}

}  // namespace

int32_t RunMixerPluginDialog(int32_t index, int32_t, int32_t, int32_t progressKind) {
  if (index < 0 || index >= CountPlugins() || !PluginInfoAt(index)) return kPluginDialogUnavailable;
  uint8_t cell[4] = {};
  OSErr err = noErr;
  Handle rack = EnsureInsertRack(cell, TemporaryRackRate(), false, &err);
  if (!rack) {
    ReportError(err);
    return err;
  }
  err = OpenInTemporaryRack(index, rack);
  int32_t result = kPluginDialogUnavailable;
  if (err != noErr) {
    ReportError(err);
  } else {
    PluginInstance* plugin = GetChainPlugin(GetRackChainHead(rack), 0);
    OpenPluginEditorWindow(plugin);
    int32_t ticks = gExtraTicks;
    // A silenced track still plays its preview; its flag is back afterwards. So is the
    // transport's halt flag: a preview that could not start leaves it set, which would refuse
    // the next Play.
    uint8_t* track = HasValidCurrentTrack() ? gCurrentTrack : nullptr;
    uint8_t flags = track ? track[kTrackFlags] : 0;
    if (track) track[kTrackFlags] = uint8_t(flags & ~kTrackFlagSilent);
    const uint32_t halted = gTransportClock.flags.load() & kClockFlagHalted;
    StandInForTrackRack(rack);
    bool ok = AskExtraTicks(PluginInfoAt(index), plugin, &ticks);
    GiveTrackItsRack();
    if (track) track[kTrackFlags] = flags;
    if (halted) gTransportClock.flags.fetch_or(kClockFlagHalted);
    else gTransportClock.flags.fetch_and(~kClockFlagHalted);
    if (ok) {
      gExtraTicks = ticks;
      KeepSettings(index, rack);
      result = RunPluginProcessingCommand(GetRackChainHead(rack), ticks, int16_t(progressKind));
    }
  }
  DisposeInsertRack(rack);
  return result;
}
