/*
 * Routes items of the File menu's extra items, the transform, tools and Options menus, and the
 * submenus, to commands in the editor, media, mixer, plug-in and dialog subsystems. Unknown items
 * of the tools and Options menus answer noErr, so the dispatcher counts them as handled.
 * kMenuItemNotHandled comes from the File extras' default, Options item 6 and submenu ids not
 * listed. The 95 route uses gMappedPluginMenu, which MapDispatchMenuId set for the same command.
 */
#include "application/menus/menu_routes.h"

#include "editing/edit_commands.h"
#include "editing/transforms/transform_menu.h"
#include "editors/editor_commands.h"
#include "editors/panes/timeline_zoom.h"
#include "media/audio_file_commands.h"
#include "media/import/audio_import.h"
#include "media/processing/track_audio_file.h"
#include "mixer/mixer_commands.h"
#include "performance/performance_tools.h"
#include "plugins/plugin_host_commands.h"
#include "sequencer/transport/engine_options.h"
#include "application/menus/dialog_menu_commands.h"
#include "application/menus/menu_bar.h"
#include "application/menus/menu_commands.h"
#include "application/menus/notepad_menu.h"
#include "application/menus/option_toggles.h"
#include "application/menus/track_menu_commands.h"
#include "application/menus/track_patch_names.h"
#include "song/model/song_context.h"
#include "application/settings/click_settings_dialog.h"
#include "application/settings/audio_setup_dialog.h"
#include "application/settings/setup_dialogs.h"
#include "song_dialogs/file_references_dialog.h"
#include "song_dialogs/midi_setup_dialog.h"
#include "song_dialogs/new_instrument_dialog.h"
#include "song_dialogs/output_remap_dialog.h"
#include "song_dialogs/song_setup_commands.h"

namespace {

constexpr int16_t kNewInstrumentDeviceKind = 11;
constexpr int32_t kBounceCommandArg = 20;

// The refresh submenu is handled first as an editor display menu; only items 1..3 then also go on
// to ChooseRefreshWindow.
void HandleRefreshMenu(int16_t item) {
  HandleEditorDisplayMenu(kRefreshMenuId, item);
  if (item >= 1 && item <= 3) ChooseRefreshWindow();
}

}  // namespace

// Only the File items that HandleFileMenu has no case for reach here. Item 21 passes
// kBounceCommandArg (20) to the audio-file command.
OSStatus HandleFileMenuMoreItems(int16_t item) {
  switch (item) {
    case 12: ImportAudioFileCommand(); return noErr;
    case 14: ExportTrackAudioCommand(); return noErr;
    case 21: RunAudioFileCommand21(kBounceCommandArg); return noErr;
    default: return kMenuItemNotHandled;
  }
}

OSStatus HandleTransformMenuItem(int16_t item) {
  // Every transform item runs through DoTransformMenuItem with a second argument of 0, and the
  // answer is always noErr.
  DoTransformMenuItem(item, 0);
  return noErr;
}

// Items 8 and 10 share the start-up settings command, told apart by 0 and 1. Item 20 is passed on
// to HandleToolsMenu, which checks the item again and answers noErr for it.
OSStatus HandleToolsMenuItem(int16_t item) {
  switch (item) {
    case 3: RunEditorCommand3(1, 0); break;
    case 4: RunEditorCommand4(0, 0); break;
    case 6: RunNewInstrumentDialog(kNewInstrumentDeviceKind, 0); break;
    case 7: RunInstrumentMenuCommand(); break;
    case 8: RunStartupSettingsCommand(0); break;
    case 10: RunStartupSettingsCommand(1); break;
    case 12: RunFileReferencesDialog(); break;
    case 15: ZoomEditorStep(1); break;  // Zoom Out
    case 16: ZoomEditorStep(0); break;  // Zoom In
    case 18: NameSelectedTracksAfterPatches(); break;
    case 20: return HandleToolsMenu(item);
    default: break;
  }
  return noErr;
}

// The chase item answers whatever HandleOptionsMenu returns. After audio setup, the timebase is
// reapplied only when RunAudioSetupDialog returns true.
OSStatus HandleOptionsMenuItem(int16_t item) {
  switch (item) {
    case 1: RunRfilterDialog(); break;
    case 2: RunRpsetDialog(); break;
    case 3: RunMidiSetupDialog(); break;
    case 4: RunOutputRemapDialog(kRemapFromMenu); break;
    case 6: return kMenuItemNotHandled;  // the system's own item
    case kOptionsChaseItem: return HandleOptionsMenu(item);
    case 9: RunPerformanceOptionDialog(); break;
    case 10: ApplyTimebaseOption(kTimebaseMenuOption); break;
    case 11: RunSequencerOptionDialog(item); break;
    case 12: RunDeviceSetsDialog(); break;
    case 13: RunControllerNamesDialog(); break;
    case 14: RunNudgeDialog(); break;
    case 16:
      if (RunAudioSetupDialog()) ApplyTimebaseOption(kTimebaseAfterAudioSetup);
      break;
    case 18: RunOptions18Dialog(); break;
    case kOptionsClickItem: OpenClickSettingsWindow(); break;
    case kOptionsScalesItem: RunScaleOptionDialog(); break;
    default: break;
  }
  return noErr;
}

// The Edit menu's answer comes from DoEditMenuItem unchanged, and every listed submenu answers
// noErr. The plug-in route hands on the menu that the plug-in query claimed for this same command.
OSStatus DispatchSubmenuCommand(int16_t menuId, int16_t item) {
  switch (menuId) {
    case kEditMenuId: return DoEditMenuItem(item);
    case kInstrumentWindowMenuId: HandleInstrumentWindowMenu(item); return noErr;
    case kTrackOpsMenuId: HandleMenu69(item); return noErr;
    case kReWireMenuId: RunReWireCommand(item); return noErr;
    case kAudioProcessingMenuId: HandleAudioProcessingMenu(item); return noErr;
    case kTrackCommandsMenuRouteId: HandleTrackCommandsMenu(item); return noErr;
    case kRefreshMenuId: HandleRefreshMenu(item); return noErr;
    case kTrackDisplayMenuId: HandleTrackDisplayMenu(item); return noErr;
    case kPluginProcessingMenuRouteId: HandlePluginProcessingMenu(gMappedPluginMenu, item); return noErr;
    case kJustificationMenuRouteId: HandleFormatMenu(item); return noErr;
    default: return kMenuItemNotHandled;
  }
}
