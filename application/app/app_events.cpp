/*
 * Installs one Carbon handler on the application and one on each window, turns every event into
 * the classic record gLastEvent, and routes it through a classic dispatcher by event type, window
 * part and window kind. The work is spread over several shared globals: gQuitFlag, gDialogBusy,
 * the gAppState words, and the idle flag. Each handler saves the idle flag and puts it back around
 * its work. Either handler passes events on unhandled while the current song is held by undo or
 * while the passing-on bit is set. The dialog path, window hiding, and the hook tables of the
 * dialog toolkit and plug-in host are filled in here as well.
 */
#include "jukebox/jukebox_clicks.h"
#include "jukebox/jukebox_window.h"
#include "application/app/app_events.h"

#include "media/import/media_file_changes.h"
#include "media/metronome_output.h"
#include "mixer/instrument_window/strip_drawing.h"
#include "editing/conductor_list/conductor_list_window.h"
#include "editing/event_list/event_list_window.h"
#include "editing/marker_list/marker_list_window.h"
#include "editors/key_commands.h"
#include "editors/song_list_drawing.h"
#include "editors/main_editor_window.h"
#include "editors/track_window_drawing.h"
#include "mixer/window/mixer_drawing.h"
#include "mixer/window/plugin_chooser.h"
#include "plugins/library/plugin_chooser_order.h"
#include "performance/keyboard/arp_panel.h"
#include "performance/keyboard/keyboard_play.h"
#include "performance/performance_tools.h"
#include "performance/remote/remote_window.h"
#include "platform/controls/controls.h"
#include "platform/events/apple_events.h"
#include "platform/events/classic_events.h"
#include "platform/quickdraw/regions.h"
#include "platform/windows/windows.h"
#include "plugins/host/plugin_window_records.h"
#include "base/error_report_hooks.h"
#include "platform/events/key_codes.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/appearance.h"
#include "platform/resources/resource_manager.h"
#include "platform/dialogs/dialogs.h"
#include "platform/system/sys_beep.h"
#include "plugins/host/plugin_editor_windows.h"
#include "plugins/host/plugin_host_hooks.h"
#include "plugins/plugin_host_commands.h"
#include "sequencer/clock/sequencer_clock.h"
#include "application/app/app_entry.h"
#include "application/app/command_events.h"
#include "application/app/cursor_tracking.h"
#include "application/app/idle_tasks.h"
#include "application/app/power_notifications.h"
#include "application/app/shutdown.h"
#include "application/app/song_switch.h"
#include "application/app/wheel_scrolling.h"
#include "application/app/window_events.h"
#include "base/app_state.h"
#include "base/event_records.h"
#include "base/idle_flag.h"
#include "base/iteration_abort.h"
#include "base/resource_files.h"
#include "toolkit/dialogs/event_dispatch_hooks.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/dialog_toolkit.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/poll_events.h"
#include "toolkit/dialogs/progress_dialog.h"
#include "toolkit/dialogs/value_fields.h"
#include "toolkit/drawing/screen_bounds.h"
#include "application/menus/menu_bar.h"
#include "application/menus/menu_dispatch.h"
#include "application/menus/notepad_menu.h"
#include "application/settings/about_window.h"
#include "application/settings/preferences_dialog.h"
#include "toolkit/windows/info_panel.h"
#include "toolkit/windows/notepad_window.h"
#include "toolkit/windows/window_activation.h"
#include "toolkit/windows/window_clicks.h"
#include "application/app/window_controls.h"
#include "toolkit/windows/window_sizing.h"
#include "song/model/song_context.h"
#include "song/undo/undo_ring.h"
#include "editors/video_window.h"

namespace {

// The application handler's reference is kept so that a later InstallAppEventHandlers can remove
// it before installing again. Window handlers keep no reference.
EventHandlerRef gAppHandlerRef = nullptr;

// Mouse moves drive the idle tasks and the cursor, and the click-modality request is answered by
// AnswerClickModality.
const EventTypeSpec kAppEventTypes[] = {
    {kEventClassApplication, kEventAppActivated}, {kEventClassApplication, kEventAppDeactivated},
    {kEventClassApplication, kEventAppQuit},      {kEventClassCommand, kEventCommandProcess},
    {kEventClassMouse, kEventMouseMoved},         {kEventClassMouse, kEventMouseWheelMoved},
    {kEventClassWindow, kEventWindowGetClickModality},
    {kEventClassMenu, kEventMenuOpening},         {kEventClassMenu, kEventMenuBeginTracking},
    {kEventClassMenu, kEventMenuEndTracking},     {kEventClassMenu, kEventMenuEnableItems},
    {kEventClassMenu, kEventMenuClosed},          {kEventClassFont, kEventFontSelection},
    // Keys that no window takes (no window has the focus) reach the application.
    {kEventClassKeyboard, kEventRawKeyDown},      {kEventClassKeyboard, kEventRawKeyRepeat},
};

// Window handlers take the key classes too, because a focused window gets its keys before the
// application does. The command class lets commands sent from a window's controls reach
// HandleCommandEvent.
const EventTypeSpec kWindowEventTypes[] = {
    {kEventClassWindow, kEventWindowDrawContent}, {kEventClassWindow, kEventWindowClickContentRgn},
    {kEventClassWindow, kEventWindowActivated},   {kEventClassWindow, kEventWindowDeactivated},
    {kEventClassWindow, kEventWindowClose},       {kEventClassWindow, kEventWindowClickResizeRgn},
    {kEventClassWindow, kEventWindowClickDragRgn}, {kEventClassWindow, kEventWindowBoundsChanged},
    {kEventClassWindow, kEventWindowZoom},        {kEventClassWindow, kEventWindowGetClickActivation},
    {kEventClassKeyboard, kEventRawKeyDown},      {kEventClassKeyboard, kEventRawKeyRepeat},
    {kEventClassKeyboard, kEventRawKeyUp},        {kEventClassKeyboard, kEventRawKeyModifiersChanged},
    {kEventClassWindow, 66},                      {kEventClassCommand, kEventCommandProcess},
};

void ServeSuspendResumeUnlessQuitting(EventRecord* event) {
  // Once gQuitFlag is non-zero, suspend and resume events served through the dialog toolkit's hook
  // are dropped.
  if (gQuitFlag == 0) HandleSuspendResume(event);
}

// 'wind' 8: while a dialog runs inside another, clicks in other windows are refused.
OSStatus AnswerClickModality(EventRef event) {
  // With one dialog or none, kEventNotHandled leaves the decision to the standard handler. Only a
  // dialog nested inside another answers.
  if (GetEventKind(event) != kEventWindowGetClickModality || gDialogBusy <= 1) return kEventNotHandled;
  UInt32 modality = 0;
  SetEventParameter(event, kEventParamModalClickResult, typeModalClickResult, sizeof modality, &modality);
  return noErr;
}

// After each window event while the transport runs, so that the displays keep moving under
// heavy event traffic.
void RunIdleTasksWhilePlaying(uint8_t savedIdleFlag) {
  // Runs only when this event did not arrive inside an idle pass (the saved flag was clear), no
  // dialog runs, no song is loading and the clock is playing.
  if (savedIdleFlag == 0 && gDialogBusy == 0 && !(gAppState[4] & kAppWord4Loading) && IsClockTaskPlaying())
    RunIdleTasks();
}

constexpr int16_t kKeyboardWindowItem = 3;

// The window-state bits of Windows-menu items 1 (info panel), 3 (on-screen keyboard) and 15
// (rhythm tool) in gAppState word 6.
uint16_t ShownBitForItem(int16_t item) {
  // Any other item gives 0, so HideAppWindow's clearing mask becomes all ones and word 6 is
  // unchanged. Item 5, for example, leaves the word as it was.
  switch (item) {
    case 1: return kAppWord6InfoPanelShown;
    case kKeyboardWindowItem: return kAppWord6KeyboardShown;
    case 15: return kAppWord6RhythmToolShown;
    default: return 0;
  }
}

// A click in a plug-in editor window: it comes to the front first, the click goes to its view.
int32_t PluginWindowContentClick(EventRecord* event, WindowRef window) {
  uint32_t plugin = FindPluginWindowRecord(window);
  // A window that is no plug-in editor still has its click counted as taken (1).
  if (plugin == 0) return 1;
  // When the editor is not the front window, the click only brings it forward and never reaches
  // the view.
  if (window != GetFrontDocWindow()) {
    SelectWindow(window);
    return 1;
  }
  // GlobalToLocal converts against the current port, so the window's port must be set first. The
  // port is not restored afterwards.
  SetPortWindowPort(window);
  Point local = event->where;
  GlobalToLocal(&local);
  PluginWindowClick(plugin, local.h, local.v);
  return 1;
}

// Both handlers test this first, so no input acts on a song that undo is holding.
bool SongHeldByUndo() { return gCurrentSongHandle && IsSongHeldByUndo(gCurrentSongHandle); }

// Every handler path reads gLastEvent, so it is overwritten for each event before dispatch.
void ConvertToLastEvent(EventRef event) { ConvertEventRefToEventRecord(event, &gLastEvent); }

WindowRef EventWindow(EventRef event) {
  WindowRef window = nullptr;
  // If the parameter is missing, the result stays nullptr.
  GetEventParameter(event, kEventParamDirectObject, typeWindowRef, nullptr, sizeof window,
                    nullptr, &window);
  return window;
}

// The modifier keys changed: the cursor follows them at the mouse position.
OSStatus FollowModifierChange(EventRef event) {
  UInt32 modifiers = 0;
  // The event's modifiers replace those in gLastEvent, so that the cursor adjustment sees the keys
  // as they are now.
  if (GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr,
                        &modifiers) == noErr)
    gLastEvent.modifiers = EventModifiers(modifiers);
  AdjustCursorForWindow(false, nullptr);
  // Not handled, so other handlers still see the change.
  return kEventNotHandled;
}

// The key path shared by the window handler and keys that reach the application: nothing
// while a classic dialog runs (its modal loop takes the keys).
OSStatus HandleKeyboardEvent(EventRef event) {
  UInt32 kind = GetEventKind(event);
  // The dialog check comes before everything else, so even modifier changes are ignored while a
  // classic dialog runs.
  if (gDialogBusy != 0) return kEventNotHandled;
  if (kind == kEventRawKeyModifiersChanged) return FollowModifierChange(event);
  if (kind == kEventRawKeyUp) return kEventNotHandled;
  // Menu state is refreshed before any key is handled, so command-key equivalents match the
  // current enabling.
  UpdateMenuState();
  // A key that arrives while the program is in the background is swallowed.
  if (IsAppInBackground()) return noErr;
  // This relies on the caller having already converted the event into gLastEvent.
  if (IsDialogEvent(&gLastEvent)) {
    HandleDialogEvent(&gLastEvent);
    return noErr;
  }
  HandleKeyDown(&gLastEvent);
  return noErr;
}

OSStatus HandleAppMenuEvent(EventRef event) {
  switch (GetEventKind(event)) {
    // The tracking bit is set and cleared, and the event is passed on so that standard menu
    // tracking still happens.
    case kEventMenuBeginTracking: gAppState[4] |= kAppWord4MenuTracking; return kEventNotHandled;
    case kEventMenuEndTracking: gAppState[4] &= ~kAppWord4MenuTracking; return kEventNotHandled;
    // Opening and closing are taken here and go no further.
    case kEventMenuOpening: return noErr;
    case kEventMenuClosed: return noErr;
    case kEventMenuEnableItems: UpdateMenuState(); return kEventNotHandled;
    default: return kEventNotHandled;
  }
}

// The kinds whose click also acts when it brought the window to the front.
bool HandlesBroughtForwardClick(int16_t kind) {
  // For kinds not listed, a click that brings the window forward only activates it.
  switch (kind) {
    case kSongListKind:
    case kInfoPanelWindowKind:
    case kMainEditorWindowKind:
    case kTrackWindowKind:
    case kInstrumentWindowKindId:
    case kPluginChooserKind:
    case kMixerKind:
    case kRhythmToolKind:
    case kKeyboardWindowKind:
    case kJukeboxKind: return true;
    default: return false;
  }
}

// A control-click on a control with a contextual menu of its own (the arpeggiator panel's box
// and pattern buttons) opens that menu instead of tracking the control.
bool TakeControlContextClick(const AppWindow* record, ControlRef control, const EventRecord* event) {
  // Only the keyboard window's controls are checked, and ArpControlContextClick decides whether
  // the control has a menu of its own.
  return record->kind == kKeyboardWindowKind && IsShowContextualMenuClick(event) &&
         ArpControlContextClick(control, event->where);
}

// In the window's port with the point made local: a control takes its click, otherwise the
// kind's content handler (the main editor serves its activate and update events first when
// the click brought it forward).
int32_t RouteContentClick(AppWindow* record, EventRecord* event, bool wasFront) {
  WindowRef window = record->window;
  GrafPtr saved = nullptr;
  // The caller's port is saved and put back at the end, because the click handlers draw in the
  // window's port.
  GetPort(&saved);
  SetPortWindowPort(window);
  Point local = event->where;
  GlobalToLocal(&local);
  if (record->kind == kKeyboardWindowKind) SetKeyboardCapture(true);  // any click there gives it the typing keys
  // A click taken by a control always reports 1. Only the kind's click procedure can report
  // something else.
  int32_t result = 1;
  ControlRef control = nullptr;
  // FindControl takes the local point, so the conversion above must come first.
  if (ControlPartCode part = FindControl(local, window, &control); part != kControlNoPart && control) {
    if (!TakeControlContextClick(record, control, event)) HandleWindowControlClick(record, part, control, local, event);
  } else {
    // When the main editor's click brought it forward, pending activate and update events are
    // served before the click procedure acts, so it works on a redrawn, active window.
    if (record->kind == kMainEditorWindowKind && !wasFront) PollEvents(activMask | updateMask);
    result = RunWindowClickProc(record, local, event);
  }
  if (saved) SetPort(saved);
  return result;
}

}  // namespace

// --- installation -----------------------------------------------------------------------------

void InstallAppEventHandlers() {
  // The plug-in host installs these handlers on its own windows through this hook.
  gPluginHostHooks.installWindowHandlers = InstallAppWindowHandlers;
  // Removing the previous handler keeps a second installation from stacking two application
  // handlers.
  if (gAppHandlerRef) RemoveEventHandler(gAppHandlerRef);
  gAppHandlerRef = nullptr;
  InstallApplicationEventHandler(HandleApplicationEvent, GetEventTypeCount(kAppEventTypes),
                                 kAppEventTypes, nullptr, &gAppHandlerRef);
  InstallIdleTimer();
  // Windows that already exist at installation get their window handlers now.
  for (AppWindow* w = gAppWindowList; w; w = w->next)
    if (WindowRef window = GetAppWindowRef(w)) InstallAppWindowHandlers(window);
}

void InstallAppWindowHandlers(WindowRef window) {
  if (!window) return;
  EventTargetRef target = GetWindowEventTarget(window);
  // The standard handler goes first, so ours, installed after it, runs before it. Whatever ours
  // leaves unhandled falls through to the standard handler.
  InstallStandardEventHandler(target);
  InstallEventHandler(target, HandleWindowEvent, GetEventTypeCount(kWindowEventTypes),
                      kWindowEventTypes, nullptr, nullptr);
  // An application window's whole port is invalidated, so its content is drawn through the update
  // path.
  if (FindAppWindow(window)) {
    Rect bounds;
    GetWindowPortBounds(window, &bounds);
    InvalWindowRect(window, &bounds);
  }
}

// --- the Carbon handlers ----------------------------------------------------------------------

OSStatus HandleApplicationEvent(EventHandlerCallRef, EventRef event, void*) {
  if (SongHeldByUndo()) return kEventNotHandled;
  UInt32 eventClass = GetEventClass(event);
  UInt32 kind = GetEventKind(event);
  switch (eventClass) {
    case kEventClassApplication:
      if (kind == kEventAppQuit) {
        // Set only while the flag is 0, so a value another path has already set is kept. When the
        // event loop returns with the flag at 2, RunEventLoopUntilQuit enters it again.
        if (gQuitFlag == 0) gQuitFlag = 2;
        return kEventNotHandled;
      }
      // Activation and deactivation become classic suspend and resume events only when word 0's
      // bit asks for it.
      if (gAppState[0] & kAppWord0SuspendResume) {
        ConvertToLastEvent(event);
        HandleSuspendResume(&gLastEvent);
      }
      return kEventNotHandled;
    case kEventClassCommand:
      // While the passing-on bit is set, commands are left to later handlers.
      if (gAppState[4] & kAppWord4PassingOn) return kEventNotHandled;
      return HandleCommandEvent(event);
    case kEventClassMouse:
      if (kind == kEventMouseMoved) {
        // Idle tasks run only while drawing is not suppressed and the idle flag is clear. The
        // cursor is adjusted only over a content region.
        if (!(gAppState[1] & kAppWord1DrawingSuppressed) && GetIdleFlag() == 0) {
          ConvertToLastEvent(event);
          RunIdleTasks();
          WindowRef over = nullptr;
          if (FindWindow(gLastEvent.where, &over) == inContent) AdjustCursorForWindow(false, nullptr);
        }
        // Mouse moves are always reported as handled.
        return noErr;
      }
      if (kind == kEventMouseWheelMoved) return HandleWheelEvent(event);
      return kEventNotHandled;
    case kEventClassMenu:
      return HandleAppMenuEvent(event);
    case kEventClassWindow: return AnswerClickModality(event);
    case kEventClassFont:
      return HandleFontSelection(event);
    case kEventClassKeyboard: {
      // The idle flag is taken for the duration of the key path and restored afterwards, whatever
      // the key path did with it.
      uint8_t saved = TakeIdleFlag();
      ConvertToLastEvent(event);
      OSStatus result = HandleKeyboardEvent(event);
      SetIdleFlag(saved);
      return result;
    }
    default:
      return kEventNotHandled;
  }
}

OSStatus HandleWindowEvent(EventHandlerCallRef, EventRef event, void*) {
  // Both early returns come before the idle flag is taken, so they leave it untouched.
  if (gAppState[4] & kAppWord4PassingOn) return kEventNotHandled;
  if (SongHeldByUndo()) return kEventNotHandled;
  uint8_t saved = TakeIdleFlag();
  UInt32 eventClass = GetEventClass(event);
  // Key events go to the front document window, not to the window named in the event.
  WindowRef window = eventClass == kEventClassKeyboard ? GetFrontDocWindow() : EventWindow(event);
  ConvertToLastEvent(event);
  OSStatus result = kEventNotHandled;
  GrafPtr savedPort = nullptr;
  // The port is saved because the window and command paths set ports of their own.
  GetPort(&savedPort);
  if (eventClass == kEventClassKeyboard) result = HandleKeyboardEvent(event);
  else if (eventClass == kEventClassCommand) result = HandleCommandEvent(event);
  else if (eventClass == kEventClassWindow) result = HandleWindowClassEvent(event, window);
  if (savedPort) SetPort(savedPort);
  SetIdleFlag(saved);
  // Runs after the flag is restored, using the value saved on entry.
  RunIdleTasksWhilePlaying(saved);
  return result;
}

// --- the classic dispatcher -------------------------------------------------------------------

int32_t DispatchEventRecord(EventRecord* event) {
  switch (event->what) {
    // Only a mouse-down returns its handler's result. Every other type reports 1.
    case mouseDown: return HandleMouseDown(0, event, nullptr, 0);
    case mouseUp: HandleMouseUp(event); break;
    case keyDown:
    case autoKey: HandleKeyDown(event); break;
    case updateEvt: HandleUpdateEvent(event); break;
    case activateEvt: HandleActivateEvent(event); break;
    case osEvt: HandleSuspendResume(event); break;
    case kHighLevelEvent: HandleHighLevelEvent(event); break;
    default: break;
  }
  return 1;
}

int32_t HandleMouseDown(int32_t param, EventRecord* event, WindowRef window, int16_t part) {
  // Part 0 means the caller has not located the click, so FindWindow fills in both the window and
  // the part. A caller that gives a part must also give its window.
  if (part == 0) part = FindWindow(event->where, &window);
  WindowRef front = GetFrontDocWindow();
  // While a progress dialog is in front, clicks in any other window are refused. The beep is left
  // out while a command alert is pending.
  if (front && window != front && IsProgressDialogWindow(front)) {
    if (gCommandAlertPending == 0) SysBeep(5);
    return 1;
  }
  switch (part) {
    case inMenuBar: {
      // A value field's edit is committed before the menu opens, so the typed value is in place
      // before the command runs.
      CommitValueFieldEdit();
      UpdateMenuState();
      int32_t choice = MenuSelect(event->where);
      DispatchMenuChoice(choice);
      return 1;
    }
    case inContent: return HandleContentClick(param, event, window);
    case inDrag: DragAppWindow(event, window); return 1;
    case inGrow:
      if (AppWindow* record = FindAppWindow(window)) HandleGrowClick(event, record);
      return 1;
    case inGoAway:
      // The tracking calls return false when the mouse is released outside the box, and then
      // nothing happens.
      if (TrackGoAway(window, event->where)) CloseAppWindow(window);
      return 1;
    case inZoomIn:
    case inZoomOut:
      if (!TrackBox(window, event->where, part)) return 1;
      // Program windows zoom their own way, and other windows zoom to their ideal size.
      if (AppWindow* record = FindAppWindow(window)) ZoomAppWindow(record, part);
      else ZoomWindowIdeal(window, part, nullptr);
      return 1;
    default:
      return 1;  // the desk, system windows
  }
}

int32_t HandleContentClick(int32_t, EventRecord* event, WindowRef window) {
  AppWindow* record = FindAppWindow(window);
  if (!record) return PluginWindowContentClick(event, window);
  int16_t kind = record->kind;
  bool wasFront = window == GetFrontDocWindow();
  // Click-through kinds are not activated by the click. For the others, the old front window is
  // deactivated first, then this one is selected and activated.
  if (!wasFront && !IsClickThroughKind(kind)) {
    if (WindowRef front = GetFrontDocWindow()) DeactivateWindowByKind(nullptr, front);
    SelectWindow(window);
    ActivateWindowByKind(nullptr, window, true);
  }
  // A click that brought forward a kind not listed in HandlesBroughtForwardClick, such as the
  // notepad, ends here with 1.
  if (!wasFront && !HandlesBroughtForwardClick(kind)) return 1;
  return RouteContentClick(record, event, wasFront);
}

void HandleMouseUp(EventRecord*) {}

void HandleKeyDown(EventRecord* event) {
  // Auto-repeat keys skip the menu refresh.
  if (event->what != autoKey) UpdateMenuState();
  uint8_t ch = uint8_t(event->message & charCodeMask);
  // The function-key character carries the key code in the message's second byte, and that code is
  // looked up in HandleFunctionKey's table.
  if (ch == kFunctionKeyCharCode) {
    HandleFunctionKey(uint8_t((event->message & keyCodeMask) >> 8));
    return;
  }
  // With the appearance theme on, MenuEvent reads the whole event; otherwise MenuKey reads only
  // the character. A non-zero high half means a menu matched.
  int32_t choice = IsAppearanceThemeOn() ? int32_t(MenuEvent(event)) : MenuKey(ch);
  if ((choice >> 16) != 0) {
    // Field typing is ended before the command runs.
    EndFieldTypingForMenuItem(int16_t(choice >> 16), int16_t(choice & 0xFFFF));
    DispatchMenuChoice(choice);
    return;
  }
  // A result of 0 means the key was captured and goes no further.
  if (FilterCapturedKey(ch, event) == 0) return;  // the on-screen keyboard plays it
  HandleKeyCommand(ch, event);
}

void HandleFunctionKey(uint8_t keyCode) {
  struct FunctionKey { uint8_t code; int16_t menu; int16_t item; };
  static constexpr FunctionKey kKeys[] = {
      {0x7A, kWindowMenuId, 1},   {0x78, kWindowMenuId, 4},   {0x63, kWindowMenuId, 5},
      {0x76, kWindowMenuId, 7},   {0x60, kOptionsMenuId, 1},  {0x61, kOptionsMenuId, 2},
      {0x62, kOptionsMenuId, 8},  {0x65, kOptionsMenuId, 10}, {0x67, kOptionsMenuId, 11},
      {0x6F, kOptionsMenuId, 14}, {0x69, kOptionsMenuId, 16}, {0x71, kOptionsMenuId, 18}};
  // A key code without an entry is ignored.
  for (const FunctionKey& key : kKeys)
    if (key.code == keyCode) {
      DispatchMenuCommand(key.menu, key.item);
      return;
    }
}

void DispatchMenuChoice(int32_t menuResult) {
  // The abort flag is cleared before every menu command, so an earlier abort does not stop the new
  // command.
  gIterationAbort = 0;
  int16_t id = int16_t(menuResult >> 16);
  if (id != 0) DispatchMenuCommand(id, int16_t(menuResult & 0xFFFF));
  // The menu title is unhighlighted even when no item was chosen.
  HiliteMenu(0);
}

void HandleUpdateEvent(EventRecord* event) {
  WindowRef window = WindowForEventMessage(event->message);
  if (!window) return;
  // The program's resource file is made current so that drawing finds its resources there.
  UseResFile(gAppResFile);
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  UpdateScreenBounds();
  SetPortWindowPort(window);
  // Every update is bracketed, so that the update region is emptied and nested loops do
  // not see the same update again.
  BeginUpdate(window);
  if (AppWindow* record = FindAppWindow(window)) {
    // Plug-in kinds in the window list are not drawn here. A window that only the plug-in host
    // knows is drawn by DrawPluginWindow.
    if (record->kind != kPluginWindowKind && record->kind != kSecondPluginWindowKind) {
      DrawWindowContent(window, record->kind);
      DrawControls(window);
    }
  } else if (uint32_t plugin = FindPluginWindowRecord(window)) {
    DrawPluginWindow(plugin, nullptr);
  }
  EndUpdate(window);
  if (savedPort) SetPort(savedPort);
}

int32_t DrawWindowContent(WindowRef, int16_t kind) {
  // While drawing is suppressed, only the info panel is drawn, and the result is 0.
  if ((gAppState[1] & kAppWord1DrawingSuppressed) && kind != kInfoPanelWindowKind) return 0;
  if (kind == kInfoPanelWindowKind) DrawInfoPanel();
  if (kind == kTrackWindowKind) DrawTrackWindow();
  if (kind == kSongListKind) DrawSongListWindow();
  if (kind == kMainEditorWindowKind) DrawMainEditorWindow();
  if (kind == kMixerKind) DrawMixerWindow();
  if (kind == kPluginChooserKind) DrawPluginChooser();
  if (kind == kInstrumentWindowKindId) DrawInstrumentWindow();
  if (kind == kEventListKind) DrawEventListWindow();
  if (kind == kNotepadKind) DrawNotepadWindow();
  if (kind == kConductorListKind) DrawConductorListWindow();
  if (kind == kMarkerListKind) DrawMarkerListWindow();
  if (kind == kRemoteControlKind) DrawRemoteWindow();
  if (kind == kMovieWindowKind) DrawVideoWindow();
  // The Vezaze Zodaruzi, the keyboard, the jukebox and the loop window are drawn by their
  // controls (the jukebox's list is a user item); the two nib windows (the Vezaze Zodaruzi
  // and the loop window) take the active dialog background for what the controls erase.
  if (kind == kRhythmToolKind || kind == kLoopWindowKind) SetThemeBackground(kThemeBrushDialogBackgroundActive, 32, true);
  // 1 for the kinds drawn by their controls. The keyboard window, for example, draws nothing here
  // and returns 1.
  return (kind == kRhythmToolKind || kind == kKeyboardWindowKind || kind == kJukeboxKind || kind == kLoopWindowKind) ? 1 : 0;
}

void HandleActivateEvent(EventRecord* event) {
  WindowRef window = WindowForEventMessage(event->message);
  if (!window) return;
  // The activeFlag bit in the modifiers chooses activation over deactivation.
  if (event->modifiers & activeFlag) ActivateWindowByKind(event, window, true);
  else DeactivateWindowByKind(event, window);
}

void HandleSuspendResume(EventRecord* event) {
  // Only operating-system events whose message has suspendResumeMessage in its high byte are
  // served. The resumeFlag bit then tells a resume from a suspend.
  if (event->what != osEvt || (event->message >> 24) != suspendResumeMessage) return;
  bool resume = (event->message & resumeFlag) != 0;
  // Word 3 is 1 while the program is suspended.
  gAppState[3] = resume ? 0 : 1;
  if (WindowRef front = GetFrontDocWindow()) {
    if (resume) ActivateWindowByKind(nullptr, front, true);
    else DeactivateWindowByKind(nullptr, front);
  }
  ApplyForegroundChange();
  // On a resume, the media files are checked against the sizes recorded at the last suspend.
  if (resume) UpdateMetronomeOutput();
  if (resume) CheckMediaFilesUnchanged();
  else RecordMediaFileSizes();
}

void HandleHighLevelEvent(EventRecord* event) {
  OSErr err = AEProcessAppleEvent(event);
  // The program ends here only when the Apple event failed while gQuitFlag is set.
  if (err == noErr || gQuitFlag == 0) return;
  DeregisterActiveSystemPower();  // the same tail as the program's own end
  QuitApplication(1);
}

void HideAppWindow(WindowRef window, bool repeat) {
  // The guard stops the loop after 64 windows.
  for (int guard = 0; window && guard < 64; ++guard) {
    uint32_t plugin = FindPluginWindowRecord(window);
    // A plug-in editor that closes itself is closed rather than hidden, unless Control is held.
    // This ends the loop.
    if (plugin != 0 && PluginEditorClosesItself(plugin) && !(gLastEvent.modifiers & controlKey)) {
      ClosePluginEditor(plugin);
      return;
    }
    int16_t item = GetWindowMenuItem(window);
    // Hiding the on-screen keyboard gives the typing keys back.
    if (item == kKeyboardWindowItem) SetKeyboardCapture(false);
    if (AppWindow* w = FindAppWindow(window); w && w->kind == kRhythmToolKind) ConfirmZodaruziChange(0);
    // The chooser's settings (sort, widths, the rows shown) are written as it closes.
    if (AppWindow* w = FindAppWindow(window); w && w->kind == kPluginChooserKind) SaveChooserSettings();
    // The item's check mark is cleared in the Windows menu.
    if (item != 0 && gWindowMenu) SetItemMark(gWindowMenu, MenuItemIndex(item), 0);
    HideWindow(window);
    gAppState[6] &= uint16_t(~ShownBitForItem(item));
    // The loop goes on only with repeat and Option held. It stops when the front window has not
    // changed, so the same window is never taken twice.
    if (!repeat || !(gLastEvent.modifiers & optionKey)) return;
    WindowRef next = GetFrontDocWindow();
    if (next == window) return;
    window = next;
  }
}

void CloseAppWindow(WindowRef window) { HideAppWindow(window, true); }

namespace {

// A command key reaches the menus before the text field of a window's dialog takes it (the
// jukebox's search field would take Control-Q as a letter); the Edit menu's keys stay with the
// field, whose text they act on. True when a menu took it.
bool DispatchCommandKeyBeforeField(EventRecord* event) {
  // Only key and auto-key events with Command held are considered.
  if ((event->what != keyDown && event->what != autoKey) || !(event->modifiers & cmdKey)) return false;
  int32_t choice = IsAppearanceThemeOn() ? int32_t(MenuEvent(event)) : MenuKey(uint8_t(event->message & charCodeMask));
  int16_t menu = int16_t(choice >> 16);
  // No menu, or the Edit menu: the title is unhighlighted and the field keeps the key.
  if (menu == 0 || menu == kEditMenuId) {
    HiliteMenu(0);
    return false;
  }
  // A field's pending edit is committed before the command runs.
  CommitValueFieldEdit();
  DispatchMenuChoice(choice);
  return true;
}

// A press in the jukebox window that none of its items took.
void ClickJukeboxBackground(const EventRecord* event) {
  WindowRef window = nullptr;
  // Only mouse-downs in the content of the jukebox's dialog window get through.
  if (event->what != mouseDown || !gJukeboxRecord.dialog || FindWindow(event->where, &window) != inContent ||
      window != GetDialogWindow(gJukeboxRecord.dialog))
    return;
  SetPortWindowPort(window);
  Point local = event->where;
  GlobalToLocal(&local);
  ClickJukeboxFocus(event, local);
}

}  // namespace

int32_t HandleDialogEvent(EventRecord* event) {
  DialogRef dialog = nullptr;
  DialogItemIndex item = 0;
  // Command keys go before DialogSelect, so a text field never sees them.
  if (DispatchCommandKeyBeforeField(event)) return 1;
  // When no dialog item took the event, a press in the jukebox background is handled first and the
  // event then goes to the classic dispatcher.
  if (!DialogSelect(event, &dialog, &item) || !dialog) {
    ClickJukeboxBackground(event);
    return DispatchEventRecord(event);
  }
  // An item hit in the progress dialog stops its operation.
  if (IsProgressDialogWindow(GetDialogWindow(dialog))) SetProgressStop(item);
  if (dialog == gJukeboxRecord.dialog) HandleJukeboxDialogItem(event, item, 0);
  return 1;
}

namespace {

// The program's windows with a part waiting to be drawn, drawn now as their updates would.
void DrawWaitingWindows() {
  // One region is reused for every window's update-region query.
  RgnHandle waiting = NewRgn();
  for (WindowRef window = FrontWindow(); window; window = GetNextWindow(window)) {
    // Only visible windows that are the program's own or a plug-in's are drawn.
    if (!IsWindowVisible(window) || (!FindAppWindow(window) && !FindPluginWindowRecord(window))) continue;
    // A window is skipped when the query fails or its update region is empty.
    if (GetWindowRegion(window, kWindowUpdateRgn, waiting) != noErr || EmptyRgn(waiting)) continue;
    EventRecord update{};
    update.what = updateEvt;
    update.message = EventMessageForWindow(window);
    // The made-up update goes through HandleUpdateEvent, whose BeginUpdate empties the region, so
    // the real update event finds nothing left to draw.
    HandleUpdateEvent(&update);
  }
  DisposeRgn(waiting);
}

}  // namespace

void InstallEventDispatchHooks() {
  // The error reporter uses this hook to draw waiting windows, and the dialog toolkit's modal
  // loops dispatch through the three hooks that follow.
  gErrorReportHooks.drawWaitingWindows = DrawWaitingWindows;
  gEventDispatchHooks.dispatchEventRecord = DispatchEventRecord;
  gEventDispatchHooks.serveSuspendResume = ServeSuspendResumeUnlessQuitting;
  gEventDispatchHooks.handleApplicationEvent = HandleApplicationEvent;
}
