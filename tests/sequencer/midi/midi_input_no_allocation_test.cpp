// The MIDI input thread's host-time stamping allocates nothing and leaves the main thread's
// state alone: with the tempo map edited on the main thread between inputs (each edit makes
// the main thread's index of the map stale), every stamp taken on a thread that counts its
// allocations, through a base the clock task publishes, as the main thread's exact
// conversion answers.
#include <gtest/gtest.h>

#include <thread>

#include "platform/memory/byte_order.h"
#include "platform/system/host_time.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/coremidi_driver.h"
#include "sequencer/midi/midi_input.h"
#include "song/conductor/conductor_copies.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/conductor_time.h"
#include "song/conductor/tempo_tables.h"
#include "song/model/song_layout.h"
#include "tests/audio/engine/allocation_counter.h"
#include "tests/sequencer/clock/clock_fixture.h"

namespace {

class MidiInputNoAllocation : public ClockTest {};

TEST_F(MidiInputNoAllocation, HostTimeStampsAllocateNothingWhileTheMainThreadEditsTempos) {
  Handle song = MakeSong({TestTrack()}, {{1001, 600}, {2001, 2400}, {3001, 900}});
  uint8_t* s = reinterpret_cast<uint8_t*>(*song);
  uint8_t* map = GetSongConductorMap(s);
  ASSERT_EQ(kConductorTempo, ConductorKind(map));
  gTransportClock.playingSong = song;
  uint16_t prefs = gMidiPrefs;
  gMidiPrefs |= kMidiPrefHostTimeStamps;
  const uint64_t base = HostTimeNanos();
  const uint64_t stamp = base + 2000000000ull;
  for (int32_t edit = 0; edit < 40; ++edit) {
    // The main thread's edit: a tempo of the map, then the index built for it once.
    WriteU16BE(map + kConductorValueOffset, uint16_t(300 + edit * 97));
    NoteConductorMapChanged();
    const uint32_t baseTick = uint32_t(1 + edit * 211);
    ConductorState state;
    double baseSubframes = TickToSubframesExact(s, baseTick);
    double subframes = baseSubframes + 2000000000.0 / 1000.0 / gMicrosecondsPerSubframe;
    int64_t expected = SubframesToTickExact(subframes, &state, s);
    // Stale again before the MIDI thread's stamp, as an edit that lands meanwhile leaves it;
    // the song is not the current one, so its edit publishes it itself.
    NoteConductorMapChanged();
    PublishConductorMap(s);
    uint32_t tick = 0;
    uint32_t allocations = 1;
    std::thread input([&] {
      engine_test::CountedThread counted;
      PublishHostTimeBase(baseTick, base);
      tick = HostTimeToTick(stamp);
      allocations = engine_test::CountedAllocations();
    });
    input.join();
    EXPECT_EQ(0u, allocations) << "edit " << edit;
    EXPECT_LE(std::abs(int64_t(tick) - expected), 1) << "edit " << edit;
  }
  gMidiPrefs = prefs;
  ClearHostTimeBase();
  gTransportClock.playingSong = Handle();
}

}  // namespace
