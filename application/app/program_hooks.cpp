/*
 * Fills the program's hook tables in one pass. Each Install call sets the entries of one layer,
 * and the direct assignments wire single entries to procedures of higher layers, some of them
 * through small lambdas that fix an argument or adapt a signature. The error-report, progress and
 * fatal-stop tables are filled first. No state is kept here: every effect lands in the global hook
 * tables that the lower layers read.
 */
#include "jukebox/jukebox_window.h"
#include "application/app/program_hooks.h"
#include "application/app/child_sequence_menu.h"
#include "application/app/song_list_window.h"

#include "application/app/media_import_routes.h"

#include "audio/engine/audio_hooks.h"
#include "audio/recording/recording_hooks.h"
#include "audio/regions/region_repeats.h"
#include "audio/regions/region_tempo_follow.h"
#include "editing/context_delete_hooks.h"
#include "editing/edit_window_hooks.h"
#include "song/model/song_context.h"
#include "editing/editing_hooks.h"
#include "editing/conductor_list/conductor_list_window.h"
#include "editing/event_list/event_list_window.h"
#include "editing/marker_list/marker_list_window.h"
#include "editors/editor_hooks.h"
#include "editors/takes/take_window.h"
#include "performance/keyboard/arp_panel.h"
#include "performance/keyboard/arp_presets.h"
#include "performance/keyboard/keyboard_play.h"
#include "performance/keyboard/keyboard_window.h"
#include "performance/plugin_midi_output.h"
#include "performance/remote/remote_control.h"
#include "performance/zodaruzi/zodaruzi_window.h"
#include "editors/tracklist/track_list_hooks.h"
#include "song_dialogs/instrument_dialog.h"
#include "song/instruments/instrument_table.h"
#include "mixer/instrument_window/window_options.h"
#include "sequencer/transport/transport_stop_hooks.h"
#include "application/app/window_controls.h"
#include "application/app/locator_memories.h"
#include "toolkit/windows/counter_window_hooks.h"
#include "mixer/destinations/destination_items.h"
#include "media/media_hooks.h"
#include "mixer/window/mixer_clicks.h"
#include "mixer/window/plugin_chooser.h"
#include "mixer/window/plugin_placing.h"
#include "mixer/instrument_window/instrument_window_hooks.h"
#include "media/overview/overview_hooks.h"
#include "media/processing/mix_regions.h"
#include "media/processing/processing_part_files.h"
#include "media/track_audio/track_audio_hooks.h"
#include "mixer/presets/program_lists.h"
#include "plugins/conductor_lock_channels.h"
#include "plugins/plugin_engine_hooks.h"
#include "plugins/rewire/rewire_bus.h"
#include "plugins/host/insert_rack_states.h"
#include "plugins/plugin_hooks.h"
#include "sequencer/midi/realtime_processor_chain.h"
#include "sequencer/transport/conductor_lock_transport.h"
#include "sequencer/transport/playback_stop.h"
#include "sequencer/transport/sequencer_hooks.h"
#include "application/app/app_entry.h"
#include "application/app/app_events.h"
#include "application/app/open_deferral.h"
#include "application/app/shutdown.h"
#include "application/app/song_switch.h"
#include "application/app/startup.h"
#include "song/documents/document_hooks.h"
#include "application/app/transport_follower.h"
#include "toolkit/dialogs/dialog_alerts.h"
#include "toolkit/dialogs/progress_dialog.h"
#include "application/menus/alias_lists.h"
#include "application/menus/dialog_menu_commands.h"
#include "application/menus/menu_dispatch.h"
#include "application/menus/menu_state.h"
#include "application/settings/click_settings_dialog.h"
#include "application/settings/device_settings_dialog.h"
#include "application/settings/preference_settings.h"
#include "toolkit/windows/document_appearance.h"
#include "toolkit/windows/pane_table.h"
#include "toolkit/windows/counter_window.h"
#include "toolkit/windows/notepad_window.h"
#include "editors/key_command_hooks.h"
#include "toolkit/windows/redraw_requests.h"
#include "base/progress_hooks.h"
#include "song_dialogs/document_questions.h"
#include "song_dialogs/file_dialogs.h"
void InstallProgramHooks() {
  // Each layer's installer below fills the tables of the layers under it.
  InstallErrorReportHooks();
  InstallProgressHooks();
  InstallFatalStopHooks();
  InstallEventDispatchHooks();
  InstallWindowMenuHooks();
  InstallTrackMenuHooks();
  InstallSequencerHooks();
  InstallAudioHooks();
  InstallRegionHooks();
  InstallRegionRepeatHook();
  InstallRecordingHooks();
  InstallDialogSettingsHooks();
  InstallDeviceSettingsDialog();
  InstallClickSettingsRoutes();
  InstallRecentFileHooks();
  InstallDocumentDialogHooks();
  InstallDocumentQuestionHooks();
  InstallPlaybackStopHooks();
  InstallConductorLockTransportHooks();
  InstallConductorLockChannelHooks();
  InstallProcessorChainHooks();
  InstallRedrawHooks();
  InstallCounterClicks();
  gCounterWindowHooks.locatorMemory = StoreOrRecallLocatorMemory;
  InstallInstrumentWindow();
  InstallOpenDeferralHooks();
  // A MIDI file chosen with File > Open goes into the workspace File > New makes.
  gDocumentHooks.startNewSongWorkspace = [] { StartNewSongWorkspace(1); };
  InstallDocumentAppearanceHooks();
  InstallPaneTableHooks();
  InstallNotepadWindow();
  gKeyCommandHooks.notepadKey = NotepadKeyDown;
  InstallPluginEngineHooks();
  InstallReWireEngineHooks();
  InstallEditorHooks();
  // The track list reaches song activation through the song list window's ActivateSongSlot, which
  // checks the slot range and reports its own errors.
  gTrackListHooks.activateSongSlot = ActivateSongSlot;
  gTrackListHooks.openChildSequence = OpenChildSequenceForEditing;
  // Runs the instrument dialog for any instrument, not only the current one. An index below 0 or
  // at gInstrumentCount and above returns false with nothing changed. Otherwise the instrument is
  // made current only while the dialog runs, and the caller's selection is restored afterwards.
  // For example, with 8 instruments, 8 is refused, while 3 opens the dialog for instrument 3 and
  // gCurrentInstrument then returns to its earlier value.
  gTrackListHooks.openInstrumentSettings = [](int32_t instrument) {
    if (instrument < 0 || instrument >= gInstrumentCount) return false;
    int32_t saved = gCurrentInstrument;
    gCurrentInstrument = instrument;
    RunInstrumentDialog();
    gCurrentInstrument = saved;
    return true;
  };
  InstallTakeWindowHooks();
  InstallZodaruziHooks();
  InstallRemoteControl();
  InstallPluginMidiOutput();
  InstallKeyboardPollHooks();
  InstallKeyboardDocumentHooks();
  InstallArpPanelHooks();
  InstallArpDocumentHooks();
  // Stopping the transport clears the record-moves option of entry 2 of gInstrumentControlRun.
  gTransportStopHooks.clearMixerRecordControl = [] { ClearRecordMovesOption(gInstrumentControlRun[2]); };
  InstallSelectionHooks();
  InstallKeyCommandLocateHooks();
  InstallTransportFollowerHooks();
  InstallEditingHooks();
  InstallTransformMenuHooks();
  InstallMediaHooks();
  InstallJukeboxWindowRoutes();
  InstallOverviewHooks();
  InstallMixHooks();
  InstallProcessingLeftoverHooks();
  InstallMediaImportRoutes();
  InstallTrackAudioHooks();
  InstallPluginHooks();
  InstallInsertRackStateHooks();
  InstallProgramListHooks();
  InstallSongListWindow();
  InstallEventListWindow();
  InstallConductorListWindow();
  InstallMarkerListWindow();
  InstallMixerWindow();
  InstallPluginChooser();
  InstallPluginPlacing();
  gKeyCommandHooks.pluginChooserKey = PluginChooserKey;
  InstallDestinationHooks();
  // Deleting songs from a context menu uses the song list's removal, which selects and activates
  // the slot DisposeSelectedSongs leaves, unless that slot is negative.
  gContextDeleteHooks.deleteSelectedSongs = RemoveSelectedSongs;
  // Re-selects the current index and reruns the song activation with the record track taken from
  // the song again.
  gEditWindowHooks.activateSelectedSong = [] { SelectSongSlot(gCurrentSongIndex); };
  // After an undo switches songs, the windows are refreshed with the same argument 1 that
  // ActivateSongSlot passes after a switch.
  gEditWindowHooks.undoSwitchedSong = [] { RefreshAfterSongSwitch(1); };
  // Quitting counts only while gQuitFlag is exactly 1; any other value, non-zero ones included,
  // reads as not quitting.
  gProgressHooks.isQuitting = [] { return gQuitFlag == 1; };
}
