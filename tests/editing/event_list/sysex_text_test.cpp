// A data event's hexadecimal text: texts the user may type read as whole messages or refused
// as a whole, the formatter's text read back to the same bytes (up to the longest message
// shown as text), and the write-back that resizes the event in place among its neighbours as
// one undoable step, a refused text changing nothing; the editor's position items giving back
// the tick they show.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/error_report_hooks.h"
#include "editing/position_fields.h"
#include "editing/sysex_text.h"
#include "toolkit/dialogs/dialog_toolkit.h"
#include "platform/memory/memory.h"
#include "song/events/data_events.h"
#include "song/events/seq_event.h"
#include "song/model/utility_track_access.h"
#include "tests/editing/event_list/event_list_fixture.h"
#include "tests/song/undo/undo_fixture.h"

namespace event_list_test {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(SysExText, TypedTextsReadAsWholeMessagesOrAreRefused) {
  const struct {
    const char* text;
    int32_t result;
    Bytes message;
  } cases[] = {
      {"F0 F7", noErr, {0xF0, 0xF7}},
      {"F0 F7 ", noErr, {0xF0, 0xF7}},
      {"F0 7E 7F 09 01 F7 ", noErr, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
      {"f0 43 1a 7f f7", noErr, {0xF0, 0x43, 0x1A, 0x7F, 0xF7}},
      {"  F0   41  00\tF7", noErr, {0xF0, 0x41, 0x00, 0xF7}},
      // Odd digit counts: a lone digit, three digits, two bytes run together with a third.
      {"F0 7 F7", kBadSysExTextMessage, {}},
      {"F0 123 F7", kBadSysExTextMessage, {}},
      {"F0 7E7 F7", kBadSysExTextMessage, {}},
      {"F07E F7", kBadSysExTextMessage, {}},
      // The frame: no F0 first, no F7 last, nothing but one of them.
      {"7E 01 F7", kBadSysExTextMessage, {}},
      {"F0 7E 01", kBadSysExTextMessage, {}},
      {"F0", kBadSysExTextMessage, {}},
      {"", kBadSysExTextMessage, {}},
      {"   ", kBadSysExTextMessage, {}},
      // Data bytes above 7F (a status byte inside the message), characters that are no digits.
      {"F0 80 F7", kBadSysExTextMessage, {}},
      {"F0 F7 F7", kBadSysExTextMessage, {}},
      {"F0 G1 F7", kBadSysExTextMessage, {}},
      {"F0 0x F7", kBadSysExTextMessage, {}},
  };
  for (const auto& c : cases) {
    Bytes message = {0xAA};
    EXPECT_EQ(c.result, ParseSysExText(c.text, std::strlen(c.text), &message)) << '"' << c.text << '"';
    EXPECT_EQ(c.result == noErr ? c.message : Bytes{0xAA}, message) << '"' << c.text << '"';
  }
}

TEST(SysExText, ATextLongerThanTheFieldIsRefused) {
  Bytes message(10923, 0x11);  // 32769 characters
  message.front() = 0xF0;
  message.back() = 0xF7;
  std::string text = FormatSysExBytes(message.data(), uint32_t(message.size()));
  Bytes read;
  EXPECT_EQ(kLongSysExTextMessage, ParseSysExText(text.data(), text.size(), &read));
  EXPECT_TRUE(read.empty());
}

TEST(SysExText, PlaceholdersGiveTheirByteIndexes) {
  const char text[] = "F0 43 NN VV 11 SS F7";
  Bytes message;
  SysExPlaceholders places;
  ASSERT_EQ(noErr, ParseSysExText(text, sizeof text - 1, &message, &places));
  EXPECT_EQ((Bytes{0xF0, 0x43, 0, 0, 0x11, 0, 0xF7}), message);
  EXPECT_EQ(2, places.note);
  EXPECT_EQ(3, places.velocity);
  EXPECT_EQ(5, places.sum);
  EXPECT_EQ(kBadSysExTextMessage, ParseSysExText(text, sizeof text - 1, &message)) << "placeholders only when asked";
}

// A data event of n data bytes (a ramp, its last byte F7).
Bytes DataEvent(uint32_t tick, uint32_t n) {
  Bytes data(n);
  for (uint32_t i = 0; i < n; ++i) data[i] = uint8_t(i % 0x80);
  data.back() = 0xF7;
  Bytes record(DataEventSize(n));
  FillDataEvent(record.data(), tick, data.data(), n);
  return record;
}

std::string SharedText() {
  return std::string(HandleData(gSysExText), HandleData(gSysExText) + GetHandleSize(gSysExText));
}

// The text the formatter writes is read back to the event's message, up to the longest one
// shown as text (32766 characters); one byte more shows the replacement text.
TEST_F(EventListTest, FormattedTextReadsBackToTheSameMessage) {
  for (uint32_t n : {1u, 2u, 3u, 127u, 10921u, 10922u}) {
    Bytes record = DataEvent(5, n);
    uint32_t count = 0;
    int16_t result = FormatSysExAsHex(record.data(), &count);
    EXPECT_EQ(n, count);
    std::string text = SharedText();
    if ((n + 1) * 3 > uint32_t(kMaxSysExTextChars)) {
      EXPECT_EQ(1, result) << n;
      EXPECT_EQ(std::string::npos, text.find("F0 ")) << n;
      continue;
    }
    EXPECT_EQ(0, result) << n;
    EXPECT_EQ(size_t(n + 1) * 3, text.size());
    Bytes message;
    ASSERT_EQ(noErr, ParseSysExText(text.data(), text.size(), &message)) << n;
    Bytes expected = {0xF0};
    expected.insert(expected.end(), record.begin() + kDataEventData, record.begin() + kDataEventData + n);
    EXPECT_EQ(expected, message) << n;
  }
  DisposeHandle(gSysExText);
  gSysExText = Handle();
}

class SysExApplyTest : public EventListTest {
 protected:
  void SetUp() override {
    EventListTest::SetUp();
    MakeOneTrackSong(97, 6, 8);
    Bytes bytes(kLongEventSize);
    FillLongEvent(bytes.data(), 100, 0x90, 60, 90, 40);
    Bytes data = DataEvent(200, 3);
    bytes.insert(bytes.end(), data.begin(), data.end());
    for (uint32_t tick : {200u, 300u}) {
      size_t at = bytes.size();
      bytes.resize(at + kLongEventSize);
      FillLongEvent(&bytes[at], tick, 0x91, uint8_t(tick / 5), 70, 30);
    }
    bytes.resize(bytes.size() + kEndRecordSize, 0);
    undo_test::SetTrackEvents(bytes);
    alerts_ = 0;
    gErrorReportHooks.showCautionAlert = [](int16_t) -> int16_t { return int16_t(++alerts_); };
  }
  void TearDown() override {
    gErrorReportHooks.showCautionAlert = nullptr;
    if (gSysExText) DisposeHandle(gSysExText);
    gSysExText = Handle();
    EventListTest::TearDown();
  }
  void SetText(const std::string& text) {
    if (!gSysExText) gSysExText = NewHandle(0);
    SetHandleSize(gSysExText, Size(text.size()));
    std::memcpy(HandleData(gSysExText), text.data(), text.size());
  }
  // The records of the current track: (tick, status, data bytes of a data event or data1).
  struct Record {
    uint32_t tick;
    uint8_t status;
    Bytes data;
    std::string name;
    bool operator==(const Record&) const = default;
  };
  static std::vector<Record> Records() {
    std::vector<Record> out;
    Handle h = GetCurrentTrackEventList();
    const uint8_t* p = reinterpret_cast<const uint8_t*>(HandleData(h));
    Bytes list(p, p + GetHandleSize(h));
    for (size_t at = 0; at + kEndRecordSize <= list.size() && SeqEventTime(&list[at]) != 0;) {
      const uint8_t* e = &list[at];
      uint32_t length = SeqEventLengthWithin(e, uint32_t(list.size() - at));
      if (length == 0) break;
      Record r{SeqEventTime(e), e[kEventStatus], {e[kEventData1]}, {}};
      if (SeqEventKind(e) == kKindVariable) {
        r.data.assign(e + kDataEventData, e + kDataEventData + GetDataEventLength(e));
        r.name.assign(reinterpret_cast<const char*>(e + kDataEventName + 1), e[kDataEventName]);
        EXPECT_EQ(DataEventSize(GetDataEventLength(e)), length);
        EXPECT_EQ(length, ReadU32BE(e + length - kEventVariableTrailer)) << "the trailer's length";
        EXPECT_EQ(kVariableMarker, e[length - 3]);
      }
      out.push_back(r);
      at += length;
    }
    return out;
  }
  static inline int alerts_ = 0;
};

// The event grows and shrinks in place (the note at its tick stays behind it), or moves after
// the events of a new tick; Undo gives back the document; a refused text changes nothing.
TEST_F(SysExApplyTest, TheTextRewritesTheEventInPlaceAsOneUndoableStep) {
  const Record note100{100, 0x90, {60}, {}}, note200{200, 0x91, {40}, {}}, note300{300, 0x91, {60}, {}};
  const unsigned char name[] = "\x05Reset";
  const struct {
    const char* text;
    uint32_t tick;
    int32_t result;
    std::vector<Record> records;
  } cases[] = {
      {"F0 7E 7F 09 01 02 03 04 05 06 F7", 200, noErr,
       {note100, {200, 0x40, {0x7E, 0x7F, 0x09, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xF7}, "Reset"}, note200, note300}},
      {"F0 F7", 200, noErr, {note100, {200, 0x40, {0xF7}, "Reset"}, note200, note300}},
      {"f0 41 10 f7", 250, noErr, {note100, note200, {250, 0x40, {0x41, 0x10, 0xF7}, "Reset"}, note300}},
      {"F0 41 10 F7 F7", 200, kBadSysExTextMessage, {}},
      {"F0 41 1 F7", 250, kBadSysExTextMessage, {}},
  };
  for (const auto& c : cases) {
    const std::string before = SavedDocument();
    const std::vector<Record> records = Records();
    SetText(c.text);
    EXPECT_EQ(c.result, ApplySysExText(OffsetOf(1), c.tick, name)) << c.text;
    if (c.result != noErr) {
      EXPECT_EQ(1, alerts_) << c.text << ": the refusal is told";
      alerts_ = 0;
      EXPECT_EQ(before, SavedDocument()) << c.text;
      continue;
    }
    EXPECT_EQ(c.records, Records()) << c.text;
    Edit(edit_test::kUndoItem);
    EXPECT_EQ(records, Records()) << c.text;
    EXPECT_EQ(before, SavedDocument()) << c.text;
  }
}

// Without a text (the event list moving a data event) the bytes and the name stay.
TEST_F(SysExApplyTest, WithoutATextTheEventOnlyMoves) {
  Records();
  ASSERT_EQ(noErr, ApplySysExText(OffsetOf(1), 301, nullptr));
  std::vector<Record> records = Records();
  ASSERT_EQ(4u, records.size());
  EXPECT_EQ((Record{301, 0x40, {0x00, 0x01, 0xF7}, "SysEx"}), records[3]);
}

}  // namespace
}  // namespace event_list_test

namespace event_list_test {
namespace {

// The editor's position items give back the tick they show, for every position of a ramp
// through the song, in 4/4 at 480 ticks a quarter and in 6/8 at 97.
TEST_F(EventListTest, PositionItemsGiveBackTheTickTheyShow) {
  const struct {
    int32_t resolution, numerator, denominator;
  } meters[] = {{480, 4, 4}, {97, 6, 8}};
  for (const auto& m : meters) {
    MakeOneTrackSong(m.resolution, m.numerator, m.denominator);
    ASSERT_TRUE(OpenDialogById(583));
    for (int32_t tick = 1; tick < 40 * m.resolution; tick = tick * 3 / 2 + 7) {
      SetItemsPosition(tick, 4);
      EXPECT_EQ(tick, GetItemsPosition(4)) << m.numerator << "/" << m.denominator << " at " << m.resolution;
    }
    CloseCurrentDialog();
  }
}

}  // namespace
}  // namespace event_list_test
