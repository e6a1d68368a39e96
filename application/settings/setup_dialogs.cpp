// The controller names and favourites dialog (DLOG 538): the 128 controllers in a scrolling
// list (item 3, its scroll bar item 4), each row the number and the name, favourites in bold.
// A click on a row toggles its favourite; a double-click makes it a favourite and opens the
// small name editor over the row.
//
// The dialog edits the names and favourites of the current track's instrument assignment when
// the track has one (an assignment without controller names of its own first gets a copy of
// the defaults), else the defaults. It edits copies: OK makes them the assignment's (kept in
// the program-names file) or the defaults (written to the preferences: the mask as 'BMID' 200
// "FAVC", the names, when one changed, as 'BMID' 500 "CNAM"); Cancel drops them, and takes
// back from the assignment the copy of the defaults this run gave it.
#include "application/settings/setup_dialogs.h"

#include <cstdio>
#include <cstring>

#include "base/app_strings.h"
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
#include "platform/text/pascal_strings.h"
#include "sequencer/midi/assignment_sends.h"
#include "sequencer/midi/program_names_file.h"
#include "song/model/song_context.h"
#include "song/model/utility_track_access.h"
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
// Texts 93 and 94 of the general list: the title's name for the defaults, and what follows
// the name.
constexpr int16_t kDefaultsTitleText = 93, kTitleEndText = 94;

// What the dialog edits: the mask and a copy of the names, and the instrument assignment they
// belong to (-1: the defaults), with whether this run gave the assignment its names.
struct NamesEdit {
  uint8_t mask[kFavouritesMaskSize] = {};
  Handle list = Handle();
  bool renamed = false;
  int32_t entry = -1;
  bool gaveNames = false;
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
  // Tab accepts the name too (the row stays where it is).
  a->accepted = EditNameInDialogWithTabs(a->where, a->name, kNameMax) != 0;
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

// An assignment keeps its favourites in its record, high bit first.
void MaskIntoAssignment(int32_t entry, const uint8_t mask[kFavouritesMaskSize]) {
  uint8_t* set = AssignmentRecord(entry) + kAsgNamedControllers;
  std::memset(set, 0, kFavouritesMaskSize);
  for (int32_t n = 0; n < kControllerCount; ++n)
    if (IsFavourite(mask, n)) set[n / 8] |= uint8_t(0x80 >> (n % 8));
}

// The current track's assignment, given a copy of the default names and mask when it has no
// names of its own; -1 without an assignment. False when memory ran out.
bool FindNamesAssignment(int32_t* entry) {
  *entry = HasValidCurrentTrack() ? FindTrackInstrumentAssignment(gCurrentTrack) : -1;
  if (*entry < 0 || AssignmentHandle(*entry, kAssignmentControllerNames)) return true;
  Handle names = ListWithName(gSettingsResource500, -1, reinterpret_cast<const unsigned char*>(""));
  if (!names) return false;
  SetAssignmentHandle(*entry, kAssignmentControllerNames, names);
  MaskIntoAssignment(*entry, gFavouritesRecord);
  gEdit.gaveNames = true;
  return true;
}

// The assignment's name, or the defaults' title text, then the title's end.
void SetNamesTitle() {
  Str255 title;
  if (gEdit.entry >= 0) GetAssignmentName(gEdit.entry, title);
  else CopyPString(GetAppString(kDefaultsTitleText), title, 255);
  AppendPString(title, GetAppString(kTitleEndText));
  SetWTitle(GetDialogWindow(gCurrentDialog), title);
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

// The edited mask and names become the assignment's, kept in the program-names file.
void KeepForAssignment() {
  MaskIntoAssignment(gEdit.entry, gEdit.mask);
  if (gEdit.renamed) {
    Handle old = AssignmentHandle(gEdit.entry, kAssignmentControllerNames);
    SetAssignmentHandle(gEdit.entry, kAssignmentControllerNames, gEdit.list);
    gEdit.list = Handle();
    if (old) DisposeHandle(old);
  }
  // The current track's lanes name its controllers from its assignment's list.
  gControllerNameList = AssignmentHandle(gEdit.entry, kAssignmentControllerNames);
  if (OSErr err = WriteProgramNamesFile(); err != noErr) {
    FSSpec file;
    if (GetProgramNamesFileSpec(&file) == noErr) ReportFileError(err, file.name, kFileActionSave);
  }
}

// Cancel: the names this run gave the assignment go again.
void DropGivenNames() {
  if (gEdit.entry < 0 || !gEdit.gaveNames) return;
  Handle given = AssignmentHandle(gEdit.entry, kAssignmentControllerNames);
  if (gControllerNameList == given) gControllerNameList = gSettingsResource500;
  SetAssignmentHandle(gEdit.entry, kAssignmentControllerNames, Handle());
  std::memset(AssignmentRecord(gEdit.entry) + kAsgNamedControllers, 0, kFavouritesMaskSize);
  if (given) DisposeHandle(given);
}

// The edited mask and names become the defaults and go to the preferences.
void KeepDefaults() {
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
}

}  // namespace

void RunControllerNamesDialog() {
  gEdit = NamesEdit();
  if (!FindNamesAssignment(&gEdit.entry)) {
    ReportError(memFullErr);
    return;
  }
  GetTrackFavourites(gEdit.mask);
  Handle names = gEdit.entry >= 0 ? AssignmentHandle(gEdit.entry, kAssignmentControllerNames) : gSettingsResource500;
  if (names) {
    gEdit.list = names;
    if (HandToHand(&gEdit.list) != noErr) {
      gEdit.list = Handle();
      DropGivenNames();
      ReportError(memFullErr);
      return;
    }
  }
  if (!OpenDialogById(kNamesDialogId)) {
    DropGivenNames();
    if (gEdit.list) DisposeHandle(gEdit.list);
    return;
  }
  SetNamesTitle();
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
  if (item == kOkItem) {
    if (gEdit.entry >= 0) KeepForAssignment();
    else KeepDefaults();
    RedrawAll(1);
  } else {
    DropGivenNames();
  }
  if (gEdit.list) DisposeHandle(gEdit.list);
  gEdit = NamesEdit();
  SelectLaneController(gLaneController);
}
