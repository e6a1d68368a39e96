/*
 * Handles mouse clicks in the track window's list, left of the overview. HandleTrackWindowClick
 * snapshots the content size and column edges into a ClickPlace, then classifies the point with
 * FindTrackListElement. Header clicks drag a column edge, open the song pop-up or open the column
 * menu. Row clicks first make the row's track current, then run either the contextual menu or the
 * action of the cell under the mouse, and always invalidate the track window afterwards. Modifier
 * keys from the event change what several cells do.
 */
#include "editors/tracklist/track_list_clicks.h"
#include "editors/tracklist/track_overview_geometry.h"

#include <algorithm>

#include "editors/toolbar/track_bank_choice.h"
#include "editors/track_window_drawing.h"
#include "editors/tracklist/track_list_cells.h"
#include "editors/tracklist/track_list_hooks.h"
#include "editors/tracklist/track_menus.h"
#include "editors/tracklist/track_rename.h"
#include "editors/tracklist/track_reorder.h"
#include "editors/tracklist/track_value_cells.h"
#include "editors/views/pane_header_clicks.h"
#include "editors/views/track_switches.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_manager.h"
#include "base/error_report.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/gray_outline_drag.h"
#include "toolkit/windows/window_sizing.h"
#include "toolkit/windows/window_scroll_bars.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/track_audio_kinds.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"

namespace {

// String list read by GetIndString for the message shown when an instrument has no settings
// dialog.
constexpr int16_t kMessageStrings = 188;
constexpr int16_t kNoSettingsDialogMessage = 1;
// Song names in the song pop-up are cut to this many characters.
constexpr int32_t kSongNameMax = 31;

// Built once per click. windowRight and windowBottom are the content width and height, read from
// gScratchRect right after it was loaded.
struct ClickPlace {
  AppWindow* window;
  Point local;
  EventRecord* event;
  int16_t windowRight;
  TrackListColumns columns;
  int16_t windowBottom;
};

// A null event counts as no modifier held.
bool Mod(const ClickPlace& c, uint16_t key) { return c.event && (c.event->modifiers & key); }

// Converts from the current port's local coordinates, so the window's port must be current.
Point GlobalOf(Point p) {
  LocalToGlobal(&p);
  return p;
}

// The grey edge follows the mouse; the column left of the edge takes the distance moved.
bool DragColumnEdge(const ClickPlace& c, int32_t edge) {
  // If the columns just left of the edge are hidden (zero width), the nearest shown column to its
  // left is the one resized.
  const int32_t column = ColumnResizedByEdge(c.columns, edge);
  const int16_t x = int16_t(c.columns.right[edge]);
  const int16_t left = int16_t(x - GetTrackListColumnWidth(c.columns, column));
  const Rect outline{0, int16_t(x - 1), c.windowBottom, int16_t(x + 1)};
  // The outline cannot move left of that column's start plus kMinColumnWidth - 1. The huge slop
  // rectangle keeps the drag from being cancelled by leaving the window.
  const Rect limit{0, int16_t(left + kMinColumnWidth - 1), c.windowBottom, 8000};
  const Rect slop{-8000, -8000, 8000, 8000};
  // The result packs the vertical offset in the high word and the horizontal offset in the low
  // word. A high word equal to kOutlineDragCancelled marks a cancelled drag.
  const int32_t offset = DragGrayOutline(outline, c.local, limit, slop, 1);
  const int16_t dh = int16_t(offset & 0xFFFF);
  // A cancel or a zero move still returns true, so the click counts as taken without changing
  // columns.
  if (int16_t(offset >> 16) == kOutlineDragCancelled || dh == 0) return true;
  int16_t widths[kTrackListColumns];
  ResizeColumnWidth(c.columns, column, dh, widths);
  // The new widths become right edges again, are stored in the song and the layout, and may widen
  // the window.
  ApplyTrackListColumns(ColumnsFromWidths(widths, c.windowRight));
  return true;
}

void AddSongItem(int32_t slot) {
  // A slot with no handle yields an empty name.
  Handle handle = GetSongHandleAt(slot);
  const uint8_t* song = handle ? reinterpret_cast<const uint8_t*>(HandleData(handle)) : nullptr;
  Str255 name;
  name[0] = song ? uint8_t(std::min<int32_t>(song[kSongName], kSongNameMax)) : 0;
  for (int32_t i = 1; i <= name[0]; ++i) name[i] = song[kSongName + i];
  AddPopUpItem(name);
}

// The open songs by name, the current one checked; a choice makes it current.
bool RunSongPopUp(const ClickPlace& c) {
  // slots maps each pop-up position to its song slot, because slots without a handle are skipped.
  // If only slots 0 and 2 exist, choice 1 means slot 2.
  int32_t slots[kSongListMaxSlots] = {};
  int32_t count = 0, current = 0;
  BeginPopUpMenu();
  for (int32_t slot = 0; slot < gSongCount && count < kSongListMaxSlots; ++slot) {
    if (!GetSongHandleAt(slot)) continue;
    // If the current song is not listed, the first item stays marked.
    if (slot == gCurrentSongIndex) current = count;
    slots[count++] = slot;
    AddSongItem(slot);
  }
  if (count == 0) return true;
  MarkPopUpItem(current);
  Rect field = GetTrackListSongFieldRect(c.columns);
  Point where = GlobalOf(Point{field.top, field.left});
  // The choice is also checked against count, so it always indexes a filled entry of slots.
  if (PopUpMenuAtPoint(where.v, where.h, current) == 0 || gPopUpChoice < 0 || gPopUpChoice >= count) return true;
  int32_t slot = slots[gPopUpChoice];
  // Choosing the song already current does nothing, and so does a missing hook.
  if (slot != gCurrentSongIndex && gTrackListHooks.activateSongSlot) gTrackListHooks.activateSongSlot(slot);
  return true;
}

int32_t HeaderClick(const ClickPlace& c, TrackListElement element, int32_t edge) {
  switch (element) {
    case kElementColumnEdge: return DragColumnEdge(c, edge);
    case kElementSongField: return RunSongPopUp(c);
    // The column menu opens below the box, at its bottom-left corner.
    case kElementColumnBox: RunTrackListColumnMenu(GlobalOf(Point{kColumnBoxRect.bottom, kColumnBoxRect.left})); return 1;
    default: return 0;
  }
}

// Option opens the settings of what the track plays: its own output's dialog, or its
// instrument's settings.
void NameCellClick(const ClickPlace& c, const Rect& cell) {
  // Option on a track with its own output opens that output's dialog, and no pop-up follows.
  if (Mod(c, optionKey) && !(gCurrentTrack[kTrackFlags] & kTrackFlagPlaysInstrument)) {
    RunTrackOwnOutputDialog(&cell);
    return;
  }
  // Option on an instrument track asks the hook to open the instrument's settings. When there is
  // no hook, or it returns false, an alert is shown instead.
  if (Mod(c, optionKey) && IsInstrumentTrack()) {
    int32_t instrument = GetTrackInstrumentOrNone();
    if (gTrackListHooks.openInstrumentSettings && gTrackListHooks.openInstrumentSettings(instrument)) return;
    Str255 text;
    GetIndString(text, kMessageStrings, kNoSettingsDialogMessage);
    ShowAlertText(text);
    return;
  }
  // Without option, or with option on a track that is neither case, the instrument pop-up opens.
  RunTrackInstrumentPopUp(gCurrentTrack[kTrackNumber], &cell);
}

// The patch cell chooses the track's patch list over the cell, sent at once; an output without
// lists takes the patch number from the numeric pop-up instead.
void PatchCellClick(const Rect& cell) {
  // Only an output with patch lists gets the bank chooser at the cell's top-left, in global
  // coordinates.
  if (!TrackOutputHasPatchLists()) {
    RunTrackCellPopUp(kTrackValuePatch);
    return;
  }
  SelectBankForTrack(GlobalOf(Point{cell.top, cell.left}), true);
}

void RowCellClick(const ClickPlace& c, TrackListElement element, int32_t row, const Rect& cell) {
  switch (element) {
    // Shift goes to record arming, option to mute and command to solo.
    case kElementRecordCell: ToggleRecordArm(Mod(c, shiftKey)); break;
    case kElementMuteCell: MuteOrSoloSelectedTracks(Mod(c, optionKey)); break;
    case kElementSoloCell: SoloSelectedTracks(Mod(c, cmdKey)); break;
    case kElementMarginCell: PlaySwitchSelectedTracks(); break;
    case kElementNameCell: NameCellClick(c, cell); break;
    case kElementButtonCell: RunTrackLengthCell(cell); break;
    case kElementColumn1: PatchCellClick(cell); break;
    case kElementColumn2: RunTrackCellPopUp(kTrackValueProgram); break;
    case kElementColumn3: RunTrackCellPopUp(kTrackValuePreset); break;
    case kElementColumn4: RunTrackCellPopUp(kTrackValueShift); break;
    case kElementColumn5: RunTrackCellPopUp(kTrackValueOffset); break;
    case kElementColumn6: RunTrackDeviceChannelMenu(gCurrentTrack[kTrackNumber], &cell); break;
    case kElementColumn7: RunTrackInsertMenu(c.local, c.event); break;
    case kElementNumberCell:
      // The drag gets the scroll position and row height so it can turn mouse movement into a
      // target row.
      DragTrackRow(row, c.local, GetTrackWindowVScroll(), gTrackRowHeight, c.windowRight);
      break;
    default: break;
  }
  // Invalidated after every cell action, including elements that do nothing.
  InvalidateTrackWindow();
}

// The row's track becomes current; it is selected alone unless it already is selected.
void MakeRowCurrent(int32_t row) {
  SetCurrentTrackIndex(row);
  // A track that is already selected keeps the rest of a multiple selection.
  if (!IsCurrentTrackSelected()) SelectCurrentTrackOnly(false);
  NoteTrackSelectionChanged();
  InvalidateEditorWindow();
  InvalidateTrackWindow();
}

int32_t RowClick(const ClickPlace& c, TrackListElement element) {
  const int32_t row = TrackListRowAt(c.local.v, GetTrackWindowVScroll(), gTrackRowHeight);
  // A click below the last track, or a negative row, is not taken and changes nothing.
  if (row < 0 || row >= GetSongTrackCount()) return 0;  // below the last track: the current one stays
  MakeRowCurrent(row);
  // The contextual menu replaces the cell action. Its first item starts renaming the row in place.
  if (c.event && IsShowContextualMenuClick(c.event)) {
    if (RunRegionContextMenu(kTrackListRowKind) == 1) RenameTrackInPlace(row);
    return 1;
  }
  // The row's visible top: row 10 with scroll 8 and row height 16 lies at kTrackListTop + 32.
  const int16_t top = int16_t(kTrackListTop + (row - GetTrackWindowVScroll()) * gTrackRowHeight);
  const Rect cell = GetTrackListCellRect(element, c.columns, top, int16_t(top + gTrackRowHeight), c.windowRight);
  RowCellClick(c, element, row, cell);
  return 1;
}

}  // namespace

int32_t HandleTrackWindowClick(AppWindow* w, Point local, EventRecord* event) {
  // Without a current song or a real window, the click is not taken.
  if (!gCurrentSong || !GetAppWindowRef(w)) return 0;
  // Points at or right of the overview's frame belong to the overview.
  if (local.h >= GetOverviewFrame().originX) return 0;  // the overview's
  // This fills gScratchRect, which the ClickPlace below reads at once for the content width and
  // height.
  LoadAppWindowContentRect(w);
  ClickPlace c{w, local, event, int16_t(gScratchRect.right - gScratchRect.left), ReadTrackListColumns(),
               int16_t(gScratchRect.bottom - gScratchRect.top)};
  int32_t edge = -1;
  TrackListElement element = FindTrackListElement(local, c.columns, c.windowRight, &edge);
  if (element == kElementNone) return 0;
  // The header is everything above kTrackListTop. A row click goes on to RowClick.
  if (local.v < kTrackListTop) return HeaderClick(c, element, edge);
  return RowClick(c, element);
}
