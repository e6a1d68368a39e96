// A track's patch list and program from the events it starts with: its leading bank selects
// choose the list whose bank they give (bank 0 without them), its first leading program change
// is its program, and the marks land on the events that decided.
#include "sequencer/midi/track_bank_program.h"

#include <vector>

#include "patch_names_fixture.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_template.h"

namespace {

using namespace patch_names_test;

class TrackBankProgramTest : public PatchNamesTest {
 protected:
  void SetUp() override {
    PatchNamesTest::SetUp();
    saved_ = gCurrentTrack;
    std::memcpy(template_, gTrackTemplate, sizeof template_);
    gCurrentTrack = gTrackTemplate;
    gCurrentTrack[kTrackType] = port_.kind;
    gCurrentTrack[kTrackMidiOutput] = port_.port;
    gCurrentTrack[kTrackFlags] &= uint8_t(~kTrackFlagPlaysInstrument);
  }
  void TearDown() override {
    if (list_) DisposeHandle(list_);
    std::memcpy(gTrackTemplate, template_, sizeof template_);
    gCurrentTrack = saved_;
    PatchNamesTest::TearDown();
  }
  int32_t Add(const char* name, int32_t bank) {
    Str255 text;
    text[0] = uint8_t(std::strlen(name));
    std::memcpy(text + 1, name, text[0]);
    int32_t n = AddInstrumentAssignment(port_, 0xFFFF, text);
    SetAssignmentHandle(n, kAssignmentPatchNames, NewPatchNameList());
    SetAssignmentHandle(n, kAssignmentBankMessages, NewBankMessages(bank, 0));
    return n;
  }
  struct Ev { uint32_t t; uint8_t status, d1, d2; };
  // The events as the track's list (a note at tick 10 ends the leading ones).
  void Track(const std::vector<Ev>& events) {
    std::vector<uint8_t> bytes;
    for (const Ev& e : events) {
      const size_t at = bytes.size();
      const bool note = (e.status & 0xF0) == kKindNote;
      bytes.resize(at + (note ? kLongEventSize : kShortEventSize));
      if (note) FillLongEvent(bytes.data() + at, e.t, e.status, e.d1, e.d2, 10);
      else FillShortEvent(bytes.data() + at, e.t, e.status, e.d1, e.d2);
    }
    bytes.resize(bytes.size() + kEndRecordSize, 0);
    ASSERT_EQ(noErr, PtrToHand(bytes.data(), &list_, Size(bytes.size())));
    WriteU32BE(gCurrentTrack + kTrackEventList, list_.id);
  }
  uint8_t FlagsAt(size_t offset) { return uint8_t((*list_)[offset + kEventFlags]); }
  uint16_t ListIdOf(int32_t n) { return ReadU16BE(AssignmentRecord(n) + kAsgListId); }
  Handle list_;
  uint8_t* saved_ = nullptr;
  uint8_t template_[kTrackEntrySize];
};

TEST_F(TrackBankProgramTest, LeadingBankSelectsChooseTheListAndTheFirstProgramIsThePrograms) {
  const int32_t zero = Add("Bank 0", 0);
  const int32_t high = Add("Bank 133", 133);
  Track({{1, 0xB0, 0, 1}, {1, 0xB0, 32, 5}, {1, 0xC0, 7, 0}, {2, 0xC0, 9, 0}, {10, 0x90, 60, 100}, {20, 0xC0, 11, 0}});
  ReadTrackBankAndProgram();
  EXPECT_EQ(ListIdOf(high), ReadU16BE(gCurrentTrack + kTrackBank));
  EXPECT_EQ(7, gCurrentTrack[kTrackProgram]);
  EXPECT_EQ(kEventMarkBank, FlagsAt(0) & kEventMarks);
  EXPECT_EQ(kEventMarkBank, FlagsAt(8) & kEventMarks);
  EXPECT_EQ(0, FlagsAt(16) & kEventMarks) << "a later leading program change follows";
  EXPECT_EQ(kEventMarkProgram, FlagsAt(24) & kEventMarks);
  EXPECT_EQ(0, FlagsAt(46) & kEventMarks) << "after the first note";

  // No bank select: bank 0; no program change before the first note: none.
  DisposeHandle(list_);
  Track({{10, 0x90, 60, 100}, {20, 0xC0, 11, 0}});
  ReadTrackBankAndProgram();
  EXPECT_EQ(ListIdOf(zero), ReadU16BE(gCurrentTrack + kTrackBank));
  EXPECT_EQ(kNoTrackProgram, gCurrentTrack[kTrackProgram]);

  // A bank no list has: no list.
  DisposeHandle(list_);
  Track({{1, 0xB0, 0, 9}, {1, 0xB0, 32, 9}});
  ReadTrackBankAndProgram();
  EXPECT_EQ(0, ReadU16BE(gCurrentTrack + kTrackBank));
  EXPECT_EQ(0, FlagsAt(0) & kEventMarks);
}

}  // namespace
