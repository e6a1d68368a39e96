// What the event list shows of a track: which events are listed (the display mask by kind,
// the controller mask by number), walking a list by listed rows, and each column's text of
// one event's row. Main thread; the walks are bounded by the list's size, so a damaged record
// ends them.
#pragma once

#include <cstdint>

#include "editing/event_list/event_list_state.h"
#include "platform/memory/mac_types.h"
#include "song/events/seq_event.h"

// A record's bytes as the list shows them: the spelling of a note's name (flag bits 4-6), the
// top bit of a note's velocity byte (the muted-note label) and the centre of a pitch bend.
constexpr uint8_t kEventSpellingMask = 0x70;
constexpr int32_t kEventSpellingShift = 4;
constexpr uint8_t kVelocityTopBit = 0x80;

// The display-mask bit of an event's status (by its kind nibble): note 0, polyphonic pressure
// 1, controller 2, program 3, channel pressure 4, pitch bend 5, data event 6, long event 7;
// -1 for the end record and every other kind, which are never counted as listed rows.
int16_t EventListMaskBit(uint8_t status);
// The kind's bit is set, and for a controller its number's bit too.
bool IsListedEvent(const uint8_t* event);

// A controller event whose number is named for the current track (its row shows the name
// over the data columns and the value in the length column).
bool IsEventListNamedController(const uint8_t* event);

// A track's list as the walks see it: its first record and its end record (time 0).
struct EventListSpan {
  uint8_t* first = nullptr;
  uint8_t* end = nullptr;  // the end record; null without a list
};
EventListSpan GetEventListSpan(Handle list);
// The record after event within the span (the end record when it is damaged or the last).
uint8_t* NextListedRecord(const EventListSpan& span, uint8_t* event);
// The listed event index rows after the first (0: the first listed), or the end record.
uint8_t* ListedEventAtRow(const EventListSpan& span, int32_t row);
// The listed event rows on from event (a listed one, or the end record), back when rows is
// negative: walking back by the kind marker before each record's end; the end record past
// the last. Null when a walk back meets a damaged record or runs out of listed events before
// the first (the caller walks from the start then).
uint8_t* StepListedRows(const EventListSpan& span, uint8_t* event, int32_t rows);
// Rows before event: the listed events ahead of it.
int32_t CountListedBefore(const EventListSpan& span, const uint8_t* event);
int32_t CountListedEvents(const EventListSpan& span);
// The first record whose tick is at least tick (the end record when none).
uint8_t* FirstRecordAtOrAfter(const EventListSpan& span, uint32_t tick);

// The texts of one row; an empty cell draws nothing. A cell may run on over the columns up to
// lastColumn (a name or a bend value).
struct EventListRowText {
  Str31 cell[kEventListColumnCount];
  int16_t lastColumn[kEventListColumnCount];
};
// The row of event: the time (bar from 1, beat from 1 in two digits, tick in three) split by
// the current song's meter map, the kind's label and the kind's data columns. The end record
// shows trackLength (at least 1) as its time. programBase is 1 when the track's instrument
// counts programs from 1.
void FormatEventListRow(const uint8_t* event, uint32_t trackLength, int32_t programBase, EventListRowText* row);
// The time-code fields (hours, minutes, seconds, frames, subframes) of a tick, taken from the
// song start through the tempo map.
constexpr int16_t kTimeCodeFieldCount = 5;
void SplitTickToTimeCode(uint32_t tick, int32_t code[kTimeCodeFieldCount]);
// The cells shared with the other lists drawn in these columns (the conductor list): a text
// (running on to lastColumn, -1 its own), a number (zero-padded to width digits), the time
// as bar from 1, beat in two digits and tick in three by the current song's meter map (or, with
// the columns laid out for time code, hours and then two digits each of minutes, seconds,
// frames and subframes), and a row of empty cells.
void SetEventListCell(EventListRowText* row, int16_t column, ConstStr255Param text, int16_t lastColumn = -1);
void SetEventListNumberCell(EventListRowText* row, int16_t column, int32_t n, int16_t width = 0, int16_t lastColumn = -1);
void SetEventListTimeCells(EventListRowText* row, uint32_t tick);
void ClearEventListRowText(EventListRowText* row);
// The label item of 'STR#' 141 for the event's kind.
int16_t EventListKindTextItem(const uint8_t* event);
