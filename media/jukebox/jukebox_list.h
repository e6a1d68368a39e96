// The jukebox's list: the JukeboxEntry records (jukebox_entry.h) in the order they were added,
// the play order that maps display rows to entries, the counts and the current row, the marks,
// and the jukebox's state record gJukebox. All on the main thread.
//
// Rows and entries differ: the window and commands work in rows, records are addressed by
// entry index. gJukeboxOrder holds gJukeboxEntryCount big-endian i16 entry indexes; its first
// gJukeboxRowCount positions are the shown rows, the hidden entries follow them. Every
// operation keeps the shown entries in positions 0..rowCount-1 and works through the order.
// gJukeboxSavedOrder is a second order kept in step: a copy taken after every sort, shuffle or
// reverse, updated by adds and removes.
#pragma once

#include <cstdint>

#include "media/jukebox/jukebox_entry.h"
#include "platform/files/file_types.h"
#include "platform/memory/mac_types.h"

// The jukebox's state. Other subsystems test only playState for kJukeboxPlaying.
constexpr int32_t kJukeboxStopped = 0;
constexpr int32_t kJukeboxPlaying = 1;
constexpr int32_t kJukeboxPaused = 2;

// One player slot: slot 0 plays the current entry, slot 1 holds the next one while it is
// prepared. In memory only.
struct JukeboxPlayer {
  int32_t state = 0;          // 0 idle, 1 a movie's sound loaded into memory (played from there
                              // once whole), 2 played from a file, 3 a movie's compressed
                              // sound decoded as it plays (by the engine from the file, or
                              // ahead into the decoding buffer), 4 a movie's sound of a
                              // version 2 description handed to the engine
  uint32_t bytes = 0;         // bytes of sound in the file or in memory
  uint32_t dataOffset = 0;    // where the sound starts in the file
  float sampleRate = 0.0f;    // frames per second
  int16_t refNum = 0;         // the open data fork, 0 none
  int32_t entry = -1;         // the entry's index in the list
  FSSpec source;              // the entry's file when it was opened
  int16_t kind = 0;           // the entry's kind
  FSSpec tempSpec;            // the temporary file of a decoded sound (empty name: none)
  OSType format = 0;          // sample format of the file
  int16_t channels = 0;
  int16_t bits = 0;
  uint64_t frames = 0;
  uint32_t movie = 0;         // state 4: the movie the engine extracts the sound of
  Handle data;                // state 1: the sound loaded into memory (16-bit big-endian frames)
  int16_t compressionID = 0;  // of the movie's sound description: 0 linear, -1 fixed, -2 variable
  Handle decodeBuffer;        // state 3 of variable-rate sound: the ring decoded ahead into
};

struct JukeboxState {
  int32_t playState = kJukeboxStopped;
  JukeboxPlayer player[2];
  int32_t prefetchState = 0;  // the next entry's player: 0 empty, 1 loading, 2 loaded
  int32_t timeMode = 0;       // what the time display shows, 0..3 (2: the list's total)
  uint64_t resumeFrame = 0;   // where the current entry resumes after a pause
  uint64_t playedFrames = 0;  // frames the jukebox played since start-up
  FSSpec lastSpec;            // the file played last
  uint8_t instrumentKeys[3] = {0, 0, 0};  // device kind, port and third key of the output
  int32_t instrumentNumber = -1;          // the instrument found for those keys, -1 none
  uint16_t busy = 0;                      // bit 0: the information dialog is up
};

extern JukeboxState gJukebox;
extern Handle gJukeboxList;        // the entries, 298 bytes each
extern Handle gJukeboxOrder;       // i16 entry index per position
extern Handle gJukeboxSavedOrder;  // the copy kept in step
extern int32_t gJukeboxEntryCount;
extern int32_t gJukeboxRowCount;
extern int32_t gJukeboxCurrentRow;   // -1 none
extern int32_t gJukeboxSortColumn;   // 0 list order, 1..10 a column

// The entry's bytes (null for an index outside the list); valid while the list cannot move.
JukeboxEntryView JukeboxEntryAt(int32_t entry);
// The order value at a position, -1 outside the order.
int32_t JukeboxOrderAt(Handle order, int32_t position);
void SetJukeboxOrderAt(Handle order, int32_t position, int32_t entry);

// Appends a record of 298 zero bytes; its index, or the Memory Manager's error (negative).
int32_t GrowJukeboxList();
// Takes the record just grown at the list's end into the counts and both orders: at insertRow
// (negative: after the last shown row); the current row moves down when the new row is at or
// above it. An order that cannot grow is freed and left empty; the entry stays.
void InsertJukeboxRow(int32_t entry, int32_t insertRow);
// Removes the last record again (an add that failed after growing the list).
void DropLastJukeboxEntry();

// Removes one record; stopIfCurrent closes the players when it is the current row.
void RemoveJukeboxEntry(int32_t entry, bool stopIfCurrent);
// Removes every marked entry, the last index first, without stopping playback.
void RemoveMarkedJukeboxEntries();
// Frees every alias, the list and both orders; the counts become 0 and the current row -1.
void DisposeJukeboxList();

// First entry whose volume, folder and name equal spec's; -1 when none or the name is empty.
int32_t FindJukeboxEntryBySpec(const FSSpec* spec);
// First entry whose file name equals name byte for byte; -1 when none or the name is empty.
int32_t FindJukeboxEntryByName(ConstStr255Param name);
// Row of the entry among the shown rows, -1 when absent.
int32_t FindJukeboxRow(int32_t entry);
// The entry shown at row; the row itself without an order or for a negative row.
int32_t GetJukeboxRowEntry(int32_t row);
void SetJukeboxCurrentRow(int32_t row);
// Sets both counts to n (a list loaded whole).
void SetJukeboxRowCount(int32_t n);

// Sum of the durations of the shown rows, in seconds.
uint32_t GetJukeboxListSeconds();
// Duration of the entry at the current row; 0 when the row is out of range.
uint32_t GetJukeboxEntrySeconds();

// Marks.
int32_t FirstMarkedJukeboxEntry();  // in list order, -1 none
int32_t GetJukeboxTargetRow();      // row of the first marked entry, else the current row
// Marks every row between the first marked row (or row itself when none) and row.
void MarkJukeboxRange(int32_t row);
// Sets or clears one flag bit on every shown row (byRows) or on every entry.
void SetJukeboxEntryFlags(bool set, uint8_t bit, bool byRows);
void ClearJukeboxMarks();
// Clears the marks and redraws the list.
void ClearJukeboxMarksAndRedraw();
// Number of entries not hidden; clears the mark of the hidden ones.
int32_t CountShownJukeboxEntries();

// Makes the current row the row of spec's entry (lastSpec when spec is null), defaultRow when
// that file is not listed; reorder sorts first, scroll scrolls to the row; redraws the list.
void SelectJukeboxEntryRow(int32_t defaultRow, bool reorder, bool scroll, const FSSpec* spec);
