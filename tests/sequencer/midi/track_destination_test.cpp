// A plain track that names a MIDI destination (TrackEntry +144, chosen in the track list's
// channel column) plays there in place of its output while the destination is present: its
// notes, controllers, programs and system-exclusive records, the chase's set-up data before
// the start, and a destination chosen or taken back while the song plays. A track that plays
// through the instrument table plays there too, on its instrument's channels.
#include <algorithm>

#include "platform/coremidi/midi_services.h"
#include "platform/memory/byte_order.h"
#include "sequencer/clock/tick_scheduler.h"
#include "sequencer/midi/coremidi_driver.h"
#include "sequencer/midi/instrument_routing.h"
#include "sequencer/midi/midi_chase.h"
#include "sequencer/midi/midi_output.h"
#include "sequencer/midi/midi_port_build.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_layout.h"
#include "tests/sequencer/midi/midi_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Messages = std::vector<Bytes>;

constexpr uint8_t kOutputPort = 2;  // the track's own output: kCaptureProc on this port

class TrackDestinationTest : public MidiTest {
 protected:
  void TearDown() override {
    ResetChase();
    ReleasePlayback();
    MidiTest::TearDown();
  }
  // One track on channel 3 (a ramp of keys), its output kCaptureProc.
  Handle Song(const std::vector<TestEvent>& events) {
    TestTrack track;
    track.events = events;
    Handle song = MakeSong({track}, {});
    RouteSongTracks(song, kCaptureProc, kOutputPort);
    return song;
  }
  uint8_t* Track(Handle song) { return reinterpret_cast<uint8_t*>(*song) + kSongHeaderSize; }
  void Name(Handle song, uint32_t uniqueId) { WriteU32BE(Track(song) + kTrackEndpointId, uniqueId); }
  Messages AtOutput() {
    Messages out;
    for (const Captured& c : gCaptured)
      if (c.port == kOutputPort) out.push_back(c.bytes);
    return out;
  }
  // What reached the destination: a marker sent behind everything played comes last.
  Messages AtDestination() {
    MidiMessage marker;
    BuildMidiMessage(&marker, 0xF8, 0x80, 0x80, kOriginOutput);
    EXPECT_EQ(noErr, SendToPortIndex(marker.Record(), FindPresentPortByUniqueId(GetEndpointUniqueID(destination))));
    Messages out;
    for (size_t n = 1;; ++n) {
      std::vector<Received> got = WaitForReceived(n);
      if (got.size() < n) return ADD_FAILURE() << "the marker never came", out;
      if (got.back().bytes == Bytes{0xF8}) break;
    }
    for (const Received& r : WaitForReceived(0)) out.push_back(r.bytes);
    out.pop_back();
    return out;
  }
};

const std::vector<TestEvent> kRamp = {
    {10, 0xC3, 5, 0x80, 0}, {20, 0xB3, 7, 90, 0}, {40, 0x93, 60, 100, 20}, {80, 0x93, 62, 101, 20}, {120, 0x93, 64, 102, 20}};

Messages NoteOns(const Messages& m) {
  Messages out;
  std::copy_if(m.begin(), m.end(), std::back_inserter(out),
               [](const Bytes& b) { return b.size() == 3 && (b[0] & 0xF0) == 0x90 && b[2] > 0; });
  return out;
}

TEST_F(TrackDestinationTest, ATrackPlaysToTheDestinationItNamesWhileItIsPresent) {
  struct Case {
    const char* what;
    bool named, present;
  };
  const Case cases[] = {
      {"no destination named: the output", false, true},
      {"the destination named: there alone", true, true},
      {"a destination that is gone: the output", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeDestination("Named");
    const uint32_t uid = GetEndpointUniqueID(destination);
    Handle song = Song(kRamp);
    if (c.named) Name(song, c.present ? uid : uid + 1000);
    gCaptured.clear();
    Play(song, 200);
    const Messages all = {{0xC3, 5}, {0xB3, 7, 90}, {0x93, 60, 100}, {0x93, 62, 101}, {0x93, 64, 102}};
    const bool there = c.named && c.present;
    Messages heard = AtDestination();
    Messages output = AtOutput();
    Messages& played = there ? heard : output;
    Messages& silent = there ? output : heard;
    EXPECT_TRUE(silent.empty()) << silent.size();
    Messages firsts;
    for (const Bytes& b : played)
      if (b.size() < 3 || ((b[0] & 0xF0) != 0x80 && b[2] != 0)) firsts.push_back(b);
    EXPECT_EQ(firsts, all);
    EXPECT_EQ(played.size(), all.size() + 3) << "each note ended where it began";
    ReleasePlayback();
    MIDIEndpointDispose(destination);
    destination = 0;
    received.clear();
  }
}

TEST_F(TrackDestinationTest, TheChaseSendsTheSetUpDataToTheDestination) {
  MakeDestination("Named");
  Handle song = Song(kRamp);
  Name(song, GetEndpointUniqueID(destination));
  ChaseSong(song, 30);
  gCaptured.clear();
  SendSetupData(0);
  EXPECT_EQ(AtDestination(), (Messages{{0xC3, 5}, {0xB3, 7, 90}}));
  EXPECT_TRUE(AtOutput().empty());
}

TEST_F(TrackDestinationTest, ADestinationChosenOrTakenBackWhilePlayingTakesTheNextNotes) {
  MakeDestination("Named");
  Handle song = Song(kRamp);
  gCaptured.clear();
  Play(song, 50);  // the first note on the output
  Name(song, GetEndpointUniqueID(destination));
  RefreshTrackDestinations();
  RunTicks(90);  // the second at the destination
  EXPECT_EQ(NoteOns(AtDestination()), (Messages{{0x93, 62, 101}}));
  Name(song, 0);  // an undo, say
  RefreshTrackDestinations();
  RunTicks(200);
  EXPECT_EQ(NoteOns(AtOutput()), (Messages{{0x93, 60, 100}, {0x93, 64, 102}}));
}

TEST_F(TrackDestinationTest, AnInstrumentTrackPlaysToItsDestinationOnItsInstrumentsChannels) {
  // Instrument 1 plays its parts 0 and 2 on channels 5 and 9 to kCaptureProc on port 4.
  ASSERT_EQ(noErr, CreateInstrumentTable(2, kDeviceKindMidiPort));
  uint8_t* record = GetInstrumentRecord(1);
  record[kInstPartMask] = 0x05;
  record[kInstChannels + 0] = 5;
  record[kInstChannels + 2] = 9;
  for (int part : {0, 2}) {
    record[kInstPorts + part] = 4;
    record[kInstDeviceKinds + part] = kDeviceKindMidiPort;
    WriteU32BE(record + kInstDriverProcs + 4 * part, kCaptureProc);
  }
  struct Case {
    const char* what;
    bool named;
  } cases[] = {{"no destination: the instrument's output", false}, {"a destination: there alone", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeDestination("Named");
    Handle song = Song({{40, 0x93, 60, 100, 20}, {80, 0x93, 62, 101, 20}});
    Track(song)[kTrackFlags] |= kTrackInstrumentTrack;
    Track(song)[kTrackChannelCount] = 1;
    WriteU16BE(Track(song) + kTrackInstruments, 1 << 8);
    if (c.named) Name(song, GetEndpointUniqueID(destination));
    gCaptured.clear();
    Play(song, 200);
    const Messages expected = {{0x95, 60, 100}, {0x99, 60, 100}, {0x95, 62, 101}, {0x99, 62, 101}};
    Messages atInstrument;
    for (const Captured& k : gCaptured)
      if (k.port == 4) atInstrument.push_back(k.bytes);
    const Messages heard = AtDestination();
    EXPECT_EQ(NoteOns(c.named ? heard : atInstrument), expected);
    EXPECT_TRUE(NoteOns(c.named ? atInstrument : heard).empty());
    EXPECT_TRUE(AtOutput().empty()) << "the track's own output stays silent";
    ReleasePlayback();
    MIDIEndpointDispose(destination);
    destination = 0;
    received.clear();
  }
}

}  // namespace
