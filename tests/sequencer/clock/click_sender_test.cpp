// The metronome's click as the clock sends it to a MIDI output: on the first tick of each beat
// (ticks 1, 1 + a beat, ...), the bar's note on each bar's first beat and the beat's note on the
// others, at an accented beat's velocity, each ended after the click's length; nothing while
// the click is off or plays through the click plug-in; the count-in's click on its own beats.
#include <gtest/gtest.h>

#include <vector>

#include "sequencer/clock/click_sender.h"
#include "sequencer/clock/click_settings.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/tick_scheduler.h"
#include "sequencer/clock/transport_clock.h"
#include "song/instruments/driver_procs.h"
#include "song/instruments/instrument_record.h"
#include "song/model/song_layout.h"
#include "tests/sequencer/clock/clock_fixture.h"

namespace {

struct Heard {
  uint32_t tick;
  uint8_t port, status, note, velocity;
  bool operator==(const Heard&) const = default;
};
std::vector<Heard> gHeard;

int32_t HearPort(uint8_t* record, int32_t port) {
  gHeard.push_back({gTransportClock.songTick.load(), uint8_t(port), record[6], record[7], record[8]});
  return 0;
}

class ClickSender : public ClockTest {
 protected:
  void SetUp() override {
    ClockTest::SetUp();
    savedProc_ = GetDriverProcById(kMidiPortDriverProc);
    SetDriverProcById(kMidiPortDriverProc, HearPort);
    saved_ = gClickSettings;
    gClickSettings.deviceKind = kDeviceKindMidiPort;
    gClickSettings.deviceId = 2;
    gClickSettings.flags = kClickActive;
    gClickSettings.bar = ClickNote{0x99, 76, 120, 30};
    gClickSettings.beat = ClickNote{0x99, 77, 70, 30};
    for (ClickAccent& a : gClickSettings.accents) a = ClickAccent{};
    gHeard.clear();
  }
  void TearDown() override {
    gClickSettings = saved_;
    SetDriverProcById(kMidiPortDriverProc, savedProc_);
    ClockTest::TearDown();
  }
  // Plays an empty song of beatsPerBar beats of 480 ticks up to tick ticks.
  void PlayBars(uint8_t beatsPerBar, uint32_t ticks) {
    Handle song = MakeSong({TestTrack()}, {});
    reinterpret_cast<uint8_t*>(*song)[kSongBeatsPerBar] = beatsPerBar;
    Play(song, ticks);
  }
  std::vector<Heard> NoteOns() const {
    std::vector<Heard> ons;
    for (const Heard& h : gHeard)
      if ((h.status & 0xF0) == 0x90 && h.velocity > 0) ons.push_back(h);
    return ons;
  }
  DriverProc savedProc_ = nullptr;
  ClickSettings saved_;
};

TEST_F(ClickSender, EachBeatSendsItsClickToTheClickOutput) {
  struct Case {
    const char* what;
    uint8_t beatsPerBar;
    uint8_t accentBeat;  // 0: none
    std::vector<Heard> ons;
  };
  const Case kCases[] = {
      {"4/4", 4, 0,
       {{1, 2, 0x99, 76, 120}, {481, 2, 0x99, 77, 70}, {961, 2, 0x99, 77, 70}, {1441, 2, 0x99, 77, 70},
        {1921, 2, 0x99, 76, 120}}},
      {"3/4 with the third beat accented", 3, 3,
       {{1, 2, 0x99, 76, 120}, {481, 2, 0x99, 77, 70}, {961, 2, 0x99, 77, 100}, {1441, 2, 0x99, 76, 120},
        {1921, 2, 0x99, 77, 70}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    gHeard.clear();
    gClickSettings.accents[1] = ClickAccent{c.accentBeat, 100, c.accentBeat == 0};
    PlayBars(c.beatsPerBar, 1921 + 40);
    EXPECT_EQ(c.ons, NoteOns());
    // Each click ends after its length: a velocity-0 note-on or a note-off 30 ticks on.
    for (const Heard& on : NoteOns()) {
      bool ended = false;
      for (const Heard& h : gHeard)
        ended = ended || (h.note == on.note && h.tick == on.tick + 30 && (h.velocity == 0 || (h.status & 0xF0) == 0x80));
      EXPECT_TRUE(ended) << "the click at " << on.tick;
    }
    RemoveClockTimer();
    ReleasePlayback();
  }
}

TEST_F(ClickSender, NothingIsSentWhileTheClickIsOffOrPlaysThroughItsPlugin) {
  struct Case {
    const char* what;
    uint16_t flags;
    uint8_t kind;
  };
  const Case kCases[] = {{"off", 0, kDeviceKindMidiPort},
                         {"through the click plug-in", kClickActive, kDeviceKindPlugin},
                         {"to no output", kClickActive, kDeviceKindNoOutput}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    gHeard.clear();
    gClickSettings.flags = c.flags;
    gClickSettings.deviceKind = c.kind;
    PlayBars(4, 1000);
    EXPECT_TRUE(NoteOns().empty());
    RemoveClockTimer();
    ReleasePlayback();
  }
}

// A count-in counts a beat's ticks from 0: its click procedure sounds on tick 0 of each beat.
TEST_F(ClickSender, TheCountInClicksOnItsBeatsFirstTicks) {
  ASSERT_EQ(&SendCountInClick, gTransportClock.clickCallback) << "the sequencer installs it";
  gTransportClock.ticksPerBeat = 480;
  struct Case {
    uint16_t beat, tick;
    size_t heard;
    uint8_t note;
  };
  const Case kCases[] = {{0, 0, 1, 76}, {1, 0, 1, 77}, {1, 1, 0, 0}, {2, 479, 0, 0}};
  for (const Case& c : kCases) {
    gHeard.clear();
    gTransportClock.beatInBar = c.beat;
    gTransportClock.tickInBeat = c.tick;
    gTransportClock.clickCallback();
    ASSERT_EQ(c.heard, NoteOns().size()) << c.beat << ":" << c.tick;
    if (c.heard) { EXPECT_EQ(c.note, NoteOns()[0].note); }
  }
}

}  // namespace
