// Editing one event of the event list in place: the edit copy an open edit works on, the
// fields a click opens by kind and column with their ranges and the field that follows each
// (the number fields of the shell read the typed text; a note field also takes a note name),
// and the write-back of the copy into the current track as one undoable step.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"
#include "song/events/seq_event.h"

enum EventListField : int16_t {
  kEventFieldNone = -1,
  kEventFieldBar = 0,
  kEventFieldBeat,
  kEventFieldTick,
  kEventFieldChannel,
  kEventFieldNote,       // note and polyphonic pressure: data byte 1 as a note
  kEventFieldVelocity,   // note: data byte 2 (its top bit is kept)
  kEventFieldRelease,    // note: data byte 3
  kEventFieldDuration,   // note: 16-bit duration
  kEventFieldData2,      // polyphonic pressure, controller value: data byte 2
  kEventFieldController, // controller number: data byte 1
  kEventFieldProgram,    // program: data byte 1, shown from the program base
  kEventFieldPressure,   // channel pressure: data byte 1
  kEventFieldBend,       // pitch bend: -8192..8191 over data bytes 1 and 2
  kEventFieldLongLength, // long event: 24-bit length
  kEventFieldHours,      // time code from the song start: hours 0..31
  kEventFieldMinutes,
  kEventFieldSeconds,
  kEventFieldFrames,     // 0..29; at least 2 at second 0 of a dropped minute of drop-frame
  kEventFieldSubframes,  // 0..79; then as the tick field
  kEventFieldControllerName,  // named controller: chosen from the controller pop-up
  kEventFieldPatchName,       // program with patch names: chosen from the patch-name pop-up
  kEventFieldCount,
};
// The highest bar a bar field takes.
constexpr int32_t kEventListMaxBar = 9999;
// The digits a bar field takes.
constexpr int32_t kEventListBarWidth = 4;
// Not a field: the edit is written back.
constexpr int16_t kEventFieldApply = 100;

// The edit open on one event of the current track (in memory only).
struct EventListEdit {
  bool open = false;
  uint8_t copy[kLongEventSize] = {};  // the edited record's first 14 bytes
  int32_t offset = -1;                // the event's byte offset in the current track's list
  int32_t row = -1;                   // its visible row
  uint8_t channel = 0;
  int32_t bar = 1, beat = 1, tick = 0; // bar and beat from 1
  bool timeCode = false;              // the time is edited as time code (the fields below)
  int32_t code[5] = {};               // hours, minutes, seconds, frames, subframes
  int32_t programBase = 0;            // 1 when the track's instrument counts programs from 1
  // The track the edit was opened on (its song, and its number in it) and the record as it was
  // then: the edit is written only there, and only while the record at offset is still it.
  Handle song = nullptr;
  int32_t track = 0;
  uint8_t original[kLongEventSize] = {};
};
extern EventListEdit gEventListEdit;

// A field's limits, its text width in digits, the column it lies in and what follows it.
struct EventListFieldSpec {
  int16_t field = kEventFieldNone;
  int16_t column = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;
  int16_t width = 0;
  int16_t next = kEventFieldApply;
};

// Opens the edit on the event at offset of the current track's list: the copy, its channel
// and its time split by the meter map. False for an offset that holds no event.
bool OpenEventListEdit(int32_t offset, int32_t row, int32_t programBase);
void CloseEventListEditCopy();
// The field a click in column opens on event (a named controller or a program of a track
// with patch names opens a pop-up field); kEventFieldNone for none.
int16_t FindEventListField(const uint8_t* event, int16_t column);
// Fields chosen from a pop-up, not typed.
bool IsEventListPopUpField(int16_t field);
// The limits of the time fields (bar, beat and tick) for a record at tick, by the meter there
// (the tick field takes ticks per beat, the next beat); afterTick follows the tick field.
// Shared with the conductor list, whose rows have the same time fields.
EventListFieldSpec GetEventListTimeFieldSpec(int16_t field, uint32_t tick, int16_t afterTick);
// The time field a click in time column opens: bar, beat and tick, or with the columns laid
// out for time code hours to subframes; kEventFieldNone outside the time columns.
int16_t FindEventListTimeField(int16_t column);
// The limits of a time-code field, code holding the fields as they stand (the frames of drop
// frame depend on the minutes and seconds); afterSubframes follows the subframes.
EventListFieldSpec GetEventListTimeCodeFieldSpec(int16_t field, const int32_t code[5], int16_t afterSubframes);
// The tick of time-code fields (from the song start, through the tempo map), at least 1.
uint32_t EventListTimeCodeToTick(const int32_t code[5]);
// A tick split by the meter map into the time fields: bar and beat from 1, tick in the beat;
// and back: the tick of bar and beat (from 1) and tick within the beat, at least 1.
void SplitEventListTick(uint32_t tick, int32_t* bar, int32_t* beat, int32_t* inBeat);
uint32_t EventListFieldsToTick(int32_t bar, int32_t beat, int32_t tick);
// The field's limits for the open edit (the beat and tick by the meter at the event).
EventListFieldSpec GetEventListFieldSpec(const EventListEdit& edit, int16_t field);
int32_t GetEventListFieldValue(const EventListEdit& edit, int16_t field);
// Stores the value, held within the field's limits, into the edit.
void SetEventListFieldValue(EventListEdit* edit, int16_t field, int32_t value);
// The tick the edit's time fields give (bar, beat and tick, or time code; at least 1).
uint32_t GetEventListEditTick(const EventListEdit& edit);
// Writes the edit back into the current track as one undoable step ("Event Change"): in place
// when its tick is unchanged, else taken out and inserted after the events of its new tick;
// the track end grows to hold it, the song is marked modified and the windows redrawn. 1
// when the step ran, 0 when the event is gone or nothing could be kept for undo.
int32_t ApplyEventListEdit(EventListEdit* edit);
