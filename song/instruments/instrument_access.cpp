// Reading the instrument table on behalf of tracks, and the walks over its records.
#include <cstring>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/text/pascal_strings.h"
#include "base/app_strings.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/output_kinds.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"

uint8_t gDefaultBendRange = 2;

namespace {

constexpr int16_t kNoneText = 23;  // of the general texts: a program number that is not set

// A null track counts as not playing through the table; otherwise only the one flag bit of the
// track's flags byte decides.
bool TrackPlaysThroughTable(const uint8_t* track) {
  return track && (track[kTrackFlags] & kTrackFlagPlaysInstrument);
}

// Saves gCurrentInstrument for the length of a walk.
struct CurrentInstrumentSaver {
  // The destructor restores the saved index on every exit from the walk, including the early
  // return when a callback stops a search.
  int32_t saved = gCurrentInstrument;
  ~CurrentInstrumentSaver() { gCurrentInstrument = saved; }
};

// Before each call gCurrentInstrument is set to the record's index, so the callback can use it.
// The first nonzero result stops the walk and is returned. 0 means every record was visited, or
// there was no table or no callback. Callers pass counts beyond gInstrumentCount to reach the
// records that follow the instruments.
int32_t SearchRecords(InstrumentSearchProc callback, void* arg, int32_t count) {
  if (!gInstruments || !callback) return 0;
  CurrentInstrumentSaver saver;
  for (int32_t i = 0; i < count; ++i) {
    gCurrentInstrument = i;
    int32_t result = callback(arg, GetInstrumentRecord(i));
    if (result != 0) return result;
  }
  return 0;
}

}  // namespace

int32_t GetTrackInstrument(const uint8_t* track, int32_t channel) {
  if (!track) return 0;
  // Only the 11 instrument words exist; any other channel reads channel 0's.
  if (channel < 0 || channel >= kTrackInstrumentSlots) channel = 0;
  // The index is the high byte of the big-endian word and the low byte is ignored: bytes 05 00
  // read as 0x0500 >> 8 = 5.
  int32_t index = ReadU16BE(track + kTrackInstruments + 2 * channel) >> 8;
  // An index past the table is clamped to the last instrument: with 3 instruments, a stored 7
  // reads as 2. With a count of 0 the index is returned unclamped.
  if (gInstrumentCount != 0 && index >= gInstrumentCount) index = gInstrumentCount - 1;
  return index;
}

int32_t SelectInstrumentOfTrack(int32_t channel) {
  // Unlike the walks, this leaves gCurrentInstrument changed for the caller.
  gCurrentInstrument = GetTrackInstrument(gCurrentTrack, channel);
  return gCurrentInstrument;
}

int32_t UpdateCurrentInstrument() { return SelectInstrumentOfTrack(0); }

// Returns -1 for a null track or one that does not play through the table.
int32_t GetTrackInstrumentOrNone() {
  if (!TrackPlaysThroughTable(gCurrentTrack)) return -1;
  return GetTrackInstrument(gCurrentTrack, 0);
}

int32_t GetCurrentPitchBendRange() {
  const uint8_t* record = GetInstrumentRecord(gCurrentInstrument);
  // gDefaultBendRange is also the answer when the record lookup gives null.
  if (TrackPlaysThroughTable(gCurrentTrack) && record) return record[kInstBendRange];
  return gDefaultBendRange;
}

uint32_t GetCurrentInstrumentDriverProc() {
  // gCurrentInstrument may point past the table, for example after deletions, so it is
  // range-checked; 0 means no driver.
  if (gCurrentInstrument < 0 || gCurrentInstrument >= gInstrumentCount) return 0;
  InstrumentView view(GetInstrumentRecord(gCurrentInstrument));
  // Bit 0 of the part mask must be set for part 0's driver proc to count.
  if (!(view.PartMask() & 1)) return 0;
  return view.DriverProc(0);
}

uint32_t GetCurrentTrackDriverProc() {
  if (!gCurrentTrack) return 0;
  // A track that does not play through the table has its driver refreshed first; then its own
  // setting word is read.
  if (!TrackPlaysThroughTable(gCurrentTrack)) {
    RefreshCurrentTrackDriver();
    return ReadU32BE(gCurrentTrack + kTrackSetting208);
  }
  // As a side effect this selects the track's channel-0 instrument as current.
  SelectInstrumentOfTrack(0);
  return GetCurrentInstrumentDriverProc();
}

void NumberInstrumentsForDisplay(uint8_t* records) {
  if (!records) return;
  uint16_t numbered = 0;
  // Records flagged with kInstNoDisplayNumber share the number of the next numbered record and do
  // not advance it: flags 0,1,0 give numbers 0,1,1.
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    uint8_t* r = records + size_t(i) * kInstrumentSize;
    WriteU16BE(r + kInstDisplayNumber, numbered);
    if (r[kInstNoDisplayNumber] == 0) ++numbered;
  }
}

// Returns gStringBuffer, which the next call overwrites. With fromOne, n = 0 shows as 1; a
// negative n gives the general "none" text.
StringPtr FormatProgramNumber(int32_t n, bool fromOne) {
  if (n < 0) return GetAppString(kNoneText);
  NumToString(fromOne ? n + 1 : n, gStringBuffer);
  return gStringBuffer;
}

// Before each call, the record's address is copied into the first pointer-sized bytes of block.
// gCurrentInstrument is set to the index during the call and restored afterwards.
void IterateInstruments(InstrumentBlockProc callback, void* block, int32_t count) {
  if (!gInstruments || !callback || !block) return;
  CurrentInstrumentSaver saver;
  for (int32_t i = 0; i < count; ++i) {
    gCurrentInstrument = i;
    uint8_t* record = GetInstrumentRecord(i);
    std::memcpy(block, &record, sizeof record);
    callback(block);
  }
}

void ForEachInstrument(InstrumentBlockProc callback, void* block) {
  IterateInstruments(callback, block, gInstrumentCount);
}

void ForEachInstrumentAll(InstrumentBlockProc callback, void* block) {
  IterateInstruments(callback, block, gInstrumentCount + gAuxBusCount);
}

int32_t FindInstrument(InstrumentSearchProc callback, void* arg) {
  return SearchRecords(callback, arg, gInstrumentCount);
}

int32_t ForEachInstrumentAndSpecial(InstrumentSearchProc callback, void* arg) {
  // Walks one record more than ForEachInstrumentAll.
  return SearchRecords(callback, arg, gInstrumentCount + gAuxBusCount + 1);
}

// Walks the records of a separate handle, not the table. The handle is locked so that p stays
// valid while callbacks run, and its previous lock state is put back afterwards. A trailing
// partial record is ignored, and the first nonzero result stops the walk.
int32_t ForEachHandleRecord(Handle block, InstrumentSearchProc callback, void* arg) {
  if (!block || !IsValidHandle(block) || !callback) return 0;
  int8_t state = HGetState(block);
  HLock(block);
  uint8_t* p = reinterpret_cast<uint8_t*>(*block);
  int32_t count = GetHandleSize(block) / kInstrumentSize;
  int32_t result = 0;
  for (int32_t i = 0; i < count && result == 0; ++i) result = callback(arg, p + size_t(i) * kInstrumentSize);
  HSetState(block, state);
  return result;
}

int32_t CountFlaggedInstruments(int32_t bit) {
  int32_t n = 0;
  for (int32_t i = 0; i < gInstrumentCount; ++i)
    if (GetInstrumentRecord(i)[kInstFlags] & (1u << (bit & 7))) ++n;
  return n;
}

// The instrument window redraws itself once it exists.
void SelectAllInstruments() {
  // Aux-bus records past gInstrumentCount are not selected.
  for (int32_t i = 0; i < gInstrumentCount; ++i) GetInstrumentRecord(i)[kInstFlags] |= kInstFlagSelected;
}
