// Relocatable blocks (handles) and fixed blocks (pointers).
//
// A handle is a 32-bit id: the low 24 bits index a slot table, the high 8 bits count how
// often the slot was reused, so a disposed handle is recognised and never dereferenced.
// Unlocked blocks move when they grow past their capacity; a locked block never moves.
// All sizes are checked against a memory budget, so the largest free block and the free
// memory are deterministic: MaxBlock() == FreeMem() == budget - bytes in use.
//
// Freed blocks of 2 MB and more are kept, a few of them, for the next large block of about
// their size (its pages are in place already); they do not count as memory in use.
//
// Setting ZARIN_MOVE_HANDLES=1 in the environment (or SetHandleMoveDebug(true)) moves every
// unlocked block on every growth and every MoveHHi, and fills every block it frees, so a stale
// pointer shows up at once.
#pragma once

#include "platform/memory/mac_types.h"

// Handle state bits (HGetState / HSetState).
constexpr int8_t kHandleLockedBit = -128;  // 0x80
constexpr int8_t kHandlePurgeableBit = 0x40;
constexpr int8_t kHandleResourceBit = 0x20;

Handle NewHandle(Size byteCount);
Handle NewHandleClear(Size byteCount);
void DisposeHandle(Handle h);
Size GetHandleSize(Handle h);
void SetHandleSize(Handle h, Size newSize);
// A block a handle moved away from, kept for threads that may still be reading it through an
// address they took before the move; DisposeMovedBlock frees it once none can be.
struct MovedBlock {
  char* data = nullptr;  // null: nothing kept
  uint32_t held = 0;
  uint32_t capacity = 0;
};
// SetHandleSize, except that a block that has to move leaves its old memory to *moved
// instead of freeing it (moved->data stays null when the block grew or shrank where it lay).
void SetHandleSizeKeepingOld(Handle h, Size newSize, MovedBlock* moved);
void DisposeMovedBlock(MovedBlock* moved);
// DisposeHandle, except that the block's memory is left to *kept (freed by DisposeMovedBlock).
void DisposeHandleKeepingBlock(Handle h, MovedBlock* kept);
// Gives the room a handle holds beyond its size back to the allocator where the block lies:
// nothing is copied (a shrunk handle otherwise keeps its room). A locked handle keeps it.
void TrimHandle(Handle h);
// Makes the pages of a handle's first bytes ready in one call rather than one fault at the
// first write to each (a block about to be written from its start); the block is unchanged.
void PrepareHandlePages(Handle h, Size bytes);
void HLock(Handle h);
void HUnlock(Handle h);
void HLockHi(Handle h);
int8_t HGetState(Handle h);
void HSetState(Handle h, int8_t flags);
void HNoPurge(Handle h);
void HPurge(Handle h);
void MoveHHi(Handle h);
void EmptyHandle(Handle h);
void ReallocateHandle(Handle h, Size byteCount);
OSErr HandToHand(Handle* theHndl);
OSErr PtrToHand(const void* srcPtr, Handle* dstHndl, Size size);
OSErr PtrAndHand(const void* ptr, Handle h, Size size);
OSErr HandAndHand(Handle src, Handle dst);
// Inserts or deletes bytes: replaces len1 bytes at offset with len2 bytes of ptr2 (null: zeros).
int32_t Munger(Handle h, int32_t offset, const void* ptr1, int32_t len1, const void* ptr2, int32_t len2);

// Current address of a handle's block, or null (MemError nilHandleErr / memWZErr) for a bad one.
char* HandleData(Handle h);
// Any thread: the address of a block the main thread may grow meanwhile (the reader keeps the
// memory a move leaves alive, as a SongBlockReadScope does) and in *size its size. The size is
// read before the address, and a growth publishes the new address before the new size, so
// the block at the address always holds *size bytes. Null (size 0) for a bad or disposed
// handle, without a report.
char* SharedBlockExtent(Handle h, Size* size);
// True while h names a live block.
bool IsValidHandle(Handle h);
bool IsHandleLocked(Handle h);

Ptr NewPtr(Size byteCount);
Ptr NewPtrClear(Size byteCount);
void DisposePtr(Ptr p);
Size GetPtrSize(Ptr p);

OSErr MemError();
Size MaxMem(Size* grow);
Size MaxBlock();
int32_t FreeMem();
Size CompactMem(Size cbNeeded);
void BlockMoveData(const void* src, void* dst, Size byteCount);
void BlockMove(const void* src, void* dst, Size byteCount);
void BlockZero(void* dst, Size byteCount);
void HoldMemory(void* address, size_t length);
void UnholdMemory(void* address, size_t length);

// Budget and debug switches for tests and start-up.
void SetMemoryBudget(uint64_t bytes);
uint64_t GetMemoryBudget();
uint64_t GetMemoryInUse();
void SetHandleMoveDebug(bool on);
bool GetHandleMoveDebug();
// Number of live handles, for leak checks in tests.
uint32_t CountLiveHandles();

// The memory manager's result of the last call, as a settable word (LMGetMemErr).
OSErr LMGetMemErr();
void LMSetMemErr(OSErr err);
