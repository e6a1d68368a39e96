// The marker list: record sizes, ordering, shifts, re-timing after tempo changes, pasting
// and damaged lists.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "conductor_fixture.h"
#include "editing/marker_window.h"

namespace {

// Builds a length-prefixed name: one length byte, then the characters, so "abc" becomes {3, 'a',
// 'b', 'c'}. The length is cut to uint8_t, so names longer than 255 characters get a wrong length
// byte.
std::vector<uint8_t> P(const std::string& s) {
  std::vector<uint8_t> p(1 + s.size(), uint8_t(s.size()));
  std::copy(s.begin(), s.end(), p.begin() + 1);
  return p;
}

// GetMarkerName points at the record's length byte. The name is read as that many characters after
// it.
std::string NameOf(uint8_t* r) {
  uint8_t* n = GetMarkerName(r);
  return std::string(reinterpret_cast<char*>(n + 1), n[0]);
}

class MarkersTest : public ConductorTest {
 protected:
  // Collects the names in list order, from index 0 up to CountMarkers() - 1.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int32_t i = 0; i < CountMarkers(); ++i) names.push_back(NameOf(GetMarkerAt(i)));
    return names;
  }
  std::vector<uint32_t> Ticks() {
    std::vector<uint32_t> ticks;
    for (int32_t i = 0; i < CountMarkers(); ++i) ticks.push_back(MarkerTick(GetMarkerAt(i)));
    return ticks;
  }
  // By default a marker is of kind 1 and not locked. A failed ASSERT here returns only from this
  // helper, not from the calling test.
  void Add(const std::string& name, uint32_t tick, uint8_t kind = 1, int32_t locked = 0) {
    ASSERT_EQ(noErr, AddMarker(P(name).data(), tick, kind, locked, 0));
  }
  // The song record holds the marker list's handle as a big-endian 32-bit word at kSongMarkerList.
  Handle List() { return Handle(ReadU32BE(Song() + kSongMarkerList)); }
};

// An empty list is 8 bytes: the count, then the end tick. The plain sizes fit 4 tick bytes, a kind
// byte, the length byte and the name, rounded up to even: "abc" gives 9 and rounds to 10, "abcd"
// gives 10, "abcde" gives 11 and rounds to 12. A kind-1 record of "abcd" is 20 bytes.
TEST_F(MarkersTest, RecordSizesAndTheNewList) {
  EXPECT_EQ(0, CountMarkers());
  EXPECT_EQ(8, GetMarkerListSize());
  EXPECT_EQ(gNoMarker, GetMarkerAt(0));
  EXPECT_EQ(10, MarkerRecordSize(P("abc").data(), 0));
  EXPECT_EQ(10, MarkerRecordSize(P("abcd").data(), 0));
  EXPECT_EQ(12, MarkerRecordSize(P("abcde").data(), 0));
  EXPECT_EQ(20, MarkerRecordSize(P("abcd").data(), 1));
  Add("abcd", 100, 0);
  Add("abcd", 200, 1);
  EXPECT_EQ(8 + 10 + 20, GetMarkerListSize());
  // The data pointer is fetched after both adds because growing the list can move it. The end tick
  // sits behind the 4-byte count and the 10 + 20 bytes of records.
  uint8_t* list = reinterpret_cast<uint8_t*>(HandleData(List()));
  EXPECT_EQ(kMarkerEndTick, ReadU32BE(list + 4 + 30));
}

// Markers added at one tick must stay in the order they were added, whatever their kind. "e" is a
// plain marker at 300.
TEST_F(MarkersTest, MarkersOfOneTickKeepTheOrderTheyWereAddedIn) {
  Add("b", 500);
  Add("a", 100);
  Add("c", 500);
  Add("d", 500);
  Add("e", 300, 0);
  EXPECT_EQ((std::vector<std::string>{"a", "e", "b", "c", "d"}), Names());
  // Sorting is stable: pull "d" in front and sort again.
  WriteU32BE(GetMarkerAt(4), 50);
  // The write above overwrites the record's first four bytes, its tick, so the list is out of
  // order until it is sorted again.
  SortMarkers();
  EXPECT_EQ((std::vector<std::string>{"d", "a", "e", "b", "c"}), Names());
}

// Removing 2000..5000 deletes the plain marker at 2500. The locked one at 2600 stays with its
// tick. "after" moves back from 6000 to 3000, and "before" at 100 is untouched.
TEST_F(MarkersTest, RemovingTimeDeletesPlainMarkersInsideAndMovesLaterOnesBack) {
  Add("before", 100);
  Add("inside", 2500);
  Add("locked", 2600, 1, 1);
  Add("after", 6000, 0);
  ShiftMarkers(2000, 5000, -3000);
  EXPECT_EQ((std::vector<std::string>{"before", "locked", "after"}), Names());
  EXPECT_EQ((std::vector<uint32_t>{100, 2600, 3000}), Ticks());
  // Inserting time moves the markers at and behind the start and re-times them.
  ShiftMarkers(100, 100, 1000);
  EXPECT_EQ((std::vector<uint32_t>{1100, 2600, 4000}), Ticks());
  // The marker's time is derived again from its new tick.
  EXPECT_EQ(TickToTime(1100), MarkerTime(GetMarkerAt(0)));
}

// Times count from tick 1 in both cases: 4000 ticks at 2.5 subframes gives 10000. After the tempo
// halves, the plain marker keeps tick 3001 and its time becomes 3000 × 5 = 15000. The locked one
// keeps time 10000 and its tick becomes 1 + 10000 / 5 = 2001, which sorts it in front.
TEST_F(MarkersTest, AfterATempoChangeLockedMarkersKeepTheirTime) {
  Add("plain", 3001);
  Add("locked", 4001, 1, 1);
  EXPECT_EQ(7500u, MarkerTime(GetMarkerAt(0)));   // 3000 ticks at 2.5 subframes
  EXPECT_EQ(10000u, MarkerTime(GetMarkerAt(1)));
  TempoAt(1, 600);  // twice as slow: 5 subframes a tick
  RefreshMarkers(1);
  EXPECT_EQ((std::vector<std::string>{"locked", "plain"}), Names());
  EXPECT_EQ(3001u, MarkerTick(GetMarkerAt(1)));
  EXPECT_EQ(15000u, MarkerTime(GetMarkerAt(1)));
  EXPECT_EQ(2001u, MarkerTick(GetMarkerAt(0)));
  EXPECT_EQ(10000u, MarkerTime(GetMarkerAt(0)));
}

// Clearing the flags byte of the first and the last marker leaves the three middle ones to be
// deleted. Three neighbours in a row show that a record sliding into a freed place is still
// checked.
TEST_F(MarkersTest, DeletingSelectedMarkersDoesNotSkipNeighbours) {
  for (int32_t i = 0; i < 5; ++i)
    ASSERT_EQ(noErr, AddMarkerWithFlags(P(std::string("m").append(std::to_string(i))).data(), 1, 100 * (i + 1),
                                        0, 0, 0, nullptr, 0));
  GetMarkerAt(0)[kMarkerFlagsOffset] = 0;
  GetMarkerAt(4)[kMarkerFlagsOffset] = 0;
  // The window index points at m2, one of the deleted markers.
  gMarkerWindowIndex = 2;
  DeleteSelectedMarkers();
  EXPECT_EQ((std::vector<std::string>{"m0", "m4"}), Names());
  EXPECT_EQ(0, gMarkerWindowIndex);  // it followed each deleted marker it pointed at
}

// The replacement passes kind 0 and a new tick of 900. The marker still keeps kind 5 and, being
// locked, its old time, but it takes the new length of 12.
TEST_F(MarkersTest, ReplacingAMarkerKeepsItsKindAndALockedTime) {
  Add("one", 100, 5, 1);
  uint32_t time = MarkerTime(GetMarkerAt(0));
  ASSERT_EQ(noErr, ReplaceMarker(P("renamed marker").data(), 900, 0, 0, 0, 12, 7, 0));
  ASSERT_EQ(1, CountMarkers());
  uint8_t* r = GetMarkerAt(0);
  EXPECT_EQ("renamed marker", NameOf(r));
  EXPECT_EQ(5, MarkerKind(r));
  EXPECT_TRUE(IsMarkerLockedToTime(r));
  EXPECT_EQ(time, MarkerTime(r));
  EXPECT_EQ(12, MarkerLength(r));
  // Renaming in place resizes the record both ways and keeps the list closed.
  ASSERT_EQ(noErr, StoreMarker(P("x").data(), 900, 0, 1, 0, 0, GetMarkerAt(0), 0));
  EXPECT_EQ("x", NameOf(GetMarkerAt(0)));
  EXPECT_EQ(8 + 16, GetMarkerListSize());
  ASSERT_EQ(noErr, StoreMarker(P("a longer name").data(), 900, 0, 1, 0, 0, GetMarkerAt(0), 0));
  EXPECT_EQ("a longer name", NameOf(GetMarkerAt(0)));
  EXPECT_EQ(8 + 28, GetMarkerListSize());
}

// The clip spans 1000..2000 and is pasted at 5000, so its markers move by 4000: 1100 becomes 5100
// and 1900 becomes 5900. "old" at 5200 lies in the pasted span and is gone, while "kept" at 9000
// keeps its tick. The pasted markers come out as kind 1, although they were plain in the clip.
TEST_F(MarkersTest, PastingPlacesTheClipsMarkersAtTheSelection) {
  Add("old", 5200);
  Add("kept", 9000);
  std::vector<uint8_t> bytes = {0, 0, 0, 2};
  for (auto [name, tick] : {std::pair<std::string, uint32_t>{"p1", 1100}, {"p2", 1900}}) {
    size_t at = bytes.size();
    // The new bytes start out zeroed, so each record's kind byte after the 4-byte tick is 0, a
    // plain record.
    bytes.resize(at + size_t(MarkerRecordSizeFor(int32_t(name.size()), 0)), 0);
    WriteU32BE(&bytes[at], tick);
    std::vector<uint8_t> n = P(name);
    // The name goes at offset 5, behind the tick and the kind byte.
    std::memcpy(&bytes[at + 5], n.data(), n.size());
  }
  bytes.insert(bytes.end(), {0x7f, 0xff, 0xff, 0xff});
  Handle clipList;
  ASSERT_EQ(noErr, PtrToHand(bytes.data(), &clipList, Size(bytes.size())));
  uint8_t clip[40] = {};
  WriteU32BE(clip, 1000);      // clip start
  WriteU32BE(clip + 16, 2000);  // clip end
  WriteU32BE(clip + 36, 1);     // by range
  SelectTicks(5000, 5000);
  ASSERT_EQ(noErr, PasteMarkerList(clipList, clip));
  EXPECT_EQ((std::vector<std::string>{"p1", "p2", "kept"}), Names());
  EXPECT_EQ((std::vector<uint32_t>{5100, 5900, 9000}), Ticks());
  EXPECT_EQ(1, MarkerKind(GetMarkerAt(0)));
  // The clip list is still the test's to dispose after the paste.
  DisposeHandle(clipList);
}

// A count of 1000 over two records leaves two usable markers. A name length running past the block
// then leaves none, yet the list still validates and takes a new marker.
TEST_F(MarkersTest, ADamagedListIsCutAtItsLastWholeRecord) {
  Add("first", 100);
  Add("second", 200);
  uint8_t* list = reinterpret_cast<uint8_t*>(HandleData(List()));
  WriteU32BE(list, 1000);  // a count far beyond the records
  EXPECT_EQ(2, CountMarkers());
  EXPECT_EQ(gNoMarker, GetMarkerAt(2));
  // The data pointer is fetched again, since cutting the list during the count can move or resize
  // it.
  list = reinterpret_cast<uint8_t*>(HandleData(List()));
  // The first record starts behind the 4-byte count. It is of kind 1, so its name sits at
  // kMarkerNameOffset.
  list[4 + kMarkerNameOffset] = 250;  // the first name's length runs past the block
  EXPECT_EQ(0, CountMarkers());
  EXPECT_EQ(noErr, ValidateMarkerList(Song()));
  Add("again", 300);
  EXPECT_EQ(1, CountMarkers());
  // Records that are not in the list are refused.
  EXPECT_EQ(paramErr, DeleteMarker(gNoMarker));
  EXPECT_EQ(paramErr, StoreMarker(P("x").data(), 5, 1, 0, 0, 0, gNoMarker, 0));
  // A pointer two bytes into a record is not the start of any record, so it is refused.
  EXPECT_EQ(paramErr, DeleteMarker(GetMarkerAt(0) + 2));
  EXPECT_EQ(1, CountMarkers());
}

// With ticks counted from 1, bar 3 starts at 3841, and a 3/4 meter there has beats of 480 ticks.
// Beat 9 is clamped to beat 3 and tick 5000 to 479, giving 3841 + 960 + 479 = 5280. A list with no
// markers reports 1 as its last end.
TEST_F(MarkersTest, DialogBarsAreClampedToTheBar) {
  MeterAt(3841, 3, 4);
  MarkerDialogFields f;
  f.bar = 3;
  f.beat = 9;  // past the last of three beats
  f.tick = 5000;
  uint32_t tick = 0, time = 0;
  GetMarkerDialogBars(f, &tick, &time);
  EXPECT_EQ(3841u + 2 * 480 + 479, tick);
  EXPECT_EQ(TickToTime(int32_t(tick)), time);
  SetMarkerDialogBars(&f, tick);
  EXPECT_EQ(3, f.bar);
  EXPECT_EQ(3, f.beat);
  EXPECT_EQ(479, f.tick);
  EXPECT_EQ(1u, GetLastMarkerEnd());
  Add("end", 7000, 0);
  EXPECT_EQ(7000u, GetLastMarkerEnd());
}

TEST_F(MarkersTest, ARunOfMarkersLandsWhereStoringThemOneByOneWould) {
  // Markers of the run's ticks, one of another kind, one out of order and a name of odd
  // length: the run must leave the very bytes the single stores leave.
  std::vector<std::vector<uint8_t>> names;
  // The run takes the bare characters, while the single stores below add the length byte
  // themselves.
  for (const char* word : {"one ", "two", "three ", "four", "five"}) names.emplace_back(word, word + std::strlen(word));
  auto build = [&] {
    Add("before", 99);
    Add("at", 101, 0);
    Add("late", 500);
    Add("early", 102);
    // Index 2 is "early" at 102; setting it to 90 leaves it out of order.
    WriteU32BE(GetMarkerAt(2), 90);  // out of order, as a damaged file may leave it
  };
  build();
  for (size_t i = 0; i < names.size(); ++i) {
    std::vector<uint8_t> p(1, uint8_t(names[i].size()));
    p.insert(p.end(), names[i].begin(), names[i].end());
    // A null record pointer stores a new marker. Here it is of kind 3, at ticks 100 to 104.
    ASSERT_EQ(noErr, StoreMarker(p.data(), 100 + uint32_t(i), 3, 0, 0, 0, nullptr, 0));
  }
  // Snapshots the whole list, count and end tick included.
  std::string one(HandleData(List()), size_t(GetHandleSize(List())));
  // Turns the list back into the empty 8-byte form of a new list before building the same markers
  // again.
  SetHandleSize(List(), 8);
  WriteU32BE(reinterpret_cast<uint8_t*>(HandleData(List())), 0);
  WriteU32BE(reinterpret_cast<uint8_t*>(HandleData(List())) + 4, kMarkerEndTick);
  build();
  // The run starts at tick 100 with kind 3, as the single stores did.
  ASSERT_EQ(noErr, StoreMarkerRun(std::vector<std::span<const uint8_t>>(names.begin(), names.end()), 100, 3));
  std::string run(HandleData(List()), size_t(GetHandleSize(List())));
  EXPECT_EQ(one, run);
  EXPECT_EQ((std::vector<std::string>{"before", "one ", "at", "early", "two", "three ", "four", "five", "late"}),
            Names());
}

}  // namespace
