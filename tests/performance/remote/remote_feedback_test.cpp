// The remote control's feedback: output records send their event's state to the device they
// name when it changes (once; a record that becomes inactive sends its off message), nothing
// without the device; the display's text from the page fields of the shown list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "performance/remote/remote_assignments.h"
#include "performance/remote/remote_dialogs.h"
#include "performance/remote/remote_feedback.h"
#include "platform/coremidi/midi_services.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/events/data_events.h"
#include "sequencer/midi/coremidi_driver.h"
#include "sequencer/transport/transport_requests.h"
#include "tests/performance/remote/remote_fixture.h"
#include "tests/sequencer/midi/midi_fixture.h"

namespace remote_test {
namespace {

// An output record of event 13 (recording): state (0 off, 1 on) sends a note-on of the note with
// the value to the device named.
std::vector<uint8_t> Lamp(uint8_t state, uint8_t note, uint8_t value, const char* device, uint8_t page = 0) {
  RecordFields fields{uint8_t(0x50 | state), 13, 0, 0, 24, note};
  fields.page = page;
  std::vector<uint8_t> r = MakeRecord(fields);
  r[kRemoteOutValue] = value;
  r[kRemoteOutDeviceKind] = 18;
  r[kRemoteDeviceName] = uint8_t(std::strlen(device));
  std::memcpy(&r[kRemoteDeviceName + 1], device, std::strlen(device));
  return r;
}

class RemoteFeedback : public MidiTest {
 protected:
  void SetUp() override {
    MidiTest::SetUp();
    gRemoteWindowList = kRemoteGlobalList;
    gRemotePage = 0;
    KeepTransportRequestBits(0);
    ResetRemoteFeedback();
  }
  void TearDown() override {
    DisposeRemoteLists();
    KeepTransportRequestBits(0);
    MidiTest::TearDown();
  }
  void Use(const std::vector<std::vector<uint8_t>>& records) {
    std::vector<uint8_t> all;
    for (const auto& r : records) all.insert(all.end(), r.begin(), r.end());
    ASSERT_EQ(0, ReplaceRemoteList(kRemoteGlobalList, all.data(), int32_t(records.size())));
  }
  // What the destination received after the first `from` messages, once the pass's messages
  // had time to arrive (the pass sends before it returns).
  std::vector<std::vector<uint8_t>> After(size_t from, size_t expected) {
    std::vector<Received> got = WaitForReceived(from + expected);
    std::vector<std::vector<uint8_t>> out;
    for (size_t i = from; i < got.size(); ++i) out.push_back(got[i].bytes);
    return out;
  }
};

using Bytes = std::vector<uint8_t>;

TEST_F(RemoteFeedback, LampsFollowTheRecordStateOnce) {
  ASSERT_GE(MakeDestination("Lamps"), 0);
  Use({Lamp(1, 5, 127, "Lamps"), Lamp(0, 5, 0, "Lamps"), Lamp(1, 6, 127, "Nowhere")});
  RunRemoteIdle();
  EXPECT_EQ(After(0, 1), (std::vector<Bytes>{{0x90, 5, 0}}));  // not recording: the off record
  RunRemoteIdle();  // no change: nothing
  SetTransportRequestBits(kRequestRecord);
  RunRemoteIdle();
  EXPECT_EQ(After(1, 1), (std::vector<Bytes>{{0x90, 5, 127}}));
  KeepTransportRequestBits(0);
  RunRemoteIdle();
  RunRemoteIdle();
  EXPECT_EQ(After(2, 1), (std::vector<Bytes>{{0x90, 5, 0}}));
}

TEST_F(RemoteFeedback, ARecordThatBecomesInactiveSendsItsOffMessage) {
  ASSERT_GE(MakeDestination("Lamps"), 0);
  Use({Lamp(1, 7, 127, "Lamps", 2), Lamp(0, 7, 0, "Lamps", 2)});
  gRemotePage = 2;
  SetTransportRequestBits(kRequestRecord);
  RunRemoteIdle();
  EXPECT_EQ(After(0, 1), (std::vector<Bytes>{{0x90, 7, 127}}));
  gRemotePage = 0;  // the records' page left: they count as off
  RunRemoteIdle();
  RunRemoteIdle();
  EXPECT_EQ(After(1, 1), (std::vector<Bytes>{{0x90, 7, 0}}));
}

// A text output record made as the message dialog makes it (VV where the text goes, SS the
// check byte) sends the display's text inside its message on the idle pass.
TEST_F(RemoteFeedback, ATextRecordSendsTheDisplayInsideItsMessage) {
  ASSERT_GE(MakeDestination("Display"), 0);
  std::vector<uint8_t> r = Lamp(1, 0, 0, "Display");
  r[kRemoteData1] = kRemoteEventText;
  WriteU16BE(&r[kRemoteAction], 48);
  ASSERT_EQ(noErr, StoreRemoteMessage(r.data(), "F0 43 10 VV 01 SS F7", 8, 2));
  Use({r});
  RunRemoteIdle();
  const std::string text = BuildRemoteDisplayText(8, 4);
  ASSERT_EQ(8u, text.size());
  Bytes expected{0xF0, 0x43, 0x10};
  expected.insert(expected.end(), text.begin(), text.end());
  expected.insert(expected.end(), {0x00, 0x01, 0x00, 0xF7});
  EXPECT_EQ(After(0, 1), (std::vector<Bytes>{expected}));
}

// A record's message as a data event: the bytes after the F0 as its data, the record's channel,
// message kind and positions where the name would be; none for a count of 0 or above the
// maximum (the caller's or the record's own).
TEST(RemoteMessageEvent, TheRecordsMessageBecomesADataEvent) {
  const uint8_t message[] = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0xF7};
  const struct {
    uint32_t count, maxCount;
    bool made;
  } cases[] = {{6, 24, true}, {1, 24, true}, {0, 24, false}, {6, 5, false}, {25, 30, false}, {24, 24, true}};
  for (const auto& c : cases) {
    std::vector<uint8_t> r(kRemoteRecordSize, 0);
    WriteU32BE(&r[kRemoteParameter], c.count);
    WriteU16BE(&r[kRemoteAction], 48);
    r[kRemoteOutChannel] = 40;
    r[kRemoteOutValue] = 9;
    r[kRemoteTextPosition] = 4;
    for (uint32_t i = 0; i < std::min<uint32_t>(c.count, kRemoteMaxMessageBytes); ++i)
      r[size_t(kRemoteMessageBytes) + i] = i < sizeof message ? message[i] : uint8_t(i);
    Handle event = MakeDataEventFromMessage(r.data(), c.maxCount);
    ASSERT_EQ(c.made, event != nullptr) << c.count << " of at most " << c.maxCount;
    if (!event) continue;
    const uint8_t* e = reinterpret_cast<const uint8_t*>(*event);
    const uint32_t n = c.count - 1;
    EXPECT_EQ(0x40, e[5]);
    EXPECT_EQ(n, GetDataEventLength(e));
    EXPECT_EQ(DataEventSize(n), ReadU32BE(e + 6));
    EXPECT_EQ(uint32_t(GetHandleSize(event)), DataEventSize(n));
    EXPECT_EQ(0, std::memcmp(e + kDataEventData, &r[kRemoteMessageBytes + 1], n)) << c.count;
    const uint8_t* places = e + kDataEventName;
    EXPECT_EQ(40, places[kMessageEventChannel]);
    EXPECT_EQ(48, ReadU16BE(places + kMessageEventCommand));
    EXPECT_EQ(9, places[kMessageEventCheck]);
    EXPECT_EQ(4, places[kMessageEventText]);
    DisposeHandle(event);
  }
}

// A record whose source went away finds it again by its name once the MIDI set-up changes.
TEST_F(RemoteFeedback, ARecordFindsItsSourceAgainByName) {
  RecordFields fields{0xB0, 1, 0xFF, 0, 0};
  fields.source = 0x7FFF1234;  // an ID no source has
  std::vector<uint8_t> r = MakeRecord(fields);
  r[kRemoteDeviceName] = 9;
  std::memcpy(&r[kRemoteDeviceName + 1], "Fader box", 9);
  std::vector<uint8_t> parameter = MakeRecord({0xB0, 2, 0xFF, 0, 23});
  Use({r, parameter});
  RunRemoteIdle();
  EXPECT_EQ(ReadU32BE(GetRemoteRecord(kRemoteGlobalList, 0) + kRemoteSource), 0x7FFF1234u);
  // The plug-in parameter record's instance link, forgotten with the set-up's change.
  WriteU32BE(GetRemoteRecord(kRemoteGlobalList, 1) + kRemoteInstance, 55);
  RunRemoteIdle();
  EXPECT_EQ(ReadU32BE(GetRemoteRecord(kRemoteGlobalList, 1) + kRemoteInstance), 55u) << "nothing changed yet";
  MIDIEndpointRef box = 0;
  ASSERT_EQ(noErr, MIDISourceCreate(gMidiDriver.client, CFSTR("Fader box"), &box));
  RunRemoteIdle();
  EXPECT_EQ(ReadU32BE(GetRemoteRecord(kRemoteGlobalList, 0) + kRemoteSource), GetEndpointUniqueID(box));
  EXPECT_EQ(ReadU32BE(GetRemoteRecord(kRemoteGlobalList, 1) + kRemoteInstance), 0u) << "the set-up changed";
  MIDIEndpointDispose(box);
}

// A page's fields: name on the field's line, value on the next; later fields overwrite; a field
// whose action gives no text still keeps the normal text away; the last line shows no value.
TEST(RemoteDisplay, PageFieldsFillTheText) {
  RecordFields shift{0xB0, 1, 0xFF, 0, 39};
  shift.condition = 1;  // active while the shift is on
  RecordFields transport{0xB0, 2, 0xFF, 0, 0};
  transport.page = 3;
  std::vector<uint8_t> records = MakeRecords({shift, shift, transport});
  auto field = [&](int32_t n, uint8_t column, uint8_t line, uint8_t width) {
    uint8_t* r = &records[size_t(n) * kRemoteRecordSize];
    r[kRemoteFieldColumn] = column, r[kRemoteFieldLine] = line, r[kRemoteFieldWidth] = width, r[kRemoteFieldShown] = 1;
  };
  field(0, 1, 0, 5);
  field(1, 3, 1, 3);  // on the last line of two: the name only, cut to 3
  field(2, 0, 0, 8);
  gRemoteWindowList = kRemoteGlobalList;
  ASSERT_EQ(0, ReplaceRemoteList(kRemoteGlobalList, records.data(), 3));
  gRemoteShift = 1;
  gRemoteDisplayPage = 0;
  EXPECT_EQ(BuildRemoteDisplayText(16, 8), std::string(" Shift  ") + "   Shi  ");
  gRemoteShift = 0;
  gRemoteDisplayPage = 3;
  EXPECT_EQ(BuildRemoteDisplayText(16, 8), std::string(16, ' '));
  gRemoteDisplayPage = 0;
  DisposeRemoteLists();
}

// A page shown for a moment that has no field ends at once (the display page goes back to
// the current page) and the normal text shows, not the shift's fields of page 0.
TEST(RemoteDisplay, AMomentsPageWithoutFieldsEndsAtOnce) {
  RecordFields shift{0xB0, 1, 0xFF, 0, 39};
  shift.condition = 1;
  std::vector<uint8_t> records = MakeRecords({shift});
  records[kRemoteFieldWidth] = 5, records[kRemoteFieldShown] = 1;
  gRemoteWindowList = kRemoteGlobalList;
  ASSERT_EQ(0, ReplaceRemoteList(kRemoteGlobalList, records.data(), 1));
  gRemoteShift = 1;
  gRemotePage = 1;
  gRemoteDisplayPage = 0x8000 | 3;
  const std::string text = BuildRemoteDisplayText(16, 8);
  EXPECT_EQ(std::string::npos, text.find("Shift")) << text;
  EXPECT_NE(std::string::npos, text.find("TRK ")) << text;
  EXPECT_EQ(gRemoteDisplayPage, 1);
  // Shown for good, the page without fields gives the shift's fields.
  gRemoteDisplayPage = 3;
  EXPECT_EQ(BuildRemoteDisplayText(16, 8).substr(0, 8), "Shift   ");
  gRemoteShift = 0;
  gRemotePage = 0;
  gRemoteDisplayPage = 0;
  DisposeRemoteLists();
}

}  // namespace
}  // namespace remote_test
