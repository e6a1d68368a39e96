/*
 * Builds and shows pop-up menus from item texts collected in gPopUp. A caller starts with
 * BeginPopUpMenu, which resets the state and measures the line height. It then adds items with
 * AddPopUpItem, which packs length-prefixed texts into one handle and widens the column, and it
 * disables, marks or flags items by index through bit masks. PopUpMenuEx then shows either a
 * standard menu or a window drawn here in columns, which is tracked until the mouse is released.
 * Either way the item text is disposed afterwards and gPopUpChoice holds the chosen index or -1.
 * The string-list, number-range and glyph-grid builders all follow this sequence.
 */
#include "toolkit/dialogs/drawn_popups.h"

#include <algorithm>
#include <cstring>

#include "platform/events/classic_events.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/screen.h"
#include "platform/quickdraw/text.h"
#include "platform/resources/resource_manager.h"
#include "platform/text/pascal_strings.h"
#include "platform/windows/appearance.h"
#include "platform/windows/windows.h"
#include "sequencer/midi/coremidi_driver.h"
#include "base/app_state.h"
#include "base/app_strings.h"
#include "base/event_records.h"
#include "toolkit/dialogs/poll_events.h"
#include "toolkit/dialogs/value_fields.h"
#include "toolkit/drawing/note_value_glyphs.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/drawing/screen_bounds.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/menu_building.h"
#include "toolkit/windows/menu_ids.h"

PopUpBuildState gPopUp;
// -1 means nothing chosen; PopUpMenuEx sets it so before each showing.
int32_t gPopUpChoice = -1;

namespace {

constexpr int16_t kItemTextPadding = 10;
constexpr int16_t kTextInset = 5;
constexpr unsigned char kCheckGlyph[] = {1, 0xC3};  // the check mark of the Mac Roman set
constexpr int16_t kGridRowsSmallStep = 3, kGridRowsLargeStep = 2;
constexpr int16_t kGridFontSize = 10, kGridMargin = 19;
const RGBColor kDisabledGrey{0x8000, 0x8000, 0x8000};
const RGBColor kBlack{0, 0, 0};
const RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};

void SetMaskBit(uint32_t* mask, int32_t n, bool on) {
  if (n < 0 || n >= kPopUpMaskItems) return;
  // Item n is bit n % 32 of word n / 32; item 37, for example, is bit 5 of word 1. Indices outside
  // 0..kPopUpMaskItems-1 are ignored.
  uint32_t bit = 1u << (n % 32);
  if (on) mask[n / 32] |= bit;
  else mask[n / 32] &= ~bit;
}

bool MaskBit(const uint32_t* mask, int32_t n) {
  // Indices outside the mask read as clear.
  return n >= 0 && n < kPopUpMaskItems && (mask[n / 32] >> (n % 32) & 1u) != 0;
}

int16_t CheckGlyphWidth() { return MeasurePString(kCheckGlyph); }

// Offset of item n's length byte in the item text, -1 when there is no such item.
Size ItemOffset(int32_t n) {
  if (!gPopUp.itemText || n < 0 || uint32_t(n) >= gPopUp.itemCount) return -1;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(HandleData(gPopUp.itemText));
  Size offset = 0;
  // Each entry is a length byte followed by that many characters, so item n starts after n
  // entries; items "ab" and "c" sit at offsets 0 and 3.
  for (int32_t i = 0; i < n && offset < gPopUp.textSize; ++i) offset += 1 + p[offset];
  // -1 when the walk runs past the stored bytes.
  return offset < gPopUp.textSize ? offset : -1;
}

void DisposeItemText() {
  if (gPopUp.itemText) DisposeHandle(gPopUp.itemText);
  gPopUp.itemText = nullptr;
  gPopUp.textSize = 0;
}

// Null without a pop-up port window, and ShowDrawnPopUp then shows nothing.
WindowRef PopUpWindow() { return gPopUpPortWindow ? gPopUpPortWindow->window : nullptr; }

// --- the standard form ------------------------------------------------------------------------

int32_t ShowStandardPopUp(int16_t v, int16_t h, int32_t current) {
  static const unsigned char kNoTitle[] = {0};
  MenuRef menu = NewMenu(kTempMenuId, kNoTitle);
  if (!menu) return 0;
  for (uint32_t i = 0; i < gPopUp.itemCount; ++i) {
    Str255 text;
    GetPopUpItemText(int32_t(i), text);
    // A text of exactly "--" is replaced by the app's separator string.
    if (text[0] == 2 && text[1] == '-' && text[2] == '-') PLstrcpy(text, GetAppString(kPopUpSeparatorText));
    // Menu item i + 1 stands for pop-up index i throughout this function.
    MenuItemIndex item = MenuItemIndex(AppendMenuItemLiteral(menu, text));
    if (!IsPopUpItemEnabled(int32_t(i))) DisableMenuItem(menu, item);
    // Marks are shown only while the check column is on.
    if (gPopUp.checkColumn && IsPopUpItemMarked(int32_t(i))) CheckMenuItem(menu, item, true);
  }
  InsertMenu(menu, -1);
  SetMenuFont(menu, gDefaultFontId, uint16_t(gDefaultFontSize));
  // PopUpMenuSelect takes the 1-based item to place at the point, hence current + 1.
  int32_t chosen = PopUpMenuSelect(menu, v, h, int16_t(current + 1));
  int32_t item = chosen & 0xFFFF;
  // The menu id is in the high 16 bits and the item in the low ones, and a zero in either means
  // dismissal. For item 3 of the menu, gPopUpChoice becomes 2 and 3 is returned.
  gPopUpChoice = (chosen >> 16) != 0 && item > 0 ? item - 1 : -1;
  DisposeTempMenu();
  return gPopUpChoice >= 0 ? item : 0;
}

// --- the drawn form -----------------------------------------------------------------------

struct Layout {
  // The chosen screen, plus the window's global top-left and its size.
  Rect screen{};
  int16_t left = 0, top = 0, width = 0, height = 0;
};

// The cell of item index in window coordinates, limited to the window's right edge.
Rect CellOf(int32_t index) {
  int32_t rows = int32_t(gPopUp.rowsPerColumn);
  // Items fill each column top to bottom from firstShown: with 10 rows, firstShown 0 and index 23
  // lie in column 2, row 3.
  int32_t column = (index - gPopUp.firstShown) / rows, row = (index - gPopUp.firstShown) % rows;
  Rect r;
  r.top = int16_t(row * gPopUp.lineHeight + gPopUp.margin);
  r.left = int16_t(column * gPopUp.columnWidth + gPopUp.margin);
  r.bottom = int16_t(r.top + gPopUp.lineHeight);
  // The right edge is cut at the window's width, so no cell reaches past the window.
  r.right = int16_t(std::min<int32_t>(r.left + gPopUp.columnWidth, gPopUp.window.right - gPopUp.window.left));
  return r;
}

int32_t LastShown() {
  // One past the last drawn index: at most fitCount items after firstShown, never more than
  // itemCount.
  return int32_t(std::min<uint32_t>(gPopUp.itemCount, gPopUp.firstShown + gPopUp.fitCount));
}

int32_t ItemAt(Point local) {
  for (int32_t i = gPopUp.firstShown; i < LastShown(); ++i) {
    Rect cell = CellOf(i);
    // Only shown items are hit-tested; a point in the margin or below the last item gives -1.
    if (PtInRect(local, &cell)) return i;
  }
  return -1;
}

int16_t Baseline(const Rect& cell) {
  FontInfo info{};
  GetFontInfo(&info);
  // Uses the port's current font, so the cell's baseline sits ascent plus leading below its top.
  return int16_t(cell.top + info.ascent + info.leading);
}

void DrawItem(int32_t index, bool highlighted) {
  Rect cell = CellOf(index);
  // A highlighted cell is black with white text; a disabled item stays grey even when highlighted.
  RGBBackColor(highlighted ? &kBlack : &kWhite);
  EraseRect(&cell);
  RGBForeColor(!IsPopUpItemEnabled(index) ? &kDisabledGrey : highlighted ? &kWhite : &kBlack);
  if (gPopUp.checkColumn && IsPopUpItemMarked(index)) {
    MoveTo(int16_t(cell.left + kTextInset), Baseline(cell));
    DrawPString(kCheckGlyph);
  }
  // Flagged items are drawn by the draw hook when there is one, and all others as text.
  if (IsPopUpItemFlagged(index) && gPopUp.drawHook) gPopUp.drawHook(index, &cell);
  else DrawPopUpItemText(index, &cell);
  // The colors go back to black on white for whatever is drawn next.
  RGBForeColor(&kBlack);
  RGBBackColor(&kWhite);
}

// Columns scrolled out of view so that the window fits the screen; the edges clamped.
void PlaceColumns(Layout* layout, int32_t current, int16_t h, int32_t columnsWidth) {
  int32_t rows = int32_t(gPopUp.rowsPerColumn);
  // Column count rounds up: 25 items at 10 rows give 3 columns.
  int32_t columns = (int32_t(gPopUp.itemCount) - 1) / rows + 1;
  // How many whole columns fit in columnsWidth, never fewer than one.
  int32_t visible = std::max<int32_t>(1, columnsWidth / gPopUp.columnWidth);
  int32_t column = current / rows, first = 0;
  // Starts with the window placed so the current item's column lies under h.
  int32_t left = h - column * gPopUp.columnWidth - gPopUp.margin;
  // Shifts one column at a time while the window crosses either screen edge. The limit is the
  // current item's column and also columns - visible, so the last columns fill the view: with 8
  // columns, 3 visible and current in column 6, first stops at 5.
  while (first < std::min(column, columns - visible) &&
         (left < layout->screen.left || left + layout->width > layout->screen.right)) {
    ++first;
    left += gPopUp.columnWidth;
  }
  gPopUp.firstShown = int16_t(first * rows);
  // fitCount covers every row of the visible columns: 3 columns of 10 rows give 30.
  gPopUp.fitCount = uint32_t(visible * rows);
  int32_t rightmost = std::max<int32_t>(layout->screen.left, layout->screen.right - layout->width);
  // The rest is clamped so the window starts on screen; a window wider than the screen starts at
  // its left edge.
  layout->left = int16_t(std::clamp<int32_t>(left, layout->screen.left, rightmost));
}

Layout LayOut(int16_t v, int16_t h, int32_t current) {
  Layout layout;
  int16_t extraHeight = 0, extraWidth = 0;
  // With the Appearance theme, the menu item padding widens each column and sets a margin around
  // the grid; without it the margin is 0.
  if (IsAppearanceThemeOn()) GetThemeMenuItemExtra(kThemeMenuItemPlain, &extraHeight, &extraWidth);
  gPopUp.columnWidth = std::max<int16_t>(1, int16_t(gPopUp.widest + (IsAppearanceThemeOn() ? extraWidth : 0)));
  gPopUp.margin = IsAppearanceThemeOn() ? int16_t(extraHeight + 2) : 0;
  int32_t rows = int32_t(gPopUp.rowsPerColumn);
  // Only rows in use count: 4 items at 10 rows per column give a height of 4 lines.
  gPopUp.columnHeight = int16_t(std::min<int32_t>(int32_t(gPopUp.itemCount), rows) * gPopUp.lineHeight);
  Rect around{v, h, int16_t(v + 1), int16_t(h + 1)};
  // The screen is the one best suited to a 1-pixel rectangle at the anchor point.
  FindBestScreenForRect(&around, &layout.screen);
  int32_t columns = (int32_t(gPopUp.itemCount) - 1) / rows + 1;
  int32_t available = layout.screen.right - layout.screen.left - 2 * gPopUp.margin;
  int32_t width = std::min(columns * gPopUp.columnWidth, available);
  // Cut to whole columns and at least one: screen room for 3.5 columns gives 3.
  width = std::max<int32_t>(1, width / gPopUp.columnWidth) * gPopUp.columnWidth;
  layout.width = int16_t(width + 2 * gPopUp.margin);
  layout.height = int16_t(gPopUp.columnHeight + 2 * gPopUp.margin);
  PlaceColumns(&layout, current, h, width);
  int32_t row = current % rows;
  // The current item's row is placed at v, then the top is clamped so the window's bottom stays on
  // screen where the height allows.
  int32_t top = v - (row * gPopUp.lineHeight + gPopUp.margin);
  int32_t lowest = std::max<int32_t>(layout.screen.top, layout.screen.bottom - layout.height);
  layout.top = int16_t(std::clamp<int32_t>(top, layout.screen.top, lowest));
  return layout;
}

void ShowPopUpWindow(WindowRef window, const Layout& layout) {
  WindowClass windowClass = 0;
  GetWindowClass(window, &windowClass);
  // The pop-up window is always shown as a utility window.
  if (windowClass != kUtilityWindowClass) HIWindowChangeClass(window, kUtilityWindowClass);
  SizeWindow(window, layout.width, layout.height, false);
  MoveWindow(window, layout.left, layout.top, false);
  // The global bounds are kept; CellOf limits cells to this width.
  gPopUp.window = Rect{layout.top, layout.left, int16_t(layout.top + layout.height),
                       int16_t(layout.left + layout.width)};
  SetPortWindowPort(window);
  TextMode(srcOr);
  PenMode(patCopy);
  ShowHide(window, true);
  BringToFront(window);
  Rect all{0, 0, layout.height, layout.width};
  RGBBackColor(&kWhite);
  if (IsAppearanceThemeOn()) DrawThemeMenuBackground(&all, kThemeMenuTypePopUp);
  else EraseRect(&all);
  for (int32_t i = gPopUp.firstShown; i < LastShown(); ++i) DrawItem(i, false);
}

// Follows the mouse until release; Escape or Command-period cancel (answer -1). *where is
// the last point the mouse was seen at (the window's coordinates).
int32_t TrackPopUp(WindowRef window, int32_t highlighted, Point* where) {
  for (;;) {
    uint16_t result = 0;
    // One pass per mouse or key result; a key-down that does not cancel only starts the next pass.
    TrackMouseEvent(GetWindowPort(window), where, &result, true);
    if (result == kTrackCancelled) {
      if (highlighted >= 0) DrawItem(highlighted, false);
      return -1;
    }
    if (result == kTrackKeyDown) continue;
    int32_t under = ItemAt(*where);
    if (under != highlighted) {
      if (highlighted >= 0) DrawItem(highlighted, false);
      if (under >= 0) DrawItem(under, true);
      highlighted = under;
      // The live hook hears each newly highlighted item that is enabled and shown.
      if (gPopUp.liveHook && under >= 0 && IsPopUpItemEnabled(under) && under < LastShown()) gPopUp.liveHook(under);
    }
    // On release the item under the mouse is returned, or -1 when the mouse is outside every item.
    if (result == kTrackMouseUp) return under;
  }
}

int32_t ShowDrawnPopUp(int16_t v, int16_t h, int32_t current, bool contextual) {
  WindowRef window = PopUpWindow();
  if (!window || !gPopUp.itemText || gPopUp.itemCount == 0) return 0;
  // The last event and the port are restored at the end, so the caller gets back the values it
  // had.
  EventRecord savedEvent = gLastEvent;
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  // A flag in app state word 4 is set while the pop-up is up and cleared before return.
  gAppState[4] |= kAppWord4PopUpUp;
  // An out-of-range current starts at the first or last item.
  current = std::clamp<int32_t>(current, 0, int32_t(gPopUp.itemCount) - 1);
  Layout layout = LayOut(v, h, current);
  ShowPopUpWindow(window, layout);
  gPopUpChoice = -1;
  int32_t highlighted = -1;
  // Contextual pop-ups start with nothing highlighted; others highlight the current item when its
  // column is shown.
  if (!contextual && current >= gPopUp.firstShown && current < LastShown()) {
    DrawItem(current, true);
    highlighted = current;
  }
  Point where{};
  int32_t under = TrackPopUp(window, highlighted, &where);
  // The release point becomes global by adding the window's top-left.
  gPopUp.released = Point{int16_t(where.v + layout.top), int16_t(where.h + layout.left)};
  bool counts = under >= 0 && IsPopUpItemEnabled(under) && under < LastShown();
  // Nothing chosen leaves no index behind, so that no caller acts on a disabled item.
  gPopUpChoice = counts ? under : -1;
  ShowHide(window, false);
  // The text is disposed after every showing, so each pop-up must be built again from
  // BeginPopUpMenu.
  DisposeItemText();
  if (savedPort) SetPort(savedPort);
  gAppState[4] &= uint16_t(~kAppWord4PopUpUp);
  gLastEvent = savedEvent;
  return counts ? 1 : 0;
}

}  // namespace

int16_t PopUpItemTextLeft(const Rect* cell) {
  // Text begins after the inset and, when the check column is on, after the check glyph's width.
  return int16_t(cell->left + kTextInset + (gPopUp.checkColumn ? CheckGlyphWidth() : 0));
}

void DrawPopUpItemText(int32_t index, const Rect* cell) {
  Str255 text;
  GetPopUpItemText(index, text);
  // In glyph mode, a one-byte item at or above kGlyphBase shows its number, the byte minus
  // kGlyphBase.
  if (gPopUp.specialMode == kPopUpGlyphMode && text[0] == 1 && text[1] >= kGlyphBase)
    NumToString(text[1] - kGlyphBase, text);
  MoveTo(PopUpItemTextLeft(cell), Baseline(*cell));
  DrawPString(text);
}

void BeginPopUpMenu() {
  // Starts from kDefaultPopUpRows per column; widest starts at the padding, so even an empty list
  // has a width.
  gPopUp.rowsPerColumn = kDefaultPopUpRows;
  gPopUp.widest = kItemTextPadding;
  gPopUp.textSize = 0;
  gPopUp.columnHeight = 0;
  gPopUp.itemCount = 0;
  gPopUp.specialMode = 0;
  gPopUp.firstShown = 0;
  gPopUp.checkColumn = 1;
  gPopUp.drawHook = nullptr;
  gPopUp.liveHook = nullptr;
  // Every item starts enabled, none marked or flagged.
  std::fill(std::begin(gPopUp.enabled), std::end(gPopUp.enabled), ~0u);
  std::fill(std::begin(gPopUp.marked), std::end(gPopUp.marked), 0u);
  std::fill(std::begin(gPopUp.flagged), std::end(gPopUp.flagged), 0u);
  // The pop-up window's port is made current before the font is measured, so lineHeight matches
  // the port it will be drawn in.
  if (WindowRef window = PopUpWindow()) SetPortWindowPort(window);
  RestoreDefaultTextFont();
  FontInfo info{};
  GetFontInfo(&info);
  // Line height is ascent + descent + leading, plus the theme's extra item height when the theme
  // is on.
  gPopUp.lineHeight = int16_t(info.ascent + info.descent + info.leading);
  if (IsAppearanceThemeOn()) {
    int16_t extraHeight = 0, extraWidth = 0;
    GetThemeMenuItemExtra(kThemeMenuItemPlain, &extraHeight, &extraWidth);
    gPopUp.lineHeight = int16_t(gPopUp.lineHeight + extraHeight);
  }
  TextFace(0);
  RGBBackColor(&kWhite);
  DisposeItemText();
  // An empty handle that AddPopUpItem grows by one entry at a time.
  gPopUp.itemText = NewHandle(0);
}

void AddPopUpItem(ConstStr255Param text) {
  // Without a text handle, after a failed grow or after a showing, items are ignored until the
  // next BeginPopUpMenu.
  if (!gPopUp.itemText) return;
  Size grown = gPopUp.textSize + 1 + text[0];
  SetHandleSize(gPopUp.itemText, grown);
  // A failed grow drops every item, so a partly built list is never shown.
  if (MemError() != noErr) {
    DisposeItemText();
    gPopUp.itemCount = 0;
    return;
  }
  // The length byte and characters go to the end of the packed buffer.
  std::memcpy(HandleData(gPopUp.itemText) + gPopUp.textSize, text, size_t(text[0]) + 1);
  gPopUp.textSize = grown;
  // The width includes the padding and, when marks are drawn, the check glyph; widest only grows.
  int16_t width = int16_t(MeasurePString(text) + kItemTextPadding + (gPopUp.checkColumn ? CheckGlyphWidth() : 0));
  gPopUp.widest = std::max(gPopUp.widest, width);
  // columnHeight grows only for the first rowsPerColumn items.
  if (gPopUp.itemCount < gPopUp.rowsPerColumn) gPopUp.columnHeight = int16_t(gPopUp.columnHeight + gPopUp.lineHeight);
  ++gPopUp.itemCount;
}

void DisablePopUpItem(int32_t n) { SetMaskBit(gPopUp.enabled, n, false); }
void MarkPopUpItem(int32_t n) { SetMaskBit(gPopUp.marked, n, true); }
void SetPopUpItemFlag(int32_t n) { SetMaskBit(gPopUp.flagged, n, true); }
// Indices at or above the mask size count as enabled, and negative ones as disabled.
bool IsPopUpItemEnabled(int32_t n) { return n >= kPopUpMaskItems || MaskBit(gPopUp.enabled, n); }
bool IsPopUpItemMarked(int32_t n) { return MaskBit(gPopUp.marked, n); }
bool IsPopUpItemFlagged(int32_t n) { return MaskBit(gPopUp.flagged, n); }

void GetPopUpItemText(int32_t n, Str255 text) {
  text[0] = 0;
  Size offset = ItemOffset(n);
  if (offset < 0) return;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(HandleData(gPopUp.itemText)) + offset;
  // The length is cut to the bytes actually stored after the length byte.
  size_t length = std::min<size_t>(p[0], size_t(gPopUp.textSize - offset - 1));
  text[0] = uint8_t(length);
  std::memcpy(text + 1, p + 1, length);
}

int32_t PopUpMenuEx(int16_t v, int16_t h, int32_t current, bool contextual) {
  gPopUpChoice = -1;
  // Standard menus are used only when no special mode is set and the preference bit asks for them.
  if (gPopUp.specialMode == 0 && (gMidiPrefs & kPrefStandardPopUps)) {
    int32_t result = ShowStandardPopUp(v, h, current);
    // For a standard menu the release point is the mouse position after the menu closes.
    GetGlobalMouse(&gPopUp.released);
    DisposeItemText();
    return result;
  }
  return ShowDrawnPopUp(v, h, current, contextual);
}

int32_t PopUpMenuAtPoint(int16_t v, int16_t h, int32_t current) { return PopUpMenuEx(v, h, current, false); }

int32_t CountStrListItems(int16_t id) {
  Handle list = GetResource(FourCC("STR#"), id);
  if (!list || GetHandleSize(list) < 2) return 0;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(HandleData(list));
  // An STR# resource begins with its string count as a big-endian 16-bit number.
  return (p[0] << 8) | p[1];
}

void BuildPopUpFromStrList(int16_t id, int32_t first, uint32_t rowsPerColumn) {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  BeginPopUpMenu();
  if (rowsPerColumn != 0) gPopUp.rowsPerColumn = rowsPerColumn;
  int32_t count = CountStrListItems(id);
  // first strings are skipped: first 0 uses every string, first 1 starts at string 2.
  for (int32_t i = first + 1; i <= count; ++i) {
    Str255 text;
    GetIndString(text, id, int16_t(i));
    AddPopUpItem(text);
  }
  // BeginPopUpMenu switched to the pop-up window's port, so the caller's port is restored.
  if (saved) SetPort(saved);
}

// first is passed as 1, so string 1 is not added.
void BuildPopUpFromAllStrings(int16_t id, uint32_t rowsPerColumn) { BuildPopUpFromStrList(id, 1, rowsPerColumn); }

int32_t ShowStrListPopUp(int32_t current, int16_t strListId, int32_t second) {
  BuildPopUpFromStrList(strListId, 0, 0);
  MarkPopUpItem(current);
  if (second >= 0) MarkPopUpItem(second);
  // gScratchRect's top-left, converted from the current port to global coordinates, anchors the
  // menu.
  Point corner{gScratchRect.top, gScratchRect.left};
  LocalToGlobal(&corner);
  int32_t result = PopUpMenuAtPoint(corner.v, corner.h, current);
  // The 1-based choice is stored: choosing the third string sets 3.
  if (result != 0 && gPopUpChoice >= 0) gValueField.value = gPopUpChoice + 1;
  return result;
}

void FitPopUpToScreen(int32_t n) {
  // 25 rows by default, and 20..50 items get half their count (37 gives 18). Above 100 items, the
  // rows are as many lines as the main screen holds less two, halved when that would leave fewer
  // than two full columns. 51..100 items keep 25.
  uint32_t rows = 25;
  if (n >= 20 && n <= 50) rows = uint32_t(n / 2);
  if (n > 100) {
    Rect screen = (*GetMainDevice())->gdRect;
    int32_t line = std::max<int16_t>(gPopUp.lineHeight, 1);
    rows = uint32_t(std::max<int32_t>((screen.bottom - screen.top) / line - 2, 1));
    if (uint32_t(n) / rows <= 1 && rows > 1) rows /= 2;
  }
  gPopUp.rowsPerColumn = std::max<uint32_t>(rows, 1);
}

bool ShowNumberRangePopUp(uint32_t enableMask, int32_t current, int32_t first, int32_t last,
                          int32_t extraFirst, int32_t extraLast, uint32_t rows, int32_t* number,
                          PopUpLiveHook live) {
  BeginPopUpMenu();
  gPopUp.liveHook = live;
  if (rows != 0) gPopUp.rowsPerColumn = rows;
  // The main items are first..last; an empty or reversed range gives none.
  int32_t mainCount = std::max(0, last - first + 1);
  for (int32_t k = 0; k < mainCount; ++k) {
    Str255 text;
    NumToString(first + k, text);
    AddPopUpItem(text);
    // Only the first 32 main items can be disabled through enableMask.
    if (k < 32 && !(enableMask >> k & 1u)) DisablePopUpItem(k);
  }
  // Extra items follow the main ones, numbered extraFirst + 1 through extraLast.
  for (int32_t n = extraFirst + 1; n <= extraLast; ++n) {
    Str255 text;
    NumToString(n, text);
    AddPopUpItem(text);
  }
  // With first 1, last 16, extraFirst 100 and extraLast 104, 5 maps to item 4 and 102 to 16 + 102
  // - 100 - 1 = 17; any other value marks item 0.
  int32_t currentItem = current >= first && current <= last ? current - first
                        : current > extraFirst && current <= extraLast ? mainCount + current - extraFirst - 1
                                                                       : 0;
  MarkPopUpItem(currentItem);
  Point mouse{};
  GetGlobalMouse(&mouse);
  if (PopUpMenuAtPoint(mouse.v, mouse.h, currentItem) == 0 || gPopUpChoice < 0) return false;
  // The reverse of the mapping above: item 17 gives 100 + 1 + 17 - 16 = 102.
  int32_t chosen = gPopUpChoice < mainCount ? first + gPopUpChoice : extraFirst + 1 + gPopUpChoice - mainCount;
  if (number) *number = chosen;
  return true;
}

bool ShowGlyphGridPopUp(uint32_t* result, uint8_t choiceByte, bool multi, ConstStr255Param extraItem,
                        int16_t step, int16_t count, uint32_t flagMask, int16_t fontSize,
                        int16_t margin, uint32_t rows, const Rect* anchorRect, PopUpDrawHook drawHook) {
  BeginPopUpMenu();
  step = std::max<int16_t>(step, 1);
  gPopUp.specialMode = kPopUpGlyphMode;
  gPopUp.drawHook = drawHook;
  if (rows != 0) gPopUp.rowsPerColumn = rows;
  if (fontSize > 0) TextSize(fontSize);
  // A hook draws the glyphs as note-value symbols: each cell holds one.
  if (drawHook) gPopUp.lineHeight = std::max<int16_t>(gPopUp.lineHeight, int16_t(kNoteGlyphHeight + 2));
  int32_t glyphs = 0;
  // One item per step from 0 to count, stopping before the byte would pass 255; glyphs counts
  // them.
  for (int32_t value = 0; value <= count && value + kGlyphBase <= 255; value += step, ++glyphs) {
    unsigned char text[2] = {1, uint8_t(kGlyphBase + value)};
    AddPopUpItem(text);
  }
  // With a step above 1, an item with kGlyphOther follows the glyphs.
  if (step > 1) {
    unsigned char other[2] = {1, uint8_t(kGlyphOther)};
    AddPopUpItem(other);
  }
  // numbered counts the glyph items and that other item, but not the optional extra text item.
  int32_t numbered = int32_t(gPopUp.itemCount);
  if (extraItem && extraItem[0] > 0) AddPopUpItem(extraItem);
  gPopUp.widest = std::max<int16_t>(gPopUp.widest, int16_t(margin + kItemTextPadding));
  // The step index of choiceByte, held at the last numbered item: step 2 and choiceByte 7 give 3.
  int32_t current = std::min<int32_t>(choiceByte / step, numbered - 1);
  // Marks and flags come from 32-bit masks, so only items 0..31 can carry them.
  for (int32_t i = 0; i < int32_t(gPopUp.itemCount) && i < 32; ++i) {
    if (multi && result && (*result >> i & 1u)) MarkPopUpItem(i);
    if (flagMask >> i & 1u) SetPopUpItemFlag(i);
  }
  if (!multi) MarkPopUpItem(current);
  // Anchors at the rectangle's top-left, or at the mouse when there is none.
  Point corner{anchorRect ? anchorRect->top : int16_t(0), anchorRect ? anchorRect->left : int16_t(0)};
  if (!anchorRect) GetGlobalMouse(&corner);
  if (PopUpMenuAtPoint(corner.v, corner.h, current) == 0 || gPopUpChoice < 0) return false;
  if (!result) return true;
  // Multi-choice toggles the chosen item's bit for items 0..31. A single choice stores index times
  // step for a glyph (step 2, item 3 gives 6), kGlyphOther - kGlyphBase for the other item, and
  // 255 for the extra item.
  if (multi) {
    if (gPopUpChoice < 32) *result ^= 1u << gPopUpChoice;
  } else {
    *result = gPopUpChoice < glyphs ? uint32_t(gPopUpChoice * step)
              : gPopUpChoice < numbered ? uint32_t(kGlyphOther - kGlyphBase)
                                        : 255u;
  }
  return true;
}

namespace {

// The symbol of the note value of a glyph item where the item's text would start, its foot at
// the cell's foot.
void DrawNoteValueCell(int32_t item, const Rect* cell) {
  Str255 text;
  GetPopUpItemText(item, text);
  // Items that are not a single glyph byte are left blank.
  if (text[0] != 1 || text[1] < kGlyphBase) return;
  // The symbol's foot sits one pixel above the cell's bottom, at the text's left.
  DrawNoteValueGlyph(int16_t(text[1] - kGlyphBase), Point{int16_t(cell->bottom - 1), PopUpItemTextLeft(cell)});
}

}  // namespace

bool PopUpMenuWithRect(uint32_t* result, uint8_t choiceByte, bool multi, int16_t step) {
  Rect anchor = gScratchRect;
  Point corner{anchor.top, anchor.left};
  LocalToGlobal(&corner);
  // Shifts the rectangle by its corner's move from local to global coordinates.
  OffsetRect(&anchor, int16_t(corner.h - anchor.left), int16_t(corner.v - anchor.top));
  // Three rows per column for single steps and two otherwise; flagMask ~0u flags the first 32
  // items, so DrawNoteValueCell draws each of those cells.
  uint32_t rows = step < 2 ? kGridRowsSmallStep : kGridRowsLargeStep;
  return ShowGlyphGridPopUp(result, choiceByte, multi, nullptr, step, int16_t(kNoteGlyphCount - 1), ~0u,
                            kGridFontSize, kGridMargin, rows, &anchor, DrawNoteValueCell);
}
