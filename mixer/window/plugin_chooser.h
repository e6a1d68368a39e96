// The plug-in chooser window (window kind 13): every entry of the table of plug-ins, one row
// each, in seven columns (maker, plug-in, kind, category, version, first seen, load count)
// under a row of their titles, with a search field above them. The order, the search and the
// settings are plugins/library/plugin_chooser_order's; this is the window.
//
// A click on a title sorts by that column (again: the other way round); a drag on the border
// after a column (within 2 pixels) sets its width (at least 5). A click on a row selects it; a
// double click on the selected row of a usable plug-in puts it into the current track's strip
// when the track has audio; a drag of a usable row carries the plug-in ('DPlC' flavour) to a
// track of the track window, to the mixer, or to a strip of the instrument window
// (DropChooserPluginOnStrip, mixer/instrument_window/strip_menus.h), which insert it. The row's contextual menu (182):
// the plug-in as an instrument of its own (plugin_placing.h; disabled when no slot is free and
// the table is full), the current track's rack, the category (submenu 31924), the plug-in's
// folder, and one toggle per plug-in flag. Keys: Tab moves the focus between the search field and the list; with the list focused
// the arrows, page keys, home and end move the selection and letters type-select (other keys,
// Space among them, are the editors'); typed into the field, the search narrows the rows at
// once. The bars scroll rows and pixels.
#pragma once

#include <cstdint>
#include <string>

#include "platform/controls/control_types.h"
#include "platform/drag/drag_manager.h"
#include "plugins/library/plugin_table.h"
#include "platform/events/classic_events.h"
#include "platform/quickdraw/quickdraw_types.h"

struct AppWindow;

constexpr int16_t kChooserFirstRowTop = 56;  // rows start this far down
constexpr int16_t kChooserRowHeight = 16;
constexpr int16_t kChooserPixelPage = 16;    // the horizontal bar's page, in pixels
constexpr int16_t kChooserTitleTop = 38;     // the column titles' band: 38..54
constexpr Rect kChooserSearchRect = {8, 8, 26, 248};
constexpr int16_t kChooserMenuId = 182;
constexpr int16_t kChooserCategoryMenuId = 31924;
enum : int16_t {
  kChooserItemNewInstrument = 1,
  kChooserItemIntoTrack = 2,   // the current track's rack
  kChooserItemCategory = 4,
  kChooserItemShowFile = 5,
  kChooserFirstFlagItem = 7,   // items 7..25: one plug-in flag each
  kChooserLastFlagItem = 25,
  kChooserItemNewTrack = 27,   // a new track playing the plug-in
  kChooserItemRescan = 28,     // every plug-in folder looked through again
};
// The flavour a row's drag carries: +0 u32 the display row, +4 u32 the kind code 13, +8 u32
// the table index, +12 the process id (big-endian).
constexpr uint32_t kChooserDragFlavor = 0x44506C43;  // 'DPlC'
constexpr int32_t kChooserDragBytes = 16;

// The bit of the plug-in flags item 7..25 of the contextual menu toggles, and whether the item
// is checked when the bit is clear; -1 for another item.
int32_t ChooserFlagBit(int16_t item, bool* checkedWhenClear);
// The display row under a point of the window (local), -1 for none.
int32_t FindChooserRow(Point local);
// The table index of the selected plug-in, -1 when none is selected.
int32_t GetChooserSelection();
// The column whose right border is within 2 pixels of h (local), -1 for none.
int32_t FindChooserColumnBorder(int16_t h);
// The column whose title is under h (local), -1 for none.
int32_t FindChooserColumn(int16_t h);
// Sets a column's width (at least 5) and redraws.
void SetChooserColumnWidth(int16_t width, int32_t column);
void DrawPluginChooser();
// The action of the window's bars (made by the shell with the other windows' bars): the
// vertical one steps a row with its arrows and a page less one row with its page areas, the
// horizontal one shifts the columns by a pixel and by 16 pixels; both stop at 0 and at their
// maximum, and the rows and the header are drawn again (also after a drag of the thumb or the
// wheel, part kControlIndicatorPart).
void ScrollPluginChooser(ControlRef control, ControlPartCode part);
// The search field: its text applied as the search (rows from the top, the selection in the
// middle), whether it has the keyboard focus, giving or taking the focus, and a key for it
// (false when the field has no focus).
void ApplyChooserSearch();
bool ChooserSearchHasFocus();
void FocusChooserSearch(bool on);
bool ChooserSearchKey(uint8_t ch, EventRecord* event);
// The shell's content-click entry of window kind 13: 0 when the click started a drag.
int32_t HandlePluginChooserClick(AppWindow* w, Point local, EventRecord* event);
// The table index a chooser drag carries, -1 when the drag carries none of this run.
int32_t GetChooserDragIndex(DragRef drag);
// The folder that holds the entry's file (its bundle or shared object; the code file when it
// has no path), which the contextual menu's Show File opens in the desktop's file viewer; ""
// when the entry names no file.
std::string GetPluginFileFolder(const PluginInfo* entry);
// Looks through the plug-in folders again with progress (what is new joins the table's end, so
// the plug-ins in use keep their entries): the settings are written first, the order and the
// menus are rebuilt after and the rows shown stay where they were. A rescan asked for while
// one runs does nothing. noErr (also when the user stopped it or no plug-in folder exists) or
// the scan's error.
OSErr RescanPluginsForChooser();
// A chooser drag dropped on track `track` of the current song: the plug-in goes into the
// track's strip. dragNotAcceptedErr when the drag is no chooser drag.
OSErr DropChooserPluginOnTrack(DragRef drag, int32_t track);
// Brings the search field and bars up to date with the table (the shell calls it when the
// window is laid out again).
void LayoutChooserControls(AppWindow* w);
// A key for the chooser in front: 1 when it used it, 0 when the editors' keys take it (a space
// plays), as the shell's key route asks.
OSStatus PluginChooserKey(uint8_t ch, EventRecord* event);
void InstallPluginChooser();
