// Editing the conductor list: the edit copy of one record with its time split into bar, beat
// and tick (the event list's time fields), the value fields of each kind with their limits,
// the write-back of the copy as one undoable step (in place, or taken out and inserted at its
// new tick), the insert of a new record of a kind at the time selection, and the header's
// fields: the song's initial meter, tempo and key, which live in the song header, not in the
// map. Every field applies its value at once.
#pragma once

#include <cstdint>

#include "editing/event_list/event_list_edit.h"
#include "platform/memory/mac_types.h"
#include "song/conductor/conductor_map.h"

// Row fields: the time fields are the event list's (kEventFieldBar, Beat, Tick); the value
// fields by kind.
enum : int16_t {
  kConductorFieldNumerator = 20,  // meter: beats per bar 1..64, the beat length kept
  kConductorFieldDenominator,     // meter: 1..64, through the meter routine
  kConductorFieldTempo,           // tempo: 120..4500 tenths of a beat per minute
  kConductorFieldTonic,           // key: the tonic as a note, stored as a spelled pitch class
  kConductorFieldMode,            // key: a click toggles major and minor
  kConductorFieldVolume,          // master volume: 0..127
};

// The edit open on one record of the current song's map (in memory only).
struct ConductorListEdit {
  bool open = false;
  uint8_t copy[kConductorRecordSize] = {};
  int32_t offset = -1;  // the record's byte offset in the map
  int32_t row = -1;
  int32_t bar = 1, beat = 1, tick = 0;  // bar and beat from 1
  int32_t code[5] = {};                 // the time as time code: hours to subframes
};
extern ConductorListEdit gConductorListEdit;

// Opens the edit on the map's record at offset; false when no listed record lies there.
bool OpenConductorListEdit(int32_t offset, int32_t row);
void CloseConductorListEditCopy();
// The field a click in column opens on a record of kind; kEventFieldNone for none.
int16_t FindConductorListField(uint8_t kind, int16_t column);
// The field's limits (the time fields by the meter at the record); width in characters.
EventListFieldSpec GetConductorListFieldSpec(const ConductorListEdit& edit, int16_t field);
int32_t GetConductorListFieldValue(const ConductorListEdit& edit, int16_t field);
// Stores the value, held within the field's limits, into the edit (the mode field toggles).
void SetConductorListFieldValue(ConductorListEdit* edit, int16_t field, int32_t value);
// Writes the edit back as one undoable step: in place when its tick is unchanged, else taken
// out (its selection kept) and inserted at its new tick; the song's end follows, a tempo
// re-times the markers, a meter re-times what follows it. 1 when the step ran, 0 when the
// record is gone or nothing could be kept for undo.
int32_t ApplyConductorListEdit(ConductorListEdit* edit);

// Insert choices of the kind pop-up.
enum : int16_t { kInsertTempoRecord = 1, kInsertKeyRecord, kInsertMeterRecord, kInsertVolumeRecord };
// Inserts a new record at tick (at least 2: tick 1 is the song's initial values) as one
// undoable step: tempo 110.0, key C major, meter 4/4, or the master volume in force there.
// paramErr for another choice, nothing changed.
OSErr InsertConductorRecordOfKind(int16_t choice, int32_t tick);

// The header's fields, by the views of the window: 3 the initial meter's beats per bar, 4 its
// denominator, 5 the initial tempo in tenths, 6 the initial key's tonic (pitch class), 7 its
// mode (1 minor).
enum : int16_t {
  kConductorHeaderNumerator = 3,
  kConductorHeaderDenominator = 4,
  kConductorHeaderTempo = 5,
  kConductorHeaderTonic = 6,
  kConductorHeaderMode = 7,
};
int32_t GetConductorHeaderValue(int16_t view);
// The value the little arrows give from value: the denominator's power of two moves by delta
// (4 -> 8 -> 16, 4 -> 2 -> 1, within 1..64), the tempo by delta tenths within 120..4500, the
// tonic by delta semitones within 0..127, the numerator within 1..64.
int32_t StepConductorHeaderValue(int16_t view, int32_t value, int32_t delta);
// Applies a typed or stepped value to the song's initial values as one undoable step: the
// meter rebuilt from tick 1 (the numerator keeps the beat length), the tempo clamped to
// 120..4500 with the markers re-timed, the key spelled from the tonic in the current mode;
// the mode view toggles major and minor, spelling value as the tonic (a pitch class). 1 when
// the step ran.
int32_t SetConductorHeaderValue(int16_t view, int32_t value);
// The header's check box of the song's repeat (the song ends at its end tick and plays again
// from its start): boxValue is what the box shows; the bit is set when it shows 0 and cleared
// otherwise, the song marked modified and the main editor drawn again.
void ToggleSongRepeatFromBox(int16_t boxValue);
bool IsSongRepeatOn();
