// The world of the pattern engine's tests: a song with tracks at a chosen resolution, notes
// given as (tick, note, velocity, duration), the time selection, the settings at their
// defaults, the generator's seed, and an independent reading of the classic generator's
// formula that the tests work their expected draws out with.
#pragma once

#include <gtest/gtest.h>

#include <compare>
#include <cstring>
#include <vector>

#include "performance/zodaruzi/rhythm_builder.h"
#include "performance/zodaruzi/rhythm_engine.h"
#include "performance/zodaruzi/rhythm_session.h"
#include "performance/zodaruzi/rhythm_settings.h"
#include "platform/system/quickdraw_random.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/timebase.h"
#include "song/events/time_selection.h"
#include "tests/editing/editing_fixture.h"

namespace zodaruzi_test {

struct Note {
  uint32_t tick;
  uint8_t note;
  uint8_t velocity;
  uint16_t duration;
  bool operator==(const Note&) const = default;
  auto operator<=>(const Note&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Note& n) {
  return os << "{" << n.tick << ", " << int(n.note) << ", " << int(n.velocity) << ", " << n.duration << "}";
}

// The classic generator as published: seed' = seed x 16807 mod (2^31 - 1); the draw is the
// low 16 bits of seed' read as a signed number (-32768 read as 0).
struct ClassicDraws {
  int64_t seed;
  int32_t Next() {
    seed = (seed * 16807) % 2147483647;
    int32_t low = int32_t(seed & 0xFFFF);
    if (low >= 32768) low -= 65536;
    return low == -32768 ? 0 : low;
  }
  uint32_t Below(uint32_t n) { return n ? uint32_t(int32_t(Next())) % n : (Next(), 0u); }
};

class ZodaruziFixture : public editing_test::EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    savedResolution_ = gTicksPerQuarter;
    gTicksPerQuarter = Resolution();
    ApplyTimebase();
    MakeSong(2, 4 * 4 * Resolution());
    SetDefaultRhythmSettings(gRhythmSettings);
    gRhythmPartKind = kPartGeneral;
    ResetLaneResults();
    std::memset(&gRhythmSession.seeds, 0, sizeof gRhythmSession.seeds);
    gRhythmSession.replay = 0;
    SetQDGlobalsRandomSeed(1);
  }
  void TearDown() override {
    DisposeRhythmSlots();
    gRhythmSession.source = Handle();
    gRhythmSession.song = Handle();
    gRhythmSession.trackNumber = -1;
    gRhythmSession.selectedSlot = kNoSlot;
    SetDefaultRhythmSettings(gRhythmSettings);
    gTicksPerQuarter = savedResolution_;
    ApplyTimebase();
    EditingFixture::TearDown();
  }
  virtual int32_t Resolution() const { return 384; }

  void SetNotes(const std::vector<Note>& notes) {
    std::vector<uint8_t> bytes;
    for (const Note& n : notes) {
      size_t at = bytes.size();
      bytes.resize(at + kLongEventSize);
      FillLongEvent(&bytes[at], n.tick, 0x90, n.note, n.velocity, n.duration);
    }
    bytes.resize(bytes.size() + kEndRecordSize, 0);
    undo_test::SetTrackEvents(bytes);
  }
  static std::vector<Note> NotesOf(Handle list) {
    std::vector<Note> notes;
    if (!list) return notes;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(HandleData(list));
    const uint8_t* end = p + GetHandleSize(list);
    while (p + kEndRecordSize <= end && SeqEventTime(p) != 0) {
      if (SeqEventKind(p) == kKindNote) notes.push_back({SeqEventTime(p), p[kEventData1], p[kEventData2], GetNoteDuration(p)});
      p += GetSeqEventLength(p);
    }
    return notes;
  }
  static std::vector<Note> TrackNotes() { return NotesOf(GetCurrentTrackEventList()); }
  static std::vector<uint8_t> Bytes(Handle h) {
    if (!h) return {};
    const auto* p = reinterpret_cast<const uint8_t*>(HandleData(h));
    return std::vector<uint8_t>(p, p + GetHandleSize(h));
  }
  static void Select(uint32_t start, uint32_t end) {
    gTimeSelection = TimeSelection();
    gTimeSelection.start.tick = start;
    gTimeSelection.end.tick = end;
  }
  // A four-bar phrase of chords and single notes.
  void SetPhrase() {
    int32_t q = Resolution();
    std::vector<Note> notes;
    for (int32_t beat = 0; beat < 16; ++beat) {
      uint32_t t = uint32_t(beat * q + 1);
      notes.push_back({t, uint8_t(48 + beat % 5), uint8_t(70 + beat), uint16_t(q)});
      if (beat % 2 == 0) notes.push_back({t, uint8_t(55 + beat % 3), 90, uint16_t(q)});
      if (beat % 4 == 0) notes.push_back({t, 64, 100, uint16_t(2 * q)});
    }
    std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) { return a.tick < b.tick; });
    SetNotes(notes);
    Select(1, uint32_t(16 * q + 1));
  }

  int32_t savedResolution_ = 0;
};

}  // namespace zodaruzi_test
