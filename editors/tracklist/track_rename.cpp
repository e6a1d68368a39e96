/*
 * Renames tracks through a name dialog opened over the row's name cell. StoreTrackName cuts the
 * name to kTrackNameLength, does nothing when the name is unchanged, and otherwise runs
 * StoreNameEdit as an undoable edit of the current track before invalidating the track, editor and
 * instrument windows. RenameTrackInPlace makes each row's track current and opens the dialog. It
 * keeps going from track to track while the dialog answers with a Tab.
 */
#include "editors/tracklist/track_rename.h"

#include <cstring>

#include "editors/track_window_drawing.h"
#include "editors/tracklist/track_list_columns.h"
#include "editors/tracklist/track_list_keys.h"
#include "mixer/window/mixer_selection.h"
#include "platform/quickdraw/ports.h"
#include "toolkit/dialogs/name_dialog.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/window_scroll_bars.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_entries.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

namespace {

// The body of the undoable step: its context is the trimmed Pascal string from StoreTrackName. It
// marks the step as an edit and the song as modified.
int32_t StoreNameEdit(void* context) {
  SetCurrentUndoKind(kUndoKindEdit);
  SetTrackNameIfAllowed(static_cast<const unsigned char*>(context));
  SetSongModified();
  return 0;
}

// The global top left of the name cell of entry index's row (the row shown first).
Point NameCellTopLeft(int32_t index) {
  // The row is scrolled into view first, because the cell's top below is computed from the current
  // vertical scroll.
  ShowTrackListRow(index);
  AppWindow* w = GetWindowForKind(kTrackWindowKind);
  Point where{kTrackListTop, 0};
  // Without a window the result stays (kTrackListTop, 0) and is not converted to global.
  if (!GetAppWindowRef(w)) return where;
  // FocusAppWindow changes the current port, and LocalToGlobal needs the window's. The caller's
  // port is restored afterwards.
  GrafPtr saved = nullptr;
  GetPort(&saved);
  FocusAppWindow(w);
  LoadAppWindowContentRect(w);
  // For example, index 7 with scroll 3 and 16-pixel rows gives a top of kTrackListTop + 64.
  int16_t top = int16_t(kTrackListTop + (index - GetTrackWindowVScroll()) * gTrackRowHeight);
  Rect cell = GetTrackNameCellRect(ReadTrackListColumns(), top, int16_t(top + gTrackRowHeight), gScratchRect.right);
  where = Point{cell.top, cell.left};
  LocalToGlobal(&where);
  if (saved) SetPort(saved);
  return where;
}

}  // namespace

bool StoreTrackName(ConstStr255Param name) {
  if (!IsSongTrackCurrent()) return false;
  Str255 text;
  // The length byte is clamped, so a 40-character name keeps only its first kTrackNameLength
  // characters.
  text[0] = uint8_t(name[0] > kTrackNameLength ? kTrackNameLength : name[0]);
  std::memcpy(text + 1, name + 1, text[0]);
  Str255 current;
  GetTrackNameText(gCurrentTrack, current);
  // A name equal to the stored one, in length and bytes, returns true without an undo step.
  if (current[0] == text[0] && std::memcmp(current + 1, text + 1, text[0]) == 0) return true;
  if (!RunUndoableEditForCurrentTrack(StoreNameEdit, text)) return false;
  InvalidateTrackWindow();
  InvalidateEditorWindow();
  InvalidateInstrumentWindow();
  return true;
}

void RenameTrackInPlace(int32_t index) {
  // The walk stops after kMaxTrackNumbers names, so endless tabbing cannot loop forever. It also
  // stops when the index has no entry.
  for (int32_t walked = 0; walked < kMaxTrackNumbers && GetTrackEntryAt(index); ++walked) {
    SetCurrentTrackIndex(index);
    Str255 name;
    GetTrackNameText(gCurrentTrack, name);
    int16_t answer = EditNameInDialogWithTabs(NameCellTopLeft(index), name, kTrackNameLength);
    // The windows drawn while the dialog was up (the editor's panes) may have made another
    // track current: the name goes to the row's own.
    if (answer != 0) SetCurrentTrackIndex(index);
    // An answer of 0 cancels and stores nothing. 1 stores and ends. Any other answer stores and
    // moves on, unless the store failed.
    if (answer == 0 || !StoreTrackName(name) || answer == 1) return;
    // kNameTabbedBackward steps to the previous track number, any other Tab to the next. A
    // negative result leaves the index at -1.
    int32_t next = FindNextTrackNumber(gCurrentTrack[kTrackNumber], answer == kNameTabbedBackward ? -1 : 1);
    index = next < 0 ? -1 : FindTrackIndexByNumber(next);
  }
}
