// The system-exclusive editor's text over a MIDI file that csvmidi (Debian's midicsv) writes
// from a listing of messages of many lengths in two tracks: every message the file holds, as
// midicsv reads it back, is the data event the import made; its hex text read back and
// applied as the editor's OK applies it leaves the tracks byte for byte as they were; a malformed
// text is refused and changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "editing/sysex_text.h"
#include "platform/memory/memory.h"
#include "song/events/data_events.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/utility_track_access.h"
#include "base/error_report_hooks.h"
#include "tests/editing/round_trips/edit_song_fixture.h"
#include "tests/test_support.h"

namespace edit_test {
namespace {

using Bytes = std::vector<uint8_t>;

// The message bodies (without F0; the last byte F7) of the listing, by track.
std::vector<std::vector<Bytes>> Messages() {
  std::vector<std::vector<Bytes>> tracks(2);
  for (int n : {1, 2, 5, 17, 127, 128, 300, 1000}) {
    Bytes body;
    for (int k = 0; k < n; ++k) body.push_back(uint8_t((k * 37 + n) % 128));
    body.push_back(0xF7);
    tracks[n % 2].push_back(body);
  }
  tracks[0].push_back({0x7E, 0x7F, 0x09, 0x01, 0xF7});  // a general MIDI reset
  tracks[1].push_back({0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7});
  return tracks;
}

// The file csvmidi writes from the listing: a conductor chunk, then two tracks of a note and
// the messages 120 ticks apart; empty when csvmidi is missing.
std::string WriteFile(const std::string& folder) {
  std::ostringstream csv;
  const auto tracks = Messages();
  csv << "0, 0, Header, 1, 3, 96\n1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, End_track\n";
  for (size_t t = 0; t < tracks.size(); ++t) {
    const int track = int(t) + 2;
    csv << track << ", 0, Start_track\n" << track << ", 0, Note_on_c, 0, 60, 90\n";
    long time = 0;
    for (const Bytes& m : tracks[t]) {
      time += 120;
      csv << track << ", " << time << ", System_exclusive, " << m.size();
      for (uint8_t b : m) csv << ", " << int(b);
      csv << "\n";
    }
    csv << track << ", " << time + 10 << ", Note_off_c, 0, 60, 0\n" << track << ", " << time + 20 << ", End_track\n";
  }
  csv << "0, 0, End_of_file\n";
  const std::string listing = folder + "/messages.csv", file = folder + "/messages.mid";
  zarin_test::WriteWholeFile(listing, csv.str());
  if (std::system(("csvmidi '" + listing + "' '" + file + "' 2>/dev/null").c_str()) != 0) return "";
  return file;
}

// The messages midicsv reads from the file, F0 first, in the file's order.
std::vector<Bytes> ReadBack(const std::string& file) {
  std::vector<Bytes> messages;
  FILE* pipe = popen(("midicsv '" + file + "' 2>/dev/null").c_str(), "r");
  if (!pipe) return messages;
  char line[8192];
  while (fgets(line, sizeof line, pipe)) {
    std::stringstream row(line);
    std::vector<std::string> f;
    for (std::string cell; std::getline(row, cell, ',');) f.push_back(cell);
    if (f.size() < 4 || f[2].find("System_exclusive") == std::string::npos) continue;
    Bytes m = {0xF0};
    for (size_t k = 4; k < f.size(); ++k) m.push_back(uint8_t(std::stoi(f[k])));
    messages.push_back(m);
  }
  pclose(pipe);
  return messages;
}

// The data events of the song's tracks: offset in its track, tick, and the message (F0 first).
struct DataEvent {
  int32_t track;
  int32_t offset;
  uint32_t tick;
  Bytes message;
};
std::vector<DataEvent> SongDataEvents() {
  std::vector<DataEvent> found;
  for (int32_t t = 0; t < GetSongTrackCount(); ++t) {
    SetCurrentTrackIndex(t);
    Handle list = GetCurrentTrackEventList();
    if (!list) continue;
    uint8_t* first = reinterpret_cast<uint8_t*>(HandleData(list));
    const uint8_t* end = first + GetHandleSize(list);
    for (uint8_t* p = first; p < end && SeqEventTime(p) != 0;) {
      const uint32_t length = SeqEventLengthWithin(p, uint32_t(end - p));
      if (length == 0) break;
      if (SeqEventKind(p) == kKindVariable) {
        Bytes m = {0xF0};
        m.insert(m.end(), p + kDataEventData, p + kDataEventData + GetDataEventLength(p));
        found.push_back({t, int32_t(p - first), SeqEventTime(p), m});
      }
      p += length;
    }
  }
  return found;
}

// Every track's event list, byte for byte.
std::vector<Bytes> TrackLists() {
  std::vector<Bytes> lists;
  for (int32_t t = 0; t < GetSongTrackCount(); ++t) {
    SetCurrentTrackIndex(t);
    Handle list = GetCurrentTrackEventList();
    const uint8_t* p = list ? reinterpret_cast<const uint8_t*>(HandleData(list)) : nullptr;
    lists.push_back(p ? Bytes(p, p + GetHandleSize(list)) : Bytes());
  }
  return lists;
}

void SetText(const std::string& text) {
  if (!gSysExText) gSysExText = NewHandle(0);
  SetHandleSize(gSysExText, Size(text.size()));
  std::memcpy(HandleData(gSysExText), text.data(), text.size());
}

class SysExRoundTripTest : public EditSongTest {
 protected:
  void SetUp() override {
    EditSongTest::SetUp();
    gErrorReportHooks.showCautionAlert = [](int16_t) -> int16_t { return 1; };
  }
  void TearDown() override {
    gErrorReportHooks.showCautionAlert = nullptr;
    if (gSysExText) DisposeHandle(gSysExText);
    gSysExText = Handle();
    EditSongTest::TearDown();
  }
  zarin_test::TempFolder folder_;
};

TEST_F(SysExRoundTripTest, EveryMessageOfAFileGoesThroughItsTextUnchanged) {
  const std::string file = WriteFile(folder_.path());
  if (file.empty()) GTEST_SKIP() << "csvmidi (midicsv) is not installed";
  const std::vector<Bytes> read = ReadBack(file);
  ASSERT_EQ(10u, read.size()) << "midicsv did not read the messages back";
  ASSERT_EQ(noErr, ImportFile(file));
  std::vector<DataEvent> events = SongDataEvents();
  std::vector<Bytes> imported;
  for (const DataEvent& e : events) imported.push_back(e.message);
  ASSERT_TRUE(std::is_permutation(read.begin(), read.end(), imported.begin(), imported.end()))
      << "the import's data events are not the file's messages: " << ::testing::PrintToString(read) << " against "
      << ::testing::PrintToString(imported);

  const std::vector<Bytes> lists = TrackLists();
  for (const DataEvent& e : events) {
    SCOPED_TRACE("the message of " + std::to_string(e.message.size()) + " bytes at tick " + std::to_string(e.tick));
    SetCurrentTrackIndex(e.track);
    uint8_t* record = reinterpret_cast<uint8_t*>(HandleData(GetCurrentTrackEventList())) + e.offset;
    uint32_t count = 0;
    ASSERT_EQ(0, FormatSysExAsHex(record, &count));
    EXPECT_EQ(e.message.size() - 1, count);
    const std::string text(HandleData(gSysExText), HandleData(gSysExText) + GetHandleSize(gSysExText));
    EXPECT_EQ(FormatSysExBytes(e.message.data(), uint32_t(e.message.size())), text);
    Bytes parsed;
    ASSERT_EQ(noErr, ParseSysExText(text.data(), text.size(), &parsed));
    EXPECT_EQ(e.message, parsed);
    Str255 name;
    std::memcpy(name, record + kDataEventName, sizeof(Str31));
    ASSERT_EQ(noErr, ApplySysExText(e.offset, e.tick, name));
    EXPECT_TRUE(lists == TrackLists()) << "the text changed the tracks";
    // A byte of one digit in the same message: refused, nothing changes.
    SetText(text.substr(0, 3) + "7" + text.substr(5));
    SetCurrentTrackIndex(e.track);
    EXPECT_EQ(kBadSysExTextMessage, ApplySysExText(e.offset, e.tick, name));
    EXPECT_TRUE(lists == TrackLists()) << "a malformed text changed the tracks";
  }
}

}  // namespace
}  // namespace edit_test
