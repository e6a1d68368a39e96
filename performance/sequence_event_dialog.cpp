/*
 * Runs the modal dialog for a sequence-reference event, found by its byte offset in the current
 * track's event list. The dialog shows the child song's name and colour swatch, the event's start
 * as bar, beat and tick, and its length as bars, beats and ticks. The event handler ends the modal
 * loop for Add, Delete and Open. After the loop, OK, Add and Delete write the name and colour and
 * run the change as one undoable edit, and Open opens the child only after the dialog is disposed.
 * gOpenSequenceDialog is set only during the loop, so the arrow action, which gets no dialog
 * pointer, can reach the meter.
 */
#include "performance/sequence_event_dialog.h"

#include <algorithm>
#include <cstring>

#include "base/app_strings.h"
#include "editing/event_cursor.h"
#include "editing/clipboard/paste.h"
#include "editing/time_range_clear.h"
#include "performance/child_songs.h"
#include "platform/controls/controls.h"
#include "platform/dialogs/color_picker.h"
#include "platform/events/carbon_events.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/track_time_formats.h"
#include "song/events/event_lists.h"
#include "song/events/event_sort.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/track_length.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_arrows.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"

namespace {

constexpr int16_t kSequenceHelpId = 518;
constexpr int16_t kUndoKindDelete = 7, kUndoKindAdd = 11, kUndoKindChange = 25;
constexpr ControlPartCode kSwatchPart = 1;

// The colour the swatch shows and the dialog stores: one for the program, one dialog at a time.
RGBColor gSwatchColour{};

struct SequenceDialog {
  NibDialog base;
  // offset is the event's byte offset in the current track's list, and ref is the event's child
  // index as stored.
  int32_t offset;
  uint16_t ref;
  bool link;
  ConductorState meter;  // in force at the event's start when the dialog opened
};

uint8_t* EventAtOffset(int32_t offset) {
  Handle list = GetCurrentTrackEventList();
  // The whole long event must lie inside the list; otherwise the result is null.
  if (!list || offset < 0 || offset + kLongEventSize > GetHandleSize(list)) return nullptr;
  return reinterpret_cast<uint8_t*>(HandleData(list)) + offset;
}

void DrawSwatch(ControlRef control, ControlPartCode) {
  Rect r;
  GetControlBounds(control, &r);
  RGBForeColor(&gSwatchColour);
  PaintRect(&r);
  ForeColor(blackColor);
  FrameRect(&r);
}

ControlPartCode HitSwatch(ControlRef control, Point where) {
  Rect r;
  GetControlBounds(control, &r);
  // Any point inside the bounds is part 1, so a click anywhere on the swatch counts.
  return PtInRect(where, &r) ? kSwatchPart : ControlPartCode(kControlNoPart);
}

void InstallSwatch(WindowRef w) {
  ControlRef swatch = nullptr;
  if (FindDialogView(w, kSequenceSwatch, &swatch) != noErr) return;
  ControlUserPaneDrawUPP draw = DrawSwatch;
  ControlUserPaneHitTestUPP hit = HitSwatch;
  SetControlData(swatch, kControlEntireControl, kControlUserPaneDrawProcTag, sizeof draw, &draw);
  SetControlData(swatch, kControlEntireControl, kControlUserPaneHitTestProcTag, sizeof hit, &hit);
}

void PickSwatchColour(WindowRef w) {
  RGBColor chosen = gSwatchColour;
  Point where{0, 0};
  static const unsigned char kNoPrompt[1] = {0};
  // GetColor starts from the current colour, and on cancel gSwatchColour is left as it was.
  if (GetColor(where, kNoPrompt, &gSwatchColour, &chosen)) gSwatchColour = chosen;
  RedrawDialogView(w, kSequenceSwatch);
}

void ShowPlace(SequenceDialog* d, uint32_t start, uint32_t length) {
  NibDialog* b = &d->base;
  int32_t bar = 0, beat = 0, tick = 0;
  // Bar and beat are shown from 1, the tick from 0.
  SplitBarBeatTick(int32_t(start), &bar, &beat, &tick);
  SetDialogFieldNumber(b, bar + 1, kSequenceBarField);
  SetDialogFieldNumber(b, beat + 1, kSequenceBeatField);
  SetDialogFieldNumber(b, tick, kSequenceTickField);
  // The conductor state at the start becomes the dialog's meter. It is later used to read the
  // place back and to bound the arrows.
  GetConductorStateAt(int32_t(start));
  d->meter = gConductorState;
  // Example: with 1920 ticks per bar and 480 per beat, a length of 2500 shows 1 bar, 580 / 480 = 1
  // beat and 100 ticks. The max keeps a zero meter from dividing by 0.
  int32_t perBar = std::max(d->meter.ticksPerBar, 1), perBeat = std::max(d->meter.ticksPerBeat, 1);
  SetDialogFieldNumber(b, int32_t(length / perBar), kSequenceBarsField);
  SetDialogFieldNumber(b, int32_t(length % perBar) / perBeat, kSequenceBeatsField);
  SetDialogFieldNumber(b, int32_t(length % perBar) % perBeat, kSequenceTicksField);
}

void FillSequenceDialog(SequenceDialog* d, const uint8_t* event) {
  Str255 name;
  GetChildDisplayName(d->ref, name);
  SetDialogFieldText(&d->base, name, kSequenceNameField);
  const uint8_t* child = GetChildSongByRef(d->ref);
  // A child whose linked flag is set counts as a link.
  d->link = child && (child[kSongFlags] & kSongFlagLinked);
  uint8_t field = kSequenceNameField;
  EnableDialogViews(d->base.window, &field, 1, !d->link);  // a link shows its song's name
  // The copy box always starts unchecked.
  SetDialogCheckBox(d->base.window, kSequenceCopyBox, 0);
  ShowPlace(d, SeqEventTime(event), GetEventLongDuration(event));
}

SequenceEventFields ReadFields(WindowRef w) {
  return SequenceEventFields{GetDialogNumber(w, kSequenceBarField),   GetDialogNumber(w, kSequenceBeatField),
                             GetDialogNumber(w, kSequenceTickField),  GetDialogNumber(w, kSequenceBarsField),
                             GetDialogNumber(w, kSequenceBeatsField), GetDialogNumber(w, kSequenceTicksField)};
}

OSStatus HandleSequenceEventDialogEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<SequenceDialog*>(data);
  OSStatus result = HandleNibDialogEvent(callRef, event, &d->base, 1);
  // paramErr from the shared handler is reported as not handled, so the event goes on to other
  // handlers.
  if (result == paramErr) return eventNotHandledErr;
  if (result != eventNotHandledErr || GetEventClass(event) != kEventClassCommand) return result;
  UInt32 command = d->base.command.commandID;
  // OK and Cancel count as handled here, with no further work.
  if (command == kHICommandOK || command == kHICommandCancel) return noErr;
  // Commands numbered outside the Add..Open range are left to other handlers. A field's command
  // moves the arrows' focus to that field.
  if (command < kSequenceAddCommand || command > kSequenceOpenCommand) return eventNotHandledErr;
  if (command >= kSequenceBarField && command <= kSequenceTicksField) gDialogFocusItem = command;
  if (command == kSequenceSwatch) PickSwatchColour(d->base.window);
  if (command == kSequenceAddCommand || command == kSequenceDeleteCommand || command == kSequenceOpenCommand) {
    d->base.endCommand = command;
    // Add, Delete and Open end the modal loop, with the command kept as endCommand.
    QuitAppModalLoopForWindow(d->base.window);
  }
  return noErr;
}

SequenceDialog* gOpenSequenceDialog = nullptr;

struct SequenceEdit {
  uint32_t command;
  int32_t offset;
  uint16_t ref;
  uint32_t start, length;
  bool copy;
  // end is the new end tick passed to UpdateTrackEnd; it stays 0 for a delete.
  uint32_t end = 0;
};

int32_t EditSequenceEvent(void* context) {
  auto* e = static_cast<SequenceEdit*>(context);
  // The event is looked up again from the offset. If it is not a sequence reference, or
  // BeginTrackEdit fails, the track is left untouched.
  uint8_t* event = EventAtOffset(e->offset);
  if (!event || SeqEventKind(event) != kKindSequenceRef || BeginTrackEdit() != noErr) return 0;
  if (e->command == kSequenceDeleteCommand) {
    SetCurrentUndoKind(kUndoKindDelete);
    SetCurrentEvent(event);
    DeleteCursorEvent(true);
  } else if (e->command == kSequenceAddCommand) {
    SetCurrentUndoKind(kUndoKindAdd);
    // Add inserts a new reference over the read start and length, and the dialog's own event is
    // not changed.
    InsertSequenceReference(e->ref / 4, e->start, e->start + e->length);
    e->end = e->start + e->length;
  } else {
    SetCurrentUndoKind(kUndoKindChange);
    SetSeqEventTime(event, e->start);
    SetEventLongDuration(event, e->length);
    // With the copy box checked, the reference is expanded over the new span.
    if (e->copy) ExpandSequenceReference(e->ref / 4, e->start, e->length);
    // The new start may put the event out of time order, so the list is sorted again.
    SortTrackEvents();
    e->end = e->start + e->length;
  }
  UpdateTrackEnd(e->end);
  EndTrackEdit();
  return 0;
}

// The closing of OK, Add or Delete: the child's name and colour, then the event itself.
void ApplySequenceEdit(SequenceDialog* d, uint32_t command) {
  WindowRef w = d->base.window;
  SetSongModified();
  // A linked child's name is not rewritten. The field text arrives in gStringBuffer and is cut to
  // kChildNameMax.
  if (!d->link && GetDialogText(w, kSequenceNameField) == noErr) {
    uint8_t* name = GetChildSongName(d->ref);
    if (name) {
      name[0] = uint8_t(std::min<int32_t>(gStringBuffer[0], kChildNameMax));
      std::memcpy(name + 1, gStringBuffer + 1, name[0]);
    }
  }
  // The colour is written for every applied command, Delete included.
  WriteChildSongColor(d->ref, gSwatchColour);
  SequenceEdit edit{command, d->offset, d->ref, 0, 0, GetDialogViewValue(w, kSequenceCopyBox) != 0};
  // The start is read with the beats per bar of the meter captured when the dialog opened.
  edit.start = uint32_t(ReadSequenceEventPlace(ReadFields(w), d->meter.beatsPerBar, &edit.length));
  RunUndoableEditForCurrentTrack(EditSequenceEvent, &edit);
  MarkEditorPanesDirty();
  InvalidateEditorWindow();
  RedrawEventListWindow();
}

}  // namespace

int32_t ReadSequenceEventPlace(const SequenceEventFields& f, int32_t beatsPerBar, uint32_t* length) {
  // Fields are 1-based, so bar 1, beat 1 becomes bar 0, beat 0. The start is never below tick 1.
  int32_t bar = std::clamp(f.bar - 1, 0, kSequenceMaxBar);
  int32_t beat = std::clamp(f.beat - 1, 0, std::max(beatsPerBar, 1));
  int32_t start = std::max(BarBeatTickToTick(bar, beat, std::max(f.tick, 0)), 1);
  // The length uses gConductorState and is worked in 64 bits, so large field values cannot
  // overflow before the clamp to 1..kLongestSequence. Example: 1 bar, 1 beat and 100 ticks at 1920
  // and 480 give 2500.
  int64_t n = int64_t(f.bars) * gConductorState.ticksPerBar + int64_t(f.beats) * gConductorState.ticksPerBeat + f.ticks;
  if (length) *length = uint32_t(std::clamp<int64_t>(n, 1, kLongestSequence));
  return start;
}

void StepSequenceEventField(ControlRef control, ControlPartCode part) {
  SequenceDialog* d = gOpenSequenceDialog;
  if (!d) return;
  int32_t focus = int32_t(gDialogFocusItem);
  // The ranges follow the dialog's meter: beats run 1..beatsPerBar, ticks 0..ticksPerBeat - 1,
  // bars from 0, and the bar field 1..kSequenceMaxBar.
  int32_t perBar = std::max(d->meter.beatsPerBar, 1), perBeat = std::max(d->meter.ticksPerBeat, 1);
  int32_t min = 1, max = kSequenceMaxBar;
  switch (focus) {
    case kSequenceBeatField: max = perBar; break;
    case kSequenceTickField: min = 0, max = perBeat - 1; break;
    case kSequenceBarsField: min = 0; break;
    case kSequenceBeatsField: min = 0, max = perBar; break;
    case kSequenceTicksField: min = 0, max = perBeat - 1; break;
    default: break;
  }
  StepDialogArrowField64(control, part, min, max, focus);
}

uint32_t RunSequenceEventDialog(int32_t offset) {
  uint8_t* event = EventAtOffset(offset);
  // An offset that does not hold a sequence reference returns 0 without showing a dialog.
  if (!event || SeqEventKind(event) != kKindSequenceRef) return 0;
  SequenceDialog d{};
  d.offset = offset;
  // The child index is stored big-endian in the event.
  d.ref = ReadU16BE(event + kEventChildIndex);
  uint32_t command = 0;
  if (CreateNibDialog("sevent", &d.base, HandleSequenceEventDialogEvent, kSequenceHelpId) == noErr) {
    NewNibDialogEventUPP(&d.base);
    // The colour is reset first so that no colour from an earlier dialog carries over.
    gSwatchColour = RGBColor{};
    ReadChildSongColor(d.ref, &gSwatchColour);
    FillSequenceDialog(&d, event);
    InstallSwatch(d.base.window);
    gDialogFocusItem = kSequenceBarField;
    // This is set before the arrows get their action and cleared after the edit, so
    // StepSequenceEventField acts only while a dialog runs.
    gOpenSequenceDialog = &d;
    ControlRef arrows = nullptr;
    if (FindDialogView(d.base.window, kSequenceArrows, &arrows) == noErr)
      SetDialogControlAction(&d.base, arrows, StepSequenceEventField);
    RunNibDialogModal(&d.base, kSequenceBarField, TrackNibDialogCursor);
    command = d.base.endCommand;
    // Cancel and Open apply nothing.
    if (command == kHICommandOK || command == kSequenceAddCommand || command == kSequenceDeleteCommand)
      ApplySequenceEdit(&d, command);
    gOpenSequenceDialog = nullptr;
  }
  // The dialog is disposed whether or not its creation succeeded.
  DisposeNibDialog(&d.base);
  // The child opens only after the dialog is gone. The return value is the closing command, or 0
  // when the dialog could not be created.
  if (command == kSequenceOpenCommand) OpenChildSequence(d.ref / 4);
  return command;
}
