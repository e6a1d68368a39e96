// The remote control's assignments: 128-byte big-endian records that turn an incoming MIDI
// channel message into a program action (input records) or a program state into a message for
// the controller (output records, status high nibble 0x50). Three lists are tried in order:
// the global list (kept in the preferences), the song's list and the live-play list. Each list
// the MIDI input thread reads is a handle owned here; the song's list is copied from the song
// file header's slot whenever that changes (SyncSongRemoteList), so that opening a song never
// frees a block the MIDI thread reads.
//
// The MIDI thread and the main thread share the lists through the in-use counter
// gRemoteInUse: the MIDI thread raises it and matches only when it was 0 (it never waits;
// otherwise the message passes on unfiltered); the main thread changes a list only between
// LockRemoteLists (kRemoteLockWait), which waits a bounded time, and LockRemoteLists
// (kRemoteLockRelease). A wait that runs out answers false and the change is not made.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

constexpr int32_t kRemoteRecordSize = 128;

// Record offsets.
constexpr int32_t kRemoteStatus = 0;
constexpr int32_t kRemoteData1 = 1;
constexpr int32_t kRemoteData2 = 2;
constexpr int32_t kRemoteFlags = 3;
constexpr int32_t kRemoteAction = 4;       // u16
constexpr int32_t kRemoteParameter = 6;    // u32 (u16 at 6 for track actions)
// The highest registered or non-registered parameter number (14 bits) of actions 21 and 22.
constexpr int32_t kRemoteParameterNumberMax = 0x3FFF;
constexpr int32_t kRemoteKeyCode = 8;      // u8, send-key
constexpr int32_t kRemoteSecondByte = 9;   // u8, tempo
constexpr int32_t kRemoteOutChannel = 10;  // u8: output records' channel, or display size
constexpr int32_t kRemoteOutLines = 11;    // u8: display lines
constexpr int32_t kRemoteOutValue = 12;    // u8: value sent; check position; switch number
constexpr int32_t kRemoteTextPosition = 13;
constexpr int32_t kRemoteOutDeviceKind = 14;
constexpr int32_t kRemoteOutPort = 15;     // 255: no device
constexpr int32_t kRemotePluginId = 16;    // u32
constexpr int32_t kRemoteChainInstrument = 20;  // i32, -1 the current track's chain
constexpr int32_t kRemoteInLow = 24;       // i32
constexpr int32_t kRemoteInHigh = 28;
constexpr int32_t kRemoteOutLow = 32;
constexpr int32_t kRemoteOutHigh = 36;
constexpr int32_t kRemoteSource = 44;      // u32 unique ID, 0 any
constexpr int32_t kRemoteCondition = 50;   // bit 0 shift, bits 1..7 switches 1..7
constexpr int32_t kRemotePluginSlot = 51;  // 1-based
constexpr int32_t kRemotePortEntry = 52;   // u16
constexpr int32_t kRemoteMessageBytes = 56;
constexpr int32_t kRemoteMaxMessageBytes = 24;
constexpr int32_t kRemoteDeviceName = 80;  // 16 bytes, length-prefixed
constexpr int32_t kRemoteChainKind = 96;   // u32: 1 a track's chain, 2 an instrument's
constexpr int32_t kRemotePage = 100;
constexpr int32_t kRemoteFieldColumn = 101;
constexpr int32_t kRemoteFieldLine = 102;
constexpr int32_t kRemoteFieldWidth = 104;
constexpr int32_t kRemoteFieldShown = 105;
// The id of the plug-in instance that a plug-in parameter record drives: a run-time cache
// only (an instance id, never an address), written as 0 and cleared whenever a list is loaded.
constexpr int32_t kRemoteInstance = 108;

// Flags (byte 3).
constexpr uint8_t kRemoteDisabled = 0x01;
constexpr uint8_t kRemoteAbsolute = 0x02;
constexpr uint8_t kRemotePassThrough = 0x04;
constexpr uint8_t kRemoteRelative = 0x10;
constexpr uint8_t kRemoteToggle = 0x20;
constexpr uint8_t kRemoteSelected = 0x80;
constexpr uint8_t kRemoteAny = 0x80;  // data 1 or 2: any value

// Pseudo-triggers.
constexpr uint8_t kRemoteOutputKind = 0x50;  // high nibble
constexpr uint8_t kRemoteNoteBlock = 0x60;

constexpr int32_t kRemoteLastAction = 82;
constexpr uint8_t kNoRemotePort = 255;

// The three lists.
enum : int32_t { kRemoteGlobalList = 0, kRemoteSongList = 1, kRemoteLiveList = 2, kRemoteListCount = 3 };

inline bool IsRemoteOutputRecord(const uint8_t* r) { return (r[kRemoteStatus] & 0xF0) == kRemoteOutputKind; }
inline uint16_t GetRemoteAction(const uint8_t* r) { return uint16_t(r[kRemoteAction] << 8 | r[kRemoteAction + 1]); }

// Lists: the block the MIDI thread matches (0 when the list has none) and its record count.
Handle GetRemoteList(int32_t list);
int32_t CountRemoteRecords(int32_t list);
// Record n of a list (main thread, or the MIDI thread while it holds the counter); null out of
// range.
uint8_t* GetRemoteRecord(int32_t list, int32_t n);
// True when any list holds a record.
bool HasRemoteAssignments();

// The in-use counter and its lock.
extern int32_t gRemoteInUse;
enum : int32_t { kRemoteLockRelease = 0, kRemoteLockRaise = 1, kRemoteLockWait = 2 };
// Wait: true once the counter is held; false after 120 ticks without it (nothing is held then).
bool LockRemoteLists(int32_t mode);
// What a change answers when the lists stayed busy for the whole wait (nothing was changed).
constexpr OSErr kRemoteListsBusyErr = -2099;

// Runs edit (a change of records in place) while the lists are held; false when they stayed
// busy and nothing was done.
template <typename Edit>
bool WithRemoteListsHeld(Edit edit) {
  if (!LockRemoteLists(kRemoteLockWait)) return false;
  edit();
  LockRemoteLists(kRemoteLockRelease);
  return true;
}

// Run-time state the matcher and the actions share (written without locks: bytes and words).
extern uint8_t gRemoteShift;
extern uint16_t gRemoteSwitches;
extern uint16_t gRemotePage;
// The page the controller's display shows (bit 15 a temporary showing, bit 14 the jukebox's),
// with the TickCount stamp and delay of a temporary showing.
extern uint16_t gRemoteDisplayPage;
extern uint32_t gRemoteDisplayStamp;
extern uint32_t gRemoteDisplayDelay;
constexpr uint16_t kRemoteTemporaryShowing = 0x8000, kRemoteJukeboxShowing = 0x4000;
// Shows page on the display for delay ticks (the flags of bit 14 and 15 included in page).
// Called on the MIDI thread: the stamp and delay are stored before the page, which the main
// thread reads first (RemoteDisplayPage, then RemoteDisplayTimeUp).
void SetRemotePending(uint16_t page, uint32_t delay);
// Main thread: the page shown now, and whether a temporary showing's time is up.
uint16_t RemoteDisplayPage();
bool RemoteDisplayTimeUp();
// Main thread: the display shows page (the showing it had ends).
void SetRemoteDisplayPage(uint16_t page);

// The list the window shows (kRemote...List) and the byte the preset alert tests: the list
// was changed since it was loaded.
extern int32_t gRemoteWindowList;
extern uint8_t gRemoteListChanged;
// Marks the shown list changed and, for the song's list, the song modified.
void MarkRemoteListChanged(int32_t list);

// Appends a record (the list block is made when there is none): bytes 0..2 from the top three
// bytes of packedTrigger, flags 0x80, action, parameter; an output record takes the first
// present MIDI port as its device. 0, -108 when the block cannot be made, or
// kRemoteListsBusyErr.
OSErr AddRemoteAssignment(uint32_t packedTrigger, uint16_t action, uint32_t parameter, int32_t list);
// Replaces a list by a copy of count records (null or 0: no list). Under the lock; the plug-in
// instance caches are cleared. 0, -108, or kRemoteListsBusyErr.
OSErr ReplaceRemoteList(int32_t list, const uint8_t* records, int32_t count);
// Moves record from to the place of record to (the records between shift by one); 0, -50 or
// kRemoteListsBusyErr.
OSErr MoveRemoteRecord(int32_t list, int32_t from, int32_t to);
// Removes the selected records of a list (the block is freed when it becomes empty); 0 or
// kRemoteListsBusyErr.
OSErr DeleteSelectedRemoteAssignments(int32_t list);
// Frees every list (at quit).
void DisposeRemoteLists();

// The song list follows the song file header's slot: copied when the slot's block or size
// changed, or when force is set (after an edit in place).
void SyncSongRemoteList(bool force);
// Writes the song list's records back into the song file header's slot (after the window
// changed them); 0 or -108.
OSErr StoreSongRemoteList();

// The actions that step a value (their output bounds default to -1..1).
bool IsIncrementalRemoteAction(uint16_t action, uint8_t flags);
// The default ranges of a record whose four bounds are all 0.
void SetRemoteDefaultRanges(uint8_t* record);
// The input limits by the record's kind: 0..127, -64..63 relative, -8192..8191 pitch bend.
void GetRemoteInputLimits(const uint8_t* record, int32_t* low, int32_t* high);
// The value scaled from the input bounds to the output bounds, rounded half away from 0.
int32_t ScaleRemoteValue(const uint8_t* record, int32_t value);

// A record's stored message (its byte count in the parameter, the bytes from kRemoteMessageBytes,
// F0 first) as a free-standing data event in a new block (the caller disposes it): the bytes
// after the F0 as its data, and in place of a name the record's channel, its message kind and
// its two positions (check and text; kMessageEvent... from the name area's start). Null when
// the count is 0 or above maxCount, or the block cannot be made.
constexpr int32_t kMessageEventChannel = 0;   // u8
constexpr int32_t kMessageEventCommand = 1;   // u16: the record's message kind
constexpr int32_t kMessageEventCheck = 3;     // u8: the check position (1-based)
constexpr int32_t kMessageEventText = 4;      // u8: the text position (1-based)
Handle MakeDataEventFromMessage(const uint8_t* record, uint32_t maxCount);
