/*
 * Draws the plug-in chooser window and runs its search field and scroll bars. Rows are drawn from
 * the vertical bar's value downward, each display row mapped to a table index by ChooserRowIndex.
 * Columns sit at the running sum of gChooserSettings widths, shifted left by the horizontal bar's
 * value. The search field is made once per window and kept in file globals, and its text-changed
 * handler re-filters through ApplyChooserSearch. DrawPluginChooser lays the controls out again
 * itself when the window or the plug-in count changed. It copies the top row into the settings on
 * every draw, which a rescan or reopened window restores.
 */
#include "mixer/window/plugin_chooser.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/controls/control_creators.h"
#include "platform/controls/controls.h"
#include "platform/events/carbon_events.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resource_manager.h"
#include "platform/text/cf_string.h"
#include "platform/text/pascal_strings.h"
#include "plugins/host/editor_window_snapshots.h"
#include "plugins/library/plugin_chooser_order.h"
#include "plugins/library/plugin_discovery.h"
#include "plugins/library/plugin_examination.h"
#include "plugins/library/plugin_list_state.h"
#include "plugins/library/plugin_table.h"
#include "song/instruments/plugin_hooks.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/track_text.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/window_clicks.h"
#include "toolkit/windows/window_scroll_bars.h"
#include "toolkit/windows/window_sizing.h"

namespace {

// Column c's title is item c+2 of this string list.
constexpr int16_t kTitleList = 210;     // item column + 2 titles the column
constexpr int16_t kSearchHintList = 210;
constexpr int16_t kSearchHintItem = 9;  // "Search %d Plug-ins"
constexpr int16_t kExaminingItem = 10;  // "%d to examine (Stop)": a click stops them
constexpr RGBColor kDisabledColour = {0x8000, 0x8000, 0x8000};
constexpr RGBColor kSelectedColour = {0x2F2F, 0x6F6F, 0xD8D8};
constexpr RGBColor kHintColour = {0x9999, 0x9999, 0x9999};

ControlRef gSearchField = nullptr;
WindowRef gSearchWindow = nullptr;
// Starting at -1 makes the first draw lay out the controls whatever the plug-in count is.
int32_t gShownPlugins = -1;  // the count the search field's hint was made for

AppWindow* ChooserWindow() { return GetWindowForKind(kPluginChooserKind); }

int32_t TopRow() {
  AppWindow* w = ChooserWindow();
  return w && w->vScrollBar ? GetControlValue(w->vScrollBar) : 0;
}

int16_t LeftShift() {
  AppWindow* w = ChooserWindow();
  return w && w->hScrollBar ? int16_t(GetControlValue(w->hScrollBar)) : 0;
}

int16_t ColumnLeft(int32_t column) {
  int32_t left = -LeftShift();
  for (int32_t c = 0; c < column; ++c) left += gChooserSettings.widths[c];
  // Clamped to the 16-bit coordinate range, so very wide columns or a large shift still give a
  // drawable position.
  return int16_t(std::clamp(left, -32000, 32000));
}

int32_t AllColumnsWidth() {
  int32_t width = 0;
  for (int16_t w : gChooserSettings.widths) width += w;
  return width;
}

Rect ContentRect(AppWindow* w) {
  Rect all{0, 0, 0, 0};
  if (w && w->window) GetWindowPortBounds(w->window, &all);
  return all;
}

// 15 pixels are left for the horizontal bar. A window 200 high shows (200-15-56)/16 = 8 rows, and
// never fewer than 1.
int32_t VisibleRows(const Rect& all) { return std::max(1, (all.bottom - 15 - kChooserFirstRowTop) / kChooserRowHeight); }

void UpdateBars(AppWindow* w, const Rect& all) {
  if (w->vScrollBar) {
    int32_t visible = VisibleRows(all);
    // The maximum is the top row that still fills the view: 50 rows with 8 visible gives 42, and
    // it is 0 when all rows fit.
    SetControlMaximum(w->vScrollBar, int16_t(std::clamp(CountChooserRows() - visible, 0, 32767)));
    SetControlViewSize(w->vScrollBar, visible);
  }
  if (w->hScrollBar) {
    // The 15 pixels here leave room for the vertical bar on the right.
    int32_t visible = std::max(1, all.right - 15);
    SetControlMaximum(w->hScrollBar, int16_t(std::clamp(AllColumnsWidth() - visible, 0, 32767)));
    SetControlViewSize(w->hScrollBar, visible);
  }
}

// A cell: a space, then its text, cut to the column.
void DrawCell(ConstStr255Param text, int32_t column, int16_t baseline) {
  Str255 cut;
  Str255 spaced;
  // The length grows by one for the leading space and is capped at 255. A 255-character text
  // therefore loses its last character.
  spaced[0] = uint8_t(text[0] < 255 ? text[0] + 1 : 255);
  spaced[1] = ' ';
  for (int i = 1; i < spaced[0]; ++i) spaced[i + 1] = text[i];
  // Two pixels narrower than the column, so the text never touches the border line.
  TruncatePStringToWidth(spaced, cut, int16_t(gChooserSettings.widths[column] - 2), kTruncateWithEllipsis);
  MoveTo(ColumnLeft(column), baseline);
  DrawString(cut);
}

void DrawTitles(int16_t right) {
  for (int32_t c = 0; c < kChooserColumns; ++c) {
    Str255 title;
    GetIndString(title, kTitleList, int16_t(c + 2));
    // Only the sort column's title is bold, and the face is reset after each title.
    if (c == gChooserSettings.sortColumn) TextFace(bold);
    DrawCell(title, c, int16_t(kChooserFirstRowTop - 6));
    TextFace(normal);
    // The border is drawn one pixel left of where the next column starts, so
    // FindChooserColumnBorder's 2-pixel slop lands on it.
    int16_t edge = int16_t(ColumnLeft(c + 1) - 1);
    MoveTo(edge, kChooserTitleTop);
    LineTo(edge, int16_t(kChooserFirstRowTop - 2));
  }
  MoveTo(0, int16_t(kChooserFirstRowTop - 2));
  LineTo(right, int16_t(kChooserFirstRowTop - 2));
}

void DrawRow(int32_t index, int32_t shown, int16_t right) {
  const PluginInfo* entry = PluginInfoAt(index);
  // Shown row 2 spans 56+32 = 88 to 104.
  Rect row{int16_t(kChooserFirstRowTop + shown * kChooserRowHeight), 0,
           int16_t(kChooserFirstRowTop + (shown + 1) * kChooserRowHeight), right};
  // A selected row gets a painted band with white text. An unusable plug-in is drawn grey unless
  // it is selected.
  if (entry->entryFlags & kPluginEntrySelected) {
    RGBForeColor(&kSelectedColour);
    PaintRect(&row);
    ForeColor(whiteColor);
  } else if (!(entry->entryFlags & kPluginEntryUsable)) {
    RGBForeColor(&kDisabledColour);
  } else {
    ForeColor(blackColor);
  }
  for (int32_t c = 0; c < kChooserColumns; ++c) {
    Str255 cell;
    GetChooserCellText(index, c, cell);
    DrawCell(cell, c, int16_t(row.bottom - 4));
  }
  ForeColor(blackColor);
}

std::string FieldText() {
  if (!gSearchField) return std::string();
  CFStringRef text = nullptr;
  // A failed read or a missing string gives an empty search.
  if (GetControlData(gSearchField, 0, kControlEditTextCFStringTag, sizeof text, &text, nullptr) != noErr || !text)
    return std::string();
  char buffer[256] = {};
  CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8);
  // The string obtained from the field is released here once it has been converted.
  CFRelease(text);
  return buffer;
}

// The field's hint ("Search %d Plug-ins") while it is empty; with fewer than 2 plug-ins it is
// disabled and shows none.
void DrawSearchHint() {
  // The hint shows only while the field is empty and active, since with fewer than 2 plug-ins the
  // field is deactivated.
  if (!gSearchField || !FieldText().empty() || CountPlugins() < 2) return;
  Str255 format;
  GetIndString(format, kSearchHintList, kSearchHintItem);
  // The resource is a Pascal string, and an empty one falls back to a bare "%d".
  std::string pattern(reinterpret_cast<const char*>(format + 1), format[0]);
  char text[256];
  std::snprintf(text, sizeof text, pattern.empty() ? "%d" : pattern.c_str(), int(CountPlugins()));
  Str255 hint;
  CopyCStringToPascal(text, hint);
  RGBForeColor(&kHintColour);
  MoveTo(int16_t(kChooserSearchRect.left + 4), int16_t(kChooserSearchRect.bottom - 5));
  DrawString(hint);
  ForeColor(blackColor);
}

// Beside the search field while plug-ins are examined (a first start, new plug-ins): how
// many are left. Each answer redraws the chooser, so the count follows them.
void DrawExaminationProgress(int16_t right) {
  // The band right of the field is erased on every draw, so the count disappears once no
  // examinations are left.
  Rect band{kChooserSearchRect.top, int16_t(kChooserSearchRect.right + 8), kChooserSearchRect.bottom, right};
  EraseRect(&band);
  const int32_t left = CountPendingPluginExaminations();
  if (left <= 0) return;
  Str255 format;
  GetIndString(format, kSearchHintList, kExaminingItem);
  std::string pattern(reinterpret_cast<const char*>(format + 1), format[0]);
  char text[256];
  std::snprintf(text, sizeof text, pattern.empty() ? "%d" : pattern.c_str(), int(left));
  Str255 line;
  CopyCStringToPascal(text, line);
  RGBForeColor(&kHintColour);
  MoveTo(band.left, int16_t(band.bottom - 5));
  DrawString(line);
  ForeColor(blackColor);
}

// Whichever way a key reaches the field (the window's own key handling types into the
// focused field before the program's key route sees it), its new text is the search.
OSStatus SearchTextChanged(EventHandlerCallRef, EventRef, void*) {
  ApplyChooserSearch();
  // Returning not-handled lets the field's default handling of the event continue.
  return eventNotHandledErr;
}

void MakeSearchField(AppWindow* w) {
  // The same window keeps its field, so a field and its handler are made once per window.
  if (gSearchWindow == w->window && gSearchField) return;
  ControlRef field = nullptr;
  // If creation fails, the globals are left unchanged and the window works without a search field.
  if (CreateEditTextControl(w->window, &kChooserSearchRect, CFSTR(""), false, false, nullptr, &field) != noErr) return;
  static const EventTypeSpec kTextChanged[] = {{kEventClassTextField, kEventTextDidChange}};
  InstallEventHandler(GetControlEventTarget(field), SearchTextChanged, 1, kTextChanged, nullptr, nullptr);
  gSearchField = field;
  gSearchWindow = w->window;
}

}  // namespace

int32_t FindChooserRow(Point local) {
  if (local.v < kChooserFirstRowTop) return -1;
  // The row equals the top row plus the offset in whole rows. With top 10, v = 90 gives 10 + 34/16
  // = 12.
  int32_t row = TopRow() + (local.v - kChooserFirstRowTop) / kChooserRowHeight;
  return row < CountChooserRows() ? row : -1;
}

int32_t GetChooserSelection() {
  for (int32_t i = 0; i < CountPlugins(); ++i)
    if (PluginInfoAt(i)->entryFlags & kPluginEntrySelected) return i;
  return -1;
}

int32_t FindChooserColumnBorder(int16_t h) {
  for (int32_t c = 0; c < kChooserColumns; ++c)
    if (std::abs(h - ColumnLeft(c + 1)) <= 2) return c;
  return -1;
}

int32_t FindChooserColumn(int16_t h) {
  for (int32_t c = 0; c < kChooserColumns; ++c)
    if (h >= ColumnLeft(c) && h < ColumnLeft(c + 1)) return c;
  return -1;
}

void SetChooserColumnWidth(int16_t width, int32_t column) {
  if (column < 0 || column >= kChooserColumns) return;
  // Narrower widths are raised to kMinChooserColumnWidth before the redraw.
  gChooserSettings.widths[column] = std::max(kMinChooserColumnWidth, width);
  RedrawAppWindow(ChooserWindow());
}

void LayoutChooserControls(AppWindow* w) {
  if (!w || !w->window) return;
  // This must be read before MakeSearchField records the window as the field's own.
  bool opened = gSearchWindow != w->window;
  MakeSearchField(w);
  if (gSearchField) {
    // With fewer than 2 plug-ins the field is deactivated, which also hides its hint.
    if (CountPlugins() < 2) DeactivateControl(gSearchField);
    else ActivateControl(gSearchField);
  }
  // Recording the count stops DrawPluginChooser from laying out again on the next draw.
  gShownPlugins = CountPlugins();
  UpdateBars(w, ContentRect(w));
  // A window opened again shows the rows it showed when the settings were last written.
  if (opened && w->vScrollBar) SetControlValue(w->vScrollBar, gChooserSettings.scroll);
}

void DrawPluginChooser() {
  AppWindow* w = ChooserWindow();
  if (!w || !w->window) return;
  // A new window or a changed plug-in count lays the field and bars out before anything is drawn.
  if (gShownPlugins != CountPlugins() || gSearchWindow != w->window) LayoutChooserControls(w);
  GrafPtr saved = nullptr;
  // The caller's port is restored at the end.
  GetPort(&saved);
  SetPortToAppWindow(w);
  ForeColor(blackColor);
  BackColor(whiteColor);
  Rect all = ContentRect(w);
  // Erasing from the titles down leaves the search field's band alone.
  Rect below{kChooserTitleTop, 0, all.bottom, all.right};
  EraseRect(&below);
  UpdateBars(w, all);
  // The bar's value is stored on every draw, so a settings write or a rescan keeps the rows shown.
  gChooserSettings.scroll = int16_t(TopRow());  // written with the settings
  DrawTitles(all.right);
  // Clipping to the rows area keeps partly visible rows off the titles and out of the bars'
  // 15-pixel strips.
  Rect rows{kChooserFirstRowTop, 0, int16_t(all.bottom - 15), int16_t(all.right - 15)};
  ClipRect(&rows);
  // Drawing stops at the last row or at the window's bottom, whichever comes first.
  for (int32_t row = TopRow(), shown = 0; row < CountChooserRows() && kChooserFirstRowTop + shown * kChooserRowHeight < all.bottom;
       ++row, ++shown)
    DrawRow(ChooserRowIndex(row), shown, all.right);
  // Clipping is widened again so the hint and the progress band above the rows can be drawn.
  ClipRect(&all);
  DrawSearchHint();
  DrawExaminationProgress(int16_t(all.right));
  if (saved) SetPort(saved);
}

void ScrollPluginChooser(ControlRef control, ControlPartCode part) {
  AppWindow* w = ChooserWindow();
  if (!w || !w->window || !control || (control != w->vScrollBar && control != w->hScrollBar)) return;
  const bool rows = control == w->vScrollBar;
  // A row page is one row less than the visible rows, so one row stays in view. The horizontal
  // page is a fixed pixel count.
  const int32_t page = rows ? std::max(1, VisibleRows(ContentRect(w)) - 1) : kChooserPixelPage;
  const int32_t step = ScrollPartStep(part, page);
  // A step of 0, as for the thumb or the wheel, skips the move and just redraws at the bar's new
  // value.
  if (step != 0) {
    int32_t before = GetControlValue(control);
    SetControlValue(control, int16_t(std::clamp<int32_t>(before + step, 0, GetControlMaximum(control))));
    // An arrow pressed at either end changes nothing and skips the redraw.
    if (GetControlValue(control) == before) return;
  }
  // The rows and the header follow at once, also while the bar is held; the bars on top.
  DrawPluginChooser();
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortToAppWindow(w);
  // The bars are drawn last because the erase in DrawPluginChooser covers them.
  if (w->vScrollBar) Draw1Control(w->vScrollBar);
  if (w->hScrollBar) Draw1Control(w->hScrollBar);
  if (saved) SetPort(saved);
}

// The field's text as the search, the rows from the top.
void ApplyChooserSearch() {
  FilterPluginChooser(FieldText());
  AppWindow* w = ChooserWindow();
  // The rows go to the top first, so with no selected plug-in the filtered list starts at its
  // first row.
  if (w && w->vScrollBar) SetControlValue(w->vScrollBar, 0);
  // The first selected plug-in comes into the middle of the rows.
  int32_t row = ChooserRowOf(GetChooserSelection());
  // The selection is centred: row 30 with 8 visible rows puts the top at 26. Rows near the start
  // clamp to 0.
  if (w && w->vScrollBar && row >= 0) SetControlValue(w->vScrollBar, int16_t(std::max(0, row - VisibleRows(ContentRect(w)) / 2)));
  RedrawAppWindow(w);
}

bool ChooserSearchHasFocus() {
  AppWindow* w = ChooserWindow();
  ControlRef focus = nullptr;
  // The field counts as focused only if it exists, the window exists and the window reports the
  // field as its focus.
  return w && gSearchField && GetKeyboardFocus(w->window, &focus) == noErr && focus == gSearchField;
}

void FocusChooserSearch(bool on) {
  AppWindow* w = ChooserWindow();
  if (!w || !gSearchField) return;
  // Focus goes to the field's first part. Clearing removes focus from everything in the window.
  if (on) SetKeyboardFocus(w->window, gSearchField, kControlFocusNextPart);
  else ClearKeyboardFocus(w->window);
}

bool ChooserSearchKey(uint8_t ch, EventRecord* event) {
  if (!ChooserSearchHasFocus()) return false;
  // The key code is taken from the event message's second byte; without an event it is 0.
  SInt16 keyCode = event ? SInt16((event->message & keyCodeMask) >> 8) : 0;
  HandleControlKey(gSearchField, keyCode, ch, event ? event->modifiers : 0);  // the field tells its new text
  return true;
}


OSErr RescanPluginsForChooser() {
  // The static flag makes a nested request, for example from a redraw during the scan, return at
  // once.
  static bool running = false;
  if (running) return noErr;
  running = true;
  AppWindow* w = ChooserWindow();
  // If the window is open, its bar's value wins; otherwise the last stored scroll is kept.
  int16_t scroll = int16_t(w && w->window ? TopRow() : gChooserSettings.scroll);
  gChooserSettings.scroll = scroll;
  // The editors close while the plug-ins are looked for, and the device table is made again.
  Handle shown = CloseEditorViewsForRescan();
  RebuildDeviceTable();
  // The settings are written before the scan so they hold the current order and scroll.
  SaveChooserSettings();
  OSErr err = ScanAllPlugins(true);
  RebuildChooserOrder(2);
  // Set again after the scan and reorder so the stored scroll is the value taken before them.
  gChooserSettings.scroll = scroll;
  MarkPluginListChanged();
  RestoreEditorWindows(shown);  // in the windows they had, where they were
  // This function owns the handle and disposes of it once the editors are restored.
  if (shown) DisposeHandle(shown);
  if (w && w->window) {
    LayoutChooserControls(w);
    // Set after layout, whose UpdateBars sets the bar's new maximum first.
    if (w->vScrollBar) SetControlValue(w->vScrollBar, scroll);
    RedrawAppWindow(w);
  }
  // The guard is cleared before returning so later rescans run.
  running = false;
  // No plug-in folder at all finds nothing new: no error to tell.
  return err == -128 || err == fnfErr ? OSErr(noErr) : err;
}
