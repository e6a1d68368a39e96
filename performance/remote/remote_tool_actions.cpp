#include "performance/remote/remote_tool_actions.h"

#include <algorithm>

#include "editors/key_commands.h"
#include "editors/note_entry/note_values.h"
#include "editors/tracklist/track_list_hooks.h"
#include "editors/transport_keys.h"
#include "editors/views/track_switches.h"
#include "jukebox/jukebox_window.h"
#include "jukebox/jukebox_window_items.h"
#include "media/jukebox/jukebox_instrument.h"
#include "media/jukebox/jukebox_list.h"
#include "mixer/instrument_window/window_options.h"
#include "mixer/outputs/instrument_values.h"
#include "mixer/window/mixer_selection.h"
#include "performance/keyboard/arp_panel.h"
#include "performance/keyboard/keyboard_window.h"
#include "performance/remote/remote_assignments.h"
#include "platform/memory/byte_order.h"
#include "platform/system/host_time.h"
#include "platform/windows/windows.h"
#include "plugins/host/plugin_window_records.h"
#include "plugins/plugin_host_commands.h"
#include "sequencer/transport/transport_position.h"
#include "sequencer/transport/transport_engine.h"
#include "sequencer/transport/transport_requests.h"
#include "sequencer/transport/transport_start_tasks.h"
#include "song/events/time_selection.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_entries.h"
#include "song/model/track_numbers.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "song/instruments/instrument_volumes.h"
#include "song/model/window_redraw.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/track_view_modes.h"

namespace {

constexpr uint32_t kJukeboxShowTicks = 240;
constexpr int32_t kMaxSongSlot = 16;
constexpr int32_t kMaxSendSlot = 8;

bool JukeboxPlays() { return gJukebox.playState == kJukeboxPlaying; }
bool DialogRuns() { return gCurrentNibDialog || gCurrentDialog; }

// --- the jukebox ------------------------------------------------------------------------

uint8_t JukeboxKeyOf(uint8_t code) {
  switch (code) {
    case 0: return (RemoteDisplayPage() & kRemoteJukeboxShowing) ? 0x0D : 0x60;
    case 1: return 0x1B;
    case 2: return 0x03;
    case 4: return 0x1C;
    case 41: return 0x1D;
    default: return 0;
  }
}

// Actions 26 and 27: the list steps back or on, its texts shown on the display for a moment.
void StepJukebox(uint8_t value) {
  SetRemotePending(uint16_t(kRemoteTemporaryShowing | kRemoteJukeboxShowing), kJukeboxShowTicks);
  int32_t r = int32_t(value) - 64;
  if (r != 0) HandleJukeboxDialogItem(nullptr, int16_t(r < 0 ? kJukeboxPreviousItem : kJukeboxNextItem), 0);
}

// --- songs, tracks, time ---------------------------------------------------------------------

// Action 4: the locate request of the Return key, locating straight to the start in section
// mode.
void RequestLocate() {
  gLocateRequestMode = gSectionMode;
  SetTransportRequestBits(kRequestLocate);
}

void SelectSongSlotOf(const uint8_t* record) {
  if (!record) return;
  uint32_t slot = ReadU32BE(record + kRemoteParameter);
  if (slot < uint32_t(kMaxSongSlot) && int32_t(slot) < gSongCount && gTrackListHooks.activateSongSlot)
    gTrackListHooks.activateSongSlot(int32_t(slot));
}

// Action 25: a new track on the first free number, the only selected track, armed for
// recording; not while the transport records or counts in.
void AddRemoteTrack() {
  if (!gCurrentSong || IsRecordRequested()) return;
  if (FindFreeTrackNumber() < 0 || SelectOrAddTrackForNumber() != noErr || !HasValidCurrentTrack()) return;
  RebuildTrackNumberMap();
  SetSongModified();
  SelectCurrentTrackOnly(false);
  StoreSelectionInSong();
  SyncEditorPaneSelection();
  if (!(gCurrentTrack[kTrackModeFlags] & kTrackModeArmed)) ToggleRecordArm(gRemoteShift != 0);
  InvalidateTrackWindow();
  InvalidateEditorWindow();
}

// Actions 51 and 52: the time selection between the song position and a locator.
void SelectRemoteTimeRange(uint32_t a, uint32_t b) {
  if (!gCurrentSong) return;
  a = std::max<uint32_t>(a, 1);
  b = std::max<uint32_t>(b, 1);
  SetTimeRange(std::min(a, b), std::max(a, b));
  StoreTimeSelectionInSong(gCurrentSong, gTimeSelection);
  InvalidateEditorWindow();
  InvalidateTrackWindow();
}

// While stopped the clock's tick runs free: the song stands at the locate point.
uint32_t SongPosition() { return std::max<uint32_t>(ReadSongPositionTick(), 1); }

// --- windows ----------------------------------------------------------------------------------

void ShowKind(int16_t kind) {
  if (kind == kJukeboxKind) ShowJukeboxWindow(true);
  BringWindowOfKindToFront(kind);
}

// Action 65: the main editor, the jukebox, the instrument window and the track window in turn,
// then the open plug-in editor windows one after another.
void ShowNextRemoteWindow() {
  if (DialogRuns()) return;
  switch (GetFrontWindowKind()) {
    case kMainEditorWindowKind: return ShowKind(kJukeboxKind);
    case kJukeboxKind: return ShowKind(kInstrumentWindowKindId);
    case kInstrumentWindowKindId: return ShowKind(JukeboxPlays() ? kJukeboxKind : kTrackWindowKind);
    default: break;
  }
  int32_t next = std::max<int32_t>(GetPluginEditorWindowIndex(FrontNonFloatingWindow()), -1) + 1;
  if (next < CountPluginEditorWindows()) {
    ChoosePluginWindowItem(int16_t(kFirstPluginWindowItem + next));
    return;
  }
  ShowKind(JukeboxPlays() ? kJukeboxKind : kMainEditorWindowKind);
}

// --- the mixer's aux selection ------------------------------------------------------------------

bool MixerSelectsAuxBus() { return GetMixerSelectionKind() == kMixerSelectsAuxBus; }

// Actions 70 and 71: the level or pan of the selected aux bus's send of the target instrument;
// with the master selected, 70 steps the master volume.
void StepAuxSend(bool volume, int32_t step) {
  if (MixerSelectsAuxBus() && MixerSelectsMaster()) {
    if (volume) SetMasterVolumeFromWindow(std::clamp(GetInstrumentVolume(GetInstrumentRecord(GetMasterIndex())) + step, 0, 127));
  } else {
    StepStripSlotAndSend(GetRemoteTargetInstrument(), GetRemoteMixerAuxSlot(), volume, step);
  }
  InvalidateMixerWindow();
  InvalidateInstrumentWindow();
}

// Action 72: the mixer selection steps over the aux busses and the master (a track selection
// counts as before the first bus); past them comes the first bus.
void StepMixerSelection(int32_t step) {
  int32_t index = MixerSelectsAuxBus() ? GetMixerSelectionItem() - 1 : -1;
  int32_t next = index + step;
  if (next < 0 || next > gAuxBusCount) next = 0;
  SetMixerSelection(next, IsSongTrackCurrent() ? gCurrentTrack[kTrackNumber] : 0);
  InvalidateMixerWindow();
}

// --- the arpeggiator -----------------------------------------------------------------------------

// Action 81: pattern value - 1 of the slot the parameter names, or of every slot.
void SelectRemoteArpPattern(const RemoteToolAction& a) {
  int32_t pattern = a.scaled - 1;
  if (pattern < 0 || pattern > 7) return;
  uint32_t slot = a.record ? ReadU32BE(a.record + kRemoteParameter) : 8;
  if (slot <= 7) return SelectArpPattern(int32_t(slot), pattern);
  for (int32_t k = 0; k < 8; ++k) SelectArpPattern(k, pattern);
}

bool RunArpAction(const RemoteToolAction& a) {
  bool window = KeyboardWindow() != nullptr;
  switch (a.code) {
    case 76: {
      bool toggle = a.record && (a.record[kRemoteFlags] & kRemoteToggle);
      SetArpPanelShown(toggle ? !IsArpPanelShown() : a.scaled > 0);
      return true;
    }
    case 77: if (window) SetArpModeControl(a.scaled); return true;
    case 78: SetArpNoteValueControl(a.scaled); return true;
    case 79: if (window) SetArpStepCountControl(a.scaled); return true;
    case 80: HandleKeyboardWindowCommand(KeyboardWindow(), kArpSlotPopup, kArpShuffle); return true;
    case 81: if (window) SelectRemoteArpPattern(a); return true;
    case 82: if (window) SelectArpSlot(a.scaled, false); return true;
    default: return false;
  }
}

}  // namespace

bool IsRemoteJukeboxFront() {
  int16_t kind = GetFrontWindowKind();
  if (kind == kJukeboxKind) return true;
  if (kind != kInstrumentWindowKindId) return false;
  WindowRef behind = GetNextWindow(GetAppWindowRef(GetWindowForKind(kInstrumentWindowKindId)));
  while (behind && !IsWindowVisible(behind)) behind = GetNextWindow(behind);
  return behind && behind == GetAppWindowRef(GetWindowForKind(kJukeboxKind));
}

int32_t GetRemoteTargetInstrument() {
  if (IsRemoteJukeboxFront() || JukeboxPlays()) return FindJukeboxInstrument(&gJukebox);
  return IsSongTrackCurrent() ? GetTrackInstrument(gCurrentTrack, 0) : -1;
}

int32_t GetRemoteMixerAuxSlot() {
  if (!MixerSelectsAuxBus() || MixerSelectsMaster()) return 0;
  return std::clamp(GetMixerSelectionItem(), 0, kMaxSendSlot);
}

bool PassRemoteActionToJukebox(const RemoteToolAction& a) {
  bool jog = a.code == 26 || a.code == 27;
  uint8_t key = JukeboxKeyOf(a.code);
  if ((!jog && key == 0) || !IsRemoteJukeboxFront()) return false;
  if (jog) StepJukebox(a.value);
  else IdleJukebox(key, 0, TickCount());
  return true;
}

bool RunRemoteToolAction(const RemoteToolAction& a) {
  switch (a.code) {
    case 4: RequestLocate(); return true;
    case 6: SelectSongSlotOf(a.record); return true;
    case 13: ToggleTupletBitFor(kTupletTriplet, false); return true;
    case 14: ToggleTupletBitFor(kTupletDotted, false); return true;
    case 15: RunEditorRCommand(); return true;
    case 16: RunEditorBackspaceCommand(); return true;
    case 25: AddRemoteTrack(); return true;
    case 49: ToggleTransportOption(0); return true;
    case 50: ToggleTransportOption(1); return true;
    case 51: SelectRemoteTimeRange(SongPosition(), gCycleStopPoint.tick); return true;
    case 52: SelectRemoteTimeRange(gCycleStartPoint.tick, SongPosition()); return true;
    case 63: case 64: ToggleInstrumentOption(int16_t(a.code - 62)); return true;
    case 65: ShowNextRemoteWindow(); return true;
    case 70: case 71: StepAuxSend(a.code == 70, a.scaled); return true;
    case 72: StepMixerSelection(a.scaled); return true;
    default: return RunArpAction(a);
  }
}
