// Shared set-up of the clock tests: the manual Time Manager clock, tempo tables at 480 ticks
// per quarter and 30 frames per second, a driver procedure that records every message with the
// manual time it was sent at, and song blocks built in memory.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/memory/mac_types.h"

struct SentMessage {
  uint64_t nanos;
  uint8_t output;
  uint8_t status, data1, data2;
  uint8_t length;
  uint32_t tick;  // the clock's song tick when it was sent
};

constexpr uint32_t kRecorderProc = 60;

extern std::vector<SentMessage> gSent;

struct TestEvent {
  uint32_t tick;
  uint8_t status, d1, d2;
  uint16_t duration;
};

struct TestTrack {
  std::vector<TestEvent> events;
  uint8_t flags = 0x04;
  uint32_t length = 0;
  uint8_t output = 1;
  std::vector<Handle> children;
  Handle drum;
  // Sequence references: {tick, child slot, length in ticks}.
  std::vector<std::array<uint32_t, 3>> references;
};

// A section list of {start, length, repeats} entries: a section of length L plays ticks
// start..start + L - 2, so its end is start + L - 1.
Handle MakeSections(const std::vector<std::array<uint32_t, 3>>& sections);

// Installs the sequencer's hooks, the manual Time Manager clock and tempo tables at 480 ticks
// per quarter, and puts the transport clock, its note-off pool and tick routine at rest.
void StartManualSequencerClock();

// Edits made on this thread while another thread reads the song over and over (the clock's
// fires, the engine's blocks), with the move switch on: every growth moves a block and
// scribbles over the memory it left. edit(n) makes the n-th edit and answers what went wrong
// (nothing when it went well); read() is one round of the other thread. The edits go on until
// at least `edits` were made and readEnough() holds, or `seconds` have passed. The thread is
// stopped and joined and the switch put back whatever happens. Answers the first edit's
// problem, or that the two did not run side by side long enough; nothing when all went well.
// The bound only ends a case that hangs: under the sanitizers with the move switch on, the
// growing event list's case takes 18 s on an idle machine and more than 30 s on a busy one.
std::string EditBesideThread(const std::function<std::string(int32_t)>& edit, const std::function<void()>& read,
                             int32_t edits, const std::function<bool()>& readEnough, double seconds = 180.0);

// Edits for EditBesideThread (n: which edit). The current song's block grown by 16 bytes;
// six sections added to the current track and all taken out again, which disposes its list.
std::string GrowCurrentSong(int32_t n);
std::string AddAndRemoveSections(int32_t n);
// What an edit answers when a step of it failed.
std::string EditFailed(const char* what, OSErr err);

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A song block of the tracks; conductor records {tick, tempo}.
  Handle MakeSong(const std::vector<TestTrack>& tracks,
                  const std::vector<std::pair<int32_t, uint16_t>>& tempos, uint16_t tempo = 1200);
  // Prepares the song, installs the play task at tick 0 and runs the manual clock for ticks.
  void Play(Handle song, uint32_t ticks);
  // Fires the installed task until the song tick reaches ticks.
  void RunTicks(uint32_t ticks);
  // The key of each note-on sent (velocity above 0), in order.
  std::vector<uint32_t> NoteOnNotes();
  uint64_t startNanos = 0;
  std::vector<Handle> handles;
  // The current song as the case found it: a case can make one of its songs (or a track of
  // one) the current one (the end of a record pass selects the song it recorded), and the
  // tear-down puts this back before those songs are freed.
  Handle songAtStart;
};
