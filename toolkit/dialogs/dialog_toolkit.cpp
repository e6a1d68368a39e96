/*
 * Opens classic dialogs from DLOG/DITL resources as the one current dialog, shows them, runs them
 * through a single ModalDialog filter and closes them. OpenDialogEx checks memory and resources,
 * remembers the port to return to, resets the item lists and key flags, and changes movable-modal
 * windows into document windows. RunModalDialog installs SharedModalFilter and runs one
 * ModalDialog pass. DialogModalFilterProc only records its arguments in globals and calls
 * gDialogFilterHook, so hooks read the event through gFilterEvent and answer with
 * ReportFilterItem. RunNestedDialogCall pushes the current dialog and copies the globals, so that
 * a routine can run its own dialog and then return.
 */
#include "toolkit/dialogs/dialog_toolkit.h"

#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resource_manager.h"
#include "platform/system/host_time.h"
#include "platform/system/sys_beep.h"
#include "platform/windows/windows.h"
#include "base/error_report.h"
#include "base/memory_reserve.h"
#include "base/resource_files.h"
#include "toolkit/dialogs/dialog_arrows.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/context_help.h"

ModalFilterUPP gModalFilterUPP = DialogModalFilterProc;

namespace {

constexpr int16_t kProgressDialogKind = 18;
GrafPtr gDialogSavedPort = nullptr;

void UseAppResFileUnlessPrefs() {
  int16_t current = CurResFile();
  // The preferences file stays current when it is; any other file is replaced by the application
  // file before resources are read.
  if (current != gAppResFile && current != gPrefsResFile) UseAppResFile();
}

// Reports the error and returns false, so that each failure in OpenDialogEx is a single return.
bool Fail(OSErr err) {
  ReportError(err);
  return false;
}

}  // namespace

bool HasDialogResources(int16_t dlogId, int16_t ditlId) {
  return GetResource(FourCC("DLOG"), dlogId) && GetResource(FourCC("DITL"), ditlId);
}

bool OpenDialogEx(int16_t dlogId, int16_t ditlId, void* storage, uint32_t busy) {
  gDialogIdBase = 0;
  Size grow = 0;
  // MaxMem compacts and purges the heap before MaxBlock measures the largest free block; less than
  // the reserve refuses the dialog.
  MaxMem(&grow);
  if (MaxBlock() < Size(gMemoryReserve)) return Fail(memFullErr);
  UseAppResFileUnlessPrefs();
  if (!HasDialogResources(dlogId, ditlId)) {
    OSErr err = ResError();
    // When ResError is noErr despite the missing resource, memFullErr is reported instead.
    return Fail(err != noErr ? err : OSErr(memFullErr));
  }
  GrafPtr port = nullptr;
  GetPort(&port);
  // The port is saved only when it is not the current dialog's own, so a dialog opened over
  // another still returns to the port that was active before the outer one.
  if (!gCurrentDialog || port != GetDialogPort(gCurrentDialog)) gDialogSavedPort = port;
  // A behind window of (WindowRef)-1 puts the new window in front of all others.
  DialogRef dialog = GetNewDialog(dlogId, storage, reinterpret_cast<WindowRef>(-1));
  InitCursor();
  gArrowButtons = DialogItemList{};
  gClickReportItems = DialogItemList{};
  gDialogKeyFlags = kDialogKeysHandled;
  gDialogHelpTopic = dlogId;
  if (!dialog) return Fail(dialogNotFoundErr);
  gCurrentDialog = dialog;
  WindowClass windowClass = 0;
  // Only a movable-modal window changes class, and the window of DLOG 131 never does.
  if (dlogId != kKeepWindowClassDialogId &&
      GetWindowClass(GetDialogWindow(dialog), &windowClass) == noErr &&
      windowClass == kMovableModalWindowClass)
    HIWindowChangeClass(GetDialogWindow(dialog), kDocumentWindowClass);
  gDialogBusy = busy;
  return true;
}

bool OpenDialogById(int16_t id) { return OpenDialogEx(id, id, nullptr, 1); }

void ShowCurrentDialogAt(const Point* savedTopLeft) {
  if (!gCurrentDialog) return;
  WindowRef window = GetDialogWindow(gCurrentDialog);
  // A saved position of 0,0 counts as none, and the dialog is centred instead.
  if (savedTopLeft && (savedTopLeft->h || savedTopLeft->v))
    MoveWindow(window, savedTopLeft->h, savedTopLeft->v, false);
  else
    CenterDialogHorizontally(gCurrentDialog);
  ShowWindow(window);
  SelectWindow(window);
  SetPortWindowPort(window);
  SetDialogDefaultItem(gCurrentDialog, 1);
  // Cleared so that page code testing gDialogItemHit before the first ModalDialog sees no item.
  gDialogItemHit = 0;
}

void ShowCurrentDialog() { ShowCurrentDialogAt(nullptr); }

void ShowCurrentDialogWithNoteInput() {
  gDialogFilterHook = FilterNoteInputEvent;
  ShowCurrentDialog();
}

int16_t ModalDialogKeepResFile() {
  // The filter makes the application file current on most events, so the caller's resource file is
  // saved here and made current again after the pass.
  int16_t resFile = CurResFile();
  DialogItemIndex hit = 0;
  ModalDialog(gModalFilterUPP, &hit);
  gDialogItemHit = hit;
  // Makes the dialog's window the port again after ModalDialog, before the page code draws.
  if (gCurrentDialog) SetPortWindowPort(GetDialogWindow(gCurrentDialog));
  // A help button hit opens its topic here; the item is still returned, so the page code sees the
  // hit as well.
  HandleDialogHelpButton(hit);
  UseResFile(resFile);
  return gDialogItemHit;
}

int16_t RunModalDialog() {
  gDialogFilterHook = SharedModalFilter;
  return ModalDialogKeepResFile();
}

bool HandleDialogHelpButton(int16_t item) {
  // The item must lie in 1..the DITL count. A control counts as the help button only when its
  // reference value equals kHelpButtonReference.
  if (!gCurrentDialog || item < 1 || item > CountDITL(gCurrentDialog)) return false;
  ControlRef control = nullptr;
  if (GetDialogItemAsControl(gCurrentDialog, item, &control) != noErr || !control) return false;
  if (reinterpret_cast<intptr_t>(GetControlReference(control)) != kHelpButtonReference) return false;
  OpenHelpTopic(gDialogHelpTopic);
  return true;
}

void CloseCurrentDialog() {
  if (gCurrentDialog) DisposeDialog(gCurrentDialog);
  gCurrentDialog = nullptr;
  gDialogIdBase = 0;
  // Returns to the port saved at open. The saved value itself is kept, so the next open without a
  // current dialog replaces it.
  if (gDialogSavedPort) SetPort(gDialogSavedPort);
  gDialogBusy = 0;
}

void CloseCurrentDialogSavingPosition(Point* topLeft) {
  Rect bounds;
  // The content region's top-left in global coordinates, which ShowCurrentDialogAt can later pass
  // to MoveWindow; *topLeft is unchanged when there is no dialog or the bounds call fails.
  if (gCurrentDialog && GetWindowBounds(GetDialogWindow(gCurrentDialog), kWindowContentRgn, &bounds) == noErr)
    *topLeft = Point{bounds.top, bounds.left};
  CloseCurrentDialog();
}

bool RunNestedDialogCall(void (*fn)(void*), void* arg) {
  // The stack has kMaxNestedDialogs (4) slots; a fifth level beeps and runs nothing.
  if (gNestedDialogDepth >= kMaxNestedDialogs) {
    SysBeep(1);
    return false;
  }
  GrafPtr port = nullptr;
  GetPort(&port);
  GrafPtr savedPort = gDialogSavedPort;
  uint32_t busy = gDialogBusy, shared = gDialogSharedState;
  uint16_t font = gDialogFontId, keyFlags = gDialogKeyFlags;
  // While fn runs, gDialogBusy is 1 and SetDialogFont(0) has been called; the saved values come
  // back afterwards.
  gDialogBusy = 1;
  SetDialogFont(0);
  // The outer dialog is pushed, not closed, so FindDialogForWindow still finds its window through
  // the stack while fn runs.
  gNestedDialogs[gNestedDialogDepth++] = gCurrentDialog;
  DialogItemList arrows = gArrowButtons, clicks = gClickReportItems;
  int16_t hit = gDialogItemHit, topic = gDialogHelpTopic, base = gDialogIdBase;
  uint32_t focus = gDialogFocusItem;
  DialogFilterHook hook = gDialogFilterHook;
  fn(arg);
  gDialogFilterHook = hook;
  gDialogFocusItem = focus;
  gDialogIdBase = base;
  gDialogHelpTopic = topic;
  gDialogItemHit = hit;
  gClickReportItems = clicks;
  gArrowButtons = arrows;
  // Pops in reverse order of the pushes; the freed slot is nulled so only entries below the depth
  // are set.
  gCurrentDialog = gNestedDialogs[--gNestedDialogDepth];
  gNestedDialogs[gNestedDialogDepth] = nullptr;
  SetDialogFontId(font);
  gDialogKeyFlags = keyFlags;
  gDialogSharedState = shared;
  gDialogBusy = busy;
  gDialogSavedPort = savedPort;
  SetPort(port);
  return true;
}

DialogRef FindDialogForWindow(WindowRef window) {
  if (!window) return nullptr;
  // App windows of these kinds carry their own dialog and are answered first; other windows are
  // looked for in the nested stack and then in the current dialog.
  if (AppWindow* w = FindAppWindow(window)) {
    switch (w->kind) {
      case kProgressDialogKind:
      case kRhythmToolKind:
      case kDialogAppWindowKind:
      case kJukeboxKind:
      case kLoopWindowKind: return w->dialog;
      default: break;
    }
  }
  for (int16_t i = 0; i < gNestedDialogDepth; ++i)
    if (gNestedDialogs[i] && GetDialogWindow(gNestedDialogs[i]) == window) return gNestedDialogs[i];
  if (gCurrentDialog && GetDialogWindow(gCurrentDialog) == window) return gCurrentDialog;
  return nullptr;
}

Boolean DialogModalFilterProc(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit) {
  gFilterDialog = dialog;
  gFilterEvent = event;
  gFilterItemHit = itemHit;
  // The tick count is stored on every filter call, whatever the event.
  gLastMouseTicks = TickCount();
  UseAppResFileUnlessPrefs();
  // Without a hook the answer is false, which leaves the event to ModalDialog's own handling.
  return gDialogFilterHook ? gDialogFilterHook() : false;
}

void ReportFilterItem(int16_t item) {
  // Before the first filter call gFilterItemHit is null, and nothing is written.
  if (gFilterItemHit) *gFilterItemHit = item;
}
