// Marker lists of early song files: the old form converted record by record, its end marker,
// and lists that are cut short or claim more markers than they hold.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/conductor/markers.h"
#include "song/conductor/old_marker_lists.h"

namespace {

using Bytes = std::vector<uint8_t>;

void AddU32(Bytes* b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b->push_back(uint8_t(v >> shift));
}

// An old record: tick, flag byte (1: the lock byte and the time follow), the name padded even.
void AddOld(Bytes* b, uint32_t tick, const std::string& name, int lock = -1, uint32_t time = 0) {
  AddU32(b, tick);
  b->push_back(lock >= 0 ? 1 : 0);
  if (lock >= 0) {
    b->push_back(uint8_t(lock));
    AddU32(b, time);
  }
  b->push_back(uint8_t(name.size()));
  b->insert(b->end(), name.begin(), name.end());
  if ((name.size() + 1) % 2) b->push_back(0);
}

Bytes OldList(uint32_t count, const std::vector<Bytes>& records) {
  Bytes b;
  AddU32(&b, count);
  for (const Bytes& r : records) b.insert(b.end(), r.begin(), r.end());
  return b;
}

Bytes Record(uint32_t tick, const std::string& name, int lock = -1, uint32_t time = 0) {
  Bytes r;
  AddOld(&r, tick, name, lock, time);
  return r;
}

struct Marker {
  uint32_t tick;
  uint8_t kind, flags;
  uint32_t time;
  std::string name;
  bool operator==(const Marker&) const = default;
};

// Today's list walked record by record; it must end in the end tick right behind the last.
std::vector<Marker> Markers(Handle h) {
  const uint8_t* base = reinterpret_cast<const uint8_t*>(*h);
  Size size = GetHandleSize(h);
  std::vector<Marker> out;
  int32_t at = kMarkerListHeader;
  for (uint32_t i = 0; i < ReadU32BE(base); ++i) {
    const uint8_t* r = base + at;
    const uint8_t* name = r + (MarkerKind(r) ? kMarkerNameOffset : kMarkerPlainNameOffset);
    out.push_back({MarkerTick(r), MarkerKind(r), MarkerFlags(r), MarkerTime(r),
                   std::string(reinterpret_cast<const char*>(name + 1), name[0])});
    at += MarkerRecordSizeFor(name[0], MarkerKind(r));
  }
  EXPECT_EQ(size, at + 4) << "the end tick right behind the last record";
  if (at + 4 <= size) { EXPECT_EQ(kMarkerEndTick, ReadU32BE(base + at)); }
  return out;
}

TEST(OldMarkerLists, EachOldRecordBecomesAMarkerOfKindOne) {
  Bytes old = OldList(4, {Record(1, "Intro"), Record(1921, "Verse", 1, 96000), Record(3841, "Odd", 0, 5),
                          Record(0xFFFFFFFF, "")});
  Handle h;
  ASSERT_EQ(noErr, ReadOldMarkerList(old.data(), uint32_t(old.size()), &h));
  std::vector<Marker> want = {{1, 1, 0, 0, "Intro"}, {1921, 1, kMarkerLockedToTime, 96000, "Verse"},
                              {3841, 1, 0, 5, "Odd"}};
  EXPECT_EQ(want, Markers(h)) << "the last marker at 0xFFFFFFFF is the list's end";
  DisposeHandle(h);

  // An empty list, and a tick of 0xFFFFFFFF that is not the last is a marker like any other.
  for (const Bytes& list : {OldList(0, {}), OldList(2, {Record(0xFFFFFFFF, "A"), Record(5, "B")})}) {
    ASSERT_EQ(noErr, ReadOldMarkerList(list.data(), uint32_t(list.size()), &h));
    EXPECT_EQ(ReadU32BE(list.data()), Markers(h).size());
    DisposeHandle(h);
  }
}

TEST(OldMarkerLists, AListThatDoesNotHoldItsMarkersIsRefused) {
  Bytes good = OldList(2, {Record(1, "Intro"), Record(1921, "Verse", 1, 96000)});
  Bytes cases[] = {
      OldList(3, {Record(1, "Intro"), Record(1921, "Verse", 1, 96000)}),  // one more claimed
      OldList(0xFFFFFFFF, {Record(1, "Intro")}),                           // a count beyond all reason
      Bytes(good.begin(), good.end() - 3),                                 // the last name cut
      Bytes(good.begin(), good.begin() + 16),                              // the time cut
      Bytes(good.begin(), good.begin() + 2),                               // not even the count
  };
  Handle untouched(12345);
  for (const Bytes& bad : cases) {
    Handle h = untouched;
    EXPECT_EQ(paramErr, ReadOldMarkerList(bad.data(), uint32_t(bad.size()), &h));
    EXPECT_EQ(untouched.id, h.id);
  }
}

// A list of today's form from a file below 801: the old end word and an end marker at
// 0xFFFFFFFF become today's end; from 801 on the list is left alone.
TEST(OldMarkerLists, ListsBelow801EndTheOldWay) {
  auto list = [](uint32_t lastTick, uint32_t endWord) {
    Bytes b;
    AddU32(&b, 2);
    for (uint32_t tick : {uint32_t(481), lastTick}) {
      AddU32(&b, tick);
      b.push_back(0);  // a plain marker
      b.push_back(1);
      b.push_back('M');
      b.push_back(0);  // the pad to an even size
    }
    AddU32(&b, endWord);
    Handle h = NewHandle(Size(b.size()));
    std::memcpy(*h, b.data(), b.size());
    return h;
  };
  Handle endWord = list(961, 0xFFFFFFFF);
  FixOldMarkerListEnd(endWord, 800);
  EXPECT_EQ((std::vector<Marker>{{481, 0, 0, 0, "M"}, {961, 0, 0, 0, "M"}}), Markers(endWord));
  Handle endMarker = list(0xFFFFFFFF, 0x7fffffff);
  FixOldMarkerListEnd(endMarker, 784);
  EXPECT_EQ((std::vector<Marker>{{481, 0, 0, 0, "M"}}), Markers(endMarker));
  Handle current = list(0xFFFFFFFF, 0x7fffffff);
  FixOldMarkerListEnd(current, 801);
  EXPECT_EQ(2u, ReadU32BE(reinterpret_cast<uint8_t*>(*current)));
  for (Handle h : {endWord, endMarker, current}) DisposeHandle(h);
}

}  // namespace
