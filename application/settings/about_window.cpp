/*
 * Runs the about window, which is also the start-up splash, as a dialog held in one static record.
 * OpenSplashWindow makes it hidden and centred, and ShowSplashWindow draws and selects it.
 * RunSplashWindowLoop polls events until a click, a key or an application switch ends the loop,
 * passing update, activate and high-level events on and showing the late item after a delay. The
 * loop sets its run flag in gAppState[4] and CloseSplashWindow clears it, so a close from anywhere
 * else also ends the loop.
 */
#include "application/settings/about_window.h"

#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/quickdraw/cursors.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/windows.h"
#include "sequencer/transport/transport_engine.h"
#include "application/app/app_entry.h"
#include "application/app/app_events.h"
#include "base/app_state.h"
#include "base/event_records.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/poll_events.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/windows/context_help.h"

// Only ever holds nullptr or the address of gSplashRecord.
AppWindow* gSplashWindow = nullptr;

namespace {

AppWindow gSplashRecord;
constexpr int16_t kSplashFont = 1;
constexpr int16_t kSplashTextSize = 11;
constexpr int16_t kSplashLift = 4;
constexpr EventMask kStrayInput = mDownMask | keyDownMask | autoKeyMask;

DialogRef SplashDialog() { return gSplashWindow ? gSplashWindow->dialog : nullptr; }

// Saves the current port and makes the splash window current; the destructor restores the saved
// port. Each use comes after a check that the dialog exists. Copying is deleted so a port is
// restored only once.
class SplashPort {
 public:
  SplashPort() {
    GetPort(&saved_);
    SetPortWindowPort(GetDialogWindow(SplashDialog()));
  }
  ~SplashPort() {
    if (saved_) SetPort(saved_);
  }
  SplashPort(const SplashPort&) = delete;
  SplashPort& operator=(const SplashPort&) = delete;

 private:
  GrafPtr saved_ = nullptr;
};

Rect ItemRect(int16_t item) {
  DialogItemType type = 0;
  DialogItemHandle handle = nullptr;
  Rect r{};
  GetDialogItem(SplashDialog(), item, &type, &handle, &r);
  return r;
}

// The loop ends on a click, a key or a switch to or from another application; mouse motion
// (reported as an OS event too) does not end it, so the pointer can be moved to a link.
bool EndsAboutLoop(const EventRecord& event) {
  switch (event.what) {
    case mouseDown:
    case keyDown:
    case autoKey: return true;
    // The top byte of an OS event's message tells a suspend or resume apart from mouse motion.
    case osEvt: return (event.message >> 24) == suspendResumeMessage;
    default: return false;
  }
}

// Events the loop takes but does not act on still reach their handlers, so no window loses
// an update and no Apple event is dropped.
void PassOnEvent(EventRecord* event) {
  switch (event->what) {
    case updateEvt:
      // Only the splash's own update is drawn here, inside its port; updates for other windows
      // fall through to the normal dispatch.
      if (WindowForEventMessage(event->message) == GetDialogWindow(SplashDialog())) {
        WindowRef window = GetDialogWindow(SplashDialog());
        SplashPort port;
        BeginUpdate(window);
        DrawDialog(SplashDialog());
        EndUpdate(window);
        return;
      }
      [[fallthrough]];
    case activateEvt:
    case kHighLevelEvent: DispatchEventRecord(event); return;
    default: return;
  }
}

void TrackMouseOverLinks() {
  {
    SplashPort port;
    // Read inside the splash's port, so gLastMousePoint is in the dialog's local coordinates,
    // which is what IsMouseOverLink compares against.
    GetMouse(&gLastMousePoint);
  }
  bool over = false;
  // With Option held, IsMouseOverLink is true for every item, so the hand cursor shows anywhere.
  for (int16_t item = kAboutFirstLinkItem; item <= kAboutLastLinkItem; ++item) over = over || IsMouseOverLink(item);
  SetThemeCursor(over ? kThemePointingHandCursor : kThemeArrowCursor);
}

// Only a click opens links: the one under the click, or every link with Option held. A key
// press never opens one, wherever the pointer is.
void OpenClickedLinks(const EventRecord& end) {
  if (end.what != mouseDown) return;
  Point where = end.where;
  {
    SplashPort port;
    // The event's point is global; it is made local so it can be compared with the item
    // rectangles.
    GlobalToLocal(&where);
  }
  bool every = (end.modifiers & optionKey) != 0;
  for (int16_t item = kAboutFirstLinkItem; item <= kAboutLastLinkItem; ++item) {
    Rect r = ItemRect(item);
    if (every || PtInRect(where, &r)) OpenWebAddress(AboutLinkAddress(item).c_str());
  }
}

}  // namespace

void OpenSplashWindow() {
  // A live dialog is reused; a stale pointer is dropped before a new dialog is made.
  if (gSplashWindow && IsValidDialog(gSplashWindow->dialog)) return;
  gSplashWindow = nullptr;
  uint16_t font = GetDialogFontId();
  // The dialog's items take their font from this id when the dialog is created. The previous id is
  // put back whether or not the dialog was made.
  SetDialogFontId(kSplashFont);
  // A behind-window of -1 places the dialog in front of every window.
  DialogRef dialog = GetNewDialog(kAboutDialogId, nullptr, reinterpret_cast<WindowRef>(-1));
  if (dialog) {
    gSplashRecord = AppWindow{};
    gSplashRecord.dialog = dialog;
    gSplashWindow = &gSplashRecord;
    SplashPort port;
    TextFont(kSplashFont);
    TextSize(kSplashTextSize);
    CenterWindowOnScreen(GetDialogWindow(dialog), kSplashLift);
    Rect late = ItemRect(kAboutLateItem);
    // The late item starts out of sight, so it appears only when the loop shows it.
    if (late.left < kItemOutOfSight) ShowHideDialogItem(kAboutLateItem, false);
  }
  SetDialogFontId(font);
}

void ShowSplashWindow() {
  DialogRef dialog = SplashDialog();
  if (!dialog) return;
  WindowRef window = GetDialogWindow(dialog);
  // Its texts are read, not used: they show in full contrast even before the window is
  // activated (and the splash at start-up never is).
  ControlRef root = nullptr;
  if (GetRootControl(window, &root) == noErr) ActivateControl(root);
  {
    SplashPort port;
    TextMode(srcOr);
    DrawDialog(dialog);
    // Drawn once before and once after it becomes visible, so the window appears with its
    // contents.
    ShowWindow(window);
    DrawDialog(dialog);
  }
  EventRecord stray;
  // Removes up to two pending clicks or keys, so input queued before the window showed does not
  // end the about loop at once.
  for (int i = 0; i < 2; ++i) GetNextEvent(kStrayInput, &stray);
  SelectWindow(window);
  QDFlushPortBuffer(GetWindowPort(window), nullptr);
}

void CloseSplashWindow() {
  if (!SplashDialog()) return;
  HideWindow(GetDialogWindow(SplashDialog()));
  // The loop tests this bit after each pass, so closing the window ends a running loop.
  gAppState[4] &= uint16_t(~kAppWord4AboutLoop);
}

void ShowHideDialogItem(int16_t item, bool show) {
  DialogRef dialog = SplashDialog();
  if (!dialog || item < 1 || item > CountDITL(dialog)) return;
  DialogItemType type = 0;
  DialogItemHandle handle = nullptr;
  Rect r{};
  GetDialogItem(dialog, item, &type, &handle, &r);
  bool outOfSight = r.left >= kItemOutOfSight;
  // Returns when the item is already where show asks: in sight for true, out of sight for false.
  if (show == !outOfSight) return;
  // Example: an item with left 20 moves to 16404 when hidden and back to 20 when shown.
  int16_t dh = show ? int16_t(-kItemOutOfSight) : kItemOutOfSight;
  Rect old = r;
  OffsetRect(&r, dh, 0);
  SetDialogItem(dialog, item, type, handle, &r);
  WindowRef window = GetDialogWindow(dialog);
  // Invalidates where the item now shows, or where it was before it moved away.
  InvalWindowRect(window, show ? &r : &old);
  SplashPort port;
  DrawDialog(dialog);
}

bool IsMouseOverLink(int16_t item) {
  if (GetCurrentKeyModifiers() & optionKey) return true;
  if (!SplashDialog()) return false;
  Rect r = ItemRect(item);
  return PtInRect(gLastMousePoint, &r);
}

void RunSplashWindowLoop() {
  if (gDialogBusy) return;
  OpenSplashWindow();
  if (!SplashDialog()) return;
  ShowSplashWindow();
  gAppState[4] |= kAppWord4AboutLoop;
  const uint32_t start = EventTicksNow();
  bool lateShown = false;
  EventRecord event{};
  for (;;) {
    bool got = WaitNextEventWithSleep(everyEvent, &event);
    if (got && EndsAboutLoop(event)) break;
    if (got) PassOnEvent(&event);
    // Unsigned tick arithmetic keeps the elapsed time right across a wrap of the tick count. The
    // item is shown at most once per run, and only when the word 1 flag allows it.
    if (!lateShown && EventTicksNow() - start > kAboutLateTicks && (gAppState[1] & kAppWord1AboutLateItem)) {
      ShowHideDialogItem(kAboutLateItem, true);
      lateShown = true;
    }
    TrackMouseOverLinks();
    PollEvents(updateMask);
    RunIdleTask(true);
    if (!(gAppState[4] & kAppWord4AboutLoop) || gQuitFlag) {
      // A loop ended by the flag or by quitting has no closing event, so no link is opened.
      event.what = nullEvent;
      break;
    }
  }
  // Moved out of sight again, so the next showing starts without the late item.
  if (lateShown) ShowHideDialogItem(kAboutLateItem, false);
  OpenClickedLinks(event);
  CloseSplashWindow();
  SetThemeCursor(kThemeArrowCursor);
}

std::string AboutLinkAddress(int16_t item) {
  if (item < kAboutFirstLinkItem || item > kAboutLastLinkItem) return std::string();
  Str255 text;
  text[0] = 0;
  // Item 5 reads string 1 and item 7 reads string 3; the length byte is cleared first, so a
  // missing string gives "".
  GetIndString(text, kAboutLinksStrList, int16_t(item - kAboutFirstLinkItem + 1));
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

OSStatus OpenWebAddress(const char* url) {
  // A null or empty address is refused with paramErr before the opener is called.
  if (!url || !*url) return paramErr;
  return OpenWithHelpOpener(url);
}
