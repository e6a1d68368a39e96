#include "song/undo/undo_clipboard.h"

#include "platform/memory/memory.h"
#include "song/model/clipboard_record.h"
#include "song/model/song_context.h"
#include "song/model/track_iterators.h"
#include "song/undo/clipboard_hooks.h"
#include "song/undo/undo_copies.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_window_states.h"

namespace {

// The record's song part takes the clipboard song part's lists, header and tracks.
void CopyClipboardSongPart(UndoRecord* record, SongCopyContext* copy) {
  if (!record->clipboardPart2) record->clipboardPart2 = NewSpareSong();
  if (!record->clipboardPart2) {
    copy->failure = copy->reported = 1;
    return;
  }
  copy->source = gClipboardPart2;
  copy->destination = record->clipboardPart2;
  CopySongListsInto(copy, gClipboardPart2, record->clipboardPart2);
  CopySongHeaderInto(gClipboardPart2, record->clipboardPart2);
  if (copy->failure || PushSongContext() != noErr) return;
  SelectSong(gClipboardPart2);
  SearchSongTracks(CopyTrackIntoUndo, copy);
  PopSongContext();
}

// Opens an emptied record, busy, for a step that keeps the clipboard; null (and not busy)
// when there is no record or no clipboard to keep. With no clipboard the record opened is
// given up again: an empty record on top would stand in front of the earlier steps, and
// Undo would reach none of them.
UndoRecord* OpenClipboardStep() {
  bool ownRecord = !IsUndoBusy();
  UndoRecord* record = OpenUndoRecord();
  if (!record) return nullptr;
  DisposeUndoRecord(record);
  DisposeSnapshotSong(&record->songCopy);
  SetUndoBusy(true);
  KeepPluginWindowStatesInUndo(&record->pluginWindows);
  if (!gClipboard) {
    if (ownRecord) DiscardOpenUndoRecord();
    SetUndoBusy(false);  // no edit will fill this record
    return nullptr;
  }
  return record;
}

}  // namespace

int32_t MoveClipboardIntoUndo() {
  UndoRecord* record = OpenClipboardStep();
  if (!record) return 0;
  record->clipboard = gClipboard;
  record->clipboardPart2 = gClipboardPart2;
  gClipboard = Handle();
  gClipboardPart2 = Handle();
  record->keepsClipboard = 1;
  return 1;
}

void ReturnClipboardFromUndo() {
  UndoRecord* record = GetCurrentUndoRecord();
  if (!record || !record->keepsClipboard || gClipboard || gClipboardPart2) return;
  gClipboard = record->clipboard;
  gClipboardPart2 = record->clipboardPart2;
  record->clipboard = Handle();
  record->clipboardPart2 = Handle();
  record->keepsClipboard = 0;
}

int32_t KeepClipboardInUndo() {
  UndoRecord* record = OpenClipboardStep();
  if (!record) return 0;
  OSErr err = noErr;
  record->clipboard = DuplicateClipboardForUndo(gClipboard, &err);
  SongCopyContext copy;
  if (err != noErr) copy.failure = 1;
  if (gClipboardPart2 && !copy.failure) CopyClipboardSongPart(record, &copy);
  // Only a complete copy may take the live clipboard's place on Undo.
  record->keepsClipboard = copy.failure ? 0 : 1;
  return copy.failure ? 0 : 1;
}

int32_t CallWithoutUndoBusy(UndoableEdit edit, void* context) {
  KeepClipboardInUndo();
  if (edit) edit(context);
  SetUndoBusy(false);
  return 1;
}
