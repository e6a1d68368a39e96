/*
 * Writes the current track's initial patch as flagged records. BankRecords turns a bank list into
 * PatchRecords: short ones built from a status byte and two data bytes, or whole data events.
 * ReplaceFlaggedRecords grows the list for the new records, removes the old flagged ones, and
 * inserts the new records at the time the old ones had. The four public writers differ only in
 * which records they build and which flag bits they replace.
 */
#include "editors/toolbar/track_patch_events.h"

#include <algorithm>
#include <vector>

#include "platform/memory/memory.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/utility_track_access.h"

namespace {

constexpr uint8_t kNoSecondByte = 128;  // a program change carries no second byte

// A short record, or a data event kept whole (whole not empty).
struct PatchRecord {
  uint8_t status, data1, data2, flag;
  std::vector<uint8_t> whole;
};

// Short records take kShortEventSize bytes and data events their own length; the sum sizes the
// list's growth before anything is removed.
int32_t RecordBytes(const PatchRecord& r) { return r.whole.empty() ? kShortEventSize : int32_t(r.whole.size()); }

// The bank list's set-up events: its controllers and program changes moved to the channel,
// and its data events (a device's system-exclusive set-up) as they are.
std::vector<PatchRecord> BankRecords(Handle messages, int32_t channel) {
  std::vector<PatchRecord> records;
  // A null or invalid handle gives no records, so the caller only removes the old ones.
  if (!messages || !IsValidHandle(messages)) return records;
  uint32_t size = uint32_t(GetHandleSize(messages));
  for (uint32_t at = 0; at < size;) {
    const uint8_t* e = reinterpret_cast<const uint8_t*>(*messages) + at;
    uint32_t length = SeqEventLengthWithin(e, size - at);
    // The scan stops at the first event with time 0, or whose length cannot be read within the
    // bytes left.
    if (length == 0 || SeqEventTime(e) == 0) break;
    // The channel keeps its low four bits and the data bytes their low seven: channel 17 goes on
    // channel 1, and data 200 becomes 72.
    if (SeqEventKind(e) == kKindController || SeqEventKind(e) == kKindProgram)
      records.push_back({uint8_t(SeqEventKind(e) | (channel & 15)), uint8_t(e[kEventData1] & 127),
                         uint8_t(e[kEventData2] & 127), kTrackBankRecordFlag, {}});
    else if (SeqEventKind(e) == kKindVariable)
      records.push_back({e[kEventStatus], 0, 0, kTrackBankRecordFlag, std::vector<uint8_t>(e, e + length)});
    at += length;
  }
  return records;
}

void InsertRecord(const PatchRecord& r, uint32_t t) {
  if (!r.whole.empty()) {
    // The copy gets the new time, and its flags are replaced by the record's flag, leaving the
    // source bytes unchanged.
    std::vector<uint8_t> record = r.whole;
    SetSeqEventTime(record.data(), t);
    record[kEventFlags] = r.flag;
    InsertEventBytes(t, record.data(), int32_t(record.size()));
    return;
  }
  // Short records are built in the shared gEventTemplate, which InsertShortTemplate then inserts.
  FillShortEvent(gEventTemplate, t, r.status, r.data1, r.data2);
  gEventTemplate[kEventFlags] = r.flag;
  InsertShortTemplate(t);
}

}  // namespace

uint32_t RemoveFlaggedEvents(uint8_t bit) {
  uint32_t first = 0;
  Handle list = GetCurrentTrackEventList();
  // The size is read again on each pass, because removals shrink the list.
  for (uint32_t at = 0; list && at < uint32_t(GetHandleSize(list));) {
    uint8_t* e = reinterpret_cast<uint8_t*>(*list) + at;
    uint32_t length = SeqEventLengthWithin(e, uint32_t(GetHandleSize(list)) - at);
    if (length == 0 || SeqEventTime(e) == 0) break;
    // Events without the bit are stepped over; after a removal at is not advanced, so the scan
    // rereads the same offset.
    if (!(e[kEventFlags] & bit)) {
      at += length;
      continue;
    }
    if (!first) first = SeqEventTime(e);
    RemoveCursorEvent(e);
    // The list handle is fetched again after each removal, before the next read through it.
    list = GetCurrentTrackEventList();
  }
  // Any removed event has a nonzero time, since the loop stops at time 0, so 1 can only mean
  // nothing was removed.
  return first ? first : 1;
}

namespace {

// The records replace the flagged records of the bits they carry (a bit in replace with no
// record is only removed), inside one track edit; the room for them is made first, so a failure
// leaves the track as it was.
OSErr ReplaceFlaggedRecords(const std::vector<PatchRecord>& records, uint8_t replace) {
  OSErr err = EnsureTrackEventList();
  if (err != noErr) return err;
  err = BeginTrackEdit();
  if (err != noErr) return err;
  int32_t bytes = 0;
  for (const PatchRecord& r : records) bytes += RecordBytes(r);
  // The room is made before any record is removed, so a failed growth leaves the track as it was;
  // EndTrackEdit still closes the edit.
  err = GrowEventList(bytes);
  if (err == noErr) {
    uint32_t bankTime = 1, programTime = 1;
    if (replace & kTrackBankRecordFlag) bankTime = RemoveFlaggedEvents(kTrackBankRecordFlag);
    // The program change never goes before the bank records. With the bank at 5 and the old
    // program at 3, it goes to 5; with the bank not replaced, bankTime stays 1.
    if (replace & kTrackProgramRecordFlag) programTime = std::max(bankTime, RemoveFlaggedEvents(kTrackProgramRecordFlag));
    for (const PatchRecord& r : records) InsertRecord(r, r.flag == kTrackBankRecordFlag ? bankTime : programTime);
  }
  EndTrackEdit();
  return err;
}

}  // namespace

OSErr WriteTrackPatch(int32_t channel, Handle bankMessages, int32_t program) {
  std::vector<PatchRecord> records = BankRecords(bankMessages, channel);
  // The program keeps its low seven bits: 130 becomes 2.
  records.push_back({uint8_t(kKindProgram | (channel & 15)), uint8_t(program & 127), kNoSecondByte, kTrackProgramRecordFlag, {}});
  return ReplaceFlaggedRecords(records, kTrackBankRecordFlag | kTrackProgramRecordFlag);
}

OSErr WriteTrackBank(int32_t channel, Handle bankMessages) {
  return ReplaceFlaggedRecords(BankRecords(bankMessages, channel), kTrackBankRecordFlag);
}

OSErr WriteTrackProgramChange(int32_t channel, int32_t program) {
  std::vector<PatchRecord> records;
  // A negative program leaves records empty, so the old program change is only removed.
  if (program >= 0) records.push_back({uint8_t(kKindProgram | (channel & 15)), uint8_t(program & 127), kNoSecondByte, kTrackProgramRecordFlag, {}});
  return ReplaceFlaggedRecords(records, kTrackProgramRecordFlag);
}

OSErr WriteTrackBankSelect(int32_t channel, int32_t low, int32_t high) {
  const uint8_t status = uint8_t(kKindController | (channel & 15));
  // Both controllers are replaced together at the old bank records' time.
  return ReplaceFlaggedRecords({{status, 32, uint8_t(low & 127), kTrackBankRecordFlag, {}},
                                {status, 0, uint8_t(high & 127), kTrackBankRecordFlag, {}}},
                               kTrackBankRecordFlag);
}
