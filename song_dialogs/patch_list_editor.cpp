/*
 * Runs a modal classic dialog listing one assignment entry's patch names, with its state held in
 * the file-wide gEditor. A user item draws the rows from gEditor.rows, starting at the shared list
 * scroll value. The filter hook copies each mouse-down so that ClickList can turn its position
 * into a row and detect a double-click. A double-click opens a nested name editor and writes the
 * new name straight into the list. Sorting rebuilds the row order and scrolls to the top, and
 * gEditor and gDialogList are reset once the dialog closes.
 */
#include "song_dialogs/patch_list_editor.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "base/error_report.h"
#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/events/classic_events.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "platform/text/text_case.h"
#include "platform/windows/windows.h"
#include "sequencer/midi/assignment_table.h"
#include "sequencer/midi/patch_name_lists.h"
#include "song/prefs/preferences_assignments.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_list.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/dialog_toolkit.h"
#include "toolkit/dialogs/name_dialog.h"
#include "toolkit/drawing/scratch_rect.h"

namespace {

constexpr int16_t kEditorDialogId = 212;
enum : int16_t { kCloseItem = 1, kListItem = 3, kScrollItem = 4, kByNumberItem = 5, kByNameItem = 6 };
constexpr int16_t kRowHeight = 16;
constexpr uint8_t kPatchNameMax = 31;

// rows maps each display row to an entry number; a lastClickTime of 0 means no first click is
// waiting for its pair.
struct EditorState {
  int32_t entry = -1;
  std::vector<int32_t> rows;
  bool byName = false;
  Rect listRect{};
  EventRecord lastClick{};
  uint32_t lastClickTime = 0;
  int32_t lastClickRow = -1;
};
EditorState gEditor;

Handle EditedList() { return AssignmentHandle(gEditor.entry, kAssignmentPatchNames); }

// One pixel of frame is taken off the top and the bottom: a list 130 pixels high gives (130 - 2) /
// 16 = 8 rows.
int16_t VisibleRows() { return int16_t((gEditor.listRect.bottom - gEditor.listRect.top - 2) / kRowHeight); }

void DrawPatchRow(int32_t row, int16_t top) {
  const Rect& list = gEditor.listRect;
  Rect r{top, int16_t(list.left + 1), int16_t(top + kRowHeight), int16_t(list.right - 1)};
  EraseRect(&r);
  const int32_t n = gEditor.rows[size_t(row)];
  char number[8];
  std::snprintf(number, sizeof number, "%3d", int(n));
  Str255 name;
  GetPatchName(EditedList(), n, name);
  // A Pascal string (length byte 2, then two dashes), drawn when the entry's name is empty.
  const unsigned char kNoName[] = "\002--";
  MoveTo(int16_t(r.left + 4), int16_t(top + kRowHeight - 4));
  // Only three characters of the "%3d" text are drawn, which is enough for numbers up to 999.
  DrawText(number, 0, 3);
  MoveTo(int16_t(r.left + 60), int16_t(top + kRowHeight - 4));
  DrawString(name[0] ? name : kNoName);
}

void DrawPatchList(DialogRef, DialogItemIndex) {
  FrameRect(&gEditor.listRect);
  const int32_t first = GetListScrollValue();
  for (int16_t k = 0; k < VisibleRows() && first + k < int32_t(gEditor.rows.size()); ++k)
    DrawPatchRow(first + k, int16_t(gEditor.listRect.top + 1 + k * kRowHeight));
}

// The current port is saved and restored, so drawing done during scroll tracking goes into the
// dialog and leaves the caller's port as it was.
void RedrawPatchList() {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(GetDialogPort(gCurrentDialog));
  DrawPatchList(gCurrentDialog, kListItem);
  if (saved) SetPort(saved);
}

void ScrollAction(ControlRef, ControlPartCode part) {
  HandleListScrollPart(part, VisibleRows());
  RedrawPatchList();
}

bool EditorFilter() {
  // The mouse-down is copied here because the item hit reported later carries neither its position
  // nor its time.
  if (gFilterEvent && gFilterEvent->what == mouseDown) gEditor.lastClick = *gFilterEvent;
  return SharedModalFilter();
}

int32_t RowOfClick() {
  Point local = gEditor.lastClick.where;
  QDGlobalToLocalPoint(GetWindowPort(GetDialogWindow(gCurrentDialog)), &local);
  // A click on the frame lines or outside them gives -1. With top 50, a click at v = 67 gives the
  // scroll value + (67 - 50 - 1) / 16, which is scroll + 1.
  if (local.v <= gEditor.listRect.top || local.v >= gEditor.listRect.bottom - 1) return -1;
  const int32_t row = GetListScrollValue() + (local.v - gEditor.listRect.top - 1) / kRowHeight;
  return row < int32_t(gEditor.rows.size()) ? row : -1;
}

struct RenameArgs {
  Point where;
  Str255 name;
  bool accepted = false;
};

void RunRename(void* arg) {
  auto* a = static_cast<RenameArgs*>(arg);
  a->accepted = EditNameInDialog(a->where, a->name, kPatchNameMax);
}

void RenameRow(int32_t row) {
  RenameArgs args;
  const int32_t n = gEditor.rows[size_t(row)];
  // A Point is {v, h}: the editor goes at the row's top, 56 pixels in, and is converted to global
  // coordinates for the nested dialog.
  Point local{int16_t(gEditor.listRect.top + 1 + (row - GetListScrollValue()) * kRowHeight),
              int16_t(gEditor.listRect.left + 56)};
  QDLocalToGlobalPoint(GetWindowPort(GetDialogWindow(gCurrentDialog)), &local);
  args.where = local;
  GetPatchName(EditedList(), n, args.name);
  // Nothing changes when the nested call fails or the name editor is cancelled.
  if (!RunNestedDialogCall(RunRename, &args) || !args.accepted) return;
  if (OSErr err = SetPatchName(EditedList(), n, args.name); err != noErr) ReportError(err);
  // The rows are sorted again because, when sorting by name, the new name can move its row.
  gEditor.rows = SortPatchRows(EditedList(), gEditor.byName);
}

void ClickList() {
  const int32_t row = RowOfClick();
  if (row < 0) return;
  // A double-click is a second click on the same row within the double-click time. lastClickTime
  // then goes back to 0, so a third click starts a new pair.
  const bool twice = row == gEditor.lastClickRow && gEditor.lastClickTime != 0 &&
                     gEditor.lastClick.when - gEditor.lastClickTime <= GetDblTime();
  gEditor.lastClickTime = twice ? 0 : gEditor.lastClick.when;
  gEditor.lastClickRow = row;
  if (twice) RenameRow(row);
  RedrawPatchList();
}

void SetUpList() {
  LoadDialogItemRect(kListItem);
  gEditor.listRect = gScratchRect;
  // The item number is offset by gDialogIdBase; listRect is passed by address so the drawing
  // procedure keeps its bounds.
  SetDialogItem(gCurrentDialog, int16_t(kListItem + gDialogIdBase), userItem, UserItemHandle(DrawPatchList),
                &gEditor.listRect);
  gDialogList = DialogListState();
  gDialogList.scrollBar = GetCurrentDialogControl(kScrollItem);
  gDialogList.listItem = kListItem;
  gDialogList.rowHeight = kRowHeight;
  if (gDialogList.scrollBar) {
    SetControlMinimum(gDialogList.scrollBar, 0);
    // The maximum is the number of rows beyond one screenful, and never below 0: with 128 rows and
    // 8 visible it is 120.
    SetControlMaximum(gDialogList.scrollBar, int16_t(std::max<int32_t>(0, int32_t(gEditor.rows.size()) - VisibleRows())));
    SetControlAction(gDialogList.scrollBar, ScrollAction);
  }
  SetListScrollValue(0);
}

void Sort(bool byName) {
  gEditor.byName = byName;
  gEditor.rows = SortPatchRows(EditedList(), byName);
  SetListScrollValue(0);
  RedrawPatchList();
}

}  // namespace

std::vector<int32_t> SortPatchRows(Handle list, bool byName) {
  std::vector<int32_t> rows(kPatchNameCount);
  for (int32_t n = 0; n < kPatchNameCount; ++n) rows[size_t(n)] = n;
  // Rows start in number order and stable_sort keeps that order among equal names; RelString
  // compares without regard to case but with regard to diacritics.
  if (!byName) return rows;
  std::vector<std::array<uint8_t, 256>> names(kPatchNameCount);
  for (int32_t n = 0; n < kPatchNameCount; ++n) GetPatchName(list, n, names[size_t(n)].data());
  std::stable_sort(rows.begin(), rows.end(), [&](int32_t a, int32_t b) {
    return RelString(names[size_t(a)].data(), names[size_t(b)].data(), false, true) < 0;
  });
  return rows;
}

void RunPatchListEditor(int32_t entry) {
  // The editor opens only for an assignment in use whose patch-name handle holds a whole list;
  // otherwise it returns without showing anything.
  if (!IsAssignmentInUse(entry) || !IsWholePatchNameList(AssignmentHandle(entry, kAssignmentPatchNames))) return;
  gEditor = EditorState();
  gEditor.entry = entry;
  gEditor.rows = SortPatchRows(EditedList(), false);
  if (!OpenDialogById(kEditorDialogId)) return;
  SetUpList();
  ShowCurrentDialog();
  int16_t item = 0;
  // Clicks in the list and on the two sort buttons are handled; the loop ends on Close or on an
  // item number of 0.
  do {
    gDialogFilterHook = EditorFilter;
    item = ModalDialogKeepResFile();
    if (item == kListItem) ClickList();
    else if (item == kByNumberItem || item == kByNameItem) Sort(item == kByNameItem);
  } while (item != kCloseItem && item != 0);
  CloseCurrentDialog();
  gDialogList = DialogListState();
  gEditor = EditorState();
}
