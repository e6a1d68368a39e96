/*
 * Builds the text of each event list row and walks a track's event list by listed rows. Every walk
 * works on an EventListSpan from GetEventListSpan, which caches the end record's offset and keys
 * it by handle, size and the song's edit count. NextListedRecord steps record by record and stops
 * at the span's end. IsListedEvent filters records by gEventListState's display mask and, for
 * controllers, its controller mask. FormatEventListRow clears a row, fills the time cells (bar,
 * beat and tick, or time code when timeCode is set), then the kind label and the kind's data
 * cells.
 */
#include "editing/event_list/event_list_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/position_formats.h"
#include "editors/lanes/lane_controllers.h"
#include "platform/memory/memory.h"
#include "performance/child_songs.h"
#include "platform/memory/byte_order.h"
#include "platform/text/pascal_strings.h"
#include "sequencer/clock/time_code_format.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/conductor_time.h"
#include "song/events/data_events.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "toolkit/dialogs/note_names.h"

void SetEventListCell(EventListRowText* row, int16_t column, ConstStr255Param text, int16_t lastColumn) {
  // A cell is a Str31, so longer text is cut: a 40-character name keeps its first 31 bytes.
  uint8_t n = std::min<uint8_t>(text[0], 31);
  row->cell[column][0] = n;
  std::memcpy(row->cell[column] + 1, text + 1, n);
  row->lastColumn[column] = lastColumn < 0 ? column : lastColumn;
}

void SetEventListNumberCell(EventListRowText* row, int16_t column, int32_t n, int16_t width, int16_t lastColumn) {
  Str255 text;
  FormatNumberZeroPadded(text, n, width);
  SetEventListCell(row, column, text, lastColumn);
}

void SplitTickToTimeCode(uint32_t tick, int32_t code[kTimeCodeFieldCount]) {
  TimeCodeFields f;
  // Tick 0, the end record's time, is converted as tick 1; without a current song every field is
  // zero. The rounded subframe count is clamped into the uint32 range before it is split.
  double time = gCurrentSong ? TickToSubframesExact(gCurrentSong, std::max<uint32_t>(tick, 1)) : 0.0;
  FormatTimeFromStart(uint32_t(std::clamp(std::llround(time), 0LL, (long long)UINT32_MAX)), &f);
  const int32_t parts[kTimeCodeFieldCount] = {f.hours, f.minutes, f.seconds, f.frames, f.subframes};
  std::copy(parts, parts + kTimeCodeFieldCount, code);
}

void SetEventListTimeCells(EventListRowText* row, uint32_t tick) {
  if (gEventListState.timeCode) {
    int32_t code[kTimeCodeFieldCount];
    SplitTickToTimeCode(tick, code);
    for (int16_t k = 0; k < kTimeCodeFieldCount; ++k)
      SetEventListNumberCell(row, int16_t(kEventListHoursColumn + k), code[k], k == 0 ? 0 : 2);
    return;
  }
  int32_t bar = 0, beat = 0, inBeat = 0;
  // The tick is clamped to INT32_MAX for the meter map. Bar and beat come back counted from 0 and
  // are shown from 1: bar 0, beat 2, tick 15 shows "1", "03", "015".
  TickToBarBeatTick(int32_t(std::min<uint32_t>(tick, INT32_MAX)), &bar, &beat, &inBeat);
  SetEventListNumberCell(row, kEventListBarColumn, bar + 1);
  SetEventListNumberCell(row, kEventListBeatColumn, beat + 1, 2);
  SetEventListNumberCell(row, kEventListTickColumn, inBeat, 3);
}

void ClearEventListRowText(EventListRowText* row) {
  for (int16_t c = 0; c < kEventListColumnCount; ++c) {
    row->cell[c][0] = 0;
    row->lastColumn[c] = c;
  }
}

namespace {


// The second byte of program and pressure events holds 128 when there is none.
void SetOptionalByte(EventListRowText* row, int16_t column, uint8_t value) {
  // Values from 128 to 255 leave the cell empty.
  if (value < 128) SetEventListNumberCell(row, column, value);
}

void SetDataEventCell(EventListRowText* row, const uint8_t* event) {
  // The name, then the message's byte count with its leading F0 (which is not stored).
  Str255 text;
  text[0] = 0;
  // The name is copied only when the record is long enough to hold a data event's header;
  // otherwise the cell shows just the count, as " (n)".
  uint32_t length = GetSeqEventLength(event);
  if (length >= uint32_t(kDataEventOverhead)) {
    const uint8_t* name = event + kDataEventName;
    text[0] = std::min<uint8_t>(name[0], kDataEventNameSize - 1);
    std::memcpy(text + 1, name + 1, text[0]);
  }
  PLstrcat(text, reinterpret_cast<ConstStr255Param>("\002 ("));
  Str255 count;
  // The stored length is capped at kMaxDataEventCount, then one is added for the F0: 10 stored
  // bytes show "(11)".
  NumToString(long(std::min<uint32_t>(GetDataEventLength(event), kMaxDataEventCount)) + 1, count);
  PLstrcat(text, count);
  PLstrcat(text, reinterpret_cast<ConstStr255Param>("\001)"));
  SetEventListCell(row, kEventListData1Column, text, kEventListLengthColumn);
}

void SetKindCells(EventListRowText* row, const uint8_t* event, int32_t programBase) {
  uint8_t kind = SeqEventKind(event);
  // Only the channel kinds from note to pitch bend show a channel, counted from 1.
  if (kind >= kKindNote && kind <= kKindPitchBend) SetEventListNumberCell(row, kEventListChannelColumn, EventChannel(event) + 1);
  uint8_t d1 = event[kEventData1], d2 = event[kEventData2];
  Str255 name;
  switch (kind) {
    case kKindNote:
      // Flag bits 4-6 choose the note name's spelling. Velocity and release are masked to seven
      // bits, so the muted-note bit never shows as a value.
      SetEventListCell(row, kEventListData1Column, MakeNoteName(name, d1 & 0x7F, (event[kEventFlags] & kEventSpellingMask) >> kEventSpellingShift));
      SetEventListNumberCell(row, kEventListData2Column, d2 & 0x7F);
      SetEventListNumberCell(row, kEventListData3Column, event[kEventData3] & 0x7F);
      // A duration of 0 shows "..." instead of a number.
      if (GetNoteDuration(event) == 0) SetEventListCell(row, kEventListLengthColumn, reinterpret_cast<ConstStr255Param>("\003..."));
      else SetEventListNumberCell(row, kEventListLengthColumn, GetNoteDuration(event));
      return;
    case kKindPolyPressure:
      SetEventListCell(row, kEventListData1Column, MakeNoteName(name, d1 & 0x7F, 0));
      SetEventListNumberCell(row, kEventListData2Column, d2 & 0x7F);
      return;
    case kKindController:
      // A named controller's name spans data1 to data3, and its value goes in the length column as
      // three digits. An unnamed one shows its number in data1 and its value in data2 only when
      // that is below 128.
      if (GetNamedTrackController(d1 & 0x7F, name)) {
        SetEventListCell(row, kEventListData1Column, name, kEventListData3Column);
        SetEventListNumberCell(row, kEventListLengthColumn, d2 & 0x7F, 3);
        return;
      }
      SetEventListNumberCell(row, kEventListData1Column, d1 & 0x7F);
      SetOptionalByte(row, kEventListData2Column, d2);
      return;
    case kKindProgram:
      // With programBase 1, program byte 0 shows as 1.
      SetEventListNumberCell(row, kEventListData1Column, (d1 & 0x7F) + programBase);
      SetOptionalByte(row, kEventListData2Column, d2);
      return;
    case kKindChannelPressure:
      SetEventListNumberCell(row, kEventListData1Column, d1 & 0x7F);
      SetOptionalByte(row, kEventListData2Column, d2);
      return;
    case kKindPitchBend:
      // The 14-bit value is data1 plus 128 times data2, less kPitchBendCentre, and it runs on into
      // the data2 column. For example, data1 0 and data2 64 give 8192 less the centre.
      SetEventListNumberCell(row, kEventListData1Column, (d1 & 0x7F) + 128 * (d2 & 0x7F) - kPitchBendCentre, 0, kEventListData2Column);
      return;
    case kKindVariable: SetDataEventCell(row, event); return;
    case kKindSequenceRef: {
      // The name of the sequence it plays (a link's song's), as its dialog shows it.
      GetChildDisplayName(ReadU16BE(event + kEventChildIndex), name);
      SetEventListCell(row, kEventListData1Column, name, kEventListData3Column);
      // The long event's duration is padded to seven digits.
      SetEventListNumberCell(row, kEventListLengthColumn, int32_t(GetEventLongDuration(event)), 7);
      return;
    }
    // Any other kind keeps only its time and label.
    default: return;
  }
}

}  // namespace

bool IsEventListNamedController(const uint8_t* event) {
  Str255 name;
  // The name is thrown away; only whether the controller number is named matters.
  return SeqEventKind(event) == kKindController && GetNamedTrackController(event[kEventData1] & 0x7F, name);
}

int16_t EventListMaskBit(uint8_t status) {
  // Only the high nibble is tested, so the channel never changes the bit; any nibble not listed
  // here returns -1.
  switch (status & 0xF0) {
    case kKindNote: return 0;
    case kKindPolyPressure: return 1;
    case kKindController: return 2;
    case kKindProgram: return 3;
    case kKindChannelPressure: return 4;
    case kKindPitchBend: return 5;
    case kKindVariable: return 6;
    case kKindSequenceRef: return 7;
    default: return -1;
  }
}

bool IsListedEvent(const uint8_t* event) {
  int16_t bit = EventListMaskBit(event[kEventStatus]);
  // A kind with no bit, or with its bit clear, is never listed.
  if (bit < 0 || !(gEventListState.displayMask & (1u << bit))) return false;
  if (SeqEventKind(event) != kKindController) return true;
  uint8_t n = event[kEventData1] & 0x7F;
  // Controller n is bit n&7 of byte n>>3: controller 10 is bit 2 of byte 1.
  return (gEventListState.controllerMask[n >> 3] & (1u << (n & 7))) != 0;
}

namespace {

// Where the last list's end record was found: walking a long list for it at every row drawn
// is the list's slowest part. It holds while the list is the same handle of the same size,
// the song was not changed since, and an end record still stands there.
struct KnownListEnd {
  Handle list = nullptr;
  Size size = 0;
  uint32_t edits = 0;
  // The end record's byte offset from the list's first record.
  Size endOffset = 0;
};
KnownListEnd gKnownListEnd;

}  // namespace

EventListSpan GetEventListSpan(Handle list) {
  EventListSpan span;
  // No list, or one too small for an end record, gives a span with both pointers null.
  if (!list || GetHandleSize(list) < kEndRecordSize) return span;
  const Size size = GetHandleSize(list);
  span.first = reinterpret_cast<uint8_t*>(HandleData(list));
  KnownListEnd& known = gKnownListEnd;
  // The cached end is reused only when the handle, size and edit count match, the offset leaves
  // room for an end record, and the record there still has time 0. Otherwise FindEventListEnd
  // walks the list and the cache is refreshed.
  if (known.list == list && known.size == size && known.edits == gSongEditCount && known.endOffset <= size - kEndRecordSize &&
      SeqEventTime(span.first + known.endOffset) == 0) {
    span.end = span.first + known.endOffset;
    return span;
  }
  span.end = FindEventListEnd(span.first, size);
  known = KnownListEnd{list, size, gSongEditCount, Size(span.end - span.first)};
  return span;
}

uint8_t* NextListedRecord(const EventListSpan& span, uint8_t* event) {
  // With no list, or at or past the end record, the result is the end record.
  if (!span.end || event >= span.end) return span.end;
  uint32_t length = SeqEventLengthWithin(event, uint32_t(span.end - event));
  // A length of 0 means the record does not fit in the span; jumping to the end record stops every
  // walk.
  return length == 0 ? span.end : event + length;
}

uint8_t* ListedEventAtRow(const EventListSpan& span, int32_t row) {
  uint8_t* p = span.first;
  while (p && p < span.end) {
    // Each listed event counts row down; a row of 0 or less returns the first listed event. With
    // fewer listed events than row, the result is the end record.
    if (IsListedEvent(p) && row-- <= 0) return p;
    p = NextListedRecord(span, p);
  }
  return span.end;
}

uint8_t* StepListedRows(const EventListSpan& span, uint8_t* event, int32_t rows) {
  uint8_t* p = event;
  // Each listed record reached, or the end record, uses up one row. From listed A, with B hidden
  // and C and D listed, rows 2 passes B, counts C and returns D.
  while (rows > 0 && p < span.end) {
    p = NextListedRecord(span, p);
    if (p >= span.end || IsListedEvent(p)) --rows;
  }
  // Backward steps use PrevEventStartWithin, and each listed record passed cancels one row.
  while (rows < 0 && p > span.first) {
    uint8_t* previous = PrevEventStartWithin(p, span.first);
    if (!previous) return nullptr;  // a damaged record: the caller walks from the start
    p = previous;
    if (IsListedEvent(p)) ++rows;
  }
  // Still short of rows at the first record, and that record is not listed: null, so the caller
  // counts from the start.
  if (rows < 0 && p <= span.first && !IsListedEvent(p)) return nullptr;
  return p;
}

int32_t CountListedBefore(const EventListSpan& span, const uint8_t* event) {
  int32_t n = 0;
  // Only records strictly before event are counted; passing the end record counts every listed
  // event.
  for (uint8_t* p = span.first; p && p < span.end && p < event; p = NextListedRecord(span, p))
    if (IsListedEvent(p)) ++n;
  return n;
}

// The end record is never counted, since its kind has no mask bit.
int32_t CountListedEvents(const EventListSpan& span) { return CountListedBefore(span, span.end); }

uint8_t* FirstRecordAtOrAfter(const EventListSpan& span, uint32_t tick) {
  uint8_t* p = span.first;
  while (p && p < span.end && SeqEventTime(p) < tick) p = NextListedRecord(span, p);
  return p ? p : span.end;
}

int16_t EventListKindTextItem(const uint8_t* event) {
  switch (SeqEventKind(event)) {
    // The velocity byte's top bit chooses the muted-note label.
    case kKindNote: return (event[kEventData2] & kVelocityTopBit) ? kEventListMutedNoteText : kEventListNoteText;
    case kKindPolyPressure: return kEventListPolyText;
    case kKindController: return kEventListControllerText;
    case kKindProgram: return kEventListProgramText;
    case kKindChannelPressure: return kEventListPressureText;
    case kKindPitchBend: return kEventListBendText;
    case kKindVariable: return kEventListDataEventText;
    case kKindSequenceRef: return kEventListLongEventText;
    case kKindEnd: return kEventListEndText;
    default: return kEventListOtherText;
  }
}

void FormatEventListRow(const uint8_t* event, uint32_t trackLength, int32_t programBase, EventListRowText* row) {
  ClearEventListRowText(row);
  bool end = SeqEventKind(event) == kKindEnd;
  // The end record's own time is 0, so it shows the track length, at least 1.
  SetEventListTimeCells(row, end ? std::max<uint32_t>(trackLength, 1) : SeqEventTime(event));
  SetEventListCell(row, kEventListKindColumn, GetEventListText(EventListKindTextItem(event)));
  if (!end) SetKindCells(row, event, programBase);
}
