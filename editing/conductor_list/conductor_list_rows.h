// What the conductor list shows of the current song's conductor map: one row per meter,
// tempo, key-signature and master-volume record in time order (records of other kinds are
// not listed; the end record ends the list), each row's texts in the event list's columns,
// and the selection of records by time range. Main thread; the walks stop at the map's end
// record, which the map's storage keeps inside its block.
#pragma once

#include <cstdint>

#include "editing/event_list/event_list_rows.h"
#include "platform/memory/mac_types.h"

// 'STR#' 140: the kinds' labels (1 meter, 2 tempo, 3 key, 4 master volume) and the header's
// texts.
constexpr int16_t kConductorListTextsId = 140;
enum : int16_t {
  kConductorMeterText = 1,
  kConductorTempoText = 2,
  kConductorKeyText = 3,
  kConductorVolumeText = 4,
  kConductorInsertText = 5,
  kConductorInitialText = 6,
  kConductorKindTitle = 7,
  kConductorRepeatText = 8,
};
// Item n of 'STR#' 140 (empty when missing), in a buffer of its own.
ConstStringPtr GetConductorListText(int16_t n);

// Meter, tempo, key signature and master volume are listed.
bool IsListedConductorRecord(const uint8_t* record);
// The listed record of row n (from 0) of the current song's map; null past the last.
uint8_t* ConductorRecordAtRow(int32_t row);
int32_t CountConductorListRows();
// The texts of a record's row: its time, its kind's label in the kind column, and its
// values: a meter's beats per bar and its denominator (whole note over ticks per beat), a
// tempo with one decimal, a key's tonic with its mode, a master volume's level.
void FormatConductorListRow(const uint8_t* record, EventListRowText* row);
// The name of a key code's tonic, spelled in that key ("F#", "Bb"), into text.
void GetKeyTonicName(uint8_t key, Str255 text);
// Sets (on) or clears the selection bit of every record with start <= tick < end.
void SelectConductorRecordsInRange(int32_t start, int32_t end, bool on);
