/*
 * Runs the modal dialog that lets the user pick a replacement output for each missing output
 * collected in gRemapTable. The left list shows each entry as its missing name and current
 * replacement; the right list shows every replacement choice, highlighting the selected entry's
 * one. Clicking an entry selects it and clicking a choice writes that choice into the entry at
 * once. Cancel only skips applying the table; on OK the remapping is applied with the remember
 * option, and playback is reset.
 */
#include "song_dialogs/output_remap_dialog.h"

#include <cstring>

#include "platform/events/classic_events.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/text.h"
#include "platform/system/sys_beep.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/dialog_toolkit.h"
#include "song/documents/playback_reset.h"
#include "song/instruments/output_remap.h"

// Bit options kept across dialog runs; only kRemapOptionRemember is used here.
uint16_t gRemapDialogOptions = 0;

namespace {

// Row in gRemapTable the choice list edits; reset to 0 each time the dialog opens.
int32_t gSelectedEntry = 0;
constexpr short kRememberMarkerMode = 11;

// The rectangle of an item of the dialog (the current one).
Rect ItemRect(DialogItemIndex item) {
  LoadDialogItemRect(item);
  return gScratchRect;
}

void DrawRow(const Rect& list, int32_t row, ConstStr255Param text, bool selected) {
  Rect r{int16_t(list.top + row * kRemapRowHeight), list.left, int16_t(list.top + (row + 1) * kRemapRowHeight),
         list.right};
  // A row that would reach past the list's bottom is not drawn at all, not clipped.
  if (r.bottom > list.bottom) return;
  EraseRect(&r);
  MoveTo(int16_t(r.left + 4), int16_t(r.bottom - 4));
  DrawString(text);
  if (selected) InvertRect(&r);
}

// "missing name -> replacement name"
void EntryText(const OutputRemapEntry& e, Str255 text) {
  std::memcpy(text, e.name, size_t(e.name[0]) + 1);
  Str255 replacement;
  GetReplacementName(e.newKind, e.newPort, replacement);
  const unsigned char arrow[] = "\004  > ";
  for (const unsigned char* part : {arrow, static_cast<const unsigned char*>(replacement)}) {
    int32_t n = part[0];
    // Each appended part is cut so the string never exceeds 255 characters.
    if (text[0] + n > 255) n = 255 - text[0];
    std::memcpy(text + 1 + text[0], part + 1, size_t(n));
    text[0] = uint8_t(text[0] + n);
  }
}

// The marker area of an entry's row: painted in pen mode 11 while the choices are to be
// remembered.
void DrawRememberMarker(const Rect& list, int32_t row) {
  if (!(gRemapDialogOptions & kRemapOptionRemember)) return;
  // An 8-pixel-wide marker near the right edge, inset 4 pixels from the row's top and bottom.
  Rect marker{int16_t(list.top + row * kRemapRowHeight + 4), int16_t(list.right - 14),
              int16_t(list.top + (row + 1) * kRemapRowHeight - 4), int16_t(list.right - 6)};
  if (marker.bottom > list.bottom) return;
  PenMode(kRememberMarkerMode);
  PaintRect(&marker);
  PenNormal();
}

void DrawEntryList(DialogRef, DialogItemIndex item) {
  Rect list = ItemRect(item);
  FrameRect(&list);
  for (int32_t i = 0; i < gRemapCount; ++i) {
    Str255 text;
    EntryText(gRemapTable[i], text);
    DrawRow(list, i, text, i == gSelectedEntry);
    DrawRememberMarker(list, i);
  }
}

void DrawChoiceList(DialogRef, DialogItemIndex item) {
  Rect list = ItemRect(item);
  FrameRect(&list);
  // Needs at least one entry; the dialog only opens after CollectMissingOutputs returned nonzero.
  const OutputRemapEntry& e = gRemapTable[gSelectedEntry];
  for (int32_t i = 0; i < CountReplacementChoices(); ++i) {
    uint8_t kind = 0, port = 0;
    GetReplacementChoice(i, &kind, &port);
    Str255 name;
    GetReplacementName(kind, port, name);
    DrawRow(list, i, name, kind == e.newKind && port == e.newPort);
  }
}

void InstallList(int16_t item, void (*draw)(DialogRef, DialogItemIndex)) {
  if (!GetCurrentDialogItem(item)) return;
  // The list item becomes a user item drawn by draw; its index is offset by gDialogIdBase.
  SetDialogItem(gCurrentDialog, int16_t(item + gDialogIdBase), userItem, UserItemHandle(draw), &gDialogItemRect);
}

// The row of a list under the mouse, -1 outside its rows.
int32_t RowUnderMouse(int16_t item, int32_t rows) {
  Point where;
  GetMouse(&where);
  Rect list = ItemRect(item);
  // No bottom test: the row count decides instead, so a point below the last row gives -1.
  if (where.v < list.top || where.h < list.left || where.h >= list.right) return -1;
  // Example: with 2.5 row heights below the top, integer division gives row 2.
  int32_t row = (where.v - list.top) / kRemapRowHeight;
  return row < rows ? row : -1;
}

void RedrawLists() {
  InvalDialogItem(kRemapEntryListItem);
  InvalDialogItem(kRemapChoiceListItem);
}

void HandleHit(int16_t item) {
  if (item == kRemapRememberItem) {
    gRemapDialogOptions ^= kRemapOptionRemember;
    SetDialogCheckbox(kRemapRememberItem, gRemapDialogOptions & kRemapOptionRemember);
  } else if (item == kRemapEntryListItem) {
    int32_t row = RowUnderMouse(item, gRemapCount);
    if (row >= 0) gSelectedEntry = row;
  } else if (item == kRemapChoiceListItem) {
    int32_t row = RowUnderMouse(item, CountReplacementChoices());
    if (row < 0) return;
    OutputRemapEntry& e = gRemapTable[gSelectedEntry];
    // The choice is written straight into the table entry, so it stands even if the dialog is
    // later cancelled.
    GetReplacementChoice(row, &e.newKind, &e.newPort);
  }
  // Both lists are redrawn on any hit: the choice list's highlight follows the selected entry, and
  // the entry text shows its replacement.
  RedrawLists();
}

bool RunDialog() {
  if (!OpenDialogById(kOutputRemapDialogId)) return false;
  gSelectedEntry = 0;
  InstallList(kRemapEntryListItem, DrawEntryList);
  InstallList(kRemapChoiceListItem, DrawChoiceList);
  SetDialogCheckbox(kRemapRememberItem, gRemapDialogOptions & kRemapOptionRemember);
  ShowCurrentDialog();
  bool ok = false;
  for (;;) {
    int16_t item = RunModalDialog();
    if (item == kRemapOkItem) ok = true;
    // Item 0 also ends the loop, and like Cancel leaves ok false.
    if (item == kRemapOkItem || item == kRemapCancelItem || item == 0) break;
    HandleHit(item);
  }
  CloseCurrentDialog();
  return ok;
}

}  // namespace

bool RunOutputRemapDialog(int16_t mode) {
  if (CollectMissingOutputs() == 0) {
    // Only a run from the menu beeps when nothing is missing; other modes return quietly.
    if (mode == kRemapFromMenu) SysBeep(5);  // nothing is missing
    return false;
  }
  if (!RunDialog()) return false;
  // The table is applied only after OK, and playback is reset once the outputs have been remapped.
  ApplyOutputRemapping(gRemapDialogOptions & kRemapOptionRemember);
  ResetPlaybackState(0);
  return true;
}
