#include "application/app/idle_tasks.h"

#include "audio/engine/engine_run_state.h"
#include "platform/dialogs/param_text.h"
#include "toolkit/dialogs/dialog_alerts.h"
#include "editing/event_list/event_list_clicks.h"
#include "editors/editor_idle.h"
#include "editors/follow/beat_indicator.h"
#include "editors/follow/window_refresh.h"
#include "editors/song_list_drawing.h"
#include "editors/track_meters.h"
#include "media/background_jobs.h"
#include "media/import/unused_media.h"
#include "mixer/mixer_idle.h"
#include "performance/performance_tools.h"
#include "platform/controls/controls.h"
#include "platform/events/host_input.h"
#include "platform/coremidi/core_midi.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_manager.h"
#include "platform/system/host_time.h"
#include "platform/threads/cooperative_threads.h"
#include "platform/windows/windows.h"
#include "plugins/devices/plugin_devices.h"
#include "plugins/library/plugin_examination.h"
#include "plugins/plugin_idle.h"
#include "plugins/rewire/rewire_host.h"
#include "sequencer/clock/note_off_queue.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/coremidi_driver.h"
#include "song/conductor/conductor_map.h"
#include "song/model/song_block_readers.h"
#include "sequencer/midi/processor_routing.h"
#include "sequencer/midi/realtime_processors.h"
#include "sequencer/midi/synth_preload.h"
#include "song/prefs/startup_settings.h"
#include "sequencer/transport/transport_engine.h"
#include "sequencer/transport/time_code_follow.h"
#include "sequencer/transport/transport_idle.h"
#include "application/app/app_entry.h"
#include "application/app/idle_steps.h"
#include "application/settings/audio_setup_dialog.h"
#include "base/app_state.h"
#include "base/event_records.h"
#include "base/idle_flag.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/info_panel.h"
#include "toolkit/windows/song_window_title.h"
#include "song/instruments/instrument_record.h"
#include "song/model/audio_engine_hooks.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_numbers.h"
#include "song/model/utility_track_access.h"
#include "song/undo/undo_ring.h"
#include "editors/video_window.h"
#include "sequencer/clock/sequencer_clock.h"

IdleTimerRecord gIdleTimer;
uint32_t gIdlePassCount = 0;

namespace {

bool ServeQuitRequest() {
  if (gQuitFlag == 0) return false;
  QuitApplicationEventLoop();
  return true;
}

void RunPendingRedraws() {
  for (int16_t k = 2; k <= 31 && gPendingWindowRefresh != 0; ++k) {
    uint32_t bit = 1u << k;
    if (!(gPendingWindowRefresh & bit)) continue;
    gPendingWindowRefresh &= ~bit;
    RedrawAppWindowOfKind(k == kKeyboardRefreshBit ? int16_t(kKeyboardWindowKind) : k);
  }
}

void ReinstallIdleTimer(EventTimerInterval interval) {
  if (gIdleTimer.timer) RemoveEventLoopTimer(gIdleTimer.timer);
  gIdleTimer.timer = nullptr;
  InstallEventLoopTimer(gIdleTimer.loop, interval, interval, RunIdleTimer, &gIdleTimer,
                        &gIdleTimer.timer);
  gIdleTimer.interval = interval;
}

// The idle pass runs unless a nib dialog has the idle step to itself, drawing is suppressed,
// an event handler runs, there is no current song or the undo code holds it, or the port is
// invalid. False when it did not run.
bool IdlePassHeldOff() {
  if (gAppState[1] & kAppWord1DrawingSuppressed) return true;
  return GetIdleFlag() != 0 || !gCurrentSongHandle || IsSongHeldByUndo(gCurrentSongHandle);
}

bool RunIdlePassIfAllowed() {
  if (ServeNibDialogIdle()) return false;
  if (IdlePassHeldOff()) return false;
  GrafPtr port = nullptr;
  GetPort(&port);
  if (!port) return true;  // nothing can be drawn: the pass is left out, not replaced
  PenState pen;
  GetPenState(&pen);
  GetGlobalMouse(&gLastEvent.where);
  PenNormal();
  RunIdleTasks();
  SetPenState(&pen);
  return true;
}

// The MIDI set-up idle: device notifications and the port rescans they ask for.
void MidiSetupIdle() {
  MIDIDeliverPendingNotifications();
  ApplyMidiSetupChanges();
}

// Background jobs run only while the main thread yields; they may select another track.
void YieldToBackgroundJobs() {
  if (gOverviewThreadCount == 0) return;
  int32_t track = gCurrentTrackNumber;
  YieldToAnyThread();
  SelectTrackNumber(track);
}

bool IsFrontKind(int16_t kind) {
  const AppWindow* front = FindAppWindow(FrontNonFloatingWindow());
  return front && front->kind == kind;
}

void RunWindowIdleSteps() {
  RefreshChosenWindow();
  if (IsFrontKind(kMainEditorWindowKind)) {
    EditorIdle();
    if (!gSectionMode && IsEditorModeTwo()) EditorSecondIdle();
  } else if (IsFrontKind(kTrackWindowKind)) {
    TrackWindowIdle();
  } else if (IsFrontKind(kEventListKind)) {
    TakeMidiNoteIntoEventList();
  }
  TrackWindowPlaybackIdle();
  UpdateTrackActivityMeter();
  if (WindowRef front = FrontNonFloatingWindow()) IdleControls(front);
  PluginWindowsIdle();
  ServicePluginExaminations(0);
  ReWireIdle();
  if (IsAppWindowVisible(GetWindowForKind(kMixerKind))) MixerMetersIdle();
  InstrumentWindowIdle();
  VideoWindowIdle();
}

bool IsOfflineRenderRunning() { return gEngineStateWords[0] != 0 || gEngineStateWords[1] != 0; }

void DropLastInputNote() {
  uint8_t note = 0, velocity = 0;
  ReadLastInputNote(&note, &velocity);
}

// The time code followed runs at another frame rate than the song's: alert 536 names both
// (STR# 152), once, when the warning is wanted.
void WarnOfTimeCodeRate() {
  constexpr int16_t kFrameRateAlert = 536, kFrameRateTexts = 152;
  uint8_t incoming = 0, song = 0;
  if (!CheckTimeCodeRate(&incoming, &song) || !(gTimeCodeRateWarning & 1)) return;
  Str255 received, own;
  GetIndString(received, kFrameRateTexts, int16_t(incoming + 1));
  GetIndString(own, kFrameRateTexts, int16_t(song + 1));
  ParamText(received, own, reinterpret_cast<ConstStr255Param>("\0"), reinterpret_cast<ConstStr255Param>("\0"));
  ShowAlert(kFrameRateAlert, kNoteAlert);
}

void RunForegroundSteps() {
  if (!IsOfflineRenderRunning()) UpdateEditorInstrumentDisplay();
  bool editorPolls = IsFrontKind(kMainEditorWindowKind) && IsEditorModeTwo();
  if (!editorPolls && !(gTransportClock.flags.load() & kClockFlagStartBlocked)) DropLastInputNote();
  PositionDisplayIdle();
  UpdateSecondDisplays(TickCount());
  RedrawCounterWindow();
  CheckTimeCodeInput(TickCount());
  WarnOfTimeCodeRate();
  ShowDueAudioNotice();  // the start's word that nothing will sound, once the program runs
  UpdateBeatIndicator();
  RefreshRandomTableRow();
}

// The transport's follow-up, the note-offs that fell due without a clock task, and the
// services that run once a pass.
void RunTransportSteps() {
  FollowTransportStateAtIdle();
  SequencerIdleTaskService();
  CatchUpNoteOffQueue();
  RefreshRandomTableRow();
  TempoFollowerIdle();
  PerformanceToolsService();
  PreloadEditedSongSynthInstruments();  // the synth reads a song's new programs before Play
  if (!IsOfflineRenderRunning() && CountSongTrackDevices(0) > 0 && !gClickOutputPrepared)
    PrepareOutputForDeviceKind(kDeviceKindPlugin);
  PrepareNodeOutputs();
}

}  // namespace

void PrepareNodeOutputs() {
  if (!(gRealtimeProcessorSettings & 1)) return;
  for (const RealtimeProcessor* p = gMidiInputs; p; p = p->next)
    if (p->deviceKind && !(p->flags & kProcessorSwitchedOff)) PrepareOutputForDeviceKind(p->deviceKind);
}

namespace {

// Work the idle passes still do without further input: a window redraw asked for, plug-ins
// being examined, waveform overviews being computed. A settle request waits for it.
// Plug-in examinations run in the background and may take a minute on a first start: only a
// request that asks for background work waits for them.
// A redraw left to the idle pass waits while the pass is held off (a modal dialog runs, say):
// it is done once the user closes the dialog, so the program has settled meanwhile.
Boolean IsIdleWorkPending(UInt32 flags) {
  if (gOverviewThreadCount != 0) return true;
  if (gPendingWindowRefresh != 0 && !gCurrentNibDialog && !IdlePassHeldOff()) return true;
  return (flags & kSettleAfterBackgroundWork) != 0 && CountPendingPluginExaminations() > 0;
}

}  // namespace

void InstallIdleTimer() {
  SetSettleWorkPendingHook(IsIdleWorkPending);
  RemoveIdleTimer();
  gIdleTimer.loop = GetMainEventLoop();
  InstallEventLoopTimer(gIdleTimer.loop, kIdleFirstInterval, kIdleFirstInterval, RunIdleTimer,
                        &gIdleTimer, &gIdleTimer.timer);
  gIdleTimer.interval = kIdleFirstInterval;
}

void RemoveIdleTimer() {
  if (gIdleTimer.timer) RemoveEventLoopTimer(gIdleTimer.timer);
  gIdleTimer.timer = nullptr;
}

EventTimerInterval ChooseIdleInterval() {
  if (IsAppInBackground()) return kIdleSlowInterval;
  bool armed = gCurrentSong && gCurrentSong[kSongArmedCount] != 0;
  bool playShown = GetAudioEnginePlayState() != 0 &&
                   (IsAppWindowVisible(GetWindowForKind(kInstrumentWindowKindId)) ||
                    IsAppWindowVisible(GetWindowForKind(kTrackWindowKind)));
  bool movieShown = IsVideoWindowShown() && IsClockTaskPlaying();
  if (!gSectionMode && !armed && !playShown && !movieShown) return kIdleSlowInterval;
  return gSequenceGrabber ? kIdlePlayInterval / 2 : kIdlePlayInterval;
}

void RunIdleTimer(EventLoopTimerRef, void*) {
  if (ServeQuitRequest()) return;
  EventTimerInterval interval = ChooseIdleInterval();
  if (interval != gIdleTimer.interval) ReinstallIdleTimer(interval);
  if (!RunIdlePassIfAllowed()) RealtimeProcessorsIdle(gRealtimeProcessors);
}

void RunIdleTasks() {
  SInt16 keptResFile = CurResFile();
  if (ServeQuitRequest()) return;
  if (gAppState[4] & kAppWord4SleepPending) return;
  ++gIdlePassCount;
  RetryConductorPublication();  // the real-time threads read the map as it stands
  FreeMovedSongBlocks();  // song blocks moved while other threads may have read them
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  KeyboardWindowIdle();
  RunPendingRedraws();
  FollowDocumentName();
  if (!(gAppState[4] & kAppWord4Loading)) MidiSetupIdle();
  RunIdleTask(true);
  YieldToBackgroundJobs();
  RunWindowIdleSteps();
  if (IsAppInBackground()) {
    DropLastInputNote();
  } else {
    RunForegroundSteps();
  }
  RunTransportSteps();
  DeleteMediaOfDroppedUndoSteps();
  if (savedPort) SetPort(savedPort);
  if (CurResFile() != keptResFile) UseResFile(keptResFile);
  UpdatePluginMenus();
  RhythmToolIdle();
}

void RedrawAppWindowOfKind(int16_t kind) {
  WindowRef window = GetAppWindowRef(GetWindowForKind(kind));
  if (!window || !IsWindowVisible(window)) return;
  Rect bounds;
  GetWindowPortBounds(window, &bounds);
  InvalWindowRect(window, &bounds);
}
