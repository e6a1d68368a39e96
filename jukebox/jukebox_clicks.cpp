/*
 * Handles mouse and key input in the jukebox window. ClickJukeboxList first lets the header take a
 * divider click. A click outside the rows clears the marks; otherwise the row is marked, then the
 * contextual menu, in-place editing, a drag, or a single or double click follows. IdleJukebox
 * turns set characters into dialog items and appends the rest, upper-cased, to gJukeboxTypeAhead,
 * which it empties after a pause. In-place edits are stored in the entry and written into the file
 * the way JukeboxTagWriteFor chooses.
 */
#include "jukebox/jukebox_clicks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/double_click.h"
#include "base/error_report.h"
#include "base/event_records.h"
#include "jukebox/jukebox_drags.h"
#include "jukebox/jukebox_info_dialog.h"
#include "jukebox/jukebox_list_display.h"
#include "jukebox/jukebox_window.h"
#include "jukebox/jukebox_window_items.h"
#include "media/jukebox/jukebox_files.h"
#include "media/jukebox/jukebox_list.h"
#include "media/jukebox/jukebox_order.h"
#include "media/jukebox/jukebox_player.h"
#include "platform/controls/controls.h"
#include "platform/dialogs/color_picker.h"
#include "platform/dialogs/dialogs.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"
#include "platform/system/host_time.h"
#include "platform/text/text_case.h"
#include "platform/windows/windows.h"
#include "song_dialogs/file_references_dialog.h"
#include "toolkit/dialogs/name_dialog.h"

unsigned char gJukeboxTypeAhead[64] = {0};
uint32_t gJukeboxTypeAheadTicks = 0;

namespace {

constexpr int16_t kListMenuId = 180;
// Ticks allowed between keys before typing starts a new search.
constexpr uint32_t kTypeAheadPauseTicks = 75;
// Editable columns in Tab order; an index into this wraps modulo 4.
constexpr int32_t kEditableColumns[] = {1, 2, 4, 7};
constexpr int16_t kNarrowestEditor = 50;
constexpr uint8_t kTagLength = 63;

// The last list click's row, so a double click must land on the same row.
uint32_t gLastClickTime = 0;
int32_t gLastClickRow = -1;

// Copies a Pascal string with its length byte; to must hold from[0] + 1 bytes.
void CopyText(unsigned char* to, const unsigned char* from) { std::memcpy(to, from, size_t(from[0]) + 1); }

// Marks by the click's modifiers: Command toggles, a marked row keeps every mark (a group to
// drag), Shift marks the range, else the row alone.
void MarkClickedRow(int32_t row, uint16_t modifiers) {
  JukeboxEntryView view = JukeboxEntryAt(GetJukeboxRowEntry(row));
  if (!view) return;
  if (modifiers & cmdKey) {
    view.SetFlags(uint8_t(view.Flags() ^ kJukeboxMarked));
  } else if (!(view.Flags() & kJukeboxMarked)) {
    if (modifiers & shiftKey) {
      MarkJukeboxRange(row);
    } else {
      ClearJukeboxMarks();
      JukeboxEntryAt(GetJukeboxRowEntry(row)).SetFlags(uint8_t(view.Flags() | kJukeboxMarked));
    }
  }
  // Redraws in every branch, including a marked row left as it was.
  DrawJukeboxList();
}

bool PickColor(uint32_t* packed) {
  // Each 8-bit channel is widened to 16 bits by multiplying by 257, so 0xFF becomes 0xFFFF.
  RGBColor in{uint16_t(((*packed >> 16) & 0xFF) * 257), uint16_t(((*packed >> 8) & 0xFF) * 257),
              uint16_t((*packed & 0xFF) * 257)};
  RGBColor out = in;
  Point where{-1, -1};
  // Cancelling leaves *packed unchanged.
  if (!GetColor(where, reinterpret_cast<const unsigned char*>("\x06" "Colour"), &in, &out)) return false;
  *packed = (uint32_t(out.red >> 8) << 16) | (uint32_t(out.green >> 8) << 8) | uint32_t(out.blue >> 8);
  return true;
}

// Shows the folder that holds the entry's file on the desktop (the file found again first).
void ShowJukeboxFile(int32_t entry) {
  JukeboxEntryView e = JukeboxEntryAt(entry);
  if (!e) return;
  FSSpec file;
  e.GetSpec(&file);
  if (OSErr err = RevealInFinder(&file); err != noErr) ReportError(err);
}

// The marked files moved to the desktop's trash and their rows removed.
void TrashMarkedItem() {
  // The rows are removed even when trashing failed; the error is reported after.
  OSErr err = TrashMarkedJukeboxFiles(gJukeboxEntryCount);
  HandleJukeboxDialogItem(nullptr, kJukeboxRemoveMarkedItem, 0);
  if (err != noErr) ReportError(err);
}

void RunListMenu(int32_t row, Point where) {
  MenuRef menu = GetMenu(kListMenuId);
  if (!menu) return;
  LocalToGlobal(&where);
  ResolveJukeboxAlias(GetJukeboxRowEntry(row));
  InsertMenu(menu, hierMenu);
  // The low 16 bits hold the item number; 0, no choice, reaches the default case.
  int32_t chosen = PopUpMenuSelect(menu, where.v, where.h, 0) & 0xFFFF;
  DeleteMenu(kListMenuId);
  DisposeMenu(menu);
  int32_t entry = GetJukeboxRowEntry(row);
  switch (chosen) {
    case 1: ShowJukeboxEntryInfo(entry); break;
    case 2: ShowJukeboxFile(entry); break;
    case 3: RedrawJukeboxListAll(); break;
    case 5: TrashMarkedItem(); break;
    case 6: DisableMarkedJukeboxEntries(); break;
    case 7: HandleJukeboxDialogItem(nullptr, kJukeboxRemoveMarkedItem, 0); break;
    case 9: case 10: case 11: case 12: case 13: case 14: ReportJukeboxError(); break;
    case 16: case 17: case 18: case 19:
      // Items 16..19 set gJukeboxColors 0..3; the list redraws only when a colour was picked.
      if (PickColor(&gJukeboxColors[chosen - 16])) DrawJukeboxList();
      break;
    default: break;
  }
}

// Column 4 gives 2; a column that cannot be edited gives -1.
int32_t EditableIndex(int32_t column) {
  for (int32_t i = 0; i < 4; ++i)
    if (kEditableColumns[i] == column) return i;
  return -1;
}

// The year (7) has no text field, so it gives null.
unsigned char* TagField(JukeboxEntryView e, int32_t column) {
  switch (column) {
    case 1: return e.Title();
    case 2: return e.Artist();
    case 4: return e.Album();
    default: return nullptr;
  }
}

// Stores the edited text in the entry; true when it changed.
bool StoreEditedText(int32_t entry, int32_t column, const unsigned char* text) {
  JukeboxEntryView e = JukeboxEntryAt(entry);
  if (!e) return false;
  // The year text is copied into a zero-terminated buffer of at most 63 characters and parsed;
  // empty or non-numeric text stores 0, and an unchanged year reports no change.
  if (column == 7) {
    char buffer[64] = {0};
    std::memcpy(buffer, text + 1, std::min<size_t>(text[0], 63));
    int32_t year = buffer[0] ? int32_t(std::strtol(buffer, nullptr, 10)) : 0;
    if (year == e.Year()) return false;
    e.SetYear(year);
    return true;
  }
  unsigned char* field = TagField(e, column);
  // Same length and bytes, or no field, counts as unchanged.
  if (!field || (field[0] == text[0] && std::memcmp(field + 1, text + 1, text[0]) == 0)) return false;
  SetJukeboxText(field, text);
  return true;
}

void WriteEditedTags(int32_t entry) {
  JukeboxEntryView e = JukeboxEntryAt(entry);
  if (!e) return;
  OSErr err = noErr;
  switch (JukeboxTagWriteFor(e.Kind(), e.Format())) {
    case kJukeboxWriteID3: err = WriteJukeboxEntryTags(entry); break;
    case kJukeboxWriteMovieTitle: {
      FSSpec file;
      e.GetSpec(&file);
      Str63 title;
      CopyText(title, e.Title());
      err = WriteMovieTitle(&file, title);
      break;
    }
    default: break;
  }
  if (err != noErr) ReportError(err);
}

}  // namespace

JukeboxTagWrite JukeboxTagWriteFor(uint8_t kind, uint32_t format) {
  bool mp3Sound = (format >> 16) == 0x6D73 && (format & 0xFFFF) == 0x0055;  // 'ms' 0x0055
  char a = char(format >> 24), b = char(format >> 16), c = char(format >> 8);
  // MPEG audio takes ID3 tags; an MPEG-4 file ('mp4a' in either case) would be damaged by them.
  bool mpeg = (a == 'M' || a == 'm') && (b == 'P' || b == 'p') && c != '4';
  if (mp3Sound || (kind == kJukeboxKindMovie && mpeg)) return kJukeboxWriteID3;
  if (kind == kJukeboxKindMovie) return kJukeboxWriteMovieTitle;
  return kJukeboxWriteNone;
}

void EditJukeboxCell(int32_t row, int32_t column) {
  // The guard allows four Tab steps per row, once round every editable cell, so endless tabbing
  // ends; the loop also stops once row leaves the list.
  for (int32_t guard = 0; guard < 4 * std::max<int32_t>(gJukeboxRowCount, 1) && row >= 0 && row < gJukeboxRowCount;
       ++guard) {
    int32_t entry = GetJukeboxRowEntry(row);
    JukeboxEntryView e = JukeboxEntryAt(entry);
    if (!e || EditableIndex(column) < 0) return;
    Str255 text;
    if (column == 7) {
      text[0] = 0;
      // Year 0 shows as empty text; snprintf's character count becomes the length byte.
      if (e.Year() != 0) text[0] = uint8_t(std::snprintf(reinterpret_cast<char*>(text + 1), 250, "%d", e.Year()));
    } else {
      CopyText(text, TagField(e, column));
    }
    Rect cell;
    GetJukeboxRowRect(row, &cell);
    cell.left = JukeboxColumnLeft(column);
    Point corner{cell.top, cell.left};
    LocalToGlobal(&corner);
    int16_t answer = EditNameInDialogWithTabs(corner, text, kTagLength);
    // 0 is a cancel: nothing is stored.
    if (answer == 0) return;
    if (StoreEditedText(entry, column, text)) {
      // Tags are written and the list redrawn only when the text changed.
      WriteEditedTags(entry);
      DrawJukeboxList();
    }
    if (answer != kNameTabbedForward && answer != kNameTabbedBackward) return;
    int32_t index = EditableIndex(column) + (answer == kNameTabbedForward ? 1 : -1);
    // Past the last column wraps to the next row and before the first to the previous row: Tab at
    // column 7 gives index 4, the next row, column 1.
    if (index > 3) row = (row + 1) % gJukeboxRowCount;
    if (index < 0) row = (row + gJukeboxRowCount - 1) % gJukeboxRowCount;
    column = kEditableColumns[(index + 4) % 4];
    HandleJukeboxDialogItem(nullptr, kJukeboxScrollToItem, row);
  }
}

void ClickJukeboxList(const EventRecord* event) {
  if (!event) return;
  SetJukeboxDialogPort();
  Point where = event->where;
  GlobalToLocal(&where);
  int32_t divider = ClickJukeboxHeader(where, event->modifiers);
  // Results 1..11 are taken by the header and end the click; 12 opens the menu after the row is
  // marked.
  if (divider >= 1 && divider <= 11) return;
  int32_t row = FindJukeboxRowAt(where);
  if (row < 0) {
    ClearJukeboxMarksAndRedraw();
    return;
  }
  // Marked first, so the menu, the editor and a drag all act on the current marks.
  MarkClickedRow(row, event->modifiers);
  if (divider == 12) {
    RunListMenu(row, where);
    return;
  }
  if (event->modifiers & optionKey) {
    EditJukeboxCell(row, FindJukeboxColumnAt(where));
    return;
  }
  // Moving the mouse before release drags the marked files; after a drag that succeeds, the
  // current row is scrolled back into view.
  if (WaitMouseMoved(event->where)) {
    if (DragMarkedJukeboxFiles(event)) ScrollJukeboxToRow(gJukeboxCurrentRow, false);
    DrawJukeboxList();
    return;
  }
  bool doubled = IsDoubleClick(&gLastClickTime) && row == gLastClickRow;
  gLastClickRow = row;
  if (doubled) PlayJukeboxRow(row, true, false);
  else if (gJukebox.playState != kJukeboxPlaying) {
    if (row != gJukeboxCurrentRow) ResetJukeboxPosition();
    SetJukeboxCurrentRow(row);
  }
  ScrollJukeboxToRow(row, false);
  DrawJukeboxList();
  RefreshJukeboxTimeDisplay();
}

void ClickJukeboxFocus(const EventRecord* event, Point where) {
  DialogRef d = JukeboxDialog();
  if (!d) return;
  Rect search = JukeboxItemRect(kJukeboxSearchItem);
  // No event, or a click in the search field, gives the search field the keys with all its text
  // selected.
  if (!event || PtInRect(where, &search)) {
    SelectDialogItemText(d, kJukeboxSearchItem, 0, 32767);
    return;
  }
  Rect list = JukeboxItemRect(kJukeboxListItem);
  if (PtInRect(where, &list)) {
    HandleJukeboxDialogItem(event, kJukeboxListItem, 0);
    return;
  }
  ClearKeyboardFocus(GetDialogWindow(d));
  // Marks are cleared only while the jukebox window is in front.
  if (FrontWindow() == GetDialogWindow(d)) ClearJukeboxMarksAndRedraw();
}

void SelectTypeAheadEntry() {
  uint8_t length = gJukeboxTypeAhead[0];
  if (length == 0) return;
  // Walks the shown entries in list order (entry indexes ascending among the shown rows).
  int32_t best = -1;
  for (int32_t entry = 0; entry < gJukeboxEntryCount && best < 0; ++entry) {
    JukeboxEntryView e = JukeboxEntryAt(entry);
    if (!e || (e.Flags() & kJukeboxHidden)) continue;
    // The field compared follows the sort column: 2 artist, 4 album, otherwise title.
    const unsigned char* text = gJukeboxSortColumn == 2 ? e.Artist() : gJukeboxSortColumn == 4 ? e.Album() : e.Title();
    if (text[0] < length) continue;
    bool match = true;
    // The buffer is upper-cased, so each entry character is too; shorter texts were skipped above.
    for (uint8_t i = 1; i <= length && match; ++i) match = std::toupper(text[i]) == gJukeboxTypeAhead[i];
    if (match) best = entry;
  }
  if (best < 0) return;
  ClearJukeboxMarks();
  JukeboxEntryView e = JukeboxEntryAt(best);
  e.SetFlags(uint8_t(e.Flags() | kJukeboxMarked));
  int32_t row = FindJukeboxRow(best);
  // While playing, only the mark moves; the current row stays on the playing entry.
  if (gJukebox.playState != kJukeboxPlaying) SetJukeboxCurrentRow(row);
  HandleJukeboxDialogItem(nullptr, kJukeboxScrollToItem, row);
  DrawJukeboxList();
}

void IdleJukebox(uint8_t ch, uint16_t modifiers, uint32_t when) {
  if (!JukeboxDialog()) return;
  // Unsigned subtraction stays right when the tick count wraps.
  if (when - gJukeboxTypeAheadTicks > kTypeAheadPauseTicks) gJukeboxTypeAhead[0] = 0;
  gJukeboxTypeAheadTicks = when;
  switch (ch) {
    case 1: HandleJukeboxDialogItem(nullptr, kJukeboxScrollToItem, 0); return;
    case 4: HandleJukeboxDialogItem(nullptr, kJukeboxScrollToItem, gJukeboxRowCount - 1); return;
    case 8: HandleJukeboxDialogItem(nullptr, kJukeboxRemoveMarkedItem, 0); return;
    case 9: ClickJukeboxFocus(nullptr, Point{0, 0}); return;
    case 13: HandleJukeboxDialogItem(nullptr, kJukeboxPlayMarkedItem, 0); return;
    case 27: HandleJukeboxDialogItem(nullptr, kJukeboxPauseItem, 0); return;
    case 28: HandleJukeboxDialogItem(nullptr, kJukeboxPreviousItem, 0); return;
    case 30:
      HandleJukeboxDialogItem(nullptr, kJukeboxPreviousItem, (modifiers & cmdKey) ? 0 : -1);
      return;
    case 29: HandleJukeboxDialogItem(nullptr, kJukeboxNextItem, 0); return;
    case 31: HandleJukeboxDialogItem(nullptr, kJukeboxNextItem, -1); return;
    case 32:
      // Character 32 toggles play only when nothing is typed yet; during a search it joins the
      // text.
      if (gJukeboxTypeAhead[0] == 0) {
        HandleJukeboxDialogItem(nullptr, gJukebox.playState == kJukeboxPlaying ? kJukeboxPauseItem : kJukeboxPlayItem, 0);
        return;
      }
      break;
    case 96:
    case 126:
      HandleJukeboxDialogItem(nullptr, (modifiers & optionKey) ? kJukeboxShowCurrentItem : kJukeboxPlayItem, 0);
      return;
    default: break;
  }
  // Past 63 characters new ones are dropped, but the search still runs.
  if (gJukeboxTypeAhead[0] < 63) {
    gJukeboxTypeAhead[++gJukeboxTypeAhead[0]] = uint8_t(std::toupper(ch));
  }
  HandleJukeboxDialogItem(nullptr, kJukeboxTypeAheadItem, 0);
}

void LocateJukeboxPercent(int32_t percent, bool play) {
  if (play) PauseJukebox(false);
  JukeboxPlayer& p = gJukebox.player[0];
  // Rounded seconds at percent of the length: 240 s at 25% gives 60.
  double seconds = std::round(double(GetJukeboxEntrySeconds()) * percent / 100.0);
  // The player's rate when known, otherwise the jukebox's rate.
  float rate = p.sampleRate > 0.0f ? p.sampleRate : GetJukeboxRate();
  gJukebox.resumeFrame = uint64_t(std::max(0.0, seconds * rate));
  // Held to the player's frame count when that is known.
  if (p.frames > 0) gJukebox.resumeFrame = std::min<uint64_t>(gJukebox.resumeFrame, p.frames);
  // Only a slot that is not idle sets the jukebox to paused.
  if (p.state != kJukeboxSlotIdle) gJukebox.playState = kJukeboxPaused;
  if (play) HandleJukeboxDialogItem(nullptr, kJukeboxPlayItem, 0);
}
