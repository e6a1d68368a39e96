// The sequence event dialog's reading of its fields, and the child-sequence accessors, on a
// real song: the start by bar, beat and tick of the meter in force, the length by the meter of
// the start, and the names and colours of children and links.
#include <gtest/gtest.h>

#include <cstring>

#include "base/untitled_name.h"
#include "performance/child_songs.h"
#include "performance/sequence_event_dialog.h"
#include "platform/memory/memory.h"
#include "song/model/song_layout.h"
#include "tests/editing/clear/range_edit_fixture.h"

namespace {

class SequenceEvent : public RangeEditTest {
 protected:
  void TearDown() override {
    ForgetChild();
    RangeEditTest::TearDown();
  }
  // Child 0 of the current track: a song block of its own with a name, a colour and flags.
  uint8_t* MakeChild(const char* name, uint8_t flags = 0, uint16_t id = 0) {
    child_ = NewHandleClear(kSongHeaderSize);
    uint8_t* c = reinterpret_cast<uint8_t*>(HandleData(child_));
    c[kSongFlags] = flags;
    WriteU16BE(c + kSongId, id);
    c[kSongName] = uint8_t(std::strlen(name));
    std::memcpy(c + kSongName + 1, name, c[kSongName]);
    gCurrentTrack[kTrackChildCount] = 1;
    WriteU32BE(gCurrentTrack + kTrackChildTable, child_.id);
    return c;
  }
  void ForgetChild() {
    if (!child_) return;
    gCurrentTrack[kTrackChildCount] = 0;
    WriteU32BE(gCurrentTrack + kTrackChildTable, 0);
    DisposeHandle(child_);
    child_ = Handle();
  }
  std::string DisplayName(uint16_t ref) {
    Str255 name;
    GetChildDisplayName(ref, name);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
  }
  Handle child_{};
};

std::string Untitled() {
  ConstStringPtr u = GetUntitledName();
  return std::string(reinterpret_cast<const char*>(u + 1), std::min<int32_t>(u[0], kChildNameMax));
}

TEST_F(SequenceEvent, TheLengthIsHeldToOneTickAndTwentyFourBits) {
  struct Case {
    SequenceEventFields f;
    uint32_t length;
  } cases[] = {
      {{1, 1, 0, 0, 0, 0}, 1},                     // nothing at all is one tick
      {{1, 1, 0, 2000, 0, 0}, 3840000},            // 2000 bars of 4/4 at 480 are kept whole
      {{1, 1, 0, 1, 2, 7}, 1920 + 960 + 7},
      {{1, 1, 0, 9000, 0, 0}, 0xFFFFFF},           // beyond 24 bits
      {{1, 1, 0, 2000000000, 3, 0}, 0xFFFFFF},     // typed beyond 32 bits: no wrap
      {{1, 1, 0, -3, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    uint32_t length = 0;
    ReadSequenceEventPlace(c.f, 4, &length);
    EXPECT_EQ(c.length, length) << c.f.bars << " bars";
  }
}

TEST_F(SequenceEvent, TheStartIsHeldToItsBarAndBeat) {
  struct Case {
    int32_t bar, beat, tick;
    int32_t expectBar, expectBeat;
  } cases[] = {{1, 1, 0, 0, 0}, {0, 1, 0, 0, 0}, {-4, 1, 0, 0, 0}, {20000, 1, 0, 9999, 0}, {3, 2, 17, 2, 1}};
  for (const Case& c : cases) {
    uint32_t length = 0;
    int32_t start = ReadSequenceEventPlace({c.bar, c.beat, c.tick, 0, 0, 0}, 4, &length);
    EXPECT_EQ(BarBeatTickToTick(c.expectBar, c.expectBeat, c.tick), start) << c.bar << "." << c.beat;
  }
}

TEST_F(SequenceEvent, InThreeFourTheBeatMayReachTheNextBar) {
  UseTimebase(480, 3, 4);
  uint32_t length = 0;
  // Beat 4 of a 3/4 bar is the next bar's first beat; beat 9 is held to beat index 3.
  EXPECT_EQ(BarBeatTickToTick(1, 0, 0), ReadSequenceEventPlace({1, 4, 0, 0, 0, 0}, 3, &length));
  EXPECT_EQ(BarBeatTickToTick(0, 3, 0), ReadSequenceEventPlace({1, 9, 0, 0, 0, 0}, 3, &length));
  ReadSequenceEventPlace({1, 1, 0, 1, 1, 5}, 3, &length);
  EXPECT_EQ(1440u + 480u + 5u, length) << "a bar of 3/4";
}

TEST_F(SequenceEvent, AChildIsNamedByItselfALinkByItsOpenSong) {
  MakeChild("Verse");
  EXPECT_EQ("Verse", DisplayName(0));
  EXPECT_EQ(Untitled(), DisplayName(4)) << "a reference past the children names none";
  EXPECT_EQ(nullptr, GetChildSongByRef(4));
  ForgetChild();

  MakeChild("");
  EXPECT_EQ(Untitled(), DisplayName(0)) << "an empty name";
  ForgetChild();

  const char* parent = "Parent song";
  gCurrentSong[kSongName] = uint8_t(std::strlen(parent));
  std::memcpy(gCurrentSong + kSongName + 1, parent, gCurrentSong[kSongName]);
  MakeChild("own name", kSongFlagLinked, ReadU16BE(gCurrentSong + kSongId));
  EXPECT_EQ(parent, DisplayName(0)) << "a link shows the open song's name";
  ForgetChild();

  MakeChild("own name", kSongFlagLinked, 0xFFF0);
  EXPECT_EQ(Untitled(), DisplayName(0)) << "a link whose song is not open";
}

TEST_F(SequenceEvent, AChildsColourIsReadAndWrittenInItsBlock) {
  uint8_t* c = MakeChild("Chorus");
  WriteChildSongColor(0, RGBColor{0x1234, 0xABCD, 0x0F0F});
  EXPECT_EQ(0x1234, ReadU16BE(c + kSongColour));
  EXPECT_EQ(0xABCD, ReadU16BE(c + kSongColour + 2));
  RGBColor back{};
  ASSERT_TRUE(ReadChildSongColor(0, &back));
  EXPECT_EQ(0x0F0F, back.blue);
  EXPECT_FALSE(ReadChildSongColor(8, &back)) << "no child 2";
}

}  // namespace
