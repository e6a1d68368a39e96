/*
 * Keeps one in-place edit of an event-list record in gEventListEdit. OpenEventListEdit copies the
 * record's first bytes and splits its tick into both bar, beat and tick and time code. The field
 * functions map a clicked column to a field, then read, bound and store its value in the copy.
 * ApplyEventListEdit writes the copy back, but only while the edit's song and track are current
 * and the record at the stored offset still matches the snapshot in original. WriteEditBack runs
 * inside the undoable step and refreshes offset and original, so a later apply is checked against
 * what was written.
 */
#include "editing/event_list/event_list_edit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "editing/event_list/event_list_rows.h"
#include "editing/event_list/event_list_state.h"
#include "editing/transforms/event_dialog_fields.h"
#include "platform/memory/memory.h"
#include "mixer/outputs/patch_choice.h"
#include "song/conductor/tempo_tables.h"
#include "sequencer/clock/time_code_format.h"
#include "song/conductor/conductor_time.h"
#include "song/conductor/conductor_map.h"
#include "song/events/event_lists.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/track_length.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

// The single edit shared by every function below; OpenEventListEdit resets it whole each time.
EventListEdit gEventListEdit;

namespace {

// Undo kind set for the write-back step, so the step is labelled as an event change.
constexpr int32_t kUndoKindEventChange = 25;
// Upper bound of the long-length field, the largest 24-bit value.
constexpr int32_t kMaxLongLength = 0xFFFFFF;

// Relies on the channel kinds lying in one contiguous range from note to pitch bend.
bool IsChannelKind(uint8_t kind) { return kind >= kKindNote && kind <= kKindPitchBend; }

// The field after the channel, by kind.
int16_t FirstDataField(uint8_t kind) {
  switch (kind) {
    case kKindNote:
    case kKindPolyPressure: return kEventFieldNote;
    case kKindController: return kEventFieldController;
    case kKindProgram: return kEventFieldProgram;
    case kKindChannelPressure: return kEventFieldPressure;
    case kKindPitchBend: return kEventFieldBend;
    default: return kEventFieldApply;
  }
}

// A sequence reference goes from the tick straight to its length, channel kinds to their channel,
// and all other kinds end the edit.
int16_t FieldAfterTick(uint8_t kind) {
  if (kind == kKindSequenceRef) return kEventFieldLongLength;
  return IsChannelKind(kind) ? int16_t(kEventFieldChannel) : int16_t(kEventFieldApply);
}

// Null when there is no list, the offset is negative, a short record would not fit, the record's
// length does not fit in the rest of the list (length 0), or the record's time is 0.
uint8_t* EventAtOffset(int32_t offset) {
  Handle list = GetCurrentTrackEventList();
  if (!list || offset < 0 || offset + kShortEventSize > GetHandleSize(list)) return nullptr;
  uint8_t* e = reinterpret_cast<uint8_t*>(HandleData(list)) + offset;
  uint32_t length = SeqEventLengthWithin(e, uint32_t(GetHandleSize(list) - offset));
  return length == 0 || SeqEventTime(e) == 0 ? nullptr : e;
}

// The edit's own track is the current one: the track it was opened on, in the same song.
bool IsEditsTrackCurrent(const EventListEdit& edit) {
  return edit.song == gCurrentSongHandle && HasValidCurrentTrack() && gCurrentTrack[kTrackNumber] == edit.track;
}

// The record at the edit's offset is still the one the edit was opened on (its selection and
// marks aside): a list changed meanwhile may hold another event there.
bool IsOriginalRecord(const EventListEdit& edit, const uint8_t* event) {
  // Only the first 14 bytes are compared, the same span the edit copies.
  uint32_t length = std::min<uint32_t>(GetSeqEventLength(event), kLongEventSize);
  uint32_t was = std::min<uint32_t>(GetSeqEventLength(edit.original), kLongEventSize);
  if (length != was) return false;
  // The flags byte is skipped so that selecting or marking the record meanwhile does not block the
  // write.
  for (uint32_t k = 0; k < length; ++k)
    if (k != kEventFlags && event[k] != edit.original[k]) return false;
  return true;
}

// The record with the edit's tick and status: in place, or moved after the events of its new
// tick (14-byte kinds with the kind marker 1 and no selection or marks).
int32_t WriteEditBack(void* context) {
  auto* edit = static_cast<EventListEdit*>(context);
  uint8_t* event = EventAtOffset(edit->offset);
  if (!event || BeginTrackEdit() != noErr) return 0;
  SetCurrentUndoKind(kUndoKindEventChange);
  uint32_t length = GetSeqEventLength(event);
  // Records longer than 14 bytes keep their tail; only the edited head is overwritten.
  uint32_t copied = std::min<uint32_t>(length, kLongEventSize);
  uint32_t tick = SeqEventTime(edit->copy);
  if (tick == SeqEventTime(event)) {
    std::memcpy(event, edit->copy, copied);
  } else {
    // The whole record is copied out first because RemoveEventAt invalidates event, which points
    // into the list's data.
    std::vector<uint8_t> record(event, event + length);
    std::memcpy(record.data(), edit->copy, copied);
    record[kEventFlags] &= uint8_t(~(kEventSelected | kEventMarks));
    // A moved 14-byte record gets the long kind marker written explicitly rather than keeping
    // whatever the copy held.
    if (length == kLongEventSize) record[kEventKindMarker] = kLongMarker;
    RemoveEventAt(event, GetCurrentTrackEventList());
    InsertEventBytes(tick, record.data(), int32_t(length));
    // The new position is taken from the insert, since the record may now sit elsewhere in the
    // list.
    edit->offset = gEventInsertOffset;
  }
  EndTrackEdit();
  // The snapshot is refreshed from the written bytes so a second apply on the same open edit
  // passes IsOriginalRecord.
  if (uint8_t* written = EventAtOffset(edit->offset))
    std::memcpy(edit->original, written, std::min<uint32_t>(GetSeqEventLength(written), kLongEventSize));
  // Grows the track end to the record's last tick, which for a note or long event lies past its
  // start.
  TrackLengthAtLeast(RecordLastTick(edit->copy));
  return 1;
}

}  // namespace

// Fails only when the offset holds no event; on success every field is set afresh from the record
// and the current track.
bool OpenEventListEdit(int32_t offset, int32_t row, int32_t programBase) {
  uint8_t* event = EventAtOffset(offset);
  if (!event) return false;
  EventListEdit& e = gEventListEdit;
  // Reset first so that bytes of copy and original past a short record's length are zero, keeping
  // the later comparison consistent.
  e = EventListEdit();
  std::memcpy(e.copy, event, std::min<uint32_t>(GetSeqEventLength(event), kLongEventSize));
  std::memcpy(e.original, e.copy, kLongEventSize);
  e.song = gCurrentSongHandle;
  e.track = gCurrentTrack[kTrackNumber];
  e.offset = offset;
  e.row = row;
  e.channel = EventChannel(event);
  e.programBase = programBase;
  // Both time forms are filled whatever the mode, so the time-code fields already show the event's
  // own time when time code is in use.
  SplitEventListTick(SeqEventTime(event), &e.bar, &e.beat, &e.tick);
  e.timeCode = gEventListState.timeCode != 0;
  SplitTickToTimeCode(SeqEventTime(event), e.code);
  e.open = true;
  return true;
}

// Only clears the open flag; the copy and snapshot stay as they were.
void CloseEventListEditCopy() { gEventListEdit.open = false; }

// In time code the five time columns map in order to hours through subframes, for example the
// fourth gives frames. Otherwise only the columns up to the tick column map to bar, beat and tick.
int16_t FindEventListTimeField(int16_t column) {
  if (column < kEventListHoursColumn || column > kEventListSubframesColumn) return kEventFieldNone;
  if (gEventListState.timeCode) return int16_t(kEventFieldHours + column - kEventListHoursColumn);
  return column <= kEventListTickColumn ? int16_t(kEventFieldBar + column - kEventListBarColumn) : int16_t(kEventFieldNone);
}

EventListFieldSpec GetEventListTimeCodeFieldSpec(int16_t field, const int32_t code[5], int16_t afterSubframes) {
  // Highest value of hours, minutes, seconds, frames and subframes, in that order; every field is
  // two digits wide.
  static constexpr int32_t kHighest[5] = {31, 59, 59, 29, 79};
  int32_t k = field - kEventFieldHours;
  if (k < 0 || k > 4) return {};
  int32_t lowest = 0;
  constexpr uint8_t kDropFrameRate = 2;
  // In drop-frame, frames 0 and 1 do not exist at second 0 of a minute that is not a multiple of
  // ten. So 00:01:00 starts at frame 2, while 00:10:00 starts at frame 0.
  if (field == kEventFieldFrames && gSmpteRateCode == kDropFrameRate && code[2] == 0 && code[1] % 10 != 0) lowest = 2;
  int16_t next = k == 4 ? afterSubframes : int16_t(field + 1);
  return {field, int16_t(kEventListHoursColumn + k), lowest, kHighest[k], 2, next};
}

uint32_t EventListTimeCodeToTick(const int32_t code[5]) {
  TimeCodeFields f;
  uint8_t* parts[5] = {&f.hours, &f.minutes, &f.seconds, &f.frames, &f.subframes};
  // Each part is held to a byte before conversion; a negative value becomes 0.
  for (int32_t k = 0; k < 5; ++k) *parts[k] = uint8_t(std::clamp(code[k], 0, 255));
  uint32_t time = TimecodeToSubframes(f);
  // Time code counts from the song start, so times before the start offset fall to 0 rather than
  // wrapping.
  time = time > gSongStartOffset ? time - gSongStartOffset : 0;
  if (!gCurrentSong) return 1;
  ConductorState state;
  int64_t tick = SubframesToTickExact(double(time), &state, gCurrentSong);
  // The tick is kept at least 1 and within a signed 32-bit range.
  return uint32_t(std::clamp<int64_t>(tick, 1, INT32_MAX));
}

bool IsEventListPopUpField(int16_t field) { return field == kEventFieldControllerName || field == kEventFieldPatchName; }

int16_t FindEventListField(const uint8_t* event, int16_t column) {
  uint8_t kind = SeqEventKind(event);
  // Time columns are checked first, so no kind-specific rule applies there.
  if (column >= kEventListHoursColumn && column <= kEventListSubframesColumn) return FindEventListTimeField(column);
  // A named controller takes its value in the length column, and any other data column opens the
  // controller pop-up.
  if (IsEventListNamedController(event) && column >= kEventListData1Column)
    return column == kEventListLengthColumn ? int16_t(kEventFieldData2) : int16_t(kEventFieldControllerName);
  // A program opens the patch-name pop-up only when the current track has patch names for the
  // event's channel; otherwise it falls through to the numeric program field.
  if (kind == kKindProgram && column == kEventListData1Column && HasValidCurrentTrack() &&
      HasTrackPatchNames(gCurrentTrack, EventChannel(event)))
    return kEventFieldPatchName;
  switch (column) {
    case kEventListChannelColumn: return IsChannelKind(kind) ? int16_t(kEventFieldChannel) : int16_t(kEventFieldNone);
    case kEventListData1Column: {
      int16_t f = FirstDataField(kind);
      return f == kEventFieldApply ? int16_t(kEventFieldNone) : f;
    }
    case kEventListData2Column:
      if (kind == kKindNote) return kEventFieldVelocity;
      if (kind == kKindPolyPressure || kind == kKindController) return kEventFieldData2;
      return kind == kKindPitchBend ? int16_t(kEventFieldBend) : int16_t(kEventFieldNone);
    case kEventListData3Column: return kind == kKindNote ? int16_t(kEventFieldRelease) : int16_t(kEventFieldNone);
    case kEventListLengthColumn:
      if (kind == kKindNote) return kEventFieldDuration;
      return kind == kKindSequenceRef ? int16_t(kEventFieldLongLength) : int16_t(kEventFieldNone);
    default: return kEventFieldNone;
  }
}

// The meter at the record's tick bounds the beat and tick. The tick's maximum equals ticks per
// beat itself.
EventListFieldSpec GetEventListTimeFieldSpec(int16_t field, uint32_t tick, int16_t afterTick) {
  EventMeter meter = GetEventMeter(tick);
  switch (field) {
    case kEventFieldBar: return {field, kEventListBarColumn, 1, kEventListMaxBar, 4, kEventFieldBeat};
    case kEventFieldBeat: return {field, kEventListBeatColumn, 1, meter.beatsPerBar, 2, kEventFieldTick};
    case kEventFieldTick: return {field, kEventListTickColumn, 0, meter.ticksPerBeat, 3, afterTick};
    default: return {};
  }
}

void SplitEventListTick(uint32_t tick, int32_t* bar, int32_t* beat, int32_t* inBeat) {
  // The tick is clamped to the signed range before conversion, then the zero-based bar and beat
  // are shown from 1.
  TickToBarBeatTick(int32_t(std::min<uint32_t>(tick, INT32_MAX)), bar, beat, inBeat);
  ++*bar;
  ++*beat;
}

uint32_t EventListFieldsToTick(int32_t bar, int32_t beat, int32_t tick) {
  // The inverse of SplitEventListTick; a result below 1, as from a bar of 0, becomes tick 1.
  return uint32_t(std::max(1, BarBeatTickToTick(bar - 1, beat - 1, tick)));
}

EventListFieldSpec GetEventListFieldSpec(const EventListEdit& edit, int16_t field) {
  uint8_t kind = SeqEventKind(edit.copy);
  switch (field) {
    case kEventFieldBar:
    case kEventFieldBeat:
    // The field after the tick depends on the kind, matching FieldAfterTick.
    case kEventFieldTick: return GetEventListTimeFieldSpec(field, SeqEventTime(edit.copy), FieldAfterTick(kind));
    case kEventFieldHours:
    case kEventFieldMinutes:
    case kEventFieldSeconds:
    case kEventFieldFrames:
    case kEventFieldSubframes: return GetEventListTimeCodeFieldSpec(field, edit.code, FieldAfterTick(kind));
    case kEventFieldChannel: return {field, kEventListChannelColumn, 1, 16, 2, FirstDataField(kind)};
    case kEventFieldNote:
      return {field, kEventListData1Column, 0, 127, 4,
              kind == kKindNote ? int16_t(kEventFieldVelocity) : int16_t(kEventFieldData2)};
    case kEventFieldVelocity: return {field, kEventListData2Column, 0, 127, 3, kEventFieldRelease};
    case kEventFieldRelease: return {field, kEventListData3Column, 0, 127, 3, kEventFieldDuration};
    case kEventFieldDuration: return {field, kEventListLengthColumn, 0, 65535, 8, kEventFieldApply};
    case kEventFieldData2:
      // A named controller's value sits in the length column, as FindEventListField places it.
      if (IsEventListNamedController(edit.copy)) return {field, kEventListLengthColumn, 0, 127, 3, kEventFieldApply};
      return {field, kEventListData2Column, 0, 127, 3, kEventFieldApply};
    case kEventFieldControllerName: return {field, kEventListData1Column, 0, 127, 4, kEventFieldApply};
    case kEventFieldPatchName: return {field, kEventListData1Column, 0, 127, 3, kEventFieldApply};
    case kEventFieldController: return {field, kEventListData1Column, 0, 127, 4, kEventFieldData2};
    case kEventFieldProgram:
      // The range follows the program base, so with base 1 programs run from 1 to 128.
      return {field, kEventListData1Column, edit.programBase, edit.programBase + 127, 3, kEventFieldApply};
    case kEventFieldPressure: return {field, kEventListData1Column, 0, 127, 4, kEventFieldApply};
    // Signed around the centre, six characters wide to hold a minus sign and four digits.
    case kEventFieldBend: return {field, kEventListData1Column, -kPitchBendCentre, kPitchBendCentre - 1, 6, kEventFieldApply};
    case kEventFieldLongLength: return {field, kEventListLengthColumn, 0, kMaxLongLength, 8, kEventFieldApply};
    default: return {};
  }
}

int32_t GetEventListFieldValue(const EventListEdit& edit, int16_t field) {
  const uint8_t* c = edit.copy;
  switch (field) {
    case kEventFieldBar: return edit.bar;
    case kEventFieldBeat: return edit.beat;
    case kEventFieldTick: return edit.tick;
    case kEventFieldHours:
    case kEventFieldMinutes:
    case kEventFieldSeconds:
    case kEventFieldFrames:
    // The time-code fields are contiguous, so the offset from hours indexes code.
    case kEventFieldSubframes: return edit.code[field - kEventFieldHours];
    // Stored zero-based and shown from 1.
    case kEventFieldChannel: return edit.channel + 1;
    case kEventFieldNote:
    case kEventFieldController:
    case kEventFieldControllerName:
    case kEventFieldPatchName:
    // Data bytes are read as 7 bits, ignoring any top bit in the stored byte.
    case kEventFieldPressure: return c[kEventData1] & 0x7F;
    case kEventFieldVelocity:
    case kEventFieldData2: return c[kEventData2] & 0x7F;
    case kEventFieldRelease: return c[kEventData3] & 0x7F;
    case kEventFieldDuration: return GetNoteDuration(c);
    case kEventFieldProgram: return (c[kEventData1] & 0x7F) + edit.programBase;
    // Joins the two 7-bit bytes into 14 bits and centres them. With a centre of 8192, bytes 0 and
    // 64 give 0 + 8192 - 8192 = 0.
    case kEventFieldBend: return (c[kEventData1] & 0x7F) + 128 * (c[kEventData2] & 0x7F) - kPitchBendCentre;
    case kEventFieldLongLength: return int32_t(GetEventLongDuration(c));
    default: return 0;
  }
}

void SetEventListFieldValue(EventListEdit* edit, int16_t field, int32_t value) {
  // Unknown fields are ignored, and every value is first held to the field's limits, so the byte
  // stores below cannot overflow.
  EventListFieldSpec layout = GetEventListFieldSpec(*edit, field);
  if (layout.field == kEventFieldNone) return;
  value = std::clamp(value, layout.minimum, layout.maximum);
  uint8_t* c = edit->copy;
  switch (field) {
    // Time fields change only the edit's own fields; the copy's tick is set when the edit is
    // applied.
    case kEventFieldBar: edit->bar = value; break;
    case kEventFieldBeat: edit->beat = value; break;
    case kEventFieldTick: edit->tick = value; break;
    case kEventFieldHours:
    case kEventFieldMinutes:
    case kEventFieldSeconds:
    case kEventFieldFrames:
    case kEventFieldSubframes: edit->code[field - kEventFieldHours] = value; break;
    case kEventFieldChannel: edit->channel = uint8_t(value - 1); break;
    case kEventFieldNote:
    case kEventFieldController:
    case kEventFieldControllerName:
    case kEventFieldPatchName:
    case kEventFieldPressure: c[kEventData1] = uint8_t(value); break;
    // The velocity byte's top bit is preserved; only the low seven bits take the value.
    case kEventFieldVelocity: c[kEventData2] = uint8_t((c[kEventData2] & kVelocityTopBit) | value); break;
    case kEventFieldData2: c[kEventData2] = uint8_t(value); break;
    case kEventFieldRelease: c[kEventData3] = uint8_t(value); break;
    case kEventFieldDuration: SetNoteDuration(c, uint16_t(value)); break;
    case kEventFieldProgram: c[kEventData1] = uint8_t(value - edit->programBase); break;
    case kEventFieldBend:
      // Splits the centred value into two 7-bit bytes. Value 0 becomes 8192, giving byte 1 = 0 and
      // byte 2 = 64.
      c[kEventData1] = uint8_t((value + kPitchBendCentre) & 0x7F);
      c[kEventData2] = uint8_t(((value + kPitchBendCentre) >> 7) & 0x7F);
      break;
    case kEventFieldLongLength: SetEventLongDuration(c, uint32_t(value)); break;
    default: break;
  }
}

uint32_t GetEventListEditTick(const EventListEdit& edit) {
  if (!edit.timeCode) return EventListFieldsToTick(edit.bar, edit.beat, edit.tick);
  // Time code shows a tick to the subframe: fields left as they were keep the event's tick.
  int32_t shown[kTimeCodeFieldCount];
  // The event's tick is split again and compared with the fields, because converting unchanged
  // time code back could give a slightly different tick.
  SplitTickToTimeCode(SeqEventTime(edit.copy), shown);
  if (std::equal(shown, shown + kTimeCodeFieldCount, edit.code)) return std::max<uint32_t>(SeqEventTime(edit.copy), 1);
  return EventListTimeCodeToTick(edit.code);
}

int32_t ApplyEventListEdit(EventListEdit* edit) {
  // Refuses when the current song or track is not the one the edit was opened on.
  if (!IsEditsTrackCurrent(*edit)) return 0;
  uint8_t* event = EventAtOffset(edit->offset);
  // Refuses when the record at the offset was removed or replaced since opening.
  if (!event || !IsOriginalRecord(*edit, event)) return 0;
  uint8_t kind = SeqEventKind(event);
  // Only channel kinds carry the channel in the status byte's low four bits.
  if (IsChannelKind(kind)) edit->copy[kEventStatus] = uint8_t(kind | (edit->channel & 0x0F));
  SetSeqEventTime(edit->copy, GetEventListEditTick(*edit));
  // Returns 0 when the undoable step did not run, skipping the modified mark and redraws.
  if (!RunUndoableEditForCurrentTrack(WriteEditBack, edit)) return 0;
  SetSongModified();
  UpdateSongEnd();
  InvalidateEditorWindow();
  RedrawEventListWindow();
  return 1;
}
