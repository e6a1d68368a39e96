#include "jukebox/jukebox_window.h"
#include "application/app/shutdown.h"

#include <cstdio>
#include <cstdlib>

#include "audio/devices/audio_driver.h"
#include "editing/clipboard/event_clipboard.h"
#include "media/background_jobs.h"
#include "performance/performance_tools.h"
#include "performance/remote/remote_control.h"
#include "plugins/library/plugin_examination.h"
#include "sequencer/clock/clock_timer.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/midi/coremidi_driver.h"
#include "sequencer/midi/quicktime_music_output.h"
#include "sequencer/transport/playback_stop.h"
#include "application/app/general_settings.h"
#include "application/app/idle_tasks.h"
#include "application/app/power_notifications.h"
#include "application/app/startup.h"
#include "base/app_state.h"
#include "base/fatal_stop_hooks.h"
#include "base/idle_flag.h"
#include "base/preferences_file.h"
#include "base/resource_files.h"
#include "application/menus/alias_lists.h"
#include "application/settings/about_window.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/window_appearance.h"
#include "song/prefs/preferences_writer.h"
#include "song/prefs/window_layout.h"
#include "song/documents/media_references.h"
#include "song/undo/undo_ring.h"

namespace {
bool gShuttingDown = false;
}

void QuitApplication(int16_t exitNow) {
  if (!gShuttingDown) {
    gShuttingDown = true;
    // 1. The performance tools' service step; the remote control's global list is saved.
    PerformanceToolsService();
    QuitRemoteControl();
    // 2. Idle work stops, then playback.
    SetIdleFlag(1);
    RemoveIdleTimer();
    WaitForOverviewThread();
    StopIfPlaying(false);
    // 3. The jukebox stops and keeps its settings.
    CloseJukeboxAtQuit();
    if (gStartUpComplete) {
      // 4. The general settings and the preferences file.
      SaveSetupResource();
      RecordWindowLayoutFromWindows(true);
      WritePreferencesFile(gClockMode);
      // 5. The window layout.
      if (gAppState[0] & kAppWord0SuspendResume) SaveWindowLayout();
    }
    // 6. The splash window and the appearance style (the font panel closes with the
    //    program's windows; no plug-in menus stand in the menu bar).
    CloseSplashWindow();
    ReleaseAppearanceStyle();
    // 7. Only what the start-up made: the clock task, the output devices, the MIDI client
    //    and the remembered files; plug-in examinations still running are stopped.
    StopPluginExaminations();
    if (gStartUpReachedDevices) {
      RemoveClockTimer();
      CloseAllQuickTimeMusicChannels();
      CloseOutputDevices();
      MidiShutDown();
      SaveAllAliasLists();
    }
    // 8. The clipboard, then the undo history (the movie list is not built yet).
    ClipboardCommand(true, true);
    ResetUndoHistory();
    //    The files made for a document left unsaved go with it.
    DeleteProgramFilesOfDocument();
    // 9. The preferences resource file.
    if (gPrefsResFile != -1) {
      CloseResFileUseApp(gPrefsResFile);
      gPrefsResFile = -1;
    }
    gShuttingDown = false;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  if (exitNow != 0) std::exit(exitNow);
}

void InstallFatalStopHooks() {
  gFatalStopHooks.deregisterActiveSystemPower = DeregisterActiveSystemPower;
  gFatalStopHooks.quitApplication = QuitApplication;
}
