// Extract by criteria on real MIDI files: for each criterion (kind, channel, controller pair,
// note range, notes outside a scale) the clipboard holds exactly the events an independent
// reader of the file (midicsv) finds with the same filter; with remove chosen they are gone
// from the tracks (and Undo brings the document back), with copy only the song is unchanged.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "editing/edit_context.h"
#include "editing/clipboard/event_clipboard.h"
#include "editing/event_filters.h"
#include "editing/extract_criteria.h"
#include "editing/transforms/channel_change.h"
#include "platform/memory/memory.h"
#include "song/events/seq_event.h"
#include "song/model/clipboard_record.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"
#include "tests/editing/round_trips/edit_song_fixture.h"

namespace edit_test {
namespace {

Counts ClipboardEvents() {
  if (!gClipboardPart2) return {};
  PushSongContext();
  SelectSong(gClipboardPart2);
  Counts counts = SongEvents();
  PopSongContext();
  return counts;
}

Counts Without(Counts all, const Counts& taken) {
  for (const auto& [key, n] : taken)
    if ((all[key] -= n) == 0) all.erase(key);
  return all;
}

bool OutsideCMajor(int note) {
  static const bool kDegree[12] = {1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1};
  return !kDegree[note % 12];
}

struct Criterion {
  const char* name;
  ExtractCriteria criteria;
  uint32_t channel;
  std::function<bool(const Key&)> takes;  // the independent filter
};

ExtractCriteria Make(uint32_t mask, uint8_t flags, uint32_t c1 = 0, uint32_t c2 = 0, uint8_t low = 36, uint8_t high = 127) {
  ExtractCriteria c;
  c.kindMask = mask;
  c.flags = flags;
  c.controllers[0] = c1;
  c.controllers[1] = c2;
  c.lowNote = low;
  c.highNote = high;
  return c;
}

int KindOf(const Key& k) { return std::get<0>(k); }
int ChannelOf(const Key& k) { return std::get<1>(k); }
int Data1Of(const Key& k) { return std::get<2>(k); }

const Criterion kCriteria[] = {
    {"notes outside C major", Make(kExtractNotes, 0), 0,
     [](const Key& k) { return KindOf(k) == 0x90 && OutsideCMajor(Data1Of(k)); }},
    {"notes 60..72", Make(kExtractNotes, kExtractNoteRange, 0, 0, 60, 72), 0,
     [](const Key& k) { return KindOf(k) == 0x90 && Data1Of(k) >= 60 && Data1Of(k) <= 72; }},
    {"notes on channel 5 (of 1..16)", Make(kExtractNotes, kExtractNoteRange | kExtractOnlyChannel, 0, 0, 0, 127), 4,
     [](const Key& k) { return KindOf(k) == 0x90 && ChannelOf(k) == 4; }},
    {"controllers 7 and 10", Make(kExtractControllers, kExtractOnlyControllers, 7, 10), 0,
     [](const Key& k) { return KindOf(k) == 0xB0 && (Data1Of(k) == 7 || Data1Of(k) == 10); }},
    {"every controller, modulation box off", Make(kExtractControllers, 0), 0,
     [](const Key& k) { return KindOf(k) == 0xB0; }},
    {"programs and channel pressure", Make(kExtractPrograms | kExtractChannelPressure, 0), 0,
     [](const Key& k) { return KindOf(k) == 0xC0 || KindOf(k) == 0xD0; }},
    {"channel pressure on channel 2", Make(kExtractChannelPressure, kExtractOnlyChannel), 1,
     [](const Key& k) { return KindOf(k) == 0xD0 && ChannelOf(k) == 1; }},
};

// Modulation (controller 1) is taken with its box, and whenever no controller numbers narrow
// the choice, whatever the other boxes: on the criterion's channel when it has one.
bool TakesModulation(const Criterion& c, const Key& k) {
  if (KindOf(k) != 0xB0 || Data1Of(k) != 1) return false;
  if ((c.criteria.flags & kExtractOnlyChannel) && ChannelOf(k) != int(c.channel)) return false;
  return (c.criteria.kindMask & kExtractModulation) || !(c.criteria.flags & kExtractOnlyControllers);
}

class ExtractCriteriaTest : public EditSongTest {
 protected:
  void TearDown() override {
    gExtractCriteria = ExtractCriteria();
    gRememberedChannel = 0;
    ClipboardCommand(true, true);
    EditSongTest::TearDown();
  }
  // The song imported, every track selected and the whole song in the time selection.
  void Open(const std::string& path) {
    ASSERT_EQ(noErr, ImportFile(path));
    UseWholeSong();
    SelectTime(1, ReadU32BE(gCurrentSong + kSongEndTick) + 1000);
    SetEditContextKind();
  }
};

TEST_F(ExtractCriteriaTest, TheClipboardHoldsExactlyTheMatchingEventsOfARealFile) {
  std::vector<std::string> files = MusicFiles();
  if (files.size() < 6) GTEST_SKIP() << "the planetblupi tunes are not installed";
  for (const std::string& file : {files[0], files[5]}) {
    std::vector<Key> read = ReadWithMidicsv(file);
    ASSERT_FALSE(read.empty()) << "midicsv read nothing of " << file;
    for (const Criterion& c : kCriteria) {
      for (bool remove : {false, true}) {
        SCOPED_TRACE(file + ": " + c.name + (remove ? ", removed" : ", copied"));
        ASSERT_NO_FATAL_FAILURE(Open(file));
        Counts expected;
        for (const Key& k : read)
          if (c.takes(k) || TakesModulation(c, k)) ++expected[k];
        const Counts before = SongEvents();
        const std::string document = SavedDocument();
        gExtractCriteria = c.criteria;
        if (remove) gExtractCriteria.kindMask |= kExtractRemove;
        gRememberedChannel = c.channel;
        ExtractByCriteria();
        EXPECT_EQ(expected, ClipboardEvents());
        if (!remove) {
          EXPECT_EQ(document, SavedDocument()) << "a copy changed the song";
          continue;
        }
        EXPECT_EQ(Without(before, expected), SongEvents());
        Edit(kUndoItem);
        EXPECT_EQ(document, SavedDocument()) << "Undo did not bring the song back";
      }
    }
  }
}

// The editor's own example: C, C# and D in C major give the C# alone.
TEST_F(ExtractCriteriaTest, OnlyTheNoteOutsideTheScaleIsTaken) {
  MakeSong(1, 480, 4, 4);
  UseTrack(0);
  SetTrackEvents({{100, 0x90, 60, 50}, {200, 0x90, 61, 50}, {300, 0x90, 62, 50}, {400, 0xB0, 7, 0}});
  SelectTime(1, 1000);
  SetEditContextKind();
  gExtractCriteria = Make(kExtractNotes | kExtractRemove, 0);
  ExtractByCriteria();
  EXPECT_EQ((Counts{{{0x90, 0, 61}, 1}}), ClipboardEvents());
  std::vector<Event> left = TrackEvents();
  ASSERT_EQ(3u, left.size());
  EXPECT_EQ(60, left[0].data1);
  EXPECT_EQ(62, left[1].data1);
  EXPECT_EQ(0xB0, left[2].status);
}

// Modulation follows its own box only where controller numbers narrow the choice: without
// them it is taken whatever the boxes say, the notes-only choice included; the volume
// controller beside it follows the controllers box and the numbers.
TEST_F(ExtractCriteriaTest, ModulationIsTakenUnlessControllerNumbersLeaveItOut) {
  const struct {
    const char* what;
    uint32_t mask;
    uint8_t flags;
    bool modulation, volume;
  } cases[] = {
      {"notes only", kExtractNotes, 0, true, false},
      {"controllers, no numbers", kExtractControllers, 0, true, true},
      {"controllers 7 and 10", kExtractControllers, kExtractOnlyControllers, false, true},
      {"modulation box, controllers 10 and 11", kExtractModulation | kExtractControllers, kExtractOnlyControllers, true, false},
      {"modulation box alone, numbers set", kExtractModulation, kExtractOnlyControllers, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MakeSong(1, 480, 4, 4);
    UseTrack(0);
    SetTrackEvents({{100, 0xB0, 1, 64}, {200, 0xB0, 7, 90}});
    SelectTime(1, 1000);
    SetEditContextKind();
    gExtractCriteria = Make(c.mask, c.flags, 7, 10);
    if (c.mask & kExtractModulation) gExtractCriteria.controllers[0] = 10, gExtractCriteria.controllers[1] = 11;
    ExtractByCriteria();
    Counts expected;
    if (c.modulation) expected[{0xB0, 0, 1}] = 1;
    if (c.volume) expected[{0xB0, 0, 7}] = 1;
    EXPECT_EQ(expected, ClipboardEvents());
  }
}

}  // namespace
}  // namespace edit_test
