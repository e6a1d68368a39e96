/*
 * Saves the main editor's panes into a song's window table and applies a song's table back to the
 * editor, as fixed-size big-endian records. Saving makes or resizes the song's handle
 * (SaveWindowTable), then fills it (WriteLivePaneTable). Applying validates the whole table, sets
 * the pane count, reads each record, places the tops, picks the selected pane and lets the pane
 * hooks follow. Byte kStoredPaneTableByte of the first three records holds the count, the selected
 * index and the follow flag. The installed hooks save before a document save and on undo settling,
 * and apply after a document opens.
 */
#include "toolkit/windows/pane_table.h"

#include <algorithm>
#include <cstring>

#include "base/memory_reserve.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/windows/windows.h"
#include "song/documents/document_hooks.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "song/undo/undo_settle_hooks.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_pane_hooks.h"
#include "toolkit/windows/editor_panes.h"

namespace {

// The highest track a record may hold; kNoTrack is accepted as well.
constexpr int32_t kMaxTrackNumber = 47;
constexpr uint8_t kNoTrack = 255;
constexpr uint8_t kMaxViewMode = 16;
constexpr int16_t kPaneTitleGap = 4;
constexpr int16_t kBottomInset = 15;

// Record k starts k times kPaneSize bytes into the table; callers keep k inside the table.
uint8_t* Record(uint8_t* table, int32_t k) { return table + k * kPaneSize; }
const uint8_t* Record(const uint8_t* table, int32_t k) { return table + k * kPaneSize; }

void WritePaneRecord(uint8_t* r, const EditorPane& pane) {
  WriteU16BE(r + kStoredPaneTop, pane.top);
  r[kStoredPaneTrack] = pane.track;
  r[kStoredPaneViewMode] = pane.viewMode;
  r[kStoredPaneDisplay] = pane.display;
  r[kStoredPaneFlags] = pane.flags;
  r[kStoredPaneKind] = uint8_t(pane.kind);
  // Always written as 255; byte kStoredPaneTableByte is left for WriteLivePaneTable.
  r[kStoredPaneOldLane] = 255;
  r[kStoredPanePreviousMode] = pane.previousViewMode;
  WriteU16BE(r + kStoredPaneDivider, pane.storedDivider);
  WriteU16BE(r + kStoredPaneLane, uint16_t(pane.lane));
}

// The record's values over the pane; its scroll bar and the editors' bytes stay.
void ReadPaneRecord(const uint8_t* r, EditorPane* pane) {
  // The top is not read here; PlaceStoredTops sets it. A stored kind of 255 reads back as -1, and
  // the previous mode is capped at kMaxViewMode.
  pane->track = r[kStoredPaneTrack];
  pane->viewMode = r[kStoredPaneViewMode];
  pane->display = r[kStoredPaneDisplay];
  pane->flags = r[kStoredPaneFlags];
  pane->kind = int8_t(r[kStoredPaneKind]);
  pane->previousViewMode = std::min(r[kStoredPanePreviousMode], kMaxViewMode);
  pane->storedDivider = ReadU16BE(r + kStoredPaneDivider);
  pane->lane = int16_t(ReadU16BE(r + kStoredPaneLane));
}

bool IsTableValid(const uint8_t* table, Size size) {
  // Records past the count are not checked; each counted one needs a track of 0..47 or 255 and a
  // view mode of 0..16.
  if (!table || size < kSongPaneTableSize) return false;
  const int32_t count = table[kStoredPaneTableByte];
  if (count < 1 || count > kMaxEditorPanes) return false;
  for (int32_t k = 0; k < count; ++k) {
    const uint8_t* r = Record(table, k);
    if ((r[kStoredPaneTrack] > kMaxTrackNumber && r[kStoredPaneTrack] != kNoTrack) || r[kStoredPaneViewMode] > kMaxViewMode)
      return false;
  }
  return true;
}

// The band the panes share in the editor window as it stands: the first pane's top and the
// end marker's.
void GetPaneBand(int16_t* first, int16_t* last) {
  Rect bounds{};
  GetWindowPortBounds(gMainEditorRecord.window, &bounds);
  *first = int16_t(gPaneTopMargin + gStandardLineHeight + kPaneTitleGap);
  *last = int16_t(std::max<int32_t>(gStandardLineHeight + bounds.bottom - kBottomInset + kPaneTitleGap, *first + 1));
}

// The stored tops, when they rise inside the band; else the band shared evenly.
void PlaceStoredTops(const uint8_t* table, int32_t count) {
  int16_t first = 0, last = 0;
  GetPaneBand(&first, &last);
  bool rising = true;
  // Pane 0 always starts at first. Stored tops count only if each rises above the one before (pane
  // 0 as first) and stays below last; else the band is split evenly: first 40, last 440, count 4
  // gives 40, 140, 240, 340.
  int32_t previous = first;
  for (int32_t k = 1; k < count && rising; ++k) {
    const int32_t top = ReadU16BE(Record(table, k) + kStoredPaneTop);
    rising = top > previous && top < last;
    previous = top;
  }
  for (int32_t k = 0; k < count; ++k)
    gEditorPanes[k].top = uint16_t(rising && k > 0 ? ReadU16BE(Record(table, k) + kStoredPaneTop)
                                                   : first + (last - first) * k / count);
  // The entry after the last pane keeps the band's end as its top.
  gEditorPanes[count].top = uint16_t(last);
}

// Exactly count panes, the extra ones' controls disposed or new ones made; false when a pane
// could not be made.
bool MakePaneCount(int32_t count) {
  // An equal count keeps the existing panes; any other clears them all and makes count new ones,
  // whose placeholder tops PlaceStoredTops replaces.
  if (count == gEditorPaneCount) return true;
  ClearEditorPanes();
  for (int32_t k = 0; k < count; ++k)
    if (CreateEditorPane(int16_t(gPaneTopMargin + k), false, 0) != noErr) return false;
  return true;
}

bool IsPaneSelectable(const uint8_t* table, int32_t k) {
  // Uses the pane's live track, so it runs after ReadPaneRecord; a set kStoredPaneNotSelectable
  // byte excludes the pane.
  const uint8_t track = gEditorPanes[k].track;
  return Record(table, k)[kStoredPaneNotSelectable] == 0 && track <= kMaxTrackNumber && IsTrackSlotSelected(track);
}

int16_t ChooseSelectedPane(const uint8_t* table, int32_t count) {
  // The stored index is capped at count-1; when no pane is selectable the stored index is still
  // used.
  const int32_t stored = std::min<int32_t>(Record(table, 1)[kStoredPaneTableByte], count - 1);
  if (IsPaneSelectable(table, stored)) return int16_t(stored);
  for (int32_t k = 0; k < count; ++k)
    if (IsPaneSelectable(table, k)) return int16_t(k);
  return int16_t(stored);
}

void SaveLivePanesHook() { SaveWindowTable(); }

void ApplySongPanesHook() { ApplySongPaneTable(); }

}  // namespace

void WriteLivePaneTable(uint8_t* table) {
  std::memset(table, 0, kSongPaneTableSize);
  const int32_t count = std::clamp<int32_t>(gEditorPaneCount, 0, kMaxEditorPanes);
  for (int32_t k = 0; k < count; ++k) WritePaneRecord(Record(table, k), gEditorPanes[k]);
  // Only written when an entry is left after the last pane.
  if (count < kMaxEditorPanes) WriteU16BE(Record(table, count) + kStoredPaneTop, gEditorPanes[count].top);
  Record(table, 0)[kStoredPaneTableByte] = uint8_t(count);
  // The selected index is clamped to 0..count-1, and 0 with no panes.
  Record(table, 1)[kStoredPaneTableByte] = uint8_t(std::clamp<int32_t>(gCurrentPaneIndex, 0, std::max(count - 1, 0)));
  Record(table, 2)[kStoredPaneTableByte] = 1;  // the selected pane's track is the current one
}

OSErr SaveWindowTable() {
  if (!gCurrentSong || gEditorPaneCount <= 0) return noErr;
  Handle table = SongHeaderView(gCurrentSong).WindowTable();
  // The handle is sized before writing, so WriteLivePaneTable stays inside it; on memFullErr
  // nothing is written.
  if (!table || !IsValidHandle(table)) {
    table = NewHandleClear(kSongPaneTableSize);
    if (!table) return memFullErr;
    SongHeaderView(gCurrentSong).SetWindowTable(table);
  } else if (GetHandleSize(table) != kSongPaneTableSize && SetHandleSizeWithReserve(table, kSongPaneTableSize) != noErr) {
    return memFullErr;
  }
  WriteLivePaneTable(reinterpret_cast<uint8_t*>(HandleData(table)));
  return noErr;
}

bool ApplyPaneTable(const uint8_t* table, Size size, bool relayout) {
  if (!gMainEditorRecord.window || !IsTableValid(table, size)) return false;
  const int32_t count = table[kStoredPaneTableByte];
  if (!MakePaneCount(count)) return false;
  for (int32_t k = 0; k < count; ++k) ReadPaneRecord(Record(table, k), &gEditorPanes[k]);
  PlaceStoredTops(table, count);
  // Read before the selection changes; without the flag the first entry of the track selection
  // becomes current when it is a valid, selected track.
  const bool follows = Record(table, 2)[kStoredPaneTableByte] != 0;
  SelectEditorPane(ChooseSelectedPane(table, count));
  if (!follows && gTrackSelection[0] <= kMaxTrackNumber && IsTrackSlotSelected(gTrackSelection[0]))
    SelectTrackNumber(gTrackSelection[0]);
  gEditorRedrawByte = 1;
  if (gEditorPaneHooks.followPaneViews) gEditorPaneHooks.followPaneViews();
  // Without relayout the caller lays out and redraws.
  if (relayout) {
    LayoutEditorPanes();
    UpdateAllPaneScrollers();
    InvalAppWindowPort(&gMainEditorRecord);
  }
  return true;
}

bool ApplySongPaneTable() {
  if (!gCurrentSong) return false;
  Handle table = SongHeaderView(gCurrentSong).WindowTable();
  if (!table || !IsValidHandle(table)) return false;
  return ApplyPaneTable(reinterpret_cast<const uint8_t*>(HandleData(table)), GetHandleSize(table), true);
}

void InstallPaneTableHooks() {
  gDocumentHooks.saveWindowTable = SaveLivePanesHook;
  // The same save runs on undo settling as before a document save.
  gUndoSettleHooks.saveWindowTable = SaveLivePanesHook;
  gDocumentHooks.applySongPaneTable = ApplySongPanesHook;
}
