/*
 * Edits conductor-map records from the conductor list window, and the song's initial meter, tempo
 * and key from its header. Opening an edit copies the record, found by its byte offset in the map,
 * into gConductorListEdit together with its bar/beat/tick and time-code fields. The field setters
 * change only that copy, keeping its tick in step with whichever time fields were edited.
 * ApplyConductorListEdit finds the record again by offset and writes the copy back inside
 * RunUndoableEdit, moving it when its tick changed. It then refreshes markers, meter, song end and
 * windows. Inserts and header changes run through undoable edit callbacks in the same way.
 */
#include "editing/conductor_list/conductor_list_edit.h"

#include <algorithm>
#include <cstring>

#include "editing/conductor_list/conductor_list_rows.h"
#include "editing/transforms/event_dialog_fields.h"
#include "platform/memory/memory.h"
#include "song/conductor/conductor_edits.h"
#include "song/conductor/conductor_lock_state.h"
#include "song/conductor/markers.h"
#include "song/conductor/tempo_scaling.h"
#include "song/conductor/timebase.h"
#include "song/events/time_selection.h"
#include "song/model/audio_engine_hooks.h"
#include "song/model/key_codes.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_length.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

ConductorListEdit gConductorListEdit;

namespace {

constexpr int32_t kUndoKindEventChange = 25;
constexpr int32_t kUndoKindInsert = 11;
// No record is inserted at, or moved to, a tick below this one.
constexpr int32_t kFirstInsertTick = 2;
constexpr int32_t kNewTempo = 1100;
constexpr int32_t kMaxDenominator = 64;

// The map is walked rather than indexed. An offset counts only when it is a non-negative multiple
// of the record size, a record starts there before the end marker, and that record is one the list
// shows. The empty map always gives null.
uint8_t* RecordAtOffset(int32_t offset) {
  uint8_t* base = GetConductorMap();
  if (base == gEmptyConductorMap || offset < 0 || offset % kConductorRecordSize != 0) return nullptr;
  for (uint8_t* r = base; ConductorKind(r) != kConductorEnd; r += kConductorRecordSize)
    if (r - base == offset) return IsListedConductorRecord(r) ? r : nullptr;
  return nullptr;
}

// Meter and tempo records get their own undo kinds; every other kind is a plain event change.
int32_t UndoKindOf(uint8_t kind) {
  if (kind == kConductorMeter) return kUndoKindMeterChange;
  return kind == kConductorTempo ? kUndoKindTempoChange : kUndoKindEventChange;
}

// For example, with a whole note of 1920 ticks and a beat of 480 the denominator is 4. A zero or
// negative beat length also gives 4 instead of dividing.
int32_t DenominatorOf(int32_t ticksPerBeat) { return ticksPerBeat > 0 ? gWholeNoteTicks / ticksPerBeat : 4; }

// A meter's denominator set through the meter routine: ticks per beat from it, the bar from
// the beats.
void SetMeterDenominator(uint8_t* record, int32_t denominator) {
  // SetTimeSignature leaves its result in gConductorState, and the record's ticks-per-beat and
  // ticks-per-bar fields are copied from there. The numerator stays the one in the record's flags.
  SetTimeSignature(record[kConductorFlagsOffset] & kConductorBeatsMask, denominator);
  WriteU16BE(record + kConductorValueOffset, uint16_t(gConductorState.ticksPerBeat));
  WriteU16BE(record + kConductorTicksPerBarOffset, uint16_t(gConductorState.ticksPerBar));
}

void SetMeterNumerator(uint8_t* record, int32_t beats) {
  // The selected bit survives and the other flag bits become the beat count. Ticks per bar is the
  // beats times the record's ticks per beat, e.g. 3 × 480 = 1440.
  record[kConductorFlagsOffset] = uint8_t((record[kConductorFlagsOffset] & kConductorSelected) | (beats & kConductorBeatsMask));
  WriteU16BE(record + kConductorTicksPerBarOffset, uint16_t(beats * ConductorValue(record)));
}

// The key code of a tonic pitch class in a mode, spelled as the key dialog spells it.
uint8_t SpellKey(int32_t tonic, bool minor) {
  // SpellPitchClass reads the spelling flags and the typed accidental as globals. They are saved,
  // set for this call (no typed accidental, the requested mode) and restored, so the dialog's own
  // state is left as it was.
  uint16_t flags = gKeySpellingFlags;
  uint8_t typed = gTypedAccidental;
  gTypedAccidental = 0;
  if (minor) gKeySpellingFlags |= kKeySpellingMinor;
  else gKeySpellingFlags &= uint16_t(~kKeySpellingMinor);
  // Folds any tonic into 0..11, e.g. -1 gives 11 and 14 gives 2.
  uint8_t key = SpellPitchClass(((tonic % 12) + 12) % 12);
  gKeySpellingFlags = flags;
  gTypedAccidental = typed;
  return key;
}

// Run by RunUndoableEdit. It returns 0 without changing anything when the offset no longer names a
// listed record.
int32_t WriteEditBack(void* context) {
  auto* edit = static_cast<ConductorListEdit*>(context);
  uint8_t* record = RecordAtOffset(edit->offset);
  if (!record) return 0;
  uint8_t kind = ConductorKind(record);
  SetCurrentUndoKind(UndoKindOf(kind));
  if (kind == kConductorTempo) CallAudioIdleHook();
  int32_t tick = ConductorTick(edit->copy);
  // Tick 1 holds the song's initial values: a record moved there lands at tick 2.
  if (tick != ConductorTick(record) && tick < kFirstInsertTick) {
    tick = kFirstInsertTick;
    WriteI32BE(edit->copy + kConductorTickOffset, tick);
  }
  // An unmoved record is overwritten in place and keeps its position in the map.
  if (tick == ConductorTick(record)) {
    std::memcpy(record, edit->copy, kConductorRecordSize);
    NoteConductorMapChanged();
    return 1;
  }
  // A moved record is deleted and reinserted at its new tick, with the lock state saved and
  // restored around both steps.
  ConductorLockState lock;
  SaveConductorLockState(&lock);
  uint8_t selected = record[kConductorFlagsOffset] & kConductorSelected;
  DeleteConductorRecord(record);
  // The original's selected bit is handed to the insert through gConductorRecordFlag while the
  // copy's own bit is cleared. The flag is set back to 0 afterwards, so later inserts don't pick
  // it up.
  gConductorRecordFlag = selected;
  edit->copy[kConductorFlagsOffset] &= uint8_t(~kConductorSelected);
  InsertConductorRecordAt(edit->copy, tick);
  gConductorRecordFlag = 0;
  RestoreConductorLockState(&lock);
  return 1;
}

struct InsertRequest {
  uint8_t record[kConductorRecordSize];
  int32_t tick;
};

int32_t InsertRecord(void* context) {
  auto* request = static_cast<InsertRequest*>(context);
  SetCurrentUndoKind(kUndoKindInsert);
  if (ConductorKind(request->record) == kConductorTempo) CallAudioIdleHook();
  InsertConductorRecordAt(request->record, request->tick);
  return 1;
}

struct HeaderRequest {
  int16_t view;
  int32_t value;
};

// Loads the state at tick 1, then changes the numerator or the denominator, each clamped. A new
// numerator recomputes ticks per bar from ticks per beat (e.g. 3 × 480 = 1440); a new denominator
// goes through SetTimeSignature. SetMeterAt(1) writes the state back.
void SetInitialMeter(int16_t view, int32_t value) {
  GetConductorStateAt(1);
  ConductorState& s = gConductorState;
  if (view == kConductorHeaderNumerator) {
    s.beatsPerBar = std::clamp(value, 1, kMaxBeatsPerBar);
    s.ticksPerBar = s.beatsPerBar * s.ticksPerBeat;
  } else {
    SetTimeSignature(s.beatsPerBar, std::clamp(value, 1, kMaxDenominator));
  }
  SetMeterAt(1);
}

// Meter and tempo views return with their own undo kinds. Tonic and mode fall through to the key
// path, and any other view returns 0.
int32_t WriteHeaderValue(void* context) {
  const auto* r = static_cast<const HeaderRequest*>(context);
  uint8_t key = gCurrentSong[kSongKey];
  switch (r->view) {
    case kConductorHeaderNumerator:
    case kConductorHeaderDenominator:
      SetCurrentUndoKind(kUndoKindMeterChange);
      SetInitialMeter(r->view, r->value);
      return 1;
    case kConductorHeaderTempo:
      SetCurrentUndoKind(kUndoKindTempoChange);
      CallAudioIdleHook();
      SetTempoAt(std::clamp(r->value, kMinTempo, kMaxTempo), 1);
      return 1;
    // A new tonic keeps the song's current mode.
    case kConductorHeaderTonic: gConductorState.key = SpellKey(r->value, IsMinorKey(key)); break;
    case kConductorHeaderMode: gConductorState.key = SpellKey(r->value, !IsMinorKey(key)); break;
    default: return 0;
  }
  SetCurrentUndoKind(kUndoKindEventChange);
  SetKeySignatureAt(1);
  return 1;
}

}  // namespace

// Returns false when the offset names no listed record. The whole edit is reset first, so nothing
// from an earlier edit survives, and the split time fields are then filled from the record's tick.
bool OpenConductorListEdit(int32_t offset, int32_t row) {
  uint8_t* record = RecordAtOffset(offset);
  if (!record) return false;
  ConductorListEdit& e = gConductorListEdit;
  e = ConductorListEdit();
  std::memcpy(e.copy, record, kConductorRecordSize);
  e.offset = offset;
  e.row = row;
  SplitEventListTick(uint32_t(ConductorTick(record)), &e.bar, &e.beat, &e.tick);
  SplitTickToTimeCode(uint32_t(ConductorTick(record)), e.code);
  e.open = true;
  return true;
}

// Only the open flag is cleared; the copy and its fields stay as they were.
void CloseConductorListEditCopy() { gConductorListEdit.open = false; }

// Time-code columns map through the shared event-list routine. Data 1 holds a meter's numerator, a
// tempo, a key's tonic or a volume. Data 2 and data 3 both hold a meter's denominator or a key's
// mode, and any other pairing has no field.
int16_t FindConductorListField(uint8_t kind, int16_t column) {
  if (column >= kEventListHoursColumn && column <= kEventListSubframesColumn) return FindEventListTimeField(column);
  switch (column) {
    case kEventListData1Column:
      switch (kind) {
        case kConductorMeter: return kConductorFieldNumerator;
        case kConductorTempo: return kConductorFieldTempo;
        case kConductorKey: return kConductorFieldTonic;
        case kConductorMasterVolume: return kConductorFieldVolume;
        default: return kEventFieldNone;
      }
    case kEventListData2Column:
    case kEventListData3Column:
      if (kind == kConductorMeter) return kConductorFieldDenominator;
      return kind == kConductorKey ? int16_t(kConductorFieldMode) : int16_t(kEventFieldNone);
    default: return kEventFieldNone;
  }
}

// These limits are what SetConductorListFieldValue clamps to, e.g. tonic 0..127, mode 0..1,
// denominator 1..kMaxDenominator. Time fields take their specs from the copy's current tick.
EventListFieldSpec GetConductorListFieldSpec(const ConductorListEdit& edit, int16_t field) {
  switch (field) {
    case kEventFieldBar:
    case kEventFieldBeat:
    case kEventFieldTick: return GetEventListTimeFieldSpec(field, uint32_t(ConductorTick(edit.copy)), kEventFieldApply);
    case kEventFieldHours:
    case kEventFieldMinutes:
    case kEventFieldSeconds:
    case kEventFieldFrames:
    case kEventFieldSubframes: return GetEventListTimeCodeFieldSpec(field, edit.code, kEventFieldApply);
    case kConductorFieldNumerator: return {field, kEventListData1Column, 1, kMaxBeatsPerBar, 2, kEventFieldApply};
    case kConductorFieldDenominator: return {field, kEventListData2Column, 1, kMaxDenominator, 2, kEventFieldApply};
    case kConductorFieldTempo: return {field, kEventListData1Column, kMinTempo, kMaxTempo, 6, kEventFieldApply};
    case kConductorFieldTonic: return {field, kEventListData1Column, 0, 127, 4, kEventFieldApply};
    case kConductorFieldMode: return {field, kEventListData2Column, 0, 1, 1, kEventFieldApply};
    case kConductorFieldVolume: return {field, kEventListData1Column, 0, 127, 3, kEventFieldApply};
    default: return {};
  }
}

// The numerator comes from the flags' beat bits, and the denominator is derived from the ticks per
// beat in the value field. Tonic and mode are decoded from the key code in the value's first byte.
int32_t GetConductorListFieldValue(const ConductorListEdit& edit, int16_t field) {
  const uint8_t* c = edit.copy;
  switch (field) {
    case kEventFieldBar: return edit.bar;
    case kEventFieldBeat: return edit.beat;
    case kEventFieldTick: return edit.tick;
    case kEventFieldHours:
    case kEventFieldMinutes:
    case kEventFieldSeconds:
    case kEventFieldFrames:
    case kEventFieldSubframes: return edit.code[field - kEventFieldHours];
    case kConductorFieldNumerator: return c[kConductorFlagsOffset] & kConductorBeatsMask;
    case kConductorFieldDenominator: return DenominatorOf(ConductorValue(c));
    case kConductorFieldTempo:
    case kConductorFieldVolume: return ConductorValue(c);
    case kConductorFieldTonic: return KeyTonic(c[kConductorValueOffset]);
    case kConductorFieldMode: return IsMinorKey(c[kConductorValueOffset]) ? 1 : 0;
    default: return 0;
  }
}

void SetConductorListFieldValue(ConductorListEdit* edit, int16_t field, int32_t value) {
  EventListFieldSpec limits = GetConductorListFieldSpec(*edit, field);
  // A field with no spec is ignored. Others are clamped first, e.g. a denominator of 100 becomes
  // kMaxDenominator.
  if (limits.field == kEventFieldNone) return;
  value = std::clamp(value, limits.minimum, limits.maximum);
  uint8_t* c = edit->copy;
  // The key is read before the switch, so tonic and mode changes start from the record's key as it
  // was.
  uint8_t key = c[kConductorValueOffset];
  switch (field) {
    case kEventFieldBar: edit->bar = value; break;
    case kEventFieldBeat: edit->beat = value; break;
    case kEventFieldTick: edit->tick = value; break;
    case kEventFieldHours:
    case kEventFieldMinutes:
    case kEventFieldSeconds:
    case kEventFieldFrames:
    case kEventFieldSubframes: edit->code[field - kEventFieldHours] = value; break;
    case kConductorFieldNumerator: SetMeterNumerator(c, value); break;
    case kConductorFieldDenominator: SetMeterDenominator(c, value); break;
    case kConductorFieldTempo:
    case kConductorFieldVolume: WriteU16BE(c + kConductorValueOffset, uint16_t(value)); break;
    case kConductorFieldTonic: c[kConductorValueOffset] = SpellKey(value, IsMinorKey(key)); break;
    // The mode field flips the present mode and keeps the tonic; the value itself is not used.
    case kConductorFieldMode: c[kConductorValueOffset] = SpellKey(KeyTonic(key), !IsMinorKey(key)); break;
    default: break;
  }
  // Fields numbered up to kEventFieldTick rebuild the copy's tick from bar, beat and tick, and
  // time-code fields rebuild it from the code. The tick therefore follows whichever set was edited
  // last.
  if (field <= kEventFieldTick) WriteI32BE(c + kConductorTickOffset, int32_t(EventListFieldsToTick(edit->bar, edit->beat, edit->tick)));
  if (field >= kEventFieldHours && field <= kEventFieldSubframes)
    WriteI32BE(c + kConductorTickOffset, int32_t(EventListTimeCodeToTick(edit->code)));
}

int32_t ApplyConductorListEdit(ConductorListEdit* edit) {
  uint8_t* record = RecordAtOffset(edit->offset);
  if (!record || !gCurrentSong) return 0;
  // Kind and new tick are read before the write-back, because a moved record is deleted and
  // reinserted, and this pointer is not used after that.
  uint8_t kind = ConductorKind(record);
  int32_t tick = ConductorTick(edit->copy);
  if (!RunUndoableEdit(WriteEditBack, edit)) return 0;
  SetSongModified();
  if (kind == kConductorTempo) RefreshMarkers(1);
  if (kind == kConductorMeter) ApplyMeterChange(tick);
  UpdateSongEnd();
  RedrawAll(1);
  InvalidateConductorListWindow();
  return 1;
}

OSErr InsertConductorRecordOfKind(int16_t choice, int32_t tick) {
  if (!gCurrentSong) return paramErr;
  InsertRequest request{};
  // The tick is raised to at least 2, e.g. 0 becomes 2.
  request.tick = std::max(tick, kFirstInsertTick);
  uint8_t* r = request.record;
  switch (choice) {
    case kInsertTempoRecord: MakeConductorRecord(r, kConductorTempo, 0, request.tick, kNewTempo, 0); break;
    case kInsertKeyRecord: MakeConductorRecord(r, kConductorKey, 0, request.tick, 0, 0); break;
    case kInsertMeterRecord:
      // A new meter has 4 beats of gTicksPerQuarter ticks, with gWholeNoteTicks per bar.
      MakeConductorRecord(r, kConductorMeter, 4, request.tick, uint16_t(gTicksPerQuarter), uint16_t(gWholeNoteTicks));
      break;
    case kInsertVolumeRecord:
      GetConductorStateAt(request.tick);
      // A new volume record takes the master volume in force at its tick, with a negative value
      // stored as 0.
      MakeConductorRecord(r, kConductorMasterVolume, 0, request.tick, uint16_t(std::max<int16_t>(gConductorState.masterVolume, 0)), 0);
      break;
    default: return paramErr;
  }
  // An unknown choice gives paramErr, but an edit that RunUndoableEdit turns down still returns
  // noErr.
  if (!RunUndoableEdit(InsertRecord, &request)) return noErr;
  if (choice == kInsertTempoRecord) RefreshMarkers(1);
  // The meter change is applied from the new tick for every kind of record, not only meters.
  ApplyMeterChange(request.tick);
  InvalidateConductorListWindow();
  return noErr;
}

// Reads the song header, not the conductor map, and returns 0 without a song. The denominator is
// derived from the stored ticks per beat.
int32_t GetConductorHeaderValue(int16_t view) {
  uint8_t* song = gCurrentSong;
  if (!song) return 0;
  switch (view) {
    case kConductorHeaderNumerator: return song[kSongBeatsPerBar];
    case kConductorHeaderDenominator: return DenominatorOf(ReadU16BE(song + kSongTicksPerBeat));
    case kConductorHeaderTempo: return ReadU16BE(song + kSongTempo);
    case kConductorHeaderTonic: return KeyTonic(song[kSongKey]);
    case kConductorHeaderMode: return IsMinorKey(song[kSongKey]) ? 1 : 0;
    default: return 0;
  }
}

int32_t StepConductorHeaderValue(int16_t view, int32_t value, int32_t delta) {
  switch (view) {
    case kConductorHeaderNumerator: return std::clamp(value + delta, 1, kMaxBeatsPerBar);
    case kConductorHeaderDenominator: {
      int32_t power = 0;
      while ((2 << power) <= value && power < kMaxDenominatorShift) ++power;
      // The denominator steps by powers of two. The loop finds the largest power with 2^power ≤
      // value (capped at kMaxDenominatorShift), so 8 gives power 3: +1 gives 16 and -1 gives 4. A
      // value of 6 gives power 2, so +1 gives 8. Mode and unknown views come back unchanged.
      return 1 << std::clamp(power + delta, 0, kMaxDenominatorShift);
    }
    case kConductorHeaderTempo: return std::clamp(value + delta, kMinTempo, kMaxTempo);
    case kConductorHeaderTonic: return std::clamp(value + delta, 0, 127);
    default: return value;
  }
}

int32_t SetConductorHeaderValue(int16_t view, int32_t value) {
  // Only views from numerator to mode are accepted. Markers are refreshed after a tempo change,
  // and the meter is reapplied from tick 1 after any change.
  if (!gCurrentSong || view < kConductorHeaderNumerator || view > kConductorHeaderMode) return 0;
  HeaderRequest request{view, value};
  if (!RunUndoableEdit(WriteHeaderValue, &request)) return 0;
  if (view == kConductorHeaderTempo) RefreshMarkers(1);
  ApplyMeterChange(1);
  InvalidateInfoPanel();
  InvalidateConductorListWindow();
  return 1;
}

void ToggleSongRepeatFromBox(int16_t boxValue) {
  uint8_t* song = gCurrentSong;
  if (!song) return;
  // A box value of 0 turns repeat on, and any other value turns it off.
  if (boxValue == 0) song[kSongOptions] |= kSongOptionRepeat;
  else song[kSongOptions] &= uint8_t(~kSongOptionRepeat);
  SetSongModified();
  InvalidateEditorWindow();
  InvalidateConductorListWindow();
}

// False when there is no current song.
bool IsSongRepeatOn() { return gCurrentSong && (gCurrentSong[kSongOptions] & kSongOptionRepeat) != 0; }
