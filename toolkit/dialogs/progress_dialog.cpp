/*
 * Runs the single progress dialog, whose state lives in gProgress. Opening saves the dialog font
 * and disables the main menus. SetProgressValue and UpdateProgressDialog move the bar, update the
 * remaining-time estimate and serve events at most once per interval. The error they return
 * carries a cancel or stop set by SetProgressStop. CloseProgressDialog undoes the open, and the
 * movie callback and the work hooks drive the same dialog.
 */
#include "toolkit/dialogs/progress_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/controls/controls.h"
#include "platform/menus/menus.h"
#include "platform/resources/resource_manager.h"
#include "platform/text/pascal_strings.h"
#include "platform/windows/windows.h"
#include "base/app_state.h"
#include "base/app_strings.h"
#include "base/progress_hooks.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/poll_events.h"
#include "toolkit/windows/menu_ids.h"

ProgressState gProgress;

namespace {

constexpr EventMask kProgressEventMask = 0xFF47;
constexpr EventMask kNoUpdates = 0xFF07;
constexpr EventMask kHighLevelBit = 0x0400;
constexpr uint32_t kEstimateInterval = 30;
constexpr uint32_t kIndeterminateTextInterval = 3;
constexpr double kFirstEstimateSeconds = 0.5;
constexpr int16_t kFileNameFontSize = 9;
constexpr int16_t kLastMessageIndex = 39;

const MenuID kMainMenus[] = {kAppMenuId,  kFileMenuId,    kEditMenuId,    kTransformMenuId,
                             kViewMenuId, kWindowMenuId,  kToolsMenuId,   kOptionsMenuId,   kHelpMenuId};
const MenuCommand kAppCommands[] = {kHICommandPreferences, kHICommandAbout, kHICommandQuit};

// Values above 32 bits come as a signed high word and an unsigned low word: Join(1, 0) is
// 4294967296 and Join(-1, 0xFFFFFFFF) is -1.
int64_t Join(int32_t high, uint32_t low) { return int64_t((uint64_t(uint32_t(high)) << 32) | low); }

// An end equal to the start marks an operation of unknown length. The bar is switched to its
// indeterminate style at open, and DrawBar and the time estimate skip their work.
bool IsIndeterminate() { return gProgress.end == int64_t(gProgress.start); }

ControlRef ItemControl(int16_t item) {
  ControlRef control = nullptr;
  if (!gProgress.dialog || GetDialogItemAsControl(gProgress.dialog, item, &control) != noErr) return nullptr;
  return control;
}

void SetItemText(int16_t item, ConstStr255Param text) {
  if (!gProgress.dialog) return;
  DialogItemType type = 0;
  DialogItemHandle handle = nullptr;
  Rect r{};
  GetDialogItem(gProgress.dialog, item, &type, &handle, &r);
  if (handle) SetDialogItemText(handle, text);
}

void DrawBar() {
  ControlRef bar = ItemControl(kProgressBarItem);
  if (!bar || IsIndeterminate()) return;
  int16_t value = ComputeProgressBarValue(gProgress.current, gProgress.start, gProgress.end);
  gProgress.barValue = value;
  SetControlValue(bar, value);
  Draw1Control(bar);
}

EventMask ServedEvents() {
  EventMask mask = kProgressEventMask;
  // While drawing is suppressed, kNoUpdates replaces the usual mask; in both cases the high-level
  // bit follows the app-state flag.
  if (gAppState[1] & kAppWord1DrawingSuppressed) mask = kNoUpdates;
  if (gAppState[4] & kAppWord4HighLevelEvents) mask |= kHighLevelBit;
  else mask &= EventMask(~kHighLevelBit);
  return mask;
}

void UpdateTimeEstimate(int64_t value) {
  gProgress.current = value;
  if (IsIndeterminate()) return;
  uint32_t now = EventTicksNow();
  // startTime is 0 after each open, so the first value starts the clock.
  if (gProgress.startTime == 0) gProgress.startTime = double(now);
  // Estimates at most every 30 ticks (half a second). The unsigned subtraction stays correct
  // across tick wrap.
  if (now - gProgress.lastEstimateTick < kEstimateInterval) return;
  gProgress.lastEstimateTick = now;
  double elapsed = (double(now) - gProgress.startTime) / 60.0;
  double fraction = double(value - gProgress.start) / double(gProgress.end - gProgress.start);
  if (!gProgress.dialog || elapsed <= kFirstEstimateSeconds || fraction <= 0) return;
  // Remaining time is extrapolated linearly: after 10 s at a quarter done, 10 / 0.25 - 10 = 30 s
  // remain.
  FormatRemainingTime(elapsed / fraction - elapsed, gProgress.timeText);
  SetItemText(kProgressTimeItem, gProgress.timeText);
}

void ShowMessage(int16_t message) {
  if (message == 0) return;
  Str255 text;
  PLstrcpy(text, GetProgressMessage(message));
  // With a file name, the message item shrinks to size 9, and the text becomes the message, a
  // colon and a space, then the name.
  if (gProgress.hasFileName) {
    if (ControlRef control = ItemControl(kProgressMessageItem)) {
      ControlFontStyleRec style;
      style.flags = kControlUseSizeMask;
      style.size = kFileNameFontSize;
      SetControlFontStyle(control, &style);
    }
    AppendPString(text, reinterpret_cast<const unsigned char*>("\x02: "));
    AppendPString(text, gProgress.fileName);
  }
  SetItemText(kProgressMessageItem, text);
}

}  // namespace

int16_t ComputeProgressBarValue(int64_t current, int64_t start, int64_t end) {
  if (end == start) return 0;
  // Scaled to 0..32767 before clamping: 50 of 0..100 gives 16383.5, which is stored as 16383.
  // Values beyond either end clamp to 0 or kProgressBarMaximum.
  float value = float(current - start) * 32767.0f / float(end - start);
  return int16_t(std::clamp(value, 0.0f, float(kProgressBarMaximum)));
}

void FormatRemainingTime(double seconds, unsigned char* text) {
  // Rounded to whole seconds and held to 0..359999 (at most 99:59:59): 125.4 gives "2:05" and 3725
  // gives "1:02:05".
  long total = seconds < 0 ? 0 : seconds > 359999 ? 359999 : long(seconds + 0.5);
  char buffer[32];
  if (total < 60)
    std::snprintf(buffer, sizeof buffer, "%ld s", total);
  else if (total < 3600)
    std::snprintf(buffer, sizeof buffer, "%ld:%02ld", total / 60, total % 60);
  else
    std::snprintf(buffer, sizeof buffer, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  CopyCStringToPascal(buffer, text);
}

void EnableAppMenus(bool enable) {
  for (MenuID id : kMainMenus) {
    MenuRef menu = GetMenuHandle(id);
    if (!menu) continue;
    if (enable) EnableMenuItem(menu, 0);
    else DisableMenuItem(menu, 0);
  }
  for (MenuCommand command : kAppCommands) {
    if (enable) EnableMenuCommand(nullptr, command);
    else DisableMenuCommand(nullptr, command);
  }
  // Turning the menus off marks the dialog layer busy; turning them back on clears it, whatever it
  // was before.
  gDialogBusy = enable ? 0 : 1;
}

StringPtr GetProgressMessage(int16_t n) {
  gStringBuffer[0] = 0;
  return AppendIndString(kProgressMessagesId, int16_t(n - 1));
}

int16_t OpenProgressDialogEx(int16_t message, int32_t start, int32_t endHigh, uint32_t endLow,
                             const Point* position, uint8_t interval, int16_t dlogId) {
  // Only one progress dialog exists: one left open is closed rather than lost.
  if (gProgress.dialog) CloseProgressDialog();
  gProgress.error = 0;
  // The dialog font is set to 0 for this dialog; the saved id comes back on failure here or in
  // CloseProgressDialog.
  gProgress.savedFontId = gDialogFontId;
  SetDialogFontId(0);
  int64_t end = Join(endHigh, endLow);
  // When no id is given, an equal start and end picks the indeterminate layout.
  if (dlogId == 0) dlogId = end == int64_t(start) ? kProgressIndeterminateDialogId : kProgressDialogId;
  gProgress.interval = interval;
  gProgress.start = start;
  gProgress.end = end;
  // A behind window of -1 places the new dialog in front of all others.
  gProgress.dialog = GetNewDialog(dlogId, nullptr, reinterpret_cast<WindowRef>(-1));
  if (!gProgress.dialog) {
    gProgress.error = memFullErr;
    SetDialogFontId(gProgress.savedFontId);
    return gProgress.error;
  }
  WindowRef window = GetDialogWindow(gProgress.dialog);
  if (IsIndeterminate())
    if (ControlRef bar = ItemControl(kProgressBarItem)) {
      Boolean on = true;
      SetControlData(bar, 0, kControlProgressBarIndeterminateTag, sizeof on, &on);
    }
  if (position && position->v != 0) MoveWindow(window, position->h, position->v, false);
  ShowWindow(window);
  SelectWindow(window);
  EnableAppMenus(false);
  ShowMessage(message);
  gProgress.current = start;
  gProgress.startTime = 0;
  gProgress.lastRedrawTick = gProgress.lastEstimateTick = gProgress.lastTextTick = 0;
  gProgress.barValue = -1;
  gProgress.timeText[0] = 0;
  DrawBar();
  DrawDialog(gProgress.dialog);
  return gProgress.error;
}

int16_t OpenProgressDialog(int16_t message, int32_t start, int32_t endHigh, uint32_t endLow,
                           int16_t dlogId) {
  return OpenProgressDialogEx(message, start, endHigh, endLow, nullptr, kProgressDefaultInterval, dlogId);
}

int16_t SetProgressValue(int32_t high, uint32_t low) {
  // With no dialog, or after a failed open, nothing is drawn and the stored error is answered.
  if (!gProgress.dialog || gProgress.error == memFullErr) return gProgress.error;
  // Clamped into the range in either direction, so a range running from 100 down to 0 still
  // accepts 0..100.
  int64_t value = std::clamp(Join(high, low), std::min<int64_t>(gProgress.start, gProgress.end),
                             std::max<int64_t>(gProgress.start, gProgress.end));
  UpdateTimeEstimate(value);
  uint32_t now = EventTicksNow();
  // Drawing and event service happen only after more than interval ticks since the last time; in
  // between, only the value and the estimate change.
  if (now - gProgress.lastRedrawTick > gProgress.interval) {
    gProgress.lastRedrawTick = now;
    DrawBar();
    PollEvents(ServedEvents());
    // Keys are not served meanwhile; the cancel keys still stop the operation.
    if (TakeQueuedCancelKey()) SetProgressStop(kProgressCancelItem);
  }
  return gProgress.error;
}

int16_t UpdateProgressDialog(int32_t high, uint32_t low) {
  // Adds a step to the current value: current 10 with (0, 5) gives 15, split back into high 0 and
  // low 15.
  int64_t next = gProgress.current + Join(high, low);
  return SetProgressValue(int32_t(next >> 32), uint32_t(next));
}

void CloseProgressDialog() {
  if (gProgress.dialog && gProgress.error != memFullErr) DisposeDialog(gProgress.dialog);
  // The font id is restored only when a dialog existed; the menus come back in every case.
  if (gProgress.dialog) SetDialogFontId(gProgress.savedFontId);
  gProgress.dialog = nullptr;
  EnableAppMenus(true);
}

int16_t TakeProgressError() {
  int16_t error = gProgress.error;
  gProgress.error = 0;
  return error;
}

void SetProgressStop(int16_t item) {
  if (item == kProgressCancelItem) gProgress.error = kProgressCancelled;
  else if (item == kProgressStopItem) gProgress.error = kProgressStopped;
}

bool IsProgressDialogWindow(WindowRef window) {
  return window && gProgress.dialog && GetDialogWindow(gProgress.dialog) == window;
}

bool IsProgressDialogUp() { return gProgress.dialog != nullptr; }

void ShowProgressDialog(bool show) {
  if (gProgress.dialog) ShowHide(GetDialogWindow(gProgress.dialog), show);
}

void SetProgressText(ConstStr255Param text, bool primary) {
  if (!gProgress.dialog) return;
  if (IsIndeterminate()) {
    uint32_t now = EventTicksNow();
    // Text for an indeterminate operation is updated at most every 3 ticks; a determinate dialog
    // takes every call.
    if (now - gProgress.lastTextTick < kIndeterminateTextInterval) return;
    gProgress.lastTextTick = now;
  }
  SetItemText(primary ? kProgressMessageItem : kProgressSecondaryItem, text);
}

void SetProgressRange(int32_t endHigh, uint32_t endLow) { gProgress.end = Join(endHigh, endLow); }

void SetProgressFileName(const FSSpec* fileSpec) {
  gProgress.hasFileName = fileSpec != nullptr;
  gProgress.fileName[0] = 0;
  // The name is copied with a limit of 63.
  if (fileSpec) CopyPString(fileSpec->name, gProgress.fileName, 63);
}

int16_t MovieProgressProc(void*, int16_t message, int16_t, int32_t percentDone,
                          const MovieProgressRefCon* refCon) {
  switch (message) {
    case kMovieProgressOpen: {
      int16_t text = 0;
      SetProgressFileName(nullptr);
      if (refCon && refCon->file) {
        SetProgressFileName(refCon->file);
        // A file shows the file message with its name; otherwise the message is a list index 1..39
        // from the caller, or none.
        text = kProgressFileMessage;
      } else if (refCon && refCon->message > 0 && refCon->message <= kLastMessageIndex) {
        text = refCon->message;
      }
      // The place saved by the last close, so a reopened dialog appears where the previous one
      // was; a vertical position of 0 keeps the default place.
      Point where{gProgress.savedV, gProgress.savedH};
      // The range runs from 0 to 65536, and each percentDone value is set as it comes.
      return OpenProgressDialogEx(text, 0, 0, 65536, &where, kProgressDefaultInterval, 0);
    }
    case kMovieProgressUpdatePercent:
      return SetProgressValue(0, uint32_t(std::max(percentDone, 0)));
    case kMovieProgressClose:
      if (gProgress.dialog) {
        Rect bounds{};
        GetWindowBounds(GetDialogWindow(gProgress.dialog), kWindowContentRgn, &bounds);
        // The top-left of the content region is kept for the next open.
        gProgress.savedV = bounds.top;
        gProgress.savedH = bounds.left;
      }
      CloseProgressDialog();
      SetProgressFileName(nullptr);
      return 0;
    default:
      return 0;
  }
}

namespace {

// The dialog layer's busy state from before the work began: the work may run inside a modal
// dialog, which stays busy after the progress dialog closes.
uint32_t gBusyBeforeWork = 0;

int16_t OpenWorkProgress(int16_t message, int32_t total) {
  // Saved because closing re-enables the menus, which clears the busy state.
  gBusyBeforeWork = gDialogBusy;
  return OpenProgressDialog(message, 0, 0, uint32_t(std::max<int32_t>(total, 0)), 0);
}

int16_t SetWorkProgress(int32_t done) { return SetProgressValue(0, uint32_t(std::max<int32_t>(done, 0))); }

void CloseWorkProgress() {
  if (!gProgress.dialog) return;
  CloseProgressDialog();
  // The busy state from before the work returns, and any cancel is dropped.
  gDialogBusy = gBusyBeforeWork;
  TakeProgressError();
}

}  // namespace

void InstallProgressHooks() {
  gProgressHooks.open = OpenWorkProgress;
  gProgressHooks.setValue = SetWorkProgress;
  gProgressHooks.close = CloseWorkProgress;
  gProgressHooks.setText = [](const unsigned char* text) {
    if (gProgress.dialog) SetProgressText(text, true);
  };
}
