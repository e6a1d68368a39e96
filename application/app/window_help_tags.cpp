/*
 * Gives every program window one Help Manager content callback that supplies help tags. On each
 * supply request it looks up the window's record and checks the help preference and the idle flag.
 * It then converts the mouse point to the window's local coordinates and hands it to the provider
 * for that window's kind. Start-up installation puts the callback on the windows that already
 * exist.
 */
#include "application/app/window_help_tags.h"

#include "editing/event_list/event_list_help_tags.h"
#include "editors/editor_help_tags.h"
#include "jukebox/jukebox_window.h"
#include "editors/song_list_layout.h"
#include "editors/tracklist/track_list_keys.h"
#include "mixer/window/mixer_help_tags.h"
#include "performance/keyboard/keyboard_window.h"
#include "platform/quickdraw/ports.h"
#include "base/error_report.h"
#include "base/idle_flag.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/context_help.h"
#include "toolkit/windows/help_tag_strings.h"

namespace {

// Made on the first install and then reused, so every window shares the same callback routine.
HMWindowContentUPP gHelpTagUPP = nullptr;

// The provider of a window kind; false when the point has no tag.
bool ProvideKindHelpTag(int16_t kind, Point local, HMHelpContentRec* tag) {
  switch (kind) {
    case kSongListKind: return FillHelpTagFromStrings(tag, GetSongListHelpPart(local), kSongListHelpStrings);
    case kMainEditorWindowKind: return GetEditorHelpTag(local, tag);
    case kTrackWindowKind: return FillHelpTagFromStrings(tag, GetTrackListHelpItem(local), kHelpTagStrings);
    case kMixerKind: return GetMixerHelpTag(local, tag);
    case kJukeboxKind: return ShowJukeboxHelpTag(local, tag);
    case kEventListKind: return GetEventListHelpTag(local, tag);
    case kKeyboardWindowKind: return ShowKeyboardHelpTag(local, tag);
    default: return false;  // the counter has no tags yet
  }
}

}  // namespace

OSStatus ProvideWindowHelpTag(Point globalMouse, WindowRef window, SInt16 request, SInt16* provided,
                              HMHelpContentPtr tag) {
  // Set before any check, so each early return leaves the Help Manager told that no content was
  // provided.
  if (provided) *provided = kHMContentNotProvided;
  AppWindow* w = FindAppWindow(window);
  if (request != kHMSupplyContent || !w || !tag || !provided) return noErr;
  if (!(gHelpPrefs & kHelpPrefToggle) || GetIdleFlag()) return noErr;
  tag->version = kMacHelpVersion;
  tag->tagSide = kHMDefaultSide;
  // GlobalToLocal converts through the current port, so the window's port is made current for the
  // conversion and the providers, and the caller's port is restored afterwards.
  GrafPtr saved;
  GetPort(&saved);
  SetPortWindowPort(window);
  Point local = globalMouse;
  GlobalToLocal(&local);
  // A kind with no provider returns false, and *provided keeps the value it was given above.
  if (ProvideKindHelpTag(w->kind, local, tag)) *provided = kHMContentProvided;
  SetPort(saved);
  return noErr;
}

OSStatus InstallHelpTagCallback(WindowRef window) {
  if (!gHelpTagUPP) gHelpTagUPP = NewHMWindowContentUPP(ProvideWindowHelpTag);
  return HMInstallWindowContentCallback(window, gHelpTagUPP);
}

void InstallStartupHelpTags() {
  // Windows whose record has no WindowRef are skipped; only these five report a failed install,
  // while the jukebox and keyboard installs below ignore the result.
  for (AppWindow* w : {&gMainEditorRecord, &gInfoPanelRecord, &gTrackWindowRecord, &gEventListRecord, &gMixerRecord}) {
    if (!w->window) continue;
    OSStatus err = InstallHelpTagCallback(w->window);
    if (err != noErr) ReportError(err);
  }
  if (WindowRef jukebox = GetAppWindowRef(&gJukeboxRecord)) InstallHelpTagCallback(jukebox);
  if (WindowRef keys = KeyboardWindow()) InstallHelpTagCallback(keys);
}
