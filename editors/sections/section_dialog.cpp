/*
 * Runs the modal dialog that creates a section entry for the current track or edits one of its
 * entries. The fields are filled from the entry, from the time selection or from the song's end.
 * While the dialog runs, its handler keeps the two radio buttons exclusive and records which
 * number field was clicked. On result 1 the fields are read back, and AddSectionEdit stores them
 * as one undoable edit.
 */
#include "editors/sections/section_dialog.h"

#include <algorithm>

#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "song/events/time_selection.h"
#include "song/events/utility_event_selection.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/sections/track_sections.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

namespace {

constexpr int32_t kSectionUndoKind = 0;  // "Edit"

struct SectionDialog {
  NibDialog base;
};

// Carries the dialog's values through the void* context of the undoable edit. It lives on
// ApplySectionDialog's stack for the length of that call.
struct SectionEdit {
  bool isNew;
  int32_t index;
  SectionDialogValues values;
};

// Clamps the signed field values before turning them unsigned: start becomes at least 1 and end at
// least 0. For example, start -5, end -2 and count 3 with endless set become AddSection(1, 0, 0,
// ...).
int32_t AddSectionEdit(void* context) {
  const auto* e = static_cast<const SectionEdit*>(context);
  uint32_t start = uint32_t(std::max(e->values.start, 1));
  uint32_t end = uint32_t(std::max(e->values.end, 0));
  // A count of 0 stands for endless, just as a stored count of 0 sets endless when
  // GetSectionDialogDefaults reads an entry.
  uint32_t count = e->values.endless ? 0 : uint32_t(std::max(e->values.count, 0));
  AddSection(start, end, count, e->isNew, e->index);
  InvalidateEditorWindow();
  return 0;
}

void WriteFields(SectionDialog* d, const SectionDialogValues& v) {
  WindowRef w = d->base.window;
  SetDialogFieldNumber(&d->base, v.start, kSectionStartField);
  SetDialogFieldNumber(&d->base, v.end, kSectionEndField);
  SetDialogFieldNumber(&d->base, v.count, kSectionRepeatField);
  SetDialogRadioGroup(w, kSectionCountedRadio, kSectionEndlessRadio,
                      v.endless ? kSectionEndlessRadio : kSectionCountedRadio);
}

SectionDialogValues ReadFields(SectionDialog* d) {
  WindowRef w = d->base.window;
  SectionDialogValues v;
  v.start = GetDialogNumber(w, kSectionStartField);
  v.end = GetDialogNumber(w, kSectionEndField);
  v.count = GetDialogNumber(w, kSectionRepeatField);
  // Only the endless button is read; counted is taken as its complement, because the radio group
  // keeps exactly one of them set.
  v.endless = GetDialogViewValue(w, kSectionEndlessRadio) != 0;
  return v;
}

// The base nib handler goes first, and its paramErr is passed on as not handled. Only command
// events that the base left unhandled reach the radio and field checks below.
OSStatus HandleSectionDialogEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<SectionDialog*>(data);
  OSStatus result = HandleNibDialogEvent(callRef, event, &d->base, 1);
  if (result == paramErr) return eventNotHandledErr;
  if (result != eventNotHandledErr || GetEventClass(event) != kEventClassCommand) return result;
  UInt32 command = d->base.command.commandID;
  if (command == UInt32(kSectionCountedRadio) || command == UInt32(kSectionEndlessRadio)) {
    SetDialogRadioGroup(d->base.window, kSectionCountedRadio, kSectionEndlessRadio, int32_t(command));
    return noErr;
  }
  if (command == UInt32(kSectionRepeatField) || command == UInt32(kSectionStartField) ||
      command == UInt32(kSectionEndField)) {
    // Clicking a number field makes it the dialog's focus item.
    gDialogFocusItem = command;
    return noErr;
  }
  return eventNotHandledErr;
}

}  // namespace

// There are three sources, in this order: an existing entry that GetSectionFields can read, then a
// time selection, then the song's end tick with the other fields left at their defaults. An index
// that cannot be read falls through to the later sources. Unsigned values are capped at INT32_MAX
// because the dialog's numbers are int32.
SectionDialogValues GetSectionDialogDefaults(bool isNew, int32_t index) {
  SectionDialogValues v;
  SectionFields f;
  Handle list = gCurrentTrack ? GetTrackSectionList(gCurrentTrack) : Handle();
  if (!isNew && GetSectionFields(list, index, &f)) {
    v.start = int32_t(std::min<uint32_t>(f.start, INT32_MAX));
    v.end = int32_t(std::min<uint32_t>(f.end, INT32_MAX));
    v.count = int32_t(std::min<uint32_t>(f.count, INT32_MAX));
    v.endless = f.count == 0;
  } else if (HasTimeSelection()) {
    v.start = int32_t(gTimeSelection.start.tick);
    v.end = int32_t(gTimeSelection.end.tick);
  } else {
    // With no song loaded, the end defaults to 1.
    v.end = gCurrentSong ? int32_t(std::min<uint32_t>(ReadU32BE(gCurrentSong + kSongEndTick), INT32_MAX)) : 1;
  }
  return v;
}

int32_t ApplySectionDialog(bool isNew, int32_t index, const SectionDialogValues& values) {
  SectionEdit edit{isNew, index, values};
  // Existing entries go through the current-track variant. The undo kind is set only when the edit
  // reports that it ran.
  int32_t ran = isNew ? RunUndoableEdit(AddSectionEdit, &edit) : RunUndoableEditForCurrentTrack(AddSectionEdit, &edit);
  if (ran) SetCurrentUndoKind(kSectionUndoKind);
  return ran;
}

// The dialog is disposed on every path, including a failed creation, in which case the OSStatus is
// returned. Any modal result other than 1 leaves the track unchanged.
int32_t RunSectionDialog(bool isNew, int32_t index) {
  SectionDialog d;
  OSStatus err = CreateNibDialog("tloop", &d.base, HandleSectionDialogEvent, 0);
  int32_t result = err;
  if (err == noErr) {
    NewNibDialogEventUPP(&d.base);
    WriteFields(&d, GetSectionDialogDefaults(isNew, index));
    gDialogFocusItem = kSectionRepeatField;
    result = RunNibDialogModal(&d.base, kSectionRepeatField, TrackNibDialogCursor);
    if (result == 1) ApplySectionDialog(isNew, index, ReadFields(&d));
  }
  DisposeNibDialog(&d.base);
  return result;
}
