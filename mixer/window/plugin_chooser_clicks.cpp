// The plug-in chooser's clicks, keys, contextual menu and drags (declared in plugin_chooser.h).
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "editing/clipboard/paste_audio.h"
#include "mixer/window/mixer_clicks.h"
#include "mixer/window/mixer_selection.h"
#include "mixer/window/plugin_chooser.h"
#include "mixer/window/plugin_placing.h"
#include "platform/events/classic_events.h"
#include "platform/quickdraw/gworlds.h"
#include "toolkit/drawing/offscreen_images.h"
#include "platform/memory/byte_order.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/quickdraw/regions.h"
#include "platform/resources/resource_manager.h"
#include "platform/system/host_time.h"
#include "platform/system/sys_beep.h"
#include "platform/windows/windows.h"
#include "plugins/library/plugin_chooser_order.h"
#include "plugins/library/plugin_examination.h"
#include "plugins/library/plugin_info_file.h"
#include "plugins/library/plugin_list_state.h"
#include "plugins/library/plugin_table.h"
#include "base/double_click.h"
#include "base/error_report.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/context_help.h"
#include "toolkit/windows/window_clicks.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"

namespace {

// Character codes of the classic key events the key route passes in: Tab, Home, End, the page keys
// and the arrows.
constexpr uint8_t kTabChar = 9, kHomeChar = 1, kEndChar = 4, kPageUpChar = 11, kPageDownChar = 12;
constexpr uint8_t kLeftChar = 28, kRightChar = 29, kUpChar = 30, kDownChar = 31;
constexpr uint32_t kTypeSelectTicks = 60;  // typed letters within a second make one text
// Written into every drag's flavour and required by GetChooserDragIndex, together with the process
// id.
constexpr uint32_t kChooserKindCode = 13;
constexpr RGBColor kOutlineColour = {0x8000, 0x8000, 0x8000};

// One contextual-menu item bound to one bit of the entry's plug-in flags.
struct FlagItem {
  int16_t item;
  int8_t bit;
  bool checkedWhenClear;
};
// Ordered by item number. PrepareMenu stops at the first item beyond the menu's item count, and
// ChooserFlagBit looks items up here.
constexpr FlagItem kFlagItems[] = {
    {7, 1, false},   {8, 2, false},   {9, 4, false},   {10, 3, true},   {11, 5, false},  {12, 8, false},
    {13, 9, false},  {14, 10, false}, {15, 11, false}, {16, 12, false}, {17, 13, true},  {18, 15, false},
    {19, 17, false}, {20, 18, false}, {21, 19, false}, {22, 20, false}, {23, 22, false}, {24, 23, false},
    {25, 24, false}};

// The last click time IsDoubleClick compares against.
uint32_t gChooserClickTime = 0;
// Letters typed in quick succession, matched by TypeSelectRow; gTypedTick is the time of the last
// one.
std::string gTypedText;
uint32_t gTypedTick = 0;

AppWindow* ChooserWindow() { return GetWindowForKind(kPluginChooserKind); }

void Select(int32_t index) {
  for (int32_t i = 0; i < CountPlugins(); ++i) {
    PluginInfo* entry = PluginInfoAt(i);
    // At most one entry stays selected, and an index that matches no entry, such as -1, clears
    // them all.
    entry->entryFlags = uint8_t(i == index ? entry->entryFlags | kPluginEntrySelected : entry->entryFlags & ~kPluginEntrySelected);
  }
  RedrawAppWindow(ChooserWindow());
}

bool IsUsable(int32_t index) {
  const PluginInfo* entry = PluginInfoAt(index);
  // An index without an entry counts as unusable.
  return entry && (entry->entryFlags & kPluginEntryUsable);
}

// A plug-in chosen while it is still being examined is examined at once and waited for (the
// examination's own bound, Escape ends the wait); then whether it can be used.
constexpr int32_t kChosenExaminationWaitMs = 60000;
bool UsableOnceExamined(int32_t index) {
  const PluginInfo* entry = PluginInfoAt(index);
  // Only an entry whose examination is still pending is examined now; the others keep their
  // result.
  if (entry && entry->failure == kPluginBeingExaminedErr) ExaminePluginNow(index, kChosenExaminationWaitMs);
  return IsUsable(index);
}

// The plug-in into the strip of a track: the mixer selects the track and inserts it.
OSErr InsertIntoTrack(int32_t index, int32_t trackNumber) {
  if (!UsableOnceExamined(index)) return paramErr;
  // The track is selected in the mixer first, because the insert goes into the mixer's current
  // selection.
  SetMixerSelection(-1, trackNumber);
  OSErr err = InsertPluginInMixerChannel(index);
  // The error is both reported to the user and returned, so callers such as a drop can refuse the
  // drag.
  if (err != noErr) ReportError(err);
  RedrawAppWindow(GetWindowForKind(kMixerKind));
  RedrawAppWindow(ChooserWindow());  // the load count
  return err;
}

void InsertIntoCurrentTrack(int32_t index) {
  // Does nothing without a valid current track.
  if (HasValidCurrentTrack()) InsertIntoTrack(index, gCurrentTrack[kTrackNumber]);
}

bool CurrentTrackHasAudio() {
  // The track's insert rack is read big-endian from the track record, and having audio means that
  // rack's audio has regions.
  return HasValidCurrentTrack() && TrackAudioHasRegions(Handle(ReadU32BE(gCurrentTrack + kTrackInsertRack)));
}

// The row comes into the rows shown.
void ScrollToRow(int32_t row) {
  AppWindow* w = ChooserWindow();
  if (!w || !w->vScrollBar || row < 0) return;
  Rect all;
  GetWindowPortBounds(w->window, &all);
  // Uses the same visible-row count as VisibleRows in plugin_chooser.cpp.
  int32_t visible = std::max(1, (all.bottom - 15 - kChooserFirstRowTop) / kChooserRowHeight);
  int32_t top = GetControlValue(w->vScrollBar);
  // Scrolls as little as possible: a row above the view becomes the top, and a row below becomes
  // the last shown. With top 10 and 8 visible, row 20 gives top 13.
  if (row < top) SetControlValue(w->vScrollBar, int16_t(row));
  else if (row >= top + visible) SetControlValue(w->vScrollBar, int16_t(row - visible + 1));
}

void SelectRow(int32_t row) {
  // Out-of-range rows are clamped, so Up from no selection (-1 becomes -2) selects row 0.
  row = std::clamp(row, 0, std::max(0, CountChooserRows() - 1));
  int32_t index = ChooserRowIndex(row);
  // An empty list has no index for row 0 and changes nothing.
  if (index < 0) return;
  ScrollToRow(row);
  Select(index);
}

// --- the header -------------------------------------------------------------------------------

// The border follows the mouse as a grey line; the column takes the width at the release.
void ResizeChooserColumn(int32_t column) {
  AppWindow* w = ChooserWindow();
  SetPortToAppWindow(w);
  Rect all;
  GetWindowPortBounds(w->window, &all);
  int32_t left = 0;
  for (int32_t c = 0; c < column; ++c) left += gChooserSettings.widths[c];
  // The column's left edge in window coordinates, shifted by the horizontal bar as in drawing.
  left -= w->hScrollBar ? GetControlValue(w->hScrollBar) : 0;
  Point mouse{};
  int16_t shown = -1;
  while (StillDown()) {
    GetMouse(&mouse);
    // The line can never be dragged left of the column's minimum width.
    int16_t h = int16_t(std::max<int32_t>(left + kMinChooserColumnWidth, mouse.h));
    // The window is redrawn only when the line moves. Each full redraw erases the previous line.
    if (h == shown) continue;
    DrawPluginChooser();
    SetPortToAppWindow(w);
    RGBForeColor(&kOutlineColour);
    MoveTo(h, kChooserTitleTop);
    LineTo(h, all.bottom);
    ForeColor(blackColor);
    shown = h;
  }
  GetMouse(&mouse);
  // The width is taken from the mouse at release, not from the last line drawn, and is clamped
  // into range.
  SetChooserColumnWidth(int16_t(std::clamp<int32_t>(mouse.h - left, kMinChooserColumnWidth, 32000)), column);
  SaveChooserSettings();
}

void HeaderClick(Point local) {
  AppWindow* w = ChooserWindow();
  int32_t border = FindChooserColumnBorder(local.h);
  if (border >= 0) {
    // A border click in a chooser behind other windows does not resize.
    if (w && w->window == FrontNonFloatingWindow()) ResizeChooserColumn(border);
    return;
  }
  int32_t column = FindChooserColumn(local.h);
  if (column < 0) return;
  Point mouse = local;
  while (StillDown()) GetMouse(&mouse);
  // The sort happens only if the release is still inside the title band over the same column.
  if (mouse.v < kChooserTitleTop || mouse.v >= kChooserFirstRowTop || FindChooserColumn(mouse.h) != column) return;
  // The selected plug-in is remembered so it can be scrolled back into view after the reorder.
  int32_t selected = GetChooserSelection();
  SortPluginChooser(column);
  SaveChooserSettings();
  ScrollToRow(ChooserRowOf(selected));
  RedrawAppWindow(w);
}

// --- the contextual menu ----------------------------------------------------------------------

void StoreEntry(PluginInfo* entry) {
  PluginCacheRecord record;
  // The changed entry is written to the plug-in cache; the record is not read afterwards.
  AccessCachedPluginRecord(entry, kCacheStore, &record, Handle());
}

MenuRef BuildCategoryMenu(const PluginInfo* entry) {
  MenuRef menu = NewMenu(kChooserCategoryMenuId, reinterpret_cast<const unsigned char*>("\0"));
  if (!menu) return nullptr;
  for (uint32_t n = 0;; ++n) {
    Str255 name;
    // Categories are items 2 onward of string list 211, up to the first empty one. Category n
    // becomes menu item n+1, which SetCategory undoes.
    GetIndString(name, 211, int16_t(n + 2));
    if (name[0] == 0) break;
    AppendMenuItemTextLiteral(menu, name);
    if (n == entry->category) CheckMenuItem(menu, MenuItemIndex(n + 1), true);
  }
  return menu;
}

void SetCategory(int32_t index, uint32_t category) {
  PluginInfo* entry = PluginInfoAt(index);
  if (!entry || entry->category == category) return;
  entry->category = category;
  StoreEntry(entry);
  // The list is re-sorted only when it is sorted by category, since the change can move this row.
  if (gChooserSettings.sortColumn == kChooserColumnCategory) ResortPluginChooser();
  MarkPluginListChanged();
  RedrawAppWindow(ChooserWindow());
}

void ToggleFlag(int32_t index, int16_t item) {
  bool clear = false;
  int32_t bit = ChooserFlagBit(item, &clear);
  PluginInfo* entry = PluginInfoAt(index);
  if (bit < 0 || !entry) return;
  // Flips the bit, so choosing a checked item clears it and choosing an unchecked one sets it.
  entry->pluginFlags ^= 1u << bit;
  StoreEntry(entry);
  MarkPluginListChanged();
}

// Items 1, 27 and 28: the plug-in placed (an instrument of its own, a new track playing one)
// or the folders looked through again; the windows that show it are redrawn.
void PlaceFromChooser(int32_t mode, int32_t index) {
  OSErr err = PlacePluginInTarget(mode, index, true);
  if (err != noErr) ReportError(err);
  RedrawAppWindow(GetWindowForKind(kInstrumentWindowKindId));
  RedrawAppWindow(GetWindowForKind(kTrackWindowKind));
  RedrawAppWindow(ChooserWindow());  // the load count
}

// The folder that holds the plug-in's file shown by the desktop's file viewer.
void ShowPluginFile(int32_t index) {
  std::string folder = GetPluginFileFolder(PluginInfoAt(index));
  // Beeps when the entry names no file or the folder cannot be opened.
  if (folder.empty() || OpenWithDesktop(folder.c_str()) != noErr) SysBeep(5);
}

void PrepareMenu(MenuRef menu, const PluginInfo* entry) {
  // Placing the plug-in as an instrument needs a usable plug-in that is not an AU converter and a
  // free place for it.
  if (!(entry->entryFlags & kPluginEntryUsable) || entry->kind == kPluginKindAuConverter || !CanPlaceAsInstrument())
    DisableMenuItem(menu, kChooserItemNewInstrument);
  if (GetPluginFileFolder(entry).empty()) DisableMenuItem(menu, kChooserItemShowFile);
  if (!(entry->entryFlags & kPluginEntryUsable) || !HasValidCurrentTrack()) DisableMenuItem(menu, kChooserItemIntoTrack);
  if (!(entry->entryFlags & kPluginEntryUsable) || entry->kind == kPluginKindAuConverter || !CanPlaceAsInstrument() ||
      !gCurrentSong)
    DisableMenuItem(menu, kChooserItemNewTrack);
  for (const FlagItem& f : kFlagItems) {
    // Stops at the first flag item beyond the menu's item count.
    if (f.item > int16_t(CountMenuItems(menu))) break;
    bool set = (entry->pluginFlags >> f.bit) & 1u;
    // For inverted items the check mark shows the bit clear.
    CheckMenuItem(menu, MenuItemIndex(f.item), f.checkedWhenClear ? !set : set);
  }
}

// The row's contextual menu; false when the click was not a contextual one.
bool ContextualClick(EventRecord* event, int32_t index) {
  if (!event || !IsShowContextualMenuClick(event)) return false;
  MenuRef menu = GetMenu(kChooserMenuId);  // a fresh copy, given back after the choice
  if (!menu) return true;
  MenuRef categories = BuildCategoryMenu(PluginInfoAt(index));
  if (categories) {
    SetMenuItemHierarchicalMenu(menu, kChooserItemCategory, categories);
    // The submenu must be inserted among the hierarchical menus for the menu to show it.
    InsertMenu(categories, hierMenu);
  }
  PrepareMenu(menu, PluginInfoAt(index));
  InsertMenu(menu, hierMenu);
  UInt32 selection = 0;
  MenuID chosenMenu = 0;
  MenuItemIndex chosenItem = 0;
  if (ContextualMenuSelect(menu, event->where, false, 0, nullptr, nullptr, &selection, &chosenMenu, &chosenItem) == noErr &&
      selection == kCMMenuItemSelected) {
    // Any item of the category submenu sets that category, whatever the main item number is.
    if (chosenMenu == kChooserCategoryMenuId) SetCategory(index, uint32_t(chosenItem - 1));
    else if (chosenItem == kChooserItemNewInstrument) PlaceFromChooser(kPlaceInFreeInstrument, index);
    else if (chosenItem == kChooserItemNewTrack) PlaceFromChooser(kPlaceInNewTrack, index);
    else if (chosenItem == kChooserItemRescan) PlaceFromChooser(kPlaceRescan, index);
    else if (chosenItem == kChooserItemIntoTrack) InsertIntoCurrentTrack(index);
    else if (chosenItem == kChooserItemShowFile) ShowPluginFile(index);
    else if (chosenItem >= kChooserFirstFlagItem && chosenItem <= kChooserLastFlagItem) ToggleFlag(index, int16_t(chosenItem));
  }
  // Both menus are removed and disposed of however the menu was dismissed.
  if (categories) {
    DeleteMenu(kChooserCategoryMenuId);
    DisposeMenu(categories);
  }
  DeleteMenu(kChooserMenuId);
  DisposeMenu(menu);
  return true;
}

// --- drags ------------------------------------------------------------------------------------

OSErr StartChooserDrag(int32_t row, int32_t index, EventRecord* event) {
  DragRef drag = nullptr;
  OSErr err = NewDrag(&drag);
  if (err != noErr) return err;
  uint8_t flavor[kChooserDragBytes];
  // The layout written here is the one GetChooserDragIndex reads: row, kind code, table index and
  // process id.
  WriteU32BE(flavor, uint32_t(row));
  WriteU32BE(flavor + 4, kChooserKindCode);
  WriteU32BE(flavor + 8, uint32_t(index));
  WriteU32BE(flavor + 12, uint32_t(getpid()));
  // The error is kept; every later step runs only on noErr, while the cleanup below always runs.
  err = AddDragItemFlavor(drag, 1, kChooserDragFlavor, flavor, kChooserDragBytes, 0);
  AppWindow* w = ChooserWindow();
  Rect bounds;
  GetWindowPortBounds(w->window, &bounds);
  // The row's top on screen, allowing for the rows scrolled out of view above it.
  int32_t top = kChooserFirstRowTop + (row - (w->vScrollBar ? GetControlValue(w->vScrollBar) : 0)) * kChooserRowHeight;
  Rect outline{int16_t(top), 0, int16_t(top + kChooserRowHeight), bounds.right};
  Point topLeft{outline.top, outline.left}, bottomRight{outline.bottom, outline.right};
  SetPortToAppWindow(w);
  // Drag bounds and the region are in global coordinates, so both corners are converted.
  LocalToGlobal(&topLeft);
  LocalToGlobal(&bottomRight);
  outline = Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
  RgnHandle region = NewRgn();
  RectRgn(region, &outline);
  if (err == noErr) err = SetDragItemBounds(drag, 1, &outline);
  GWorldPtr image = err == noErr ? AttachDragImage(drag, w->window, region, event->where) : nullptr;  // the row follows
  if (err == noErr) err = TrackDrag(drag, event, region);
  if (image) DisposeGWorld(image);
  DisposeRgn(region);
  DisposeDrag(drag);
  return err;
}

// --- keys -------------------------------------------------------------------------------------

}  // namespace

OSStatus PluginChooserKey(uint8_t ch, EventRecord* event) {
  if (ch == kTabChar) {
    // Tab always toggles focus between the field and the list, then redraws to show where the
    // focus is.
    FocusChooserSearch(!ChooserSearchHasFocus());
    RedrawAppWindow(ChooserWindow());
    return 1;
  }
  // While the field has the focus, it takes every key except Tab.
  if (ChooserSearchKey(ch, event)) return 1;
  // With no selection the row is -1, so Down selects row 0.
  int32_t row = ChooserRowOf(GetChooserSelection());
  AppWindow* w = ChooserWindow();
  Rect all{0, 0, 0, 0};
  if (w && w->window) GetWindowPortBounds(w->window, &all);
  // One row less than the visible rows, and at least 1, as in the bar's page.
  int32_t page = std::max(1, (all.bottom - 15 - kChooserFirstRowTop) / kChooserRowHeight - 1);
  switch (ch) {
    case kUpChar: case kLeftChar: SelectRow(row - 1); return 1;
    case kDownChar: case kRightChar: SelectRow(row + 1); return 1;
    case kPageUpChar: SelectRow(row - page); return 1;
    case kPageDownChar: SelectRow(row + page); return 1;
    case kHomeChar: SelectRow(0); return 1;
    case kEndChar: SelectRow(CountChooserRows() - 1); return 1;
    default: break;
  }
  // Other keys, a space among them (Play), are the editors' as in any window.
  if (ch <= ' ' || ch == 0x7f || (event && (event->modifiers & cmdKey))) return noErr;
  uint32_t now = TickCount();
  // A pause of more than a second starts a new text. For example, "s" then "y" within a second
  // searches for "sy".
  if (now - gTypedTick > kTypeSelectTicks) gTypedText.clear();
  gTypedTick = now;
  gTypedText.push_back(char(ch));
  int32_t found = TypeSelectRow(gTypedText);
  if (found >= 0) SelectRow(found);
  return 1;
}

int32_t ChooserFlagBit(int16_t item, bool* checkedWhenClear) {
  for (const FlagItem& f : kFlagItems)
    if (f.item == item) {
      // The out parameter is optional.
      if (checkedWhenClear) *checkedWhenClear = f.checkedWhenClear;
      return f.bit;
    }
  return -1;
}

int32_t HandlePluginChooserClick(AppWindow* w, Point local, EventRecord* event) {
  if (local.v < kChooserTitleTop) {  // the search field takes its own clicks
    // The count of plug-ins left to examine, beside it, stops their examination: those
    // answered are kept, the rest are examined when chosen or at the next start.
    const bool onCount = local.h >= kChooserSearchRect.right + 8 && local.v >= kChooserSearchRect.top &&
                         local.v < kChooserSearchRect.bottom;
    // A click elsewhere above the titles, or on the band with nothing pending, does nothing.
    if (!onCount || CountPendingPluginExaminations() == 0) return 1;
    StopPluginExaminations();
    RedrawAppWindow(w);
    return 1;
  }
  if (local.v < kChooserFirstRowTop) {
    HeaderClick(local);
    return 1;
  }
  // Checked before the row is hit-tested, so every content click updates the double-click time.
  bool again = IsDoubleClick(&gChooserClickTime);
  int32_t row = FindChooserRow(local);
  if (row < 0) return 1;
  int32_t index = ChooserRowIndex(row);
  // Read before Select, so a double click acts only when the first click selected the same row.
  bool wasSelected = GetChooserSelection() == index;
  Select(index);
  // The row is selected before the menu, so the menu acts on the clicked row.
  if (ContextualClick(event, index)) return 1;
  if (again && wasSelected) {
    if (CurrentTrackHasAudio() && UsableOnceExamined(index)) InsertIntoCurrentTrack(index);
    return 1;
  }
  // A usable row dragged past the move threshold starts a drag, and the 0 returned tells the shell
  // the click became a drag.
  if (IsUsable(index) && event && WaitMouseMoved(event->where)) {
    StartChooserDrag(row, index, event);
    return 0;
  }
  if (w && w->window != FrontNonFloatingWindow()) SelectWindow(w->window);
  return 1;
}

int32_t GetChooserDragIndex(DragRef drag) {
  Size size = kChooserDragBytes;
  uint8_t flavor[kChooserDragBytes];
  // A flavour of another size is rejected before its data is read.
  if (GetFlavorDataSize(drag, 1, kChooserDragFlavor, &size) != noErr || size != kChooserDragBytes) return -1;
  if (GetFlavorData(drag, 1, kChooserDragFlavor, flavor, &size, 0) != noErr || size != kChooserDragBytes) return -1;
  // The kind code and process id must match, so a drag of this flavour from another process gives
  // -1.
  if (ReadU32BE(flavor + 4) != kChooserKindCode || ReadU32BE(flavor + 12) != uint32_t(getpid())) return -1;
  int32_t index = int32_t(ReadU32BE(flavor + 8));
  // The index must exist in the current table.
  return index >= 0 && index < CountPlugins() ? index : -1;
}

OSErr DropChooserPluginOnTrack(DragRef drag, int32_t track) {
  int32_t index = GetChooserDragIndex(drag);
  const uint8_t* entry = index >= 0 ? GetTrackEntryAt(track) : nullptr;
  if (!entry) return dragNotAcceptedErr;
  // Any insert failure is reported to the drag as not accepted.
  return InsertIntoTrack(index, entry[kTrackNumber]) == noErr ? OSErr(noErr) : OSErr(dragNotAcceptedErr);
}

std::string GetPluginFileFolder(const PluginInfo* entry) {
  if (!entry) return std::string();
  // The entry's path is preferred and its code path used otherwise; strnlen stops at the field's
  // size even without a terminator.
  std::string file = entry->path[0] ? std::string(entry->path, strnlen(entry->path, sizeof entry->path))
                                    : std::string(entry->codePath, strnlen(entry->codePath, sizeof entry->codePath));
  while (file.size() > 1 && file.back() == '/') file.pop_back();
  size_t slash = file.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : file.substr(0, slash);
}

// Registers the content-click handler for the chooser's window kind.
void InstallPluginChooser() { SetWindowClickProc(kPluginChooserKind, HandlePluginChooserClick); }
