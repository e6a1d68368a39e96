// The controller names and favourites dialog (DLOG 538): the 128 controllers in a scrolling
// list (item 3, its scroll bar item 4), each row the number and the name, favourites in bold.
// A click on a row toggles its favourite; a double-click makes it a favourite and opens the
// small name editor over the row. The dialog edits copies: OK makes them the defaults and
// writes them to the preferences (the mask as 'BMID' 200 "FAVC", the names, when one changed,
// as 'BMID' 500 "CNAM"); Cancel drops them.
#include "application/settings/setup_dialogs.h"

#include <cstdio>
#include <cstring>

#include "base/bmid_resources.h"
#include "base/error_report.h"
#include "editors/lanes/controller_name_list.h"
#include "editors/lanes/lane_controllers.h"
#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "editors/timeline/lane_values.h"
#include "platform/events/classic_events.h"
#include "platform/windows/windows.h"
#include "song/model/window_redraw.h"
#include "song/prefs/startup_settings.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_list.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/dialog_toolkit.h"
#include "toolkit/dialogs/name_dialog.h"
#include "toolkit/drawing/scratch_rect.h"

namespace {

constexpr int16_t kNamesDialogId = 538;
constexpr int16_t kOkItem = 1, kCancelItem = 2, kListItem = 3, kScrollItem = 4;
constexpr int16_t kRowHeight = 16;
constexpr uint8_t kNameMax = 31;
constexpr int16_t kFavouritesId = 200, kNamesId = 500;

// What the dialog edits.
struct NamesEdit {
  uint8_t mask[kFavouritesMaskSize] = {};
  Handle list = Handle();
  bool renamed = false;
};
NamesEdit gEdit;
Rect gListRect{};
EventRecord gLastClick{};
uint32_t gLastClickTime = 0;
int32_t gLastClickRow = -1;

int16_t VisibleRows() { return int16_t((gListRect.bottom - gListRect.top - 2) / kRowHeight); }

void DrawNameRow(int32_t n, int16_t top) {
  Rect row{top, int16_t(gListRect.left + 1), int16_t(top + kRowHeight), int16_t(gListRect.right - 1)};
  EraseRect(&row);
  char number[8];
  std::snprintf(number, sizeof number, "%3d", int(n));
  Str255 name;
  ReadListEntry(gEdit.list, n, name, kNameMax);
  TextFace(IsFavourite(gEdit.mask, n) ? bold : normal);
  MoveTo(int16_t(row.left + 4), int16_t(top + kRowHeight - 4));
  DrawText(number, 0, 3);
  Move(8, 0);
  DrawString(name);
  TextFace(normal);
}

void DrawNameList(DialogRef, DialogItemIndex) {
  FrameRect(&gListRect);
  int32_t first = GetListScrollValue();
  for (int16_t k = 0; k < VisibleRows() && first + k < kControllerCount; ++k)
    DrawNameRow(first + k, int16_t(gListRect.top + 1 + k * kRowHeight));
}

void RedrawNameList() {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(GetDialogPort(gCurrentDialog));
  DrawNameList(gCurrentDialog, kListItem);
  if (saved) SetPort(saved);
}

void ScrollAction(ControlRef, ControlPartCode part) {
  HandleListScrollPart(part, VisibleRows());
  RedrawNameList();
}

// Mouse-downs are kept for the list's click (its row and whether it was a double-click).
bool NamesFilter() {
  if (gFilterEvent && gFilterEvent->what == mouseDown) gLastClick = *gFilterEvent;
  return SharedModalFilter();
}

int32_t RowOfClick(Point* global) {
  *global = gLastClick.where;
  Point local = gLastClick.where;
  QDGlobalToLocalPoint(GetWindowPort(GetDialogWindow(gCurrentDialog)), &local);
  if (local.v <= gListRect.top || local.v >= gListRect.bottom - 1) return -1;
  int32_t row = GetListScrollValue() + (local.v - gListRect.top - 1) / kRowHeight;
  return row < kControllerCount ? row : -1;
}

struct RenameArgs {
  Point where;
  Str255 name;
  bool accepted = false;
};

void RunRename(void* arg) {
  auto* a = static_cast<RenameArgs*>(arg);
  a->accepted = EditNameInDialog(a->where, a->name, kNameMax);
}

// The name editor over the row; an accepted name goes into the edited list.
void RenameRow(int32_t row) {
  RenameArgs args;
  Point local{int16_t(gListRect.top + 1 + (row - GetListScrollValue()) * kRowHeight), int16_t(gListRect.left + 30)};
  QDLocalToGlobalPoint(GetWindowPort(GetDialogWindow(gCurrentDialog)), &local);
  args.where = local;
  ReadListEntry(gEdit.list, row, args.name, kNameMax);
  if (!RunNestedDialogCall(RunRename, &args) || !args.accepted) return;
  Handle renamed = ListWithName(gEdit.list, row, args.name);
  if (!renamed) {
    ReportError(memFullErr);
    return;
  }
  if (gEdit.list) DisposeHandle(gEdit.list);
  gEdit.list = renamed;
  gEdit.renamed = true;
}

void ClickList() {
  Point global;
  int32_t row = RowOfClick(&global);
  if (row < 0) return;
  bool twice = row == gLastClickRow && gLastClickTime != 0 && gLastClick.when - gLastClickTime <= GetDblTime();
  gLastClickTime = twice ? 0 : gLastClick.when;
  gLastClickRow = row;
  if (twice) {
    // The first click of the two toggled it: a double-click leaves it a favourite.
    ChangeFavourite(gEdit.mask, int32_t(row), kSetFavourite);
    RedrawNameList();
    RenameRow(row);
  } else {
    ChangeFavourite(gEdit.mask, int32_t(row), kToggleFavourite);
  }
  RedrawNameList();
}

void SetUpList() {
  LoadDialogItemRect(kListItem);
  gListRect = gScratchRect;
  SetDialogItem(gCurrentDialog, int16_t(kListItem + gDialogIdBase), userItem, UserItemHandle(DrawNameList), &gListRect);
  gDialogList = DialogListState();
  gDialogList.scrollBar = GetCurrentDialogControl(kScrollItem);
  gDialogList.listItem = kListItem;
  gDialogList.rowHeight = kRowHeight;
  if (gDialogList.scrollBar) {
    SetControlMinimum(gDialogList.scrollBar, 0);
    SetControlMaximum(gDialogList.scrollBar, int16_t(kControllerCount - VisibleRows()));
    SetControlAction(gDialogList.scrollBar, ScrollAction);
  }
  SetListScrollValue(0);
}

// The edited mask and names become the defaults and go to the preferences.
void Keep() {
  std::memcpy(gFavouritesRecord, gEdit.mask, sizeof gEdit.mask);
  static const unsigned char kFavouritesName[] = "\004FAVC";
  static const unsigned char kNamesName[] = "\004CNAM";
  Handle mask = NewHandle(kFavouritesMaskSize);
  OSErr err = memFullErr;
  if (mask) {
    std::memcpy(*mask, gEdit.mask, kFavouritesMaskSize);
    err = WriteBMIDResource(&mask, kFavouritesId, kFavouritesName, true);
    DisposeHandle(mask);
  }
  if (gEdit.renamed && err == noErr) {
    bool inUse = gControllerNameList == gSettingsResource500;
    if (gSettingsResource500) DisposeHandle(gSettingsResource500);
    gSettingsResource500 = gEdit.list;
    gEdit.list = Handle();
    if (inUse || !gControllerNameList) gControllerNameList = gSettingsResource500;
    err = WriteBMIDResource(&gSettingsResource500, kNamesId, kNamesName, true);
  }
  if (err != noErr) ReportError(err);
  InvalidateEditorAndLanes();
}

}  // namespace

void RunControllerNamesDialog() {
  gEdit = NamesEdit();
  std::memcpy(gEdit.mask, gFavouritesRecord, sizeof gEdit.mask);
  if (gSettingsResource500) {
    gEdit.list = gSettingsResource500;
    if (HandToHand(&gEdit.list) != noErr) {
      gEdit.list = Handle();
      ReportError(memFullErr);
      return;
    }
  }
  if (!OpenDialogById(kNamesDialogId)) {
    if (gEdit.list) DisposeHandle(gEdit.list);
    return;
  }
  SetUpList();
  ShowCurrentDialog();
  gLastClickTime = 0;
  gLastClickRow = -1;
  int16_t item = 0;
  do {
    gDialogFilterHook = NamesFilter;
    item = ModalDialogKeepResFile();
    if (item == kListItem) ClickList();
  } while (item != kOkItem && item != kCancelItem && item != 0);
  CloseCurrentDialog();
  gDialogList = DialogListState();
  if (item == kOkItem) Keep();
  if (gEdit.list) DisposeHandle(gEdit.list);
  gEdit = NamesEdit();
  SelectLaneController(gLaneController);
}
