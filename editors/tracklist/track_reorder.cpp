/*
 * Reorders the current song's track entries and keeps every track reference consistent.
 * DragTrackRow drags a gray outline of the row and rounds the vertical offset to a target row.
 * MoveTrackRow checks the rows and the transport, then runs MoveEdit as one undoable song-table
 * edit. MoveEdit rotates the entry bytes into place and passes the renumbering rule of
 * RenumberForMove through the entries, song fields, editor panes, plug-in devices and track
 * selection. It then drops the event indexes, makes the moved entry current and rebuilds the
 * number map.
 */
#include "editors/tracklist/track_reorder.h"

#include <algorithm>

#include "editors/track_window_drawing.h"
#include "mixer/window/mixer_selection.h"
#include "platform/memory/byte_order.h"
#include "platform/system/sys_beep.h"
#include "plugins/devices/plugin_devices.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/gray_outline_drag.h"
#include "song/events/event_index.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_numbers.h"
#include "song/model/track_selection.h"
#include "song/model/transport_hooks.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

namespace {

// Positions drive the byte move and the device track index; numbers drive every other renumbering.
struct MoveRequest {
  int32_t fromIndex, toIndex;    // entry positions
  int32_t fromNumber, toNumber;  // track numbers
};

int32_t Renumbered(int32_t n, const MoveRequest& m) { return RenumberForMove(n, m.fromNumber, m.toNumber); }

// The entry at fromIndex takes the place of the one at toIndex, the ones between slide over.
void MoveEntryBytes(const MoveRequest& m) {
  // The entries lie one after another from low to high, each with its big-endian length at
  // kTrackLength, so the span first..end holds both entries and all those between.
  int32_t low = std::min(m.fromIndex, m.toIndex), high = std::max(m.fromIndex, m.toIndex);
  uint8_t* first = GetTrackEntryAt(low);
  uint8_t* last = GetTrackEntryAt(high);
  // If either entry is missing, no bytes move.
  if (!first || !last) return;
  uint8_t* end = last + ReadU16BE(last + kTrackLength);
  // Moving down rotates the first entry to the end: A B C with from 0 and to 2 becomes B C A.
  // Moving up brings the last to the front: A B C with from 2 and to 0 becomes C A B.
  if (m.fromIndex < m.toIndex) std::rotate(first, first + ReadU16BE(first + kTrackLength), end);
  else std::rotate(first, last, end);
}

void RenumberEntries(const MoveRequest& m) {
  for (int32_t i = 0, n = GetSongTrackCount(); i < n; ++i) {
    uint8_t* entry = GetTrackEntryAt(i);
    // Numbers of kMaxTrackNumbers or more mark unnumbered tracks and are left alone.
    if (entry && entry[kTrackNumber] < kMaxTrackNumbers) entry[kTrackNumber] = uint8_t(Renumbered(entry[kTrackNumber], m));
  }
}

void RenumberSongFields(const MoveRequest& m) {
  SongHeaderView song(gCurrentSong);
  // A negative record track means none. The movie track is stored one higher with 0 for none, so
  // it is renumbered zero-based and stored back with the 1 added.
  if (song.RecordTrack() >= 0) song.SetRecordTrack(int8_t(Renumbered(song.RecordTrack(), m)));
  if (uint8_t movie = gCurrentSong[kSongMovieTrack]; movie != 0)
    gCurrentSong[kSongMovieTrack] = uint8_t(Renumbered(movie - 1, m) + 1);
  int32_t kind = ReadU16BE(gCurrentSong + kSongSelectionKind);
  // The mixer item holds a track number only for these two selection kinds.
  if (kind == kMixerSelectsTrack || kind == kMixerSelectsTrackToo)
    WriteU16BE(gCurrentSong + kSongMixerItem, uint16_t(Renumbered(ReadU16BE(gCurrentSong + kSongMixerItem), m)));
}

void RenumberPanes(const MoveRequest& m) {
  for (int16_t k = 0; k < gEditorPaneCount; ++k)
    if (gEditorPanes[k].track < kMaxTrackNumbers) gEditorPanes[k].track = uint8_t(Renumbered(gEditorPanes[k].track, m));
}

// The plug-in devices of the song's tracks name them by number and by entry position.
void RenumberDevices(const MoveRequest& m) {
  const uint16_t songId = ReadU16BE(gCurrentSong + kSongId);
  for (int32_t d = 0; d < gPluginDeviceCount; ++d) {
    uint8_t* record = GetPluginDeviceRecord(d);
    // Only devices of this song's tracks are touched: the same song id and instrument number 0.
    if (!record || ReadU16BE(record + kDeviceSongId) != songId || record[kDeviceInstrumentNumber] != 0) continue;
    if (record[kDeviceTrackNumber] < kMaxTrackNumbers)
      record[kDeviceTrackNumber] = uint8_t(Renumbered(record[kDeviceTrackNumber], m));
    uint16_t index = ReadU16BE(record + kDeviceTrackIndex);
    // The device's entry position follows the same rule applied to positions, but only while it
    // lies inside the song.
    if (index < GetSongTrackCount()) WriteU16BE(record + kDeviceTrackIndex, uint16_t(RenumberForMove(index, m.fromIndex, m.toIndex)));
  }
}

int32_t MoveEdit(void* context) {
  SetCurrentUndoKind(kUndoKindEdit);
  const MoveRequest& m = *static_cast<MoveRequest*>(context);
  // The bytes move before the current index is set to toIndex, so the moved entry becomes current.
  // The number map is rebuilt only after all numbers have changed.
  MoveEntryBytes(m);
  RenumberEntries(m);
  RenumberSongFields(m);
  RenumberPanes(m);
  RenumberDevices(m);
  RenumberSelectionForMove(gTrackSelection, m.fromNumber, m.toNumber);
  DisposeAllEventIndexes();  // they are kept by entry position: built again when drawn
  SetCurrentTrackIndex(m.toIndex);
  RebuildTrackNumberMap();
  StoreSelectionInSong();
  SetSongModified();
  return 0;
}

}  // namespace

// For from 2 and to 5, 2 becomes 5 and 3, 4, 5 become 2, 3, 4. For from 5 and to 2, 5 becomes 2
// and 2, 3, 4 become 3, 4, 5. When from equals to, every number maps to itself.
int32_t RenumberForMove(int32_t n, int32_t from, int32_t to) {
  if (n == from) return to;
  if (from < to && n > from && n <= to) return n - 1;
  if (from > to && n >= to && n < from) return n + 1;
  return n;
}

void RenumberSelectionForMove(uint8_t* selection, int32_t from, int32_t to) {
  uint8_t moved[kTrackSelectionSize];
  // The whole 16 bytes are copied, then the six mask bytes (slots 0..47) are cleared, and each
  // selected slot's bit is set again at its new number.
  CopySelection16(selection, moved);
  std::fill(moved + kSelectionMask, moved + kSelectionMask + 6, 0);  // slots 0..47
  for (int32_t n = 0; n < kMaxTrackNumbers; ++n) {
    if (!IsTrackSlotSelectedIn(selection, n)) continue;
    int32_t k = RenumberForMove(n, from, to);
    moved[kSelectionMask + (k >> 3)] |= uint8_t(1u << (k & 7));
  }
  RecomputeSelectionBounds(moved, false);
  CopySelection16(moved, selection);
}

OSErr MoveTrackRow(int32_t from, int32_t to) {
  const int32_t count = GetSongTrackCount();
  // The rows must both lie inside 0..count-1 of a loaded song.
  if (!gCurrentSong || from < 0 || to < 0 || from >= count || to >= count) return paramErr;
  if (from == to) return noErr;
  if (IsCurrentSongPlaying()) return kTrackMoveWhilePlaying;
  MoveRequest m{from, to, GetTrackEntryAt(from)[kTrackNumber], GetTrackEntryAt(to)[kTrackNumber]};
  // Setting both numbers to the same value makes RenumberForMove the identity, so only the bytes
  // and positions move.
  if (m.fromNumber >= kMaxTrackNumbers || m.toNumber >= kMaxTrackNumbers) {
    m.fromNumber = m.toNumber = kNoTrackNumber;  // an unnumbered track moves without renumbering
  }
  if (!RunUndoableSongTableEdit(MoveEdit, 1, &m)) return memFullErr;
  NoteTrackSelectionChanged();
  InvalidateTrackWindow();
  InvalidateEditorWindow();
  return noErr;
}

bool DragTrackRow(int32_t row, Point start, int32_t firstShown, int16_t rowHeight, int16_t windowRight) {
  const int32_t count = GetSongTrackCount();
  if (row < 0 || row >= count || rowHeight <= 0) return false;
  if (IsCurrentSongPlaying()) {
    SysBeep(1);
    return false;
  }
  // The outline is the row itself and the limit spans all rows. The slop reaches one row above and
  // below, and far out to the sides.
  const int16_t top = int16_t(kTrackListTop + (row - firstShown) * rowHeight);
  const Rect outline{top, 0, int16_t(top + rowHeight), windowRight};
  const int16_t lastBottom = int16_t(kTrackListTop + (count - firstShown) * rowHeight);
  const Rect limit{kTrackListTop, 0, lastBottom, windowRight};
  const Rect slop{int16_t(kTrackListTop - rowHeight), -8000, int16_t(lastBottom + rowHeight), 8000};
  const int32_t offset = DragGrayOutline(outline, start, limit, slop, 2);
  // The vertical offset is in the high 16 bits of the drag's result.
  const int16_t dv = int16_t(offset >> 16);
  if (dv == kOutlineDragCancelled) return false;
  // The offset rounds to the nearest row. With 16-pixel rows, dv 25 gives (25+8)/16 = 2 rows down,
  // and dv -7 gives -15/16 = 0, so the row stays. The result is clamped to the song's rows.
  const int32_t target = std::clamp<int32_t>(row + (dv + (dv >= 0 ? rowHeight / 2 : -rowHeight / 2)) / rowHeight, 0, count - 1);
  return target != row && MoveTrackRow(row, target) == noErr;
}
