// The built-in synth's instruments a song plays, as they are told to the synth ahead of Play:
// the program changes of the tracks that reach the synth (through the QuickTime Music output,
// a port of the synth's destination, or an instrument's slot on either), with the bank
// selected before them and channel 10 a drum kit, and the piano and standard kit every reset
// selects; nothing of the tracks that play elsewhere.
#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "sequencer/midi/synth_preload.h"
#include "song/events/seq_event.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/midi_port_table.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"
#include "tests/sequencer/clock/clock_fixture.h"

namespace {

using Key = std::tuple<int, int, int, bool>;  // bank MSB, bank LSB, program, drum

struct Route {
  uint8_t device = kDeviceKindQuickTimeMusic;
  uint8_t port = 0;
  int32_t slotChannel = -1;  // >= 0: through slot 0 of an instrument on that channel
};

struct Case {
  const char* what;
  Route route;
  std::vector<TestEvent> events;
  std::vector<Key> want;
};

const Key kPiano{0, 0, 0, false}, kStandardKit{0, 0, 0, true};

class SynthPreload : public ClockTest {
 protected:
  void TearDown() override {
    gCurrentSongHandle = savedHandle;
    gCurrentSong = saved;
    DisposeInstrumentTable();
    if (gPortTable) DisposeHandle(gPortTable);
    gPortTable = Handle();
    gPortCount = 0;
    ClockTest::TearDown();
  }
  // The port table's one entry: the synth's destination.
  void SynthPort() {
    if (gPortTable) DisposeHandle(gPortTable);
    gPortTable = NewHandleClear(kPortEntrySize);
    gPortCount = 1;
    const char* name = kBuiltInSynthName;
    uint8_t* field = reinterpret_cast<uint8_t*>(*gPortTable) + kPortEntryName;
    field[0] = uint8_t(std::strlen(name));
    std::memcpy(field + 1, name, field[0]);
  }
  // The current song: one track of the events on the route.
  void CurrentSong(const Case& c) {
    TestTrack track;
    track.events = c.events;
    Handle song = MakeSong({track}, {});
    gCurrentSongHandle = song;
    gCurrentSong = reinterpret_cast<uint8_t*>(*song);
    uint8_t* entry = gCurrentSong + kSongHeaderSize;
    entry[kTrackType] = c.route.device;
    entry[kTrackMidiOutput] = c.route.port;
    DisposeInstrumentTable();
    if (c.route.slotChannel < 0) return;
    ASSERT_EQ(noErr, CreateInstrumentTable(1, c.route.device));
    uint8_t* record = GetInstrumentRecord(0);
    record[kInstPartMask] = 0x01;
    record[kInstChannels] = uint8_t(c.route.slotChannel);
    record[kInstPorts] = c.route.port;
    record[kInstDeviceKinds] = c.route.device;
    TrackEntryView view(entry);
    view.SetInstrument(0, 0);
    view.SetChannelCount(1);
    view.SetFlags(uint8_t(view.Flags() | kTrackFlagPlaysInstrument));
  }
  Handle savedHandle = gCurrentSongHandle;
  uint8_t* saved = gCurrentSong;
};

std::vector<Key> Keys(const std::vector<BuiltInSynthInstrument>& list) {
  std::vector<Key> out;
  for (const BuiltInSynthInstrument& i : list) out.emplace_back(i.bankMsb, i.bankLsb, i.program, i.drum);
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(SynthPreload, TheInstrumentsATrackSelectsOnTheSynth) {
  const Case cases[] = {
      {"note channels: banks before programs, channel 10 kits, each once",
       {},
       {{1, 0xB2, 0, 1, 0}, {1, 0xB2, 32, 2, 0}, {2, 0xC2, 40, 0, 0}, {3, 0xC9, 25, 0, 0}, {5, 0x92, 60, 100, 10},
        {9, 0xC2, 40, 0, 0}, {10, 0xC3, 11, 0, 0}, {12, 0xB9, 0, 3, 0}, {13, 0xC9, 8, 0, 0}},
       {{1, 2, 40, false}, {0, 0, 11, false}, {0, 0, 25, true}, {0, 0, 8, true}, kPiano, kStandardKit}},
      {"a port of the synth's destination",
       {kDeviceKindMidiPort, 0, -1},
       {{1, 0x90, 60, 100, 10}, {20, 0xC0, 73, 0, 0}},
       {{0, 0, 73, false}, kPiano, kStandardKit}},
      {"an instrument's slot on channel 10: the track's channel gives way to the slot's",
       {kDeviceKindQuickTimeMusic, 0, 9},
       {{1, 0xC0, 16, 0, 0}, {2, 0x90, 38, 100, 10}},
       {{0, 0, 16, true}, kPiano, kStandardKit}},
      {"another port: nothing", {kDeviceKindMidiPort, 3, -1}, {{1, 0xC0, 40, 0, 0}, {2, 0x90, 60, 100, 10}}, {}},
      {"no output: nothing", {11, 0, -1}, {{1, 0xC0, 40, 0, 0}}, {}},
  };
  SynthPort();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CurrentSong(c);
    std::vector<Key> want = c.want;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Keys(SongSynthInstruments()), want);
  }
}

// An edit of the song (a program changed) asks again at the next idle pass, once; nothing is
// asked while nothing changed.
TEST_F(SynthPreload, AnEditedSongAsksAgainOnceAtTheNextIdlePass) {
  SynthPort();
  CurrentSong({"note channels", {}, {{1, 0xC0, 40, 0, 0}}, {}});
  PreloadSongSynthInstruments();  // the song became current
  EXPECT_FALSE(PreloadEditedSongSynthInstruments());
  uint8_t* list = reinterpret_cast<uint8_t*>(*Handle(ReadU32BE(gCurrentSong + kSongHeaderSize + kTrackEventList)));
  list[kEventData1] = 41;
  SetSongModified();
  EXPECT_TRUE(PreloadEditedSongSynthInstruments());
  EXPECT_FALSE(PreloadEditedSongSynthInstruments());
}

}  // namespace
