/*
 * Runs the drum set manager over the preferences resource file. The dialog shows a scrolling list
 * of all 128 notes with each note's drum name in the shown set. Its buttons delete, duplicate,
 * import and export sets, choose the shown set, and add or remove custom names. gShownSet holds
 * the loaded resource of the current set. Name edits change that handle directly and reach the
 * file only when the dialog closes with OK; choosing, duplicating, importing or deleting reloads
 * it through ShowCurrentSet. ManagerFilter keeps the last mouse-down, so popups and name prompts
 * open where the click was. The rects, gCurrentNote and the list state are shared with the
 * user-item draw procedures.
 */
#include "song_dialogs/drum_set_manager.h"

#include <cstdio>
#include <cstring>

#include "base/app_strings.h"
#include "base/error_report.h"
#include "base/file_access.h"
#include "base/resource_files.h"
#include "editors/note_entry/note_audition.h"
#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/events/classic_events.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "platform/resources/resource_manager.h"
#include "platform/system/sys_beep.h"
#include "platform/windows/windows.h"
#include "song/documents/document_dialog_hooks.h"
#include "song/documents/import_files.h"
#include "song/documents/new_file_writer.h"
#include "song/prefs/drum_map_files.h"
#include "song/prefs/drum_set_store.h"
#include "song/prefs/drum_sets.h"
#include "song_dialogs/drum_set_menus.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_list.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/dialog_toolkit.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/dialogs/note_names.h"
#include "toolkit/drawing/scratch_rect.h"

namespace {

constexpr int16_t kManagerDialogId = 537;
constexpr int16_t kOkItem = 1, kCancelItem = 2, kDeleteItem = 3, kDuplicateItem = 4, kAddNameItem = 5;
constexpr int16_t kImportItem = 6, kExportItem = 7, kListClickItem = 8, kScrollItem = 9, kSetNameItem = 10;
constexpr int16_t kListItem = 11, kRemoveNameItem = 12, kAuditionBox = 16;
constexpr int16_t kRowHeight = 16;
constexpr int16_t kNotes = 128;
constexpr uint8_t kMaxSetName = 31;  // the longest name an imported file gives a set
constexpr int16_t kNoneText = 23;            // "None"
constexpr int16_t kDrumSetFileKind = 46;
constexpr uint8_t kAuditionVelocity = 100;

Rect gListRect{}, gNameRect{};
Handle gShownSet;        // the loaded set the dialog shows and edits
EventRecord gLastClick{};
int16_t gCurrentNote = -1;

// Two pixels go to the frame. For example, a list 258 pixels tall shows 256 / 16 = 16 rows.
int16_t VisibleRows() { return int16_t((gListRect.bottom - gListRect.top - 2) / kRowHeight); }

const uint8_t* ShownSetBytes() {
  // Null when there is no set, the handle is not valid, or the handle is shorter than the set
  // header.
  if (!gShownSet || !IsValidHandle(gShownSet) || GetHandleSize(gShownSet) < kDrumSetHeaderBytes) return nullptr;
  return reinterpret_cast<const uint8_t*>(HandleData(gShownSet));
}

// A note's drum name by the shown set: standard, custom, or empty.
void NoteNameOfSet(uint8_t note, Str255 text) {
  text[0] = 0;
  const uint8_t* set = ShownSetBytes();
  if (!set) return;
  // Each note has one name-number byte. 0 means no name, numbers below kFirstCustomDrumName are
  // standard names, and higher numbers pick custom name number minus kFirstCustomDrumName.
  uint8_t number = set[kDrumSetNameNumbers + note];
  if (number >= kFirstCustomDrumName) {
    NthCustomDrumName(set + kDrumSetHeaderBytes, set + GetHandleSize(gShownSet), uint8_t(number - kFirstCustomDrumName), text);
  } else if (number != 0) {
    GetStandardDrumName(GetResource(FourCC("DRUM"), 128), number, text);
  }
}

void DrawSetRow(int16_t note, int16_t top) {
  // The row is inset one pixel from the list frame on each side.
  Rect row{top, int16_t(gListRect.left + 1), int16_t(top + kRowHeight), int16_t(gListRect.right - 1)};
  EraseRect(&row);
  Str255 text;
  MakeNoteName(text, note, 0);
  // The note last clicked is drawn bold; the face goes back to normal after the row.
  TextFace(note == gCurrentNote ? bold : normal);
  MoveTo(int16_t(row.left + 4), int16_t(top + kRowHeight - 4));
  DrawString(text);
  char number[8];
  // The number is padded to three characters, so the columns line up.
  std::snprintf(number, sizeof number, "%3d", int(note));
  MoveTo(int16_t(row.left + 44), int16_t(top + kRowHeight - 4));
  DrawText(number, 0, 3);
  NoteNameOfSet(uint8_t(note), text);
  MoveTo(int16_t(row.left + 80), int16_t(top + kRowHeight - 4));
  DrawString(text);
  TextFace(normal);
}

void DrawDrumSetList(DialogRef, DialogItemIndex) {
  FrameRect(&gListRect);
  // The scroll value is the note shown in the top row.
  int32_t first = GetListScrollValue();
  for (int16_t k = 0; k < VisibleRows() && first + k < kNotes; ++k)
    DrawSetRow(int16_t(first + k), int16_t(gListRect.top + 1 + k * kRowHeight));
}

void DrawSetName(DialogRef, DialogItemIndex) {
  EraseRect(&gNameRect);
  FrameRect(&gNameRect);
  Str255 name;
  GetDrumSetName(gShownSet, name);
  MoveTo(int16_t(gNameRect.left + 6), int16_t(gNameRect.bottom - 5));
  DrawString(name);
}

void RedrawManager() {
  // The port is saved and restored, because this also runs from the scroll bar's action procedure.
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(GetDialogPort(gCurrentDialog));
  DrawSetName(gCurrentDialog, kSetNameItem);
  DrawDrumSetList(gCurrentDialog, kListItem);
  if (saved) SetPort(saved);
}

void ScrollAction(ControlRef, ControlPartCode part) {
  // The scroll moves by the part hit, with one page equal to the visible rows; the list is then
  // redrawn.
  HandleListScrollPart(part, VisibleRows());
  RedrawManager();
}

bool ManagerFilter() {
  // A copy of every mouse-down is kept before the shared filter sees the event.
  if (gFilterEvent && gFilterEvent->what == mouseDown) gLastClick = *gFilterEvent;
  return SharedModalFilter();
}

// The shown set: the current one, loaded (the one shown before is released unwritten).
void ShowCurrentSet() {
  // Releasing the old set drops any edits to it that were not written.
  if (gShownSet) ReleaseResource(gShownSet);
  gShownSet = GetCurrentDrumSet();
  gCurrentNote = -1;
}

Point ClickPoint() { return gLastClick.where; }

bool AskName(ConstStr255Param proposed, Str255 name) { return AskDrumSetName(ClickPoint(), proposed, name); }

void SaveCopy(ConstStr255Param name, Handle data) {
  int16_t flags = 0, id = 0;
  OSErr err = SaveDrumSetAs(name, &flags, data, &id);
  // A cancelled save is not reported. The current set is reloaded whether or not the save worked.
  if (err != noErr && err != userCanceledErr) ReportError(err);
  ShowCurrentSet();
}

void DeleteSet() {
  // The last remaining set cannot be deleted.
  if (CountDrumSets() < 2 || !gShownSet) return;
  Handle set = gShownSet;
  // gShownSet is cleared first, so ShowCurrentSet does not release the handle RemoveDrumSet was
  // given.
  gShownSet = Handle();
  RemoveDrumSet(set);
  // The current index moves back one, or stays at 0 for the first set.
  if (gCurrentDrumSetIndex > 0) --gCurrentDrumSetIndex;
  ShowCurrentSet();
}

void DuplicateSet() {
  Str255 current, name;
  GetDrumSetName(gShownSet, current);
  // The prompt proposes the shown set's name; the copy is saved under the name answered.
  if (AskName(current, name)) SaveCopy(name, gShownSet);
}

void AddName() {
  Str255 name;
  const unsigned char kEmpty[] = {0};
  // A 0 from AddCustomDrumName means the name was not added, which beeps.
  if (AskName(kEmpty, name) && AddCustomDrumName(gShownSet, name, 0) == 0) SysBeep(1);
}

void ImportSet() {
  const OSType types[] = {kDrumMapType};
  FSSpec file{};
  if (RunNavGetFileDialog(1, types, &file, kOpenDialogKind, 0) != noErr) return;
  OSErr err = noErr;
  Str255 name;
  Handle block = ImportDrumMapFile(&file, name, &err);
  if (!block) return;
  // An imported file's name is cut to 31 characters to become the set name.
  if (name[0] > kMaxSetName) name[0] = kMaxSetName;
  // A block that fails the check is reported as paramErr and not saved.
  if (!IsWellFormedDrumSet(reinterpret_cast<const uint8_t*>(HandleData(block)), GetHandleSize(block)))
    ReportError(paramErr);
  else
    SaveCopy(name, block);
  // The imported block is disposed in both cases.
  DisposeHandle(block);
}

// This writer callback puts the shown set's bytes into the new file.
OSErr WriteShownSet(void*) { return WriteHandleWithSize(gShownSet); }

void ExportSet() {
  Str255 name;
  GetDrumSetName(gShownSet, name);
  FSSpec file{};
  bool choice = false;
  if (ChooseSaveFile(kDrumMapType, kDrumSetFileKind, name, &file, &choice) != noErr) return;
  // The file is written only when the save chooser returns noErr.
  WriteNewFile(&file, kDrumMapType, WriteShownSet, nullptr);
}

// The names a note can take: none, the standard names, the set's custom names; answers the
// chosen name number, or -1.
int32_t RunDrumNamePopup(uint8_t note) {
  const uint8_t* set = ShownSetBytes();
  Handle names = GetResource(FourCC("DRUM"), 128);
  if (!set || !names) return -1;
  // The note's current name number decides which item is marked.
  uint8_t current = set[kDrumSetNameNumbers + note];
  BeginPopUpMenu();
  AddPopUpItem(GetAppString(kNoneText));
  Str255 text;
  int32_t standard = 1;
  // After this loop, standard is the popup index of the first custom name. Item 0 is "None", and
  // items 1 to standard - 1 are the standard names.
  for (; standard < kFirstCustomDrumName && GetStandardDrumName(names, uint8_t(standard), text); ++standard) AddPopUpItem(text);
  // The pointer is taken again after the calls above, because a handle's block can move while
  // memory is allocated.
  set = ShownSetBytes();
  uint16_t custom = ReadU16BE(set);
  for (uint16_t k = 0; k < custom; ++k)
    if (NthCustomDrumName(set + kDrumSetHeaderBytes, set + GetHandleSize(gShownSet), uint8_t(k), text)) AddPopUpItem(text);
  // The current number maps to a popup index. For example, with standard at 61, custom number
  // kFirstCustomDrumName + 2 marks item 63.
  int32_t marked = current >= kFirstCustomDrumName ? standard + current - kFirstCustomDrumName : current;
  MarkPopUpItem(marked);
  Point where = ClickPoint();
  if (PopUpMenuEx(where.v, where.h, marked, false) == 0 || gPopUpChoice < 0) return -1;
  // The popup choice maps back to a name number: choice 0 is none, choices below standard are
  // standard names, and later choices are custom numbers.
  return gPopUpChoice < standard ? gPopUpChoice : kFirstCustomDrumName + (gPopUpChoice - standard);
}

void ClickListRow() {
  Point local = gLastClick.where;
  QDGlobalToLocalPoint(GetWindowPort(GetDialogWindow(gCurrentDialog)), &local);
  // Clicks on the top or bottom frame line, or with no usable set, are ignored.
  if (local.v <= gListRect.top || local.v >= gListRect.bottom - 1 || !ShownSetBytes()) return;
  // The row comes from the click's height in the list. For example, with scroll value 36, a click
  // 40 pixels below the first row is row 2, so note 38.
  int32_t note = GetListScrollValue() + (local.v - gListRect.top - 1) / kRowHeight;
  if (note >= kNotes) return;
  gCurrentNote = int16_t(note);
  RedrawManager();
  // The note sounds only when the audition box is checked and holding it worked; it is released
  // when the popup closes.
  bool audition = GetDialogControlValue(kAuditionBox) != 0 && HoldTrackNote(uint8_t(note), kAuditionVelocity);
  int32_t number = RunDrumNamePopup(uint8_t(note));
  if (audition) ReleaseTrackNote(uint8_t(note));
  // The new number goes straight into the shown set's handle and is written to the file only on
  // OK.
  if (number >= 0) reinterpret_cast<uint8_t*>(HandleData(gShownSet))[kDrumSetNameNumbers + note] = uint8_t(number);
}

void ChooseSet() {
  Str255 current;
  GetDrumSetName(gShownSet, current);
  Point where{gNameRect.bottom, gNameRect.left};
  QDLocalToGlobalPoint(GetWindowPort(GetDialogWindow(gCurrentDialog)), &where);
  // The set popup opens under the name frame; a new choice reloads the shown set.
  if (SelectDrumSetPopup(where, current)) ShowCurrentSet();
}

// The set's custom names; the one chosen is taken out of the set (its notes lose their name).
void RunCustomNamePopup() {
  const uint8_t* set = ShownSetBytes();
  if (!set || ReadU16BE(set) == 0) return;
  BeginPopUpMenu();
  Str255 text;
  for (uint16_t k = 0; k < ReadU16BE(set); ++k)
    if (NthCustomDrumName(set + kDrumSetHeaderBytes, set + GetHandleSize(gShownSet), uint8_t(k), text)) AddPopUpItem(text);
  Point where = ClickPoint();
  if (PopUpMenuEx(where.v, where.h, -1, false) == 0 || gPopUpChoice < 0) return;
  // The popup index is the custom name's index in the set.
  RemoveCustomDrumName(gShownSet, uint8_t(gPopUpChoice));
}

void SetUpItems() {
  LoadDialogItemRect(kListItem);
  gListRect = gScratchRect;
  // The list item is disabled, so clicks on it reach the loop as kListClickItem.
  SetDialogItem(gCurrentDialog, int16_t(kListItem + gDialogIdBase), userItem + itemDisable, UserItemHandle(DrawDrumSetList), &gListRect);
  LoadDialogItemRect(kSetNameItem);
  gNameRect = gScratchRect;
  SetDialogItem(gCurrentDialog, int16_t(kSetNameItem + gDialogIdBase), userItem, UserItemHandle(DrawSetName), &gNameRect);
  gDialogList = DialogListState();
  gDialogList.scrollBar = GetCurrentDialogControl(kScrollItem);
  gDialogList.listItem = kListClickItem;
  gDialogList.rowHeight = kRowHeight;
  if (gDialogList.scrollBar) {
    SetControlMinimum(gDialogList.scrollBar, 0);
    // The maximum is 128 minus the visible rows, so the last page ends at note 127.
    SetControlMaximum(gDialogList.scrollBar, int16_t(kNotes - VisibleRows()));
    SetControlAction(gDialogList.scrollBar, ScrollAction);
  }
  SetListScrollValue(0);
}

void HandleManagerItem(int16_t item) {
  switch (item) {
    case kDeleteItem: DeleteSet(); break;
    case kDuplicateItem: DuplicateSet(); break;
    case kAddNameItem: AddName(); break;
    case kImportItem: ImportSet(); break;
    case kExportItem: ExportSet(); break;
    case kListClickItem: ClickListRow(); break;
    case kSetNameItem: ChooseSet(); break;
    case kRemoveNameItem: RunCustomNamePopup(); break;
    // The checkbox only toggles and needs no redraw.
    case kAuditionBox: ToggleCheckboxInRange(kAuditionBox, kAuditionBox); return;
    default: return;
  }
  RedrawManager();
}

}  // namespace

void RunDrumSetManager() {
  int16_t saved = CurResFile();
  // The dialog needs the preferences file and at least one drum set; otherwise the resource file
  // that was current is restored.
  if (UsePrefsResFile() != noErr || Count1Resources(kDrumSetResType) == 0 || !OpenDialogById(kManagerDialogId)) {
    UseResFile(saved);
    return;
  }
  ShowCurrentSet();
  SetUpItems();
  ShowCurrentDialog();
  int16_t item = 0;
  do {
    // The filter hook is installed again before every pass of the modal loop.
    gDialogFilterHook = ManagerFilter;
    item = ModalDialogKeepResFile();
    HandleManagerItem(item);
  } while (item != kOkItem && item != kCancelItem && item != 0);
  CloseCurrentDialog();
  // The shared list state is reset, so it no longer refers to the closed dialog's scroll bar.
  gDialogList = DialogListState();
  // Only OK writes the shown set back to its resource, and a resource error is reported.
  if (item == kOkItem && gShownSet) {
    ChangedResource(gShownSet);
    WriteResource(gShownSet);
    if (OSErr err = ResError(); err != noErr) ReportError(err);
  }
  // The loaded set is released and the application's resource file becomes current again.
  if (gShownSet) ReleaseResource(gShownSet);
  gShownSet = Handle();
  UseAppResFile();
}
