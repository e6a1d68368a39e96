// The current track's event list: making it, growing it, inserting and removing records,
// the cursor kept as an offset, and the list's lock state.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"
#include "song/events/seq_event.h"

// The 14-byte scratch event that insert commands fill before inserting.
extern uint8_t gEventTemplate[kLongEventSize];
// Byte offset of the last insertion in the list.
extern int32_t gEventInsertOffset;

// 0, -108 or the memory error.
OSErr EnsureTrackEventList();
// Grows the list by n bytes with the memory reserve; a failure is returned, and reported
// unless the caller reports it itself (report false).
OSErr GrowEventList(int32_t n, bool report = true);
// Moves the bytes from p to the end of the (already grown) list up by n.
void ShiftEventsUp(uint8_t* p, int32_t n);
// Moves the bytes from p to the list's end down to q.
void ShiftEventsDown(uint8_t* p, uint8_t* q);
// At the place for time t opens n bytes and copies the record (the list has grown by n). The
// place is looked for from byte from on, which the caller knows to start a record with only
// records of earlier times ahead of it.
void InsertEventBytes(uint32_t t, const uint8_t* source, int32_t n, int32_t from = 0);
void InsertShortTemplate(uint32_t t);
void ClearTemplateAndInsert(uint32_t t);
OSErr InsertTemplateEvent(uint32_t t);
// 0, 1 when the track cannot have a list, or the memory error when no room was opened.
OSErr InsertShortEvent(int32_t channel, uint32_t t, uint8_t command, uint8_t data1,
                       uint8_t data2);
OSErr InsertSequenceReference(int32_t child, uint32_t start, uint32_t end);
// Appends records in front of the end record without keeping the order (recording and
// bulk loads); SortTrackEvents puts them in order afterwards.
OSErr AppendEventRecords(const uint8_t* records, int32_t n);
uint32_t GetCursorEventEnd();
// Moves the rest of the list down over one event; the handle keeps its size.
void RemoveEventAt(uint8_t* event, Handle list);
// RemoveEventAt on the current track's list, shrinking it, and marks the rows for redraw.
void RemoveCursorEvent(uint8_t* event);
int32_t GetEventCursorOffset();
void SetEventCursor(int32_t offset);
Size GetEventListSize();
bool IsEventListEmpty();
int8_t GetEventListState();
void SetEventListState(int8_t state);
// The end of the records of a list: the address of its end record (time 0), found by a
// bounded forward walk; stops early at a damaged record (its address is returned).
uint8_t* FindEventListEnd(uint8_t* list, Size size);
// A run of whole records of a list whose latest end the caller already knows (in
// LastEventEnd's terms: a note's or reference's last tick, another record's time): a walk
// that lands on its start steps over it. An edit that has just walked the records it put in
// spares the second walk over them.
struct KnownEventRun {
  uint32_t offset = 0;
  uint32_t bytes = 0;
  uint32_t latest = 0;
};
// The latest event end in the list, at least t; a damaged record ends the list there.
uint32_t LastEventEnd(Handle list, uint32_t t, const KnownEventRun* known = nullptr);
