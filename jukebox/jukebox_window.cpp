/*
 * Builds and lays out the jukebox dialog and connects it to the rest of the program.
 * CreateJukeboxWindow makes the dialog. InstallJukeboxHandlers then installs the list's draw proc
 * and fills gJukeboxWindowHooks with this window's functions. It also measures the list font, lays
 * out the items and reads the start settings, which may mark a last file for ShowJukeboxWindow to
 * open once on the first show. LayoutJukeboxWindow stretches the list to the window and moves the
 * items around it, and AutosizeJukeboxColumns sizes the columns to the rows' texts and the window
 * to the columns before laying out again. InstallJukeboxWindowRoutes gives other windows, the Edit
 * menu and the open dispatcher their routes into the jukebox.
 */
#include "jukebox/jukebox_window.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "audio/engine/engine_channels.h"
#include "editing/context_delete_hooks.h"
#include "editing/edit_window_hooks.h"
#include "editors/key_command_hooks.h"
#include "toolkit/windows/redraw_requests.h"
#include "toolkit/windows/window_sizing.h"
#include "base/event_records.h"
#include "jukebox/jukebox_drags.h"
#include "jukebox/jukebox_list_display.h"
#include "jukebox/jukebox_settings.h"
#include "jukebox/jukebox_window_items.h"
#include "media/jukebox/jukebox_hooks.h"
#include "media/jukebox/jukebox_instrument.h"
#include "mixer/destinations/destination_items.h"
#include "media/jukebox/jukebox_list.h"
#include "media/jukebox/jukebox_order.h"
#include "media/jukebox/jukebox_player.h"
#include "platform/files/file_locations.h"
#include "platform/controls/controls.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/screen.h"
#include "platform/quickdraw/text.h"
#include "platform/windows/windows.h"
#include "sequencer/transport/varispeed.h"
#include "song/documents/document_hooks.h"
#include "song/documents/open_dispatch.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/help_tag_strings.h"

namespace {

constexpr int16_t kJukeboxDialogId = 565;
// Windows narrower than this are not laid out again; otherwise the list takes the window's width
// less kRightPanelWidth and its height less kBottomBandHeight.
constexpr int16_t kNarrowestLayout = 188;
constexpr int16_t kRightPanelWidth = 172;
constexpr int16_t kBottomBandHeight = 34;
// Vertical step between the tops of the restacked transport buttons.
constexpr int16_t kButtonSpacing = 32;
// Lower bound on the window width that AutosizeJukeboxColumns sets, however narrow the columns
// are.
constexpr int32_t kNarrowestColumns = 480;
// Bits of gDrawPrefs: fit columns to their contents, and sort descending.
constexpr uint16_t kFitColumns = 0x4000;
constexpr uint16_t kDescendingSort = 0x800;

bool gWindowSetUp = false;
// Set when the start settings marked gJukeboxSettingsSpec to be opened at the first show;
// ShowJukeboxWindow clears it before opening.
bool gOpenLastFilePending = false;
// The list rectangle of the last layout. It stays all zero until the first layout, which keeps the
// time display and slider from moving on that first pass.
Rect gLastListRect{0, 0, 0, 0};

// User-item draw proc installed for the list item; the dialog calls it when the item needs
// drawing.
void DrawListItem(DialogRef, DialogItemIndex) { DrawJukeboxList(); }

bool WindowExists() { return JukeboxDialog() != nullptr; }

bool ShuffleBoxOn() { return GetJukeboxItemValue(kJukeboxShuffleItem) != 0; }

bool DescendingSort() { return (gDrawPrefs & kDescendingSort) != 0; }

void ShowSortColumn(int32_t) { SetJukeboxSortButtons(); }

void ListChanged() {
  UpdateJukeboxScrollBar(gJukeboxCurrentRow, gJukeboxRowCount);
  UpdateJukeboxControls();
}

void ShowTotalSeconds(uint32_t seconds) {
  Str255 text;
  text[0] = 0;
  FormatJukeboxTime(seconds, text, nullptr, nullptr, true, true);
  SetJukeboxItemText(kJukeboxTimeItem, text);
}

void ScrollToRow(int32_t row, bool) { ScrollJukeboxToRow(row, false); }

void CloseBothPlayers() { CloseJukeboxPlayers(kJukeboxSlot0 | kJukeboxSlot1); }

void RunItem(int32_t item, int32_t argument) { HandleJukeboxDialogItem(nullptr, int16_t(item), argument); }

bool ShiftHeld() { return (gLastEvent.modifiers & shiftKey) != 0; }

uint16_t Options() { return gDrawPrefs; }

// Changes the draw options and keeps the options pop-up's check marks in step with them.
void SetOptions(uint16_t options) {
  gDrawPrefs = options;
  CheckJukeboxOptionsMenu();
}

// A jukebox with a font of its own keeps it.
void FollowListFont(int16_t, int16_t) {
  if (gJukeboxListFont.font == 0) SetJukeboxFont();
}

// Returns false, leaving the outputs untouched, when there is no window.
bool ListFont(int16_t* font, int16_t* size, int16_t* face) {
  if (!WindowExists()) return false;
  GetJukeboxDrawnFont(font, size, face);
  return true;
}

// currentRowChanged and updateControls both point at UpdateJukeboxControls.
void InstallWindowHooks() {
  JukeboxWindowHooks& h = gJukeboxWindowHooks;
  h.isWindowOpen = WindowExists;
  h.shuffleOn = ShuffleBoxOn;
  h.sortDescending = DescendingSort;
  h.showSortColumn = ShowSortColumn;
  h.listChanged = ListChanged;
  h.currentRowChanged = UpdateJukeboxControls;
  h.redrawList = DrawJukeboxList;
  h.showTotalSeconds = ShowTotalSeconds;
  h.scrollToRow = ScrollToRow;
  h.closePlayers = CloseBothPlayers;
  h.updateControls = UpdateJukeboxControls;
  h.updateTimeDisplay = RefreshJukeboxTimeDisplay;
  h.runItem = RunItem;
  h.shiftKeyHeld = ShiftHeld;
  h.options = Options;
  h.setOptions = SetOptions;
  h.listFontChanged = FollowListFont;
  h.listFont = ListFont;
}

// Moves the item's rectangle and, when the item is a control, the control's bounds with it.
// SizeItem does the same for a whole new rectangle.
void MoveItemBy(int16_t item, int16_t dh, int16_t dv) {
  Rect r = JukeboxItemRect(item);
  OffsetRect(&r, dh, dv);
  SetJukeboxItemRect(item, r);
  if (ControlRef c = JukeboxItemControl(item)) SetControlBounds(c, &r);
}

void SizeItem(int16_t item, const Rect& r) {
  SetJukeboxItemRect(item, r);
  if (ControlRef c = JukeboxItemControl(item)) SetControlBounds(c, &r);
}

// The widest of the digits 0 to 8 (the first on a tie).
char WidestDigit() {
  char widest = '0';
  for (char d = '1'; d <= '8'; ++d)
    if (CharWidth(d) > CharWidth(widest)) widest = d;
  return widest;
}

// Width of count copies of the widest digit, with count clamped to 0..255 to fit a Pascal string;
// DigitsWidth(4) sizes the year column.
int16_t DigitsWidth(int32_t count) {
  Str255 text;
  text[0] = uint8_t(std::clamp<int32_t>(count, 0, 255));
  std::memset(text + 1, WidestDigit(), text[0]);
  return StringWidth(text);
}

// A text whose digits are replaced by the widest digit.
int16_t WidthWithWidestDigits(Str255 text) {
  // Overwrites the caller's string in place: when 8 is widest, "3:41" is measured as "8:88".
  char w = WidestDigit();
  for (int i = 1; i <= text[0]; ++i)
    if (text[i] >= '0' && text[i] <= '9') text[i] = uint8_t(w);
  return StringWidth(text);
}

// Applies the list font to the current port, so the jukebox port must be set first. Outside
// classic text, leading is 2 for a line taller than 14 pixels and 0 otherwise: ascent 11 plus
// descent 4 gives 15, so 2.
void MeasureLineMetrics() {
  ApplyJukeboxListFont();
  FontInfo info;
  GetFontInfo(&info);
  gJukeboxLineMetrics = info;
  if (!(gDrawPrefs & kDrawPrefsClassicText)) gJukeboxLineMetrics.leading = info.ascent + info.descent > 14 ? 2 : 0;
}

}  // namespace

// The record's window is taken from the dialog only after creation succeeds; on error it returns
// with the window unset.
OSErr CreateJukeboxWindow() {
  OSErr err = CreateDialogAppWindow(GetWindowSlot(kJukeboxKind), &gJukeboxRecord, kJukeboxDialogId, kJukeboxKind);
  if (err != noErr) return err;
  gJukeboxRecord.window = GetDialogWindow(gJukeboxRecord.dialog);  // as the other windows keep theirs
  gJukeboxRecord.listedFlag = 1;
  return noErr;
}

void InstallJukeboxHandlers(Handle lastFileAlias) {
  // A starting ascent that stays in place when there is no dialog; MeasureLineMetrics replaces it
  // below.
  gJukeboxLineMetrics.ascent = 9;
  InstallWindowHooks();
  DialogRef d = JukeboxDialog();
  if (d) {
    DialogItemType type = 0;
    DialogItemHandle handle = nullptr;
    Rect r;
    // Keeps the list item's type and rectangle and swaps its handle for the draw proc.
    GetDialogItem(d, kJukeboxListItem, &type, &handle, &r);
    SetDialogItem(d, kJukeboxListItem, type, UserItemHandle(NewUserItemUPP(DrawListItem)), &r);
    gJukeboxRecord.vScrollBar = JukeboxItemControl(kJukeboxScrollBarItem);
    InstallJukeboxDragHandlers(GetDialogWindow(d));
    // Keys go to the list (type-ahead, Space, arrows) until the search field is clicked or
    // tabbed to; no button is the default.
    ClearKeyboardFocus(GetDialogWindow(d));
    SetDialogDefaultItem(d, 0);
    SetJukeboxItemValue(kJukeboxPositionItem, 0);
    if (ControlRef slider = JukeboxItemControl(kJukeboxPositionItem)) SetControlAction(slider, HandleJukeboxSliderEvent);
    gWindowSetUp = true;
    // MeasureLineMetrics reads the font of the current port, so the dialog's port is set first.
    SetJukeboxDialogPort();
    MeasureLineMetrics();
    LayoutJukeboxWindow(false);
    FillJukeboxInstrumentMenu();
    // True when the start settings chose to open the last file later; ShowJukeboxWindow then opens
    // it on the first show.
    gOpenLastFilePending = ReadJukeboxStartSettings(lastFileAlias);
    SetJukeboxSortButtons();
    UpdateJukeboxScrollBar(gJukeboxCurrentRow, gJukeboxRowCount);
    RefreshJukeboxTimeDisplay();
  }
  // The alias is freed whether or not the dialog exists, so the caller hands over ownership in
  // every case.
  if (lastFileAlias) DisposeHandle(lastFileAlias);
}

void ShowJukeboxWindow(bool show) {
  // With show false nothing happens beyond this check.
  if (!WindowExists()) return;
  if (show && gOpenLastFilePending) {
    // Cleared before opening, so the marked file is tried only once, even when the open fails. A
    // folder is walked into an emptied list; anything else is read as a settings file and
    // remembered.
    gOpenLastFilePending = false;
    std::error_code ec;
    if (std::filesystem::is_directory(SpecToPath(&gJukeboxSettingsSpec), ec)) OpenIntoJukebox(&gJukeboxSettingsSpec, true, -1, 0);
    else ReadJukeboxSettings(&gJukeboxSettingsSpec, true);
  }
  if (show) {
    ScanJukeboxPresetsOnce();
    ScrollJukeboxToRow(gJukeboxCurrentRow, false);
    UpdateJukeboxControls();
  }
}

void LayoutJukeboxWindow(bool redraw) {
  DialogRef d = JukeboxDialog();
  if (!d) return;
  Rect bounds;
  GetWindowPortBounds(GetDialogWindow(d), &bounds);
  int16_t width = int16_t(bounds.right - bounds.left), height = int16_t(bounds.bottom - bounds.top);
  if (width < kNarrowestLayout) return;
  Rect list = JukeboxItemRect(kJukeboxListItem);
  int16_t oldRight = list.right, oldBottom = list.bottom;
  // With a 600 by 400 window and the list at left 10, top 20: right becomes 10 + 600 - 172 = 438
  // and bottom 20 + 400 - 34 = 386.
  list.right = int16_t(list.left + width - kRightPanelWidth);
  list.bottom = int16_t(list.top + height - kBottomBandHeight);
  // dh and dv are how far the list's right and bottom edges moved; the items beside or below the
  // list follow by them.
  int16_t dh = int16_t(list.right - oldRight), dv = int16_t(list.bottom - oldBottom);
  SetJukeboxItemRect(kJukeboxListItem, list);
  Rect bar = JukeboxItemRect(kJukeboxScrollBarItem);
  // The scroll bar keeps its width and sits against the list's right edge; the edge item is a
  // 2-pixel strip under the list.
  SizeItem(kJukeboxScrollBarItem, Rect{list.top, list.right, list.bottom, int16_t(list.right + (bar.right - bar.left))});
  SizeItem(kJukeboxListEdgeItem, Rect{list.bottom, list.left, int16_t(list.bottom + 2), list.right});
  for (int16_t item = 1; item <= kJukeboxPositionItem; ++item) {
    // The list's own items, the 11 column dividers and the header items through the options pop-up
    // are not moved here.
    if (item == kJukeboxListItem || item == kJukeboxScrollBarItem || item == kJukeboxListEdgeItem) continue;
    if ((item >= kJukeboxFirstDividerItem && item < kJukeboxFirstDividerItem + 11) ||
        (item >= kJukeboxFirstHeaderItem && item <= kJukeboxOptionsItem))
      continue;
    Rect r = JukeboxItemRect(item);
    // An item starting 8 or more pixels right of the old right edge shifts only horizontally;
    // otherwise an item at or below the old bottom shifts only vertically; any other item stays.
    // With oldRight 400, an item at left 410 moves by dh.
    if (r.left >= oldRight + 8) MoveItemBy(item, dh, 0);
    else if (r.top >= oldBottom) MoveItemBy(item, 0, dv);
  }
  Rect first = JukeboxItemRect(kJukeboxPreviousItem);
  // Restacks the transport buttons: each item's top becomes first.top + (item - 1) * 32, so item 3
  // sits at first.top + 64. Height and horizontal place are kept.
  for (int16_t item = kJukeboxPreviousItem; item <= kJukeboxNextItem; ++item) {
    Rect r = JukeboxItemRect(item);
    OffsetRect(&r, 0, int16_t(first.top + (item - 1) * kButtonSpacing - r.top));
    SizeItem(item, r);
  }
  // Only after the first layout do the time display and slider move by half the height change,
  // e.g. 20 pixels for a dv of 40.
  if (gLastListRect.bottom != 0) {
    MoveItemBy(kJukeboxTimeItem, 0, int16_t(dv / 2));
    MoveItemBy(kJukeboxPositionItem, 0, int16_t(dv / 2));
  }
  gLastListRect = list;
  LayoutJukeboxColumns();
  UpdateJukeboxScrollBar(gJukeboxCurrentRow, gJukeboxRowCount);
  if (redraw) {
    InvalWindowRect(GetDialogWindow(d), &bounds);
    // Runs the scroll-to item with the current row so that row stays in view after the resize.
    HandleJukeboxDialogItem(nullptr, kJukeboxScrollToItem, gJukeboxCurrentRow);
  }
}

void SetJukeboxFont() {
  DialogRef d = JukeboxDialog();
  if (!d) return;
  // The port is saved because AutosizeJukeboxColumns switches to the dialog's; it is restored only
  // when there was one.
  GrafPtr saved = nullptr;
  GetPort(&saved);
  // keepMask 0: no column gets its old width back when fitting hides it.
  AutosizeJukeboxColumns(0);
  LayoutJukeboxWindow(false);
  DrawJukeboxList();
  Rect bounds;
  GetWindowPortBounds(GetDialogWindow(d), &bounds);
  InvalWindowRect(GetDialogWindow(d), &bounds);
  if (saved) SetPort(saved);
}

void AutosizeJukeboxColumns(uint32_t keepMask) {
  DialogRef d = JukeboxDialog();
  if (!d) return;
  SetJukeboxDialogPort();
  MeasureLineMetrics();
  // With fitting off or an empty list only the line metrics change; the default text font is
  // restored on every way out.
  if (!(gDrawPrefs & kFitColumns) || gJukeboxRowCount <= 0) {
    RestoreDefaultTextFont();
    return;
  }
  // Widths before fitting, kept for the keepMask rule below.
  int32_t previous[kJukeboxColumnCount];
  std::memcpy(previous, gJukeboxColumnWidths, sizeof previous);
  int16_t widest[11] = {};
  bool anyYear = false;
  // Starts at 888 so the rate column is never narrower than "888K".
  int32_t largestRate = 888;
  for (int32_t row = 0; row < gJukeboxRowCount; ++row) {
    JukeboxEntryView e = JukeboxEntryAt(GetJukeboxRowEntry(row));
    // Rows whose entry view is empty are skipped.
    if (!e) continue;
    // Text columns 1, 2, 4, 8 and 10 are measured as drawn; column 3 has its digits widened, so
    // durations of the same shape get the same width.
    for (int32_t c : {1, 2, 4, 8, 10}) {
      Str255 text;
      GetJukeboxCellText(row, c, text);
      widest[c] = std::max<int16_t>(widest[c], StringWidth(text));
    }
    Str255 duration;
    GetJukeboxCellText(row, 3, duration);
    widest[3] = std::max<int16_t>(widest[3], WidthWithWidestDigits(duration));
    anyYear = anyYear || e.Year() != 0;
    largestRate = std::max<int32_t>(largestRate, int32_t(e.BitRate()));
  }
  Str255 date;
  // A fixed sample date with its digits widened sizes both date columns, whatever the rows hold.
  FormatJukeboxDate(3000000000u, date);
  int16_t dateWidth = WidthWithWidestDigits(date);
  Str255 rate;
  rate[0] = uint8_t(std::snprintf(reinterpret_cast<char*>(rate + 1), 254, "%dK", largestRate));
  int32_t digits = 0;
  // Counts the digits of the entry count, with at least 3 for the number column: 42 entries give
  // 3, 1234 give 4.
  for (int32_t n = gJukeboxEntryCount; n > 0; n /= 10) ++digits;
  int32_t* w = gJukeboxColumnWidths;
  // Only a shown column (width not 0) gets a new width, so fitting never shows a hidden column.
  // The year column goes to 0 when no row has a year.
  auto set = [&](int32_t c, int32_t width) {
    if (w[c] != 0) w[c] = width;
  };
  for (int32_t c : {1, 2, 4, 8, 10}) set(c, widest[c] + 8);
  set(9, WidthWithWidestDigits(rate) + 8);
  set(3, widest[3] + 8);
  set(7, anyYear ? DigitsWidth(4) + 8 : 0);
  set(5, dateWidth + 8);
  set(6, dateWidth + 8);
  set(0, DigitsWidth(std::max<int32_t>(digits, 3)) + 14);
  // A column in keepMask that was hidden before or is hidden now gets its previous width back; bit
  // 7 keeps the year column's old width when no row has a year.
  for (int32_t c = 0; c <= 10; ++c)
    if ((keepMask & (1u << c)) && (previous[c] == 0 || w[c] == 0)) w[c] = previous[c];
  RestoreDefaultTextFont();
  Rect bounds;
  GetWindowPortBounds(GetDialogWindow(d), &bounds);
  Rect list = JukeboxItemRect(kJukeboxListItem);
  // The total is the window's width outside the list, plus 8, plus all column widths, and it is at
  // least kNarrowestColumns.
  int32_t outside = (bounds.right - bounds.left) - (list.right - list.left);
  int32_t total = outside + 8;
  for (int32_t c = 0; c <= 10; ++c) total += w[c];
  total = std::max<int32_t>(total, kNarrowestColumns);
  Rect screen;
  GetAvailableWindowPositioningBounds(GetMainDevice(), &screen);
  int32_t room = screen.right - screen.left - 20;
  // When the total is wider than the main screen's usable width less 20, columns are cut from 10
  // down. With room 1000 and total 1150, a column 10 of 100 goes to 0 and a column 9 of 60 goes to
  // 10.
  for (int32_t c = 10; c >= 0 && total > room; --c) {
    int32_t cut = std::min<int32_t>(w[c], total - room);
    w[c] -= cut;
    total -= cut;
  }
  // Height is kept; the layout then moves the items and redraws.
  SizeWindow(GetDialogWindow(d), int16_t(total), int16_t(bounds.bottom - bounds.top), true);
  LayoutJukeboxWindow(true);
}

void UpdateJukeboxControls() {
  if (!WindowExists()) return;
  // The play button is shown pressed while playing and plain otherwise.
  if (ControlRef play = JukeboxItemControl(kJukeboxPlayItem))
    HiliteControl(play, gJukebox.playState == kJukeboxPlaying ? kControlButtonPart : kControlNoPart);
  UpdateJukeboxScrollBar(gJukeboxCurrentRow, gJukeboxRowCount);
}

// The display routine returns the value to keep for its next call.
void RefreshJukeboxTimeDisplay() { gJukeboxTimeValue = UpdateJukeboxTimeDisplay(gJukeboxTimeValue); }

void SetJukeboxOutputRate() {
  int32_t rate = int32_t(kNormalPlaybackRate);
  // Item 4 (double rate) checked doubles the transport's normal rate before the output devices are
  // prepared.
  if (GetJukeboxItemValue(kJukeboxDoubleRateItem)) rate *= 2;
  PrepareOutputDevices(rate);
}

void ResetJukeboxOutputRate() {
  SetJukeboxItemValue(kJukeboxDoubleRateItem, 0);
  PrepareOutputDevices(int32_t(kNormalPlaybackRate));
}

namespace {

// The Edit menu's delete (8) and select all (23) in the jukebox.
void RunEditItem(int16_t item) {
  // Any other item number is ignored.
  if (item == 8) HandleJukeboxDialogItem(nullptr, kJukeboxRemoveMarkedItem, 0);
  else if (item == 23) HandleJukeboxDialogItem(nullptr, kJukeboxMarkAllItem, 0);
}

}  // namespace

// The showing step runs first, so that a last file still waiting to be opened cannot replace
// the play list read after it. The read has said what went wrong already, so the open
// dispatcher stays silent about it.
OSErr OpenPlayListDocument(const FSSpec* file) {
  if (!WindowExists()) return unimpErr;
  ShowJukeboxWindow(true);
  if (ReadJukeboxSettings(file, true) != noErr) return kSilentOpenResult;
  BringWindowToFront(kJukeboxKind);
  return noErr;
}

void InstallJukeboxWindowRoutes() {
  InstallJukeboxPlayerHooks();
  // The key route drops its second byte argument.
  gKeyCommandHooks.jukeboxKey = [](uint8_t ch, uint8_t, uint16_t modifiers, uint32_t when) {
    IdleJukebox(ch, modifiers, when);
  };
  gEditWindowHooks.jukeboxEditItem = RunEditItem;
  gContextDeleteHooks.runJukeboxItem = [](int32_t item) { HandleJukeboxDialogItem(nullptr, int16_t(item), 0); };
  // A relayout from the window code always redraws.
  SetWindowRelayoutProc(kJukeboxKind, [](AppWindow*) { LayoutJukeboxWindow(true); });
  gDestinationRoutes.showJukeboxWindow = [] { ShowJukeboxWindow(true); };
  gDestinationRoutes.findJukeboxInstrument = [] { return FindJukeboxInstrument(&gJukebox); };
  gDocumentHooks.openJukeboxPlayList = OpenPlayListDocument;
}

void CloseJukeboxAtQuit() {
  // Nothing is done when the dialog was never made. The jukebox stops before the settings are
  // saved, and the players are closed last.
  if (!JukeboxDialog()) return;
  StopJukebox();
  SaveJukeboxSettings();
  CloseJukeboxPlayers(kJukeboxBothSlots);
}

bool ShowJukeboxHelpTag(Point local, HMHelpContentRec* tag) {
  constexpr int16_t kHelpStrings = 191;
  constexpr int16_t kSleepPair = 6, kOutputPair = 4, kPresetPair = 5, kOptionsPair = 7, kFirstButtonPair = 7;
  DialogRef d = JukeboxDialog();
  if (!d) return false;
  // FindDialogItem gives the item number less one (-1 for none), so adding 1 yields the item
  // number, or 0 over no item.
  int16_t item = int16_t(FindDialogItem(d, local) + 1);
  int16_t pair = -1;
  // String pairs: presets 5, output 4, options 7, each transport button its item number plus 7,
  // and the time display its time mode, or 6 in mode 3 with sleep-when-done on. Any other item has
  // no tag.
  if (item == kJukeboxPresetItem) pair = kPresetPair;
  else if (item == kJukeboxOutputItem) pair = kOutputPair;
  else if (item == kJukeboxOptionsItem) pair = kOptionsPair;
  else if (item >= kJukeboxPreviousItem && item <= kJukeboxNextItem) pair = int16_t(item + kFirstButtonPair);
  else if (item == kJukeboxTimeItem)
    pair = gJukebox.timeMode == 3 && (gDrawPrefs & kJukeboxSleepWhenDone) ? kSleepPair : int16_t(gJukebox.timeMode);
  if (pair < 0) return false;
  // The item's rectangle is left in gScratchRect before the tag is filled in.
  gScratchRect = JukeboxItemRect(item);
  return FillHelpTagFromStrings(tag, pair, kHelpStrings);
}
