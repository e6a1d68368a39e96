/*
 * Builds the clock tests' world: a manual Time Manager clock, a recorder driver procedure that
 * appends every message to gSent, and song blocks laid out in memory. Every handle MakeSong
 * creates goes into handles, and TearDown frees them only after the clock timer is removed,
 * playback is released and the case's starting song is current again. Play prepares playback,
 * installs the clock task and fires manual time until the song tick reaches its goal.
 * EditBesideThread runs edits on the calling thread while a second thread reads, with handle move
 * debugging switched on for that time only.
 */
#include "tests/sequencer/clock/clock_fixture.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/timing/time_manager.h"
#include "sequencer/clock/note_off_queue.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/tick_routines.h"
#include "sequencer/clock/tick_scheduler.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/transport/sequencer_hooks.h"
#include "song/conductor/conductor_copies.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/conductor_time.h"
#include "song/conductor/tempo_tables.h"
#include "song/events/seq_event.h"
#include "song/instruments/driver_procs.h"
#include "song/model/song_layout.h"
#include "song/model/song_context.h"
#include "song/model/songs.h"
#include "song/sections/track_sections.h"

// Global because a driver procedure is a plain function pointer with no context; SetUp empties it
// for each case.
std::vector<SentMessage> gSent;

namespace {

// record[6..8] hold the status and data bytes and record[1] the length; the third byte is kept
// only when record[1] is 9, else 0.
int32_t RecordMessage(uint8_t* record, int32_t arg) {
  gSent.push_back({TimeManagerNowNanos(), uint8_t(arg), record[6], record[7],
                   uint8_t(record[1] == 9 ? record[8] : 0), record[1], gTransportClock.songTick.load()});
  return 0;
}

// The handle is cleared first, then filled; the caller must push it onto handles so it is freed.
Handle CopyToHandle(const std::vector<uint8_t>& bytes) {
  Handle h = NewHandleClear(Size(bytes.size()));
  std::copy(bytes.begin(), bytes.end(), reinterpret_cast<uint8_t*>(*h));
  return h;
}

}  // namespace

// The resolution is set before BuildTempoTables so the tables are built at 480; the clock's fields
// are reset because gTransportClock outlives each case, and SelectTickRoutine runs only once they
// are at rest.
void StartManualSequencerClock() {
  InstallSequencerHooks();
  UseManualTimeManagerClock(true);
  gTempoTableResolution = 480;
  BuildTempoTables();
  ClearConductorTimeIndex();
  TransportClock& c = gTransportClock;
  c.lock.store(0);
  c.flags.store(0);
  c.tickDebt = 0;
  c.tempoScale = 2048;
  c.dueCounter = 0;
  c.frameAccumulator = 0;
  for (uint8_t& b : c.timeCode) b = 0;
  ResetNoteOffPool();
  SelectTickRoutine();
}

// The frame-rate code must be set before the clock starts.
void ClockTest::SetUp() {
  gSmpteRateCode = 3;
  StartManualSequencerClock();
  SetDriverProcById(kRecorderProc, RecordMessage);
  gSent.clear();
  songAtStart = gCurrentSongHandle;
}

// The timer goes first, so no fire can reach a song block after it is disposed below.
void ClockTest::TearDown() {
  RemoveClockTimer();
  ReleasePlayback();
  SetDriverProcById(kRecorderProc, nullptr);
  // The current song, or the current track left behind by a case that let its song go, may
  // lie in one of the case's songs: the song the case found is current again.
  auto inCaseSong = [&](Handle h) {
    // HandleData can be null, so the range test on gCurrentTrack runs only for a live block.
    const uint8_t* block = reinterpret_cast<const uint8_t*>(HandleData(h));
    return h == gCurrentSongHandle || (block && gCurrentTrack >= block && gCurrentTrack < block + GetHandleSize(h));
  };
  // If the starting song is no longer a valid handle, an empty Handle is selected instead.
  if (std::any_of(handles.begin(), handles.end(), inCaseSong)) SelectSong(IsValidHandle(songAtStart) ? songAtStart : Handle());
  for (Handle h : handles) DisposeHandle(h);
  UseManualTimeManagerClock(false);
}

// The conductor map always ends with an End record, and the song stores handle ids rather than
// pointers.
Handle ClockTest::MakeSong(const std::vector<TestTrack>& tracks,
                           const std::vector<std::pair<int32_t, uint16_t>>& tempos,
                           uint16_t tempo) {
  std::vector<uint8_t> map;
  for (auto [tick, value] : tempos) {
    uint8_t r[kConductorRecordSize];
    MakeConductorRecord(r, kConductorTempo, 0, tick, value, 0);
    map.insert(map.end(), r, r + kConductorRecordSize);
  }
  uint8_t end[kConductorRecordSize];
  MakeConductorRecord(end, kConductorEnd, 0, kConductorEndTick, 0, 0);
  map.insert(map.end(), end, end + kConductorRecordSize);
  Handle mapHandle = CopyToHandle(map);
  handles.push_back(mapHandle);

  int32_t size = kSongHeaderSize;
  // One track with 2 children adds kTrackEntrySize + 2 * kChildCellSize to the header's size.
  for (const TestTrack& t : tracks) size += kTrackEntrySize + kChildCellSize * int32_t(t.children.size());
  Handle song = NewHandleClear(size);
  handles.push_back(song);
  uint8_t* s = reinterpret_cast<uint8_t*>(*song);
  WriteU16BE(s + kSongTrackCount, uint16_t(tracks.size()));
  WriteU16BE(s + kSongTempo, tempo);
  WriteU16BE(s + kSongTicksPerBeat, 480);
  s[kSongBeatsPerBar] = 4;
  WriteU16BE(s + kSongResolution, 480);
  WriteU16BE(s + kSongTempoFactor, 2048);
  // The End record is left out of the length: two tempos give a 3-record map and a written length
  // of 2 records.
  WriteU32BE(s + kSongConductorLength, uint32_t(map.size() - kConductorRecordSize));
  WriteU32BE(s + kSongConductorMap, mapHandle.id);
  uint8_t* e = s + kSongHeaderSize;
  for (const TestTrack& t : tracks) {
    int32_t length = kTrackEntrySize + kChildCellSize * int32_t(t.children.size());
    WriteU16BE(e + kTrackLength, uint16_t(length));
    e[kTrackChildCount] = uint8_t(t.children.size());
    e[kTrackFlags] = t.flags;
    e[kTrackMidiOutput] = t.output;
    WriteU32BE(e + kTrackTickLength, t.length);
    WriteU32BE(e + kTrackDriverProc, kRecorderProc);
    WriteU32BE(e + kTrackDrumData, t.drum.id);
    for (size_t c = 0; c < t.children.size(); ++c)
      WriteU32BE(e + kTrackChildTable + kChildCellSize * int32_t(c), t.children[c].id);
    // Events in tick order (notes and references are both 14 bytes).
    std::vector<std::array<uint8_t, kLongEventSize>> records;
    std::vector<uint32_t> ticks;
    for (const TestEvent& ev : t.events) {
      std::array<uint8_t, kLongEventSize> r{};
      if ((ev.status & 0xF0) == kKindNote) FillLongEvent(r.data(), ev.tick, ev.status, ev.d1, ev.d2, ev.duration);
      else FillShortEvent(r.data(), ev.tick, ev.status, ev.d1, ev.d2);
      records.push_back(r);
      ticks.push_back(ev.tick);
    }
    for (auto ref : t.references) {
      std::array<uint8_t, kLongEventSize> r{};
      FillLongEvent(r.data(), ref[0], kKindSequenceRef, 0, 0, 0);
      // The child slot is stored times 4, so slot 2 is written as 8.
      WriteU16BE(r.data() + kEventChildIndex, uint16_t(ref[1] * 4));
      SetEventLongDuration(r.data(), ref[2]);
      records.push_back(r);
      ticks.push_back(ref[0]);
    }
    std::vector<size_t> order(records.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorting indices with stable_sort keeps given order at equal ticks, so events come before
    // references on the same tick.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ticks[a] < ticks[b]; });
    std::vector<uint8_t> list;
    for (size_t i : order) {
      const auto& r = records[i];
      // Only the record's own length is copied, so short events take fewer than the array's 14
      // bytes.
      uint32_t n = GetSeqEventLength(r.data());
      list.insert(list.end(), r.begin(), r.begin() + n);
    }
    // kEndRecordSize zero bytes end the list and are counted in the event bytes written below.
    list.insert(list.end(), kEndRecordSize, 0);
    Handle events = CopyToHandle(list);
    handles.push_back(events);
    WriteU32BE(e + kTrackEventList, events.id);
    WriteU32BE(e + kTrackEventBytes, uint32_t(list.size()));
    e += length;
  }
  // As reading a song does, the map is published to the real-time threads.
  PublishConductorMap(reinterpret_cast<uint8_t*>(*song));
  return song;
}

void ClockTest::Play(Handle song, uint32_t ticks) {
  // A failed ASSERT returns from Play only; the case goes on running after it.
  ASSERT_EQ(noErr, PreparePlayback(song, 0));
  startNanos = TimeManagerNowNanos();
  ASSERT_EQ(noErr, InstallClockTimer(ClockTimerPlayProc, 0));
  RunTicks(ticks);
}

void ClockTest::RunTicks(uint32_t ticks) {
  // Each round moves the manual clock 50 µs on; the guard ends the loop after 10,000,000 rounds if
  // the song tick never reaches ticks.
  for (int32_t guard = 0; gTransportClock.songTick < ticks && guard < 10000000; ++guard)
    FireTimeManagerTasksUntil(TimeManagerNowNanos() + 50000);
}

std::vector<uint32_t> ClockTest::NoteOnNotes() {
  std::vector<uint32_t> out;
  for (const SentMessage& m : gSent)
    if ((m.status & 0xF0) == 0x90 && m.data2 > 0) out.push_back(m.data1);
  return out;
}

Handle MakeSections(const std::vector<std::array<uint32_t, 3>>& sections) {
  // One entry more than needed is allocated and left zero after the last section.
  Handle h = NewHandleClear(kSectionHeaderBytes + kSectionEntryBytes * Size(sections.size() + 1));
  uint8_t* p = reinterpret_cast<uint8_t*>(*h);
  WriteU32BE(p + kSectionCountWord, uint32_t(sections.size()));
  for (size_t n = 0; n < sections.size(); ++n) {
    uint8_t* e = p + kSectionHeaderBytes + kSectionEntryBytes * n;
    // {1, 6, 2} gives an end of 6.
    uint32_t end = sections[n][0] + sections[n][1] - 1;
    WriteU32BE(e + kSectionStart, sections[n][0]);
    WriteU32BE(e + kSectionEnd, end);
    WriteU32BE(e + kSectionRepeatCount, sections[n][2]);
    WriteU32BE(e + kSectionRepeatsEnd, SectionRepeatsEnd(sections[n][0], end, sections[n][2]));
  }
  return h;
}

std::string EditBesideThread(const std::function<std::string(int32_t)>& edit, const std::function<void()>& read,
                             int32_t edits, const std::function<bool()>& readEnough, double seconds) {
  struct Beside {
    std::atomic<bool> done{false};
    std::thread reader;
    bool moveDebug = GetHandleMoveDebug();
    // Runs on every return below: stops and joins the reader, then puts the move switch back.
    ~Beside() {
      done.store(true);
      if (reader.joinable()) reader.join();
      SetHandleMoveDebug(moveDebug);
    }
  } beside;
  SetHandleMoveDebug(true);
  // The reader captures by reference; beside's destructor joins it before the captured locals go.
  beside.reader = std::thread([&] {
    while (!beside.done.load()) read();
  });
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int32_t n = 0;
  // Keeps editing until both at least `edits` edits were made and readEnough() holds; the deadline
  // is checked before each edit.
  for (; n < edits || !readEnough(); ++n) {
    if (std::chrono::steady_clock::now() >= end)
      return "the other thread did not run beside the " + std::to_string(n) + " edits within " +
             std::to_string(seconds) + " s";
    if (std::string problem = edit(n); !problem.empty()) return "edit " + std::to_string(n) + ": " + problem;
  }
  return {};
}

std::string EditFailed(const char* what, OSErr err) { return std::string(what) + " failed: " + std::to_string(err); }

// n is unused; each call grows the current song by 16 bytes.
std::string GrowCurrentSong(int32_t) {
  OSErr err = ResizeCurrentSong(GetCurrentSongSize() + 16);
  return err == noErr ? std::string() : EditFailed("growing the song", err);
}

std::string AddAndRemoveSections(int32_t) {
  // Sections start at 1, 11, ..., 51, all inside the range the delete below covers.
  for (uint32_t k = 0; k < 6; ++k)
    if (OSErr err = InsertSection(1 + 10 * k, 6 + 10 * k, 2); err != noErr) return EditFailed("adding a section", err);
  DeleteSectionsInRange(0, 1000, true);
  // Removing every section must dispose the track's list, so a list still present is reported.
  return GetTrackSectionList(gCurrentTrack) ? std::string("the emptied section list was kept") : std::string();
}
