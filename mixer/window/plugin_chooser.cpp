#include "mixer/window/plugin_chooser.h"

#include <algorithm>
#include <cstdio>

#include "editing/paste_audio.h"
#include "mixer/window/mixer_clicks.h"
#include "mixer/window/mixer_selection.h"
#include "platform/memory/byte_order.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resource_manager.h"
#include "platform/text/pascal_strings.h"
#include "plugins/library/plugin_name_split.h"
#include "plugins/library/plugin_table.h"
#include "base/double_click.h"
#include "base/error_report.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/track_text.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/window_clicks.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"

namespace {

constexpr int16_t kTitleList = 210;     // item column + 2 titles the column
constexpr int16_t kKindList = 184;      // item kind + 1 names the kind
constexpr int16_t kCategoryList = 211;  // item category + 2 names the category
constexpr int16_t kRowHeight = 16;
constexpr RGBColor kDisabledColour = {0x8000, 0x8000, 0x8000};
constexpr RGBColor kSelectedColour = {0x2F2F, 0x6F6F, 0xD8D8};

uint32_t gChooserClickTime = 0;

AppWindow* ChooserWindow() { return GetWindowForKind(kPluginChooserKind); }

// The first row shown: the vertical bar's value.
int32_t TopRow() {
  AppWindow* w = ChooserWindow();
  return w && w->vScrollBar ? GetControlValue(w->vScrollBar) : 0;
}

// The bar's range follows the rows that do not fit the window.
void UpdateChooserBar(AppWindow* w, const Rect& all) {
  if (!w->vScrollBar) return;
  int32_t visible = std::max(1, (all.bottom - kChooserFirstRowTop) / kRowHeight);
  SetControlMaximum(w->vScrollBar, int16_t(std::clamp(CountPlugins() - visible, 0, 32767)));
  SetControlViewSize(w->vScrollBar, visible);
}

int16_t ColumnLeft(int32_t column) {
  int16_t left = 0;
  for (int32_t c = 0; c < column; ++c) left = int16_t(left + kChooserColumnWidths[c]);
  return left;
}

// The shown kind: an instrument of kind 0 shows as kind 4, one of kind 14 as kind 15.
int16_t KindItem(const PluginInfo* entry) {
  int16_t kind = entry->kind;
  if (entry->entryFlags & kPluginEntryInstrument) {
    if (kind == kPluginKindVstResource) kind = 4;
    if (kind == kPluginKindVstOld1) kind = kPluginKindVstOld2;
  }
  return int16_t(kind + 1);
}

// Major (when not 0), minor, '.', revision, and a further '.' part when not 0.
void VersionText(uint32_t v, Str255 out) {
  char text[32];
  int length = 0;
  if ((v >> 16) & 0xff) length = std::snprintf(text, sizeof text, "%u", (v >> 16) & 0xff);
  length += std::snprintf(text + length, sizeof text - size_t(length), "%u.%u", (v >> 8) & 0xf, (v >> 4) & 0xf);
  if (v & 0xf) std::snprintf(text + length, sizeof text - size_t(length), ".%u", v & 0xf);
  CopyCStringToPascal(text, out);
}

void CellTexts(int32_t index, Str255 cells[7]) {
  PluginInfo* entry = PluginInfoAt(index);
  for (int32_t c = 0; c < 7; ++c) cells[c][0] = 0;
  SplitPluginName(entry, cells[0], cells[1]);
  GetIndString(cells[2], kKindList, KindItem(entry));
  GetIndString(cells[3], kCategoryList, int16_t(entry->category + 2));
  if (entry->version != 0) VersionText(entry->version, cells[4]);
  if (entry->loadCount != 0) {
    char text[16];
    std::snprintf(text, sizeof text, "%u", entry->loadCount);
    CopyCStringToPascal(text, cells[6]);
  }
}

// A cell: a space, then its text, cut to the column.
void DrawCell(ConstStr255Param text, int32_t column, int16_t baseline) {
  Str255 cut;
  Str255 spaced;
  spaced[0] = uint8_t(text[0] < 255 ? text[0] + 1 : 255);
  spaced[1] = ' ';
  for (int i = 1; i < spaced[0]; ++i) spaced[i + 1] = text[i];
  TruncatePStringToWidth(spaced, cut, int16_t(kChooserColumnWidths[column] - 2), kTruncateWithEllipsis);
  MoveTo(ColumnLeft(column), baseline);
  DrawString(cut);
}

void DrawTitles(int16_t right) {
  for (int32_t c = 0; c < 7; ++c) {
    Str255 title;
    GetIndString(title, kTitleList, int16_t(c + 2));
    DrawCell(title, c, int16_t(kChooserFirstRowTop - 6));
  }
  MoveTo(0, int16_t(kChooserFirstRowTop - 2));
  LineTo(right, int16_t(kChooserFirstRowTop - 2));
}

void DrawRow(int32_t index, int32_t shown, int16_t right) {
  const PluginInfo* entry = PluginInfoAt(index);
  Rect row{int16_t(kChooserFirstRowTop + shown * kRowHeight), 0, int16_t(kChooserFirstRowTop + (shown + 1) * kRowHeight), right};
  bool selected = entry->entryFlags & kPluginEntrySelected;
  if (selected) {
    RGBForeColor(&kSelectedColour);
    PaintRect(&row);
    ForeColor(whiteColor);
  } else if (!(entry->entryFlags & kPluginEntryUsable)) {
    RGBForeColor(&kDisabledColour);
  } else {
    ForeColor(blackColor);
  }
  Str255 cells[7];
  CellTexts(index, cells);
  for (int32_t c = 0; c < 7; ++c) DrawCell(cells[c], c, int16_t(row.bottom - 4));
  ForeColor(blackColor);
}

void Select(int32_t row) {
  for (int32_t i = 0; i < CountPlugins(); ++i) {
    PluginInfo* entry = PluginInfoAt(i);
    entry->entryFlags = uint8_t(i == row ? entry->entryFlags | kPluginEntrySelected : entry->entryFlags & ~kPluginEntrySelected);
  }
  RedrawAppWindow(ChooserWindow());
}

// The plug-in into the current track's strip: the mixer selects the track and inserts it.
void InsertIntoCurrentTrack(int32_t index) {
  if (!HasValidCurrentTrack() || !(PluginInfoAt(index)->entryFlags & kPluginEntryUsable)) return;
  SetMixerSelection(-1, gCurrentTrack[kTrackNumber]);
  if (OSErr err = InsertPluginInMixerChannel(index); err != noErr) ReportError(err);
  RedrawAppWindow(GetWindowForKind(kMixerKind));
}

bool CurrentTrackHasAudio() {
  return HasValidCurrentTrack() && TrackAudioHasRegions(Handle(ReadU32BE(gCurrentTrack + kTrackInsertRack)));
}

// The row's contextual menu; false when the click was not a contextual one.
bool ContextualClick(EventRecord* event, int32_t row) {
  if (!IsShowContextualMenuClick(event)) return false;
  MenuRef menu = GetMenu(kChooserMenuId);  // a fresh copy, given back after the choice
  if (!menu) return true;
  InsertMenu(menu, hierMenu);
  UInt32 selection = 0;
  MenuID chosenMenu = 0;
  MenuItemIndex chosenItem = 0;
  if (ContextualMenuSelect(menu, event->where, false, 0, nullptr, nullptr, &selection, &chosenMenu, &chosenItem) == noErr &&
      selection == kCMMenuItemSelected && chosenItem == kChooserItemIntoTrack)
    InsertIntoCurrentTrack(row);
  DeleteMenu(kChooserMenuId);
  DisposeMenu(menu);
  return true;
}

}  // namespace

int32_t FindChooserRow(Point local) {
  if (local.v < kChooserFirstRowTop) return -1;
  int32_t row = TopRow() + (local.v - kChooserFirstRowTop) / kRowHeight;
  return row < CountPlugins() ? row : -1;
}

int32_t GetChooserSelection() {
  for (int32_t i = 0; i < CountPlugins(); ++i)
    if (PluginInfoAt(i)->entryFlags & kPluginEntrySelected) return i;
  return -1;
}

void DrawPluginChooser() {
  AppWindow* w = ChooserWindow();
  if (!w || !w->window) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortToAppWindow(w);
  ForeColor(blackColor);
  BackColor(whiteColor);
  Rect all;
  GetWindowPortBounds(w->window, &all);
  EraseRect(&all);
  UpdateChooserBar(w, all);
  DrawTitles(all.right);
  for (int32_t i = TopRow(), shown = 0; i < CountPlugins() && kChooserFirstRowTop + shown * kRowHeight < all.bottom; ++i, ++shown)
    DrawRow(i, shown, all.right);
  if (saved) SetPort(saved);
}

int32_t HandlePluginChooserClick(AppWindow*, Point local, EventRecord* event) {
  int32_t row = FindChooserRow(local);
  bool again = IsDoubleClick(&gChooserClickTime);
  if (row < 0) return 1;
  bool wasSelected = GetChooserSelection() == row;
  Select(row);
  if (event && ContextualClick(event, row)) return 1;
  if (again && wasSelected && CurrentTrackHasAudio()) InsertIntoCurrentTrack(row);
  return 1;
}

void InstallPluginChooser() { SetWindowClickProc(kPluginChooserKind, HandlePluginChooserClick); }
