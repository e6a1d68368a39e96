#include "song/conductor/conductor_copies.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/memory/memory.h"
#include "platform/memory/handle_serials.h"
#include "song/model/song_layout.h"

namespace {

// Records a buffer has room for before its first publication.
constexpr size_t kFirstRecords = 256;
// How long the main thread waits for the readers of a buffer to let go.
constexpr auto kReaderWait = std::chrono::milliseconds(200);
// A reader's attempts to hold the current buffer while publications pass under it.
constexpr int kHoldAttempts = 8;

struct CopyBuffer {
  uint8_t* bytes = nullptr;  // records and the end record; replaced only while unheld
  size_t capacity = 0;
  int32_t count = 0;
  std::atomic<int32_t> readers{0};
  uint8_t header[kSongHeaderSize] = {};  // the song header published with the records
};

struct CopySlot {
  std::atomic<uint32_t> handle{0};  // the map handle copied, 0 for none
  // The handle the buffers were made for: it stays when the map is disposed and its copy
  // forgotten, for as long as the slot stands in for the current song (see below).
  std::atomic<uint32_t> copied{0};
  uint64_t serial = 0;               // main thread: that map's block (GetHandleSerial)
  std::atomic<int32_t> current{0};
  CopyBuffer buffers[2];
  uint64_t published = 0;  // main thread: when last published, for giving way
  // The publication count when a reader last held a copy of the slot: a map the real-time
  // threads keep reading (the playing song's) is in use however long ago it was published.
  std::atomic<uint64_t> read{0};
};

CopySlot gSlots[kConductorCopySlots];
std::atomic<uint32_t> gCurrentSongMap{0};  // the map id of the song the real-time threads take for current
// The current song's copy: the slot of the named map's copy, else the one the current song had
// last, kept until the map named now is published (the main thread names the current song
// at its idle step, after a new map has taken the place of the old one and the old one's
// copy was forgotten, and a new map's copy may have to wait for memory or readers). No other
// map takes this slot over. -1: no current song.
std::atomic<int32_t> gCurrentSongSlot{-1};
// The named map while it lives (0 once disposed): a reader of that map that finds no copy of
// it reads the current song's copy.
std::atomic<uint32_t> gCurrentSongStandIn{0};
uint64_t gCurrentSongSerial = 0;  // main thread: the named map's block (GetHandleSerial)
std::atomic<uint64_t> gPublications{0};  // written by the main thread alone

// When a slot was last published or read, for giving way.
uint64_t LastUse(const CopySlot& slot) {
  return std::max(slot.published, slot.read.load(std::memory_order_relaxed));
}

bool SlotHeld(const CopySlot& slot) {
  return slot.buffers[0].readers.load() != 0 || slot.buffers[1].readers.load() != 0;
}

// Main thread: whether buffer's readers let go within the wait (are gone now, without it).
bool WaitForReaders(const CopyBuffer& buffer, bool wait) {
  if (buffer.readers.load() == 0) return true;
  if (!wait) return false;
  auto until = std::chrono::steady_clock::now() + kReaderWait;
  while (buffer.readers.load() != 0) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::yield();
  }
  return true;
}

// False when the buffer could not grow to the map (it is left as it was).
bool FillBuffer(CopyBuffer& buffer, const uint8_t* song, const uint8_t* records, int32_t count) {
  size_t bytes = size_t(count + 1) * kConductorRecordSize;
  if (buffer.capacity < bytes) {
    size_t capacity = std::max(bytes + bytes / 2, kFirstRecords * kConductorRecordSize);
    uint8_t* grown = reinterpret_cast<uint8_t*>(NewPtr(Size(capacity)));
    if (!grown) return false;
    DisposePtr(reinterpret_cast<Ptr>(buffer.bytes));
    buffer.bytes = grown;
    buffer.capacity = capacity;
  }
  if (count > 0) std::memcpy(buffer.bytes, records, size_t(count) * kConductorRecordSize);
  MakeConductorRecord(buffer.bytes + size_t(count) * kConductorRecordSize, kConductorEnd, 0,
                      kConductorEndTick, 0, 0);
  buffer.count = count;
  std::memcpy(buffer.header, song, kSongHeaderSize);
  return true;
}

// A copy whose map was disposed is forgotten: a later map given the same handle id (its
// slot's reuse count came round) must never be read through it. Readers that hold it keep
// it until they let go; its buffers are refilled only after that.
void ForgetStaleCopies() {
  int32_t current = gCurrentSongSlot.load();
  for (int s = 0; s < kConductorCopySlots; ++s) {
    CopySlot& slot = gSlots[s];
    uint32_t handle = slot.handle.load();
    if (handle != 0 && GetHandleSerial(Handle(handle)) != slot.serial) slot.handle.store(0);
    // A forgotten copy is read by its own id only while it stands in for the current song,
    // and not once another map has been given that id.
    uint32_t copied = slot.copied.load();
    if (slot.handle.load() == 0 && copied != 0 && (s != current || IsValidHandle(Handle(copied))))
      slot.copied.store(0);
  }
  uint32_t named = gCurrentSongMap.load();
  if (named != 0 && GetHandleSerial(Handle(named)) != gCurrentSongSerial) gCurrentSongStandIn.store(0);
}

// The slot a map's copy goes to: its own, else a free one or one whose map is gone, else the
// least recently used of those no reader holds (of all when every one is held); never the
// current song's copy of another map.
int FindSlotFor(uint32_t handle, bool* own) {
  int oldest = -1;
  int oldestUnheld = -1;
  int free = -1;
  int32_t current = gCurrentSongSlot.load();
  for (int s = 0; s < kConductorCopySlots; ++s) {
    uint32_t held = gSlots[s].handle.load();
    if (held == handle) {
      *own = true;
      return s;
    }
    if (s == current) continue;
    if (oldest < 0) oldest = s;
    if (free < 0 && (held == 0 || !IsValidHandle(Handle(held)))) free = s;
    uint64_t use = LastUse(gSlots[s]);
    if (use < LastUse(gSlots[oldest])) oldest = s;
    if (!SlotHeld(gSlots[s]) && (oldestUnheld < 0 || use < LastUse(gSlots[oldestUnheld]))) oldestUnheld = s;
  }
  *own = false;
  if (free >= 0) return free;
  return oldestUnheld >= 0 ? oldestUnheld : oldest;
}

}  // namespace

bool PublishConductorMap(const uint8_t* song, bool waitForReaders) {
  if (!song) return false;
  uint32_t handle = ReadU32BE(song + kSongConductorMap);
  if (!handle) return false;
  ForgetStaleCopies();
  int32_t count = 0;
  const uint8_t* records = PeekSongConductorMap(song, &count);
  bool own = false;
  CopySlot& slot = gSlots[FindSlotFor(handle, &own)];
  int32_t spare = 1 - slot.current.load();
  if (!own) {
    // A slot taken over: its readers see no handle of theirs from now on. When they hold on
    // past the wait, or the new copy cannot be made, the slot stays theirs, its copy as it was.
    uint32_t previous = slot.handle.exchange(0);
    if (!WaitForReaders(slot.buffers[0], waitForReaders) || !WaitForReaders(slot.buffers[1], waitForReaders) ||
        !FillBuffer(slot.buffers[spare], song, records, count)) {
      slot.handle.store(previous);
      return false;
    }
    slot.read.store(0);  // the readings were the old map's
  } else if (!WaitForReaders(slot.buffers[spare], waitForReaders) || !FillBuffer(slot.buffers[spare], song, records, count)) {
    return false;
  }
  slot.serial = GetHandleSerial(Handle(handle));
  slot.current.store(spare);
  slot.copied.store(handle);
  slot.handle.store(handle);
  slot.published = gPublications.fetch_add(1) + 1;
  if (handle == gCurrentSongMap.load()) gCurrentSongSlot.store(int32_t(&slot - gSlots));
  return true;
}

void PublishCurrentSongMap(uint32_t mapId) {
  ForgetStaleCopies();
  gCurrentSongMap.store(mapId);
  gCurrentSongSerial = GetHandleSerial(Handle(mapId));
  gCurrentSongStandIn.store(mapId);
  if (mapId == 0) {
    gCurrentSongSlot.store(-1);
    return;
  }
  // A map without a copy yet leaves the current song the copy it had.
  for (int s = 0; s < kConductorCopySlots; ++s)
    if (gSlots[s].handle.load() == mapId) gCurrentSongSlot.store(s);
}

uint32_t GetPublishedCurrentSongMap() { return gCurrentSongMap.load(); }

bool IsConductorCopyCurrent(const uint8_t* song) {
  struct Field {
    int32_t at, size;
  };
  static constexpr Field kTimeFields[] = {{kSongEndTick, 4}, {kSongTempo, 2},       {kSongKey, 1},
                                          {kSongTicksPerBeat, 2}, {kSongBeatsPerBar, 1}, {kSongOptions, 1},
                                          {kSongResolution, 2}};
  uint32_t mapId = song ? ReadU32BE(song + kSongConductorMap) : 0;
  for (const CopySlot& slot : gSlots) {
    if (mapId == 0 || slot.handle.load() != mapId) continue;
    const uint8_t* header = slot.buffers[slot.current.load()].header;
    for (const Field& f : kTimeFields)
      if (std::memcmp(header + f.at, song + f.at, size_t(f.size)) != 0) return false;
    return true;
  }
  return false;
}

namespace {

// Holds slot s's current buffer while stillOurs() holds after the count.
template <typename StillOurs>
ConductorMapCopy HoldSlot(int s, StillOurs stillOurs) {
  CopySlot& slot = gSlots[s];
  // Counted first, then checked: a buffer the main thread fills is not current, and one it
  // takes over has no handle and is no longer the current song's, so a reader that passes
  // both checks holds a whole copy that stays as it is until it lets go.
  for (int attempt = 0; attempt < kHoldAttempts; ++attempt) {
    int32_t b = slot.current.load();
    CopyBuffer& buffer = slot.buffers[b];
    buffer.readers.fetch_add(1);
    if (slot.current.load() == b && stillOurs()) {
      slot.read.store(gPublications.load(std::memory_order_relaxed), std::memory_order_relaxed);
      return ConductorMapCopy{buffer.bytes, buffer.header, buffer.count, int16_t(s), int16_t(b)};
    }
    buffer.readers.fetch_sub(1);
  }
  return ConductorMapCopy();
}

// The current song's copy, for a reader of the current song or of a map the copy stands in
// for (its own map, forgotten, or the named map before it has a copy).
ConductorMapCopy HoldCurrentSongCopy(uint32_t forHandle) {
  int32_t s = gCurrentSongSlot.load();
  if (s < 0) return ConductorMapCopy();
  auto standsIn = [&] {
    return forHandle == 0 || forHandle == gSlots[s].copied.load() || forHandle == gCurrentSongStandIn.load();
  };
  if (!standsIn()) return ConductorMapCopy();
  return HoldSlot(s, [&] { return gCurrentSongSlot.load() == s && standsIn(); });
}

ConductorMapCopy HoldCopyOf(uint32_t handle) {
  if (!handle) return ConductorMapCopy();
  for (int s = 0; s < kConductorCopySlots; ++s) {
    if (gSlots[s].handle.load() != handle) continue;
    return HoldSlot(s, [&] { return gSlots[s].handle.load() == handle; });
  }
  return HoldCurrentSongCopy(handle);
}

}  // namespace

ConductorMapCopy HoldConductorMapCopy(const uint8_t* song) {
  return song ? HoldCopyOf(ReadU32BE(song + kSongConductorMap)) : ConductorMapCopy();
}

void ReleaseConductorMapCopy(ConductorMapCopy* copy) {
  if (copy->slot < 0) return;
  gSlots[copy->slot].buffers[copy->buffer].readers.fetch_sub(1);
  *copy = ConductorMapCopy();
}

void ForgetStaleConductorCopies() { ForgetStaleCopies(); }

HeldConductorMap::HeldConductorMap(const uint8_t* song) { copy_ = HoldConductorMapCopy(song); }

HeldConductorMap HeldConductorMap::OfCurrentSong() {
  uint32_t named = gCurrentSongMap.load();
  if (!named) return HeldConductorMap(ConductorMapCopy());
  ConductorMapCopy copy = HoldCopyOf(named);
  return HeldConductorMap(copy.slot >= 0 ? copy : HoldCurrentSongCopy(0));
}

HeldConductorMap::~HeldConductorMap() { ReleaseConductorMapCopy(&copy_); }
