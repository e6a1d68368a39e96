// The instrument window of the real zarin program on a private X server, with the program's
// MIDI on a JACK capture client of the test's own. A song saved here has two instruments on
// the capture client's port (channels 1 and 2) and a track playing each. Dragging a strip's
// fader and turning its pan knob must send the values the fader and the knob give to that
// instrument's channel; its mute and solo lamps silence the strips they should while the
// song plays (the main volume controller goes to 0 and comes back); the strips' meters rise
// with the notes played; a strip whose port has a patch list chooses its patches by name and
// sends the list's bank with them; the strip's patch-list chooser imports definition files
// and MIDI name documents (a damaged file is refused with an alert) and saves them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <vector>

#include "base/preferences_file.h"
#include "platform/files/folders.h"
#include "platform/memory/memory.h"
#include "sequencer/midi/assignment_sends.h"
#include "sequencer/midi/instrument_definitions.h"
#include "sequencer/midi/program_names_file.h"
#include "song/instruments/instrument_assignments.h"
#include "song/conductor/timebase.h"
#include "song/events/data_events.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/instruments/driver_procs.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/instrument_volumes.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_length.h"
#include "song/model/track_settings.h"
#include "song/model/utility_track_access.h"
#include "tests/shell/program/capture_program.h"
#include "tests/shell/program/jack_midi_clients.h"
#include "tests/shell/program/program_session.h"
#include "tests/song/documents/document_fixture.h"

namespace {

using namespace program_test;

constexpr int kInstrumentWindowKind = 6;
constexpr int kEditorKind = 4;
constexpr int kStartVolume = 100;
constexpr int kQuarters = 96;

struct Strip {
  int index = -1, volume = 0, pan = 0, flags = 0, options = 0, channel = 0, port = 0;
  int thumb[4] = {}, knob[4] = {}, mute[4] = {}, solo[4] = {}, name[4] = {};
  int shownLeft = 0, shownRight = 0;
};

std::vector<Strip> Strips(const std::string& dump) {
  std::vector<Strip> out;
  for (const std::string& line : DumpLines(dump, "strip")) {
    Strip s;
    std::istringstream in(line);
    in >> s.index >> s.volume >> s.pan >> s.flags >> s.options >> s.channel >> s.port;
    for (int* r : {s.thumb, s.knob, s.mute, s.solo, s.name})
      for (int k = 0; k < 4; ++k) in >> r[k];
    in >> s.shownLeft >> s.shownRight;
    if (in) out.push_back(s);
  }
  return out;
}

Strip StripOf(const std::string& dump, int index) {
  for (const Strip& s : Strips(dump))
    if (s.index == index) return s;
  return Strip();
}

int CentreX(const int* r) { return (r[0] + r[2]) / 2; }
int CentreY(const int* r) { return (r[1] + r[3]) / 2; }

// The values of one controller on one channel, in the order captured.
std::vector<int> ControllerValues(const std::vector<CapturedEvent>& events, int channel, int controller) {
  std::vector<int> out;
  for (const CapturedEvent& e : events)
    if (e.size == 3 && e.bytes[0] == (0xB0 | channel) && e.bytes[1] == controller) out.push_back(e.bytes[2]);
  return out;
}

int NoteOnsOn(const std::vector<CapturedEvent>& events, int channel) {
  int n = 0;
  for (const CapturedEvent& e : NoteOns(events)) n += (e.bytes[0] & 15) == channel;
  return n;
}

class InstrumentWindow : public doc_test::DocumentTest {
 protected:
  void SetUp() override {
    std::string why;
    if (!x.Start(&why)) GTEST_SKIP() << why;
    if (!capture.Open("zpstrip")) GTEST_SKIP() << "no JACK server runs";
    DocumentTest::SetUp();
    documentsSetUp = true;
    env = SessionEnvironment(x, home, dumpFile);
    env["JACK_NO_START_SERVER"] = "1";
    env["ZARIN_MIDI_DRIVERS"] = "jack";
    env["ZARIN_JACK_CLIENT_NAME"] = programClient;
    env["ZARIN_AUDIO_DEVICE"] = "Null Output";
  }
  void TearDown() override {
    if (program.Alive()) program.Terminate();
    // A test skipped before the documents' set-up has no handle count to compare with.
    if (documentsSetUp) DocumentTest::TearDown();
  }
  std::string Errors() { return zarin_test::ReadWholeFile(home.File("errors.txt")); }
  template <typename Pred>
  std::string Until(Pred pred, double seconds = kProgramWait) {
    return DumpUntil(program, dumpFile, pred, seconds);
  }
  bool documentsSetUp = false;
  void Quit() {
    QuitDiscardingChanges(program, x, dumpFile);
  }

  // A track of quarter notes on the channel, playing instrument `channel` of the table.
  void FillTrackOn(int32_t track, uint8_t channel, uint8_t port, uint8_t key) {
    SetCurrentTrackIndex(track);
    const uint32_t quarter = uint32_t(gTicksPerQuarter);
    std::vector<uint8_t> bytes(size_t(kQuarters) * kLongEventSize + kEndRecordSize, 0);
    for (int i = 0; i < kQuarters; ++i)
      FillLongEvent(&bytes[size_t(i) * kLongEventSize], 1 + i * quarter, uint8_t(0x90 | channel), key, 100,
                    uint16_t(quarter / 2));
    ASSERT_EQ(noErr, EnsureTrackEventList());
    Handle list = GetCurrentTrackEventList();
    SetHandleSize(list, Size(bytes.size()));
    std::memcpy(*list, bytes.data(), bytes.size());
    WriteU32BE(gCurrentTrack + kTrackEventBytes, uint32_t(bytes.size()));
    gCurrentTrack[kTrackType] = kDeviceKindMidiPort;
    gCurrentTrack[kTrackMidiOutput] = port;
    SetTrackChannel(channel);
    TrackEntryView view(gCurrentTrack);
    view.SetInstrument(0, uint16_t(channel << 8));
    view.SetFlags(uint8_t(view.Flags() | kTrackFlagPlaysInstrument | kTrackFlagAudible));
    view.SetChannelCount(1);
  }

  // Learns the capture client's place in the program's port table, then saves the song with
  // two instruments and two tracks there; false (with the reason) when that fails.
  bool LearnCapturePort(std::string* why) {
    if (!program.Start({}, env, home.File("errors.txt"))) return *why = "the program did not start", false;
    std::string dump = Until([&](const std::string& d) { return PortOf(d, capture.Name()) >= 0; });
    port = PortOf(dump, capture.Name());
    Quit();
    if (port < 0) return *why = "the capture client is not among the ports: " + dump, false;
    return true;
  }
  bool SaveSongOnCapture(std::string* why) {
    if (!LearnCapturePort(why)) return false;
    MakeSong(0, 2);
    if (CreateInstrumentTable(2, kDeviceKindMidiPort) != noErr) return *why = "no instrument table", false;
    for (int32_t i = 0; i < 2; ++i) {
      uint8_t* r = GetInstrumentRecord(i);
      InstrumentView view(r);
      view.SetPort(0, uint8_t(port));
      view.SetChannel(0, uint8_t(i));
      view.SetPartMask(1);
      WriteU16BE(r + kInstPortValues, 0);  // no port id: the port stays where it is
      SetInstrumentVolume(r, kStartVolume);
      r[kInstPan] = 64;
    }
    RebuildInstrumentState();
    FillTrackOn(0, 0, uint8_t(port), 60);
    FillTrackOn(1, 1, uint8_t(port), 48);
    SetSongEndTick(uint32_t(kQuarters * gTicksPerQuarter));
    if (Save("strips.bysq") != noErr) return *why = "the song was not saved", false;
    return true;
  }

  // A program-names file in the preferences folder that gives the capture port the patch
  // list "Ramp Bank" (patch n named "Ramp n") in bank 133 (MSB 1, LSB 5), or with the set-up
  // that the definition line bank gives it.
  void WriteRampBankNames(const std::string& bank = "Patch[133]=Ramp Bank") {
    const std::string prefs = home.File("config") + "/Zarin";
    ASSERT_EQ(0, system(("mkdir -p '" + prefs + "'").c_str()));
    RegisterStandardFolder(kPreferencesFolderType, prefs);
    ForgetPrefsFileSpec();
    DisposeAssignmentTableBlock(&gInstrumentAssignments);
    std::string text = ".Patch Names\r\n[Ramp Bank]\r\n";
    for (int n = 0; n < 128; ++n) text += std::to_string(n) + "=Ramp " + std::to_string(n) + "\r\n";
    text += ".Instrument Definitions\r\n[Capture]\r\n" + bank + "\r\n";
    AssignmentOutput output{kDeviceKindMidiPort, uint8_t(port), 0, 0};
    ASSERT_EQ(noErr, ReadInstrumentDefinitionText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), output));
    OSErr written = WriteProgramNamesFile();
    DisposeAssignmentTableBlock(&gInstrumentAssignments);  // the program reads them from the file
    ForgetPrefsFileSpec();
    ASSERT_EQ(noErr, written);
  }

  // Starts the program with the song and shows the instrument window; the dump then.
  std::string StartWithStrips(std::string* why) {
    if (!program.Start({Path("strips.bysq")}, env, home.File("errors.txt"))) return *why = "no start", "";
    std::string dump = Until([](const std::string& d) { return WindowOfKind(d, kEditorKind).visible; });
    if (PortOf(dump, capture.Name()) != port) return *why = "the port table changed between the runs", "";
    if (!x.FindProgramWindow(kScreenWidth, kScreenHeight)) return *why = "no program window", "";
    x.Chord({"Control_L"}, "6");  // Window > Instruments
    dump = Until([](const std::string& d) {
      return WindowOfKind(d, kInstrumentWindowKind).visible && Strips(d).size() >= 3;
    });
    if (Strips(dump).size() < 3) return *why = "the strips are not shown: " + dump + Errors(), "";
    if (WindowOfKind(dump, kInstrumentWindowKind).bottom > kScreenHeight) return *why = "the faders run off the screen: " + dump, "";
    for (int tries = 0; tries < 100 && !capture.FedBy(programClient); ++tries) usleep(100000);
    if (!capture.FedBy(programClient)) return *why = "the program did not connect to the capture client", "";
    capture.KeepOnly(programClient);
    return dump;
  }

  // The play key, taken by the instrument window in front (a click in its label column).
  void Play(const std::string& dump) {
    WindowLine strips = WindowOfKind(dump, kInstrumentWindowKind);
    x.Drag(strips.left + 10, strips.top + 40, strips.left + 10, strips.top + 40);
    x.Chord({}, "space");
    Until([](const std::string& d) { return Playing(d); }, 5);
  }

  // Waits until the capture holds a value of the controller on the channel equal to want.
  // A message of a cycle the server overran can be lost on its way: when the server overran
  // since the last value that came, a value that does not come is no fault of the program.
  bool Captured(int channel, int controller, int want, size_t from = 0) {
    for (int i = 0; i < 60; ++i) {
      if (i % 10 == 0) capture.KeepOnly(programClient);  // other programs of ours connect to every port
      std::vector<int> values = ControllerValues(capture.Events(), channel, controller);
      for (size_t k = from; k < values.size(); ++k)
        if (values[k] == want) return lost = false, stallsSeen = capture.Stalls(), true;
      usleep(50000);
    }
    lost = capture.Stalls() > stallsSeen;
    stallsSeen = capture.Stalls();
    return lost;
  }
  size_t CountValues(int channel, int controller) {
    return ControllerValues(capture.Events(), channel, controller).size();
  }

  XServer x;
  zarin_test::TempFolder home;
  std::string dumpFile = home.File("state.txt");
  std::string programClient = "Zarin-strips" + std::to_string(getpid());
  std::map<std::string, std::string> env;
  Program program;
  MidiCapture capture;
  int32_t stallsSeen = 0;  // the server's overruns when the last awaited value came
  bool lost = false;       // the last awaited value did not come, in an overrun
  int port = -1;
};

TEST_F(InstrumentWindow, TheFaderAndThePanKnobSendTheirValuesToTheInstrumentsChannel) {
  std::string why;
  ASSERT_TRUE(SaveSongOnCapture(&why)) << why;
  std::string dump = StartWithStrips(&why);
  ASSERT_FALSE(dump.empty()) << why;
  Strip first = StripOf(dump, 0);
  ASSERT_EQ(first.volume, kStartVolume) << dump;
  ASSERT_EQ(first.port, port);
  std::vector<int64_t> layout = Numbers(dump, "instrumentwindow");
  ASSERT_EQ(layout.size(), 4u) << dump;
  const int travel = int(layout[3]);
  ASSERT_GT(travel, 20);

  // Down by half the travel: 100 - 64 = 36 (rounded, 127 a travel).
  int lift = -travel / 2;
  int expected = kStartVolume + (lift * 127 - travel / 2) / travel;
  x.Drag(CentreX(first.thumb), CentreY(first.thumb), CentreX(first.thumb), CentreY(first.thumb) - lift);
  dump = Until([&](const std::string& d) { return StripOf(d, 0).volume == expected; }, 5);
  EXPECT_EQ(StripOf(dump, 0).volume, expected) << dump;
  EXPECT_TRUE(Captured(0, 7, expected)) << "the fader's value reaches channel 1";
  EXPECT_EQ(CountValues(1, 7), 0u) << "the other instrument's channel is left alone";
  std::vector<int> volumes = ControllerValues(capture.Events(), 0, 7);
  ASSERT_FALSE(volumes.empty());
  if (!lost) { EXPECT_EQ(volumes.back(), expected); }
  for (size_t k = 1; k < volumes.size(); ++k) EXPECT_LE(volumes[k], volumes[k - 1]) << "the fader only went down";

  // Up past the top: the fader stops at 127.
  first = StripOf(dump, 0);
  x.Drag(CentreX(first.thumb), CentreY(first.thumb), CentreX(first.thumb), CentreY(first.thumb) - 2 * travel);
  dump = Until([&](const std::string& d) { return StripOf(d, 0).volume == 127; }, 5);
  EXPECT_EQ(StripOf(dump, 0).volume, 127) << dump;
  EXPECT_TRUE(Captured(0, 7, 127));

  // The knob of the second strip turned to straight left: 45 degrees, pan 21; to the right
  // of its centre: 225 degrees, pan 106.
  Strip second = StripOf(dump, 1);
  int cx = CentreX(second.knob), cy = CentreY(second.knob), radius = (second.knob[2] - second.knob[0]) / 2;
  x.Drag(cx, cy - radius, cx - 3 * radius, cy);
  dump = Until([](const std::string& d) { return StripOf(d, 1).pan == 21; }, 5);
  EXPECT_EQ(StripOf(dump, 1).pan, 21) << dump;
  EXPECT_TRUE(Captured(1, 10, 21)) << "the knob's value reaches channel 2";
  x.Drag(cx, cy - radius, cx + 3 * radius, cy);
  dump = Until([](const std::string& d) { return StripOf(d, 1).pan == 106; }, 5);
  EXPECT_EQ(StripOf(dump, 1).pan, 106) << dump;
  EXPECT_TRUE(Captured(1, 10, 106));
  EXPECT_EQ(CountValues(0, 10), 0u) << "the first instrument's pan is left alone";

  // The send button sends every instrument's volume and pan again.
  std::vector<int64_t> button = Numbers(dump, "sendbutton");
  ASSERT_EQ(button.size(), 4u) << dump;
  const size_t volumesBefore = CountValues(1, 7), pansBefore = CountValues(0, 10), firstBefore = CountValues(0, 7);
  const int bx = int((button[0] + button[2]) / 2), by = int((button[1] + button[3]) / 2);
  x.Drag(bx, by, bx, by);
  EXPECT_TRUE(Captured(1, 7, kStartVolume, volumesBefore)) << "the second strip's volume again";
  EXPECT_TRUE(Captured(0, 10, 64, pansBefore)) << "the first strip's pan again";
  EXPECT_TRUE(Captured(0, 7, 127, firstBefore)) << "the first strip's volume again";
  Quit();
}

TEST_F(InstrumentWindow, MuteAndSoloSilenceTheirStripsWhileTheSongPlaysAndTheMetersRise) {
  std::string why;
  ASSERT_TRUE(SaveSongOnCapture(&why)) << why;
  std::string dump = StartWithStrips(&why);
  ASSERT_FALSE(dump.empty()) << why;
  Strip first = StripOf(dump, 0), second = StripOf(dump, 1);
  Play(dump);
  for (int i = 0; i < 60 && (NoteOnsOn(capture.Events(), 0) < 2 || NoteOnsOn(capture.Events(), 1) < 2); ++i)
    usleep(50000);
  ASSERT_GE(NoteOnsOn(capture.Events(), 1), 2) << "both tracks play" << Errors();
  dump = Until([](const std::string& d) { return StripOf(d, 0).shownLeft > 0 && StripOf(d, 1).shownLeft > 0; }, 5);
  EXPECT_GT(StripOf(dump, 0).shownLeft, 0) << "the first strip's meter rises with its notes\n" << dump;
  EXPECT_GT(StripOf(dump, 1).shownLeft, 0) << dump;

  // Mute the second strip: its channel's volume goes to 0, the first keeps playing.
  size_t before = CountValues(1, 7);
  x.Drag(CentreX(second.mute), CentreY(second.mute), CentreX(second.mute), CentreY(second.mute));
  EXPECT_TRUE(Captured(1, 7, 0, before)) << "muting sends volume 0 to channel 2";
  dump = Until([](const std::string& d) { return (StripOf(d, 1).flags & 1) == 0; }, 5);
  EXPECT_EQ(StripOf(dump, 1).flags & 1, 0) << "the muted strip is not audible";
  EXPECT_EQ(CountValues(0, 7), 0u) << "the first strip's volume is not touched";
  // And back.
  before = CountValues(1, 7);
  x.Drag(CentreX(second.mute), CentreY(second.mute), CentreX(second.mute), CentreY(second.mute));
  EXPECT_TRUE(Captured(1, 7, kStartVolume, before)) << "unmuting gives channel 2 its volume back";

  // Solo the second strip: the first goes silent; clearing the solos (Option) gives it back.
  before = CountValues(0, 7);
  x.Drag(CentreX(second.solo), CentreY(second.solo), CentreX(second.solo), CentreY(second.solo));
  EXPECT_TRUE(Captured(0, 7, 0, before)) << "the solo silences channel 1";
  dump = Until([](const std::string& d) { return (StripOf(d, 0).flags & 1) == 0; }, 5);
  EXPECT_EQ(StripOf(dump, 1).flags & 1, 1) << "the soloed strip sounds";
  before = CountValues(0, 7);
  x.Drag(CentreX(first.solo), CentreY(first.solo), CentreX(first.solo), CentreY(first.solo), {"Alt_L"});
  EXPECT_TRUE(Captured(0, 7, kStartVolume, before)) << "clearing the solos gives channel 1 its volume back";
  int notesBefore = NoteOnsOn(capture.Events(), 0);
  for (int i = 0; i < 40 && NoteOnsOn(capture.Events(), 0) == notesBefore; ++i) usleep(50000);
  EXPECT_GT(NoteOnsOn(capture.Events(), 0), notesBefore) << "the song went on playing";
  x.Chord({}, "space");
  Quit();
}

// A program-names file in the preferences folder gives the capture port a patch list with a
// bank. The first strip shows the list; its program field's pop-up shows the list's names,
// and choosing a patch sends the list's bank select before the program change.
TEST_F(InstrumentWindow, TheProgramFieldChoosesAPatchOfTheStripsListWithItsBank) {
  std::string why;
  ASSERT_TRUE(SaveSongOnCapture(&why)) << why;
  ASSERT_NO_FATAL_FAILURE(WriteRampBankNames());

  std::string dump = StartWithStrips(&why);
  ASSERT_FALSE(dump.empty()) << why;
  auto patchLine = [](const std::string& d) {
    for (const std::string& line : DumpLines(d, "strippatch"))
      if (line.rfind("0 ", 0) == 0) return line;
    return std::string();
  };
  dump = Until([&](const std::string& d) { return patchLine(d).find("Ramp Bank") != std::string::npos; }, 5);
  std::string line = patchLine(dump);
  ASSERT_NE(std::string::npos, line.find("Ramp Bank")) << dump << Errors();
  int f[8] = {}, programAtStart = 0;
  ASSERT_EQ(9, sscanf(line.c_str(), "%*d %d %d %d %d %d %d %d %d %d", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5],
                      &f[6], &f[7], &programAtStart)) << line;
  EXPECT_EQ(-1, programAtStart);

  // A press and release on the field chooses the row under the mouse (where the pop-up stands
  // depends on the screen: any patch). The pop-up is laid out then, which gives its rows.
  const int x0 = (f[0] + f[2]) / 2, y0 = (f[1] + f[3]) / 2;
  auto shownProgram = [&](const std::string& d) {
    int g[8] = {}, p = -1;
    sscanf(patchLine(d).c_str(), "%*d %d %d %d %d %d %d %d %d %d", &g[0], &g[1], &g[2], &g[3], &g[4], &g[5], &g[6], &g[7], &p);
    return p;
  };
  // The program changes the port heard from an event on; a choice is made again when the
  // server overran and its messages did not come.
  auto programs = [&](size_t from) {
    std::vector<int> out;
    const std::vector<CapturedEvent> events = capture.Events();
    for (size_t k = from; k < events.size(); ++k)
      if (events[k].size == 2 && events[k].bytes[0] == 0xC0) out.push_back(events[k].bytes[1]);
    return out;
  };
  auto choose = [&](const std::function<void()>& drag) {
    return capture.ActUntilHeard(drag, [&](size_t from) { return !programs(from).empty(); }, 15);
  };
  auto from = [&](long at) {
    const std::vector<CapturedEvent> events = capture.Events();
    return std::vector<CapturedEvent>(events.begin() + std::min<long>(at, long(events.size())), events.end());
  };
  bool drawn = true;
  const long firstAt = choose([&] { drawn = x.PopUpDrag(x0, y0, x0, y0) && drawn; });
  ASSERT_TRUE(drawn) << "the program field's pop-up was not drawn";
  ASSERT_GE(firstAt, 0) << "no program came";
  dump = Until([&](const std::string& d) { return shownProgram(d) >= 0; }, 5);
  const int first = shownProgram(dump);
  ASSERT_GE(first, 0) << dump;
  int height = 0, margin = 0, rowsPerColumn = 0, firstShown = 0;
  std::vector<std::string> rows = DumpLines(dump, "popuprows");
  ASSERT_FALSE(rows.empty()) << dump;
  ASSERT_EQ(4, sscanf(rows.front().c_str(), "%d %d %d %d", &height, &margin, &rowsPerColumn, &firstShown));
  ASSERT_GT(height, 0);
  ASSERT_GT(rowsPerColumn, 1);
  ASSERT_EQ(std::vector<int>{first}, programs(size_t(firstAt)));
  EXPECT_EQ(std::vector<int>{1}, ControllerValues(from(firstAt), 0, 0)) << "bank 133: MSB 1";
  EXPECT_EQ(std::vector<int>{5}, ControllerValues(from(firstAt), 0, 32)) << "bank 133: LSB 5";
  EXPECT_EQ(0u, CountValues(1, 0)) << "the other strip's channel is left alone";

  // Now that patch is current and under the mouse: the row below it (above, at a column's
  // foot) is the next (previous) patch.
  const bool foot = (first - firstShown) % rowsPerColumn == rowsPerColumn - 1 || first == 127;
  const int second = foot ? first - 1 : first + 1;
  // Made again, the choice takes the same patch: in place when it was taken.
  const long secondAt = choose([&] {
    const bool taken = shownProgram(program.Dump(dumpFile)) == second;
    drawn = x.PopUpDrag(x0, y0, x0 + (taken ? 0 : 2), taken ? y0 : y0 + (foot ? -height : height)) && drawn;
  });
  ASSERT_TRUE(drawn) << "the pop-up was not drawn";
  dump = Until([&](const std::string& d) { return shownProgram(d) == second; }, 5);
  EXPECT_EQ(second, shownProgram(dump)) << dump;
  ASSERT_GE(secondAt, 0) << "no program came for the second choice";
  EXPECT_EQ(std::vector<int>{second}, programs(size_t(secondAt)));
  // The bank comes again before the program: MSB, LSB, program in that order.
  std::vector<std::vector<int>> order;
  for (const CapturedEvent& e : from(secondAt))
    if ((e.bytes[0] == 0xB0 && (e.bytes[1] == 0 || e.bytes[1] == 32)) || e.bytes[0] == 0xC0)
      order.push_back({e.bytes[0], e.bytes[1]});
  EXPECT_EQ((std::vector<std::vector<int>>{{0xB0, 0}, {0xB0, 32}, {0xC0, second}}), order);

  // The editor's patch field names the patch of its track, which plays the first strip; its
  // program field's pop-up chooses by name there too, the bank first.
  x.Chord({"Control_L"}, "4");  // Window > Editor
  auto toolbar = [](const std::string& d) {
    std::vector<std::string> lines = DumpLines(d, "toolbarprogram");
    return lines.empty() ? std::string() : lines.front();
  };
  const std::string secondName = "Ramp " + std::to_string(second);
  dump = Until([&](const std::string& d) { return toolbar(d).find(secondName) != std::string::npos; }, 5);
  ASSERT_NE(std::string::npos, toolbar(dump).find(secondName)) << dump;
  int t[4] = {};
  ASSERT_EQ(4, sscanf(toolbar(dump).c_str(), "%d %d %d %d", &t[0], &t[1], &t[2], &t[3]));
  const int tx = (t[0] + t[2]) / 2, ty = (t[1] + t[3]) / 2;
  auto eventBytes = [](const std::string& d) {
    long bytes = -1;
    for (const std::string& line : DumpLines(d, "events"))
      if (line.rfind("1 ", 0) == 0) bytes = std::stol(line.substr(2));
    return bytes;
  };
  const long bytesBefore = eventBytes(dump);
  ASSERT_GT(bytesBefore, 0) << dump;
  const long thirdAt = choose([&] { drawn = x.PopUpDrag(tx, ty, tx, ty) && drawn; });
  ASSERT_TRUE(drawn) << "the editor's program pop-up was not drawn";
  ASSERT_GE(thirdAt, 0) << "no program chosen by the editor's pop-up at " << tx << "," << ty << "\n"
                        << program.Dump(dumpFile) << Errors();
  ASSERT_EQ(1u, programs(size_t(thirdAt)).size());
  const int third = programs(size_t(thirdAt)).back();
  dump = Until([&](const std::string& d) { return toolbar(d).find("Ramp " + std::to_string(third)) != std::string::npos; }, 5);
  EXPECT_NE(std::string::npos, toolbar(dump).find("Ramp " + std::to_string(third))) << dump;
  std::vector<CapturedEvent> events = capture.Events();
  ASSERT_GE(events.size(), 3u);
  std::vector<std::vector<int>> last;
  for (size_t k = events.size() - 3; k < events.size(); ++k) {
    const CapturedEvent& e = events[k];
    last.push_back(std::vector<int>(e.bytes, e.bytes + e.size));
  }
  EXPECT_EQ((std::vector<std::vector<int>>{{0xB0, 0, 1}, {0xB0, 32, 5}, {0xC0, third}}), last);
  // The choice is written into the track: the bank's two controllers and the program change.
  dump = Until([&](const std::string& d) { return eventBytes(d) == bytesBefore + 3 * 8; }, 5);
  EXPECT_EQ(bytesBefore + 3 * 8, eventBytes(dump)) << dump;
  // The track row names the patch list.
  auto rowShows = [&](const std::string& d) {
    std::vector<std::string> rows = DumpLines(d, "trackpatch");
    return std::find(rows.begin(), rows.end(), "1 Ramp Bank") != rows.end();
  };
  dump = Until(rowShows, 5);
  EXPECT_TRUE(rowShows(dump)) << dump;
  program.Terminate();  // the track's new program would ask about saving the song
}

// A track that plays its own output (the capture client's port), no instrument: the editor's
// patch field names its program from the port's list, and its program field's pop-up of names
// chooses a patch, which reaches the port as the list's bank (MSB, LSB) and then the program
// change, and stands in the track as its bank and program records; a second choice replaces
// them. The saved song holds them.
TEST_F(InstrumentWindow, TheEditorsProgramFieldChoosesANamedPatchForATrackOnItsOwnPort) {
  std::string why;
  ASSERT_TRUE(LearnCapturePort(&why)) << why;
  ASSERT_NO_FATAL_FAILURE(WriteRampBankNames());
  MakeSong(0, 1);
  FillTrackOn(0, 0, uint8_t(port), 60);
  TrackEntryView view(gCurrentTrack);
  view.SetFlags(uint8_t(view.Flags() & ~kTrackFlagPlaysInstrument));
  WriteU32BE(gCurrentTrack + kTrackSetting208, kMidiPortDriverProc);
  gCurrentTrack[kTrackProgram] = 3;
  SetSongEndTick(uint32_t(kQuarters * gTicksPerQuarter));
  ASSERT_EQ(noErr, Save("own.bysq"));
  const long eventBytesAtStart = long(GetHandleSize(GetCurrentTrackEventList()));

  ASSERT_TRUE(program.Start({Path("own.bysq")}, env, home.File("errors.txt")));
  auto toolbar = [](const std::string& d) {
    std::vector<std::string> lines = DumpLines(d, "toolbarprogram");
    return lines.empty() ? std::string() : lines.front();
  };
  std::string dump = Until([&](const std::string& d) {
    return WindowOfKind(d, kEditorKind).visible && toolbar(d).find("Ramp 3") != std::string::npos;
  });
  ASSERT_NE(std::string::npos, toolbar(dump).find("Ramp 3")) << dump << Errors();
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  for (int tries = 0; tries < 100 && !capture.FedBy(programClient); ++tries) usleep(100000);
  ASSERT_TRUE(capture.FedBy(programClient)) << "the program did not connect to the capture client";
  capture.KeepOnly(programClient);
  x.Chord({"Control_L"}, "4");  // Window > Editor: the keys and clicks go to the editor
  dump = Until([](const std::string& d) { return HasLine(d, "front", std::to_string(kEditorKind)); }, 5);
  int t[4] = {};
  ASSERT_EQ(4, sscanf(toolbar(dump).c_str(), "%d %d %d %d", &t[0], &t[1], &t[2], &t[3]));
  const int tx = (t[0] + t[2]) / 2, ty = (t[1] + t[3]) / 2;
  // The bank selects and program changes the port heard from an event on; a choice is made
  // again when the server overran and its messages did not come.
  auto patchMessages = [&](size_t from) {
    std::vector<std::vector<int>> out;
    const std::vector<CapturedEvent> events = capture.Events();
    for (size_t k = from; k < events.size(); ++k) {
      const CapturedEvent& e = events[k];
      if ((e.size == 3 && e.bytes[0] == 0xB0 && (e.bytes[1] == 0 || e.bytes[1] == 32)) || (e.size == 2 && e.bytes[0] == 0xC0))
        out.push_back(std::vector<int>(e.bytes, e.bytes + e.size));
    }
    return out;
  };
  auto choose = [&](const std::function<void()>& drag) {
    const long at = capture.ActUntilHeard(drag, [&](size_t from) { return patchMessages(from).size() >= 3; }, 15);
    return at < 0 ? std::vector<std::vector<int>>() : patchMessages(size_t(at));
  };
  auto shows = [&](int program) {
    const std::string name = "Ramp " + std::to_string(program);
    return [&toolbar, name](const std::string& d) {
      const std::string line = toolbar(d);
      return line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0;
    };
  };

  // The pop-up opens with the track's patch under the mouse: a press and release there takes it.
  bool drawn = true;
  std::vector<std::vector<int>> sent = choose([&] { drawn = x.PopUpDrag(tx, ty, tx, ty) && drawn; });
  ASSERT_TRUE(drawn) << "the editor's program pop-up was not drawn";
  ASSERT_EQ(3u, sent.size()) << dump << Errors();
  const int first = sent.back()[1];
  EXPECT_EQ((std::vector<std::vector<int>>{{0xB0, 0, 1}, {0xB0, 32, 5}, {0xC0, first}}), sent) << "bank 133, then the patch";
  dump = Until(shows(first), 5);
  EXPECT_TRUE(shows(first)(dump)) << dump;
  std::vector<std::string> rows = DumpLines(dump, "popuprows");
  ASSERT_FALSE(rows.empty()) << dump;
  int height = 0, margin = 0, rowsPerColumn = 0, firstShown = 0;
  ASSERT_EQ(4, sscanf(rows.front().c_str(), "%d %d %d %d", &height, &margin, &rowsPerColumn, &firstShown));
  ASSERT_GT(height, 0);
  ASSERT_GT(rowsPerColumn, 1);

  // The row below is the next patch (above, at a column's foot, the previous one).
  const bool foot = (first - firstShown) % rowsPerColumn == rowsPerColumn - 1 || first == 127;
  const int second = foot ? first - 1 : first + 1;
  // Made again, the choice takes the same patch: in place when it was taken.
  sent = choose([&] {
    const bool taken = shows(second)(program.Dump(dumpFile));
    drawn = x.PopUpDrag(tx, ty, tx + (taken ? 0 : 2), taken ? ty : ty + (foot ? -height : height)) && drawn;
  });
  ASSERT_TRUE(drawn) << "the pop-up was not drawn";
  EXPECT_EQ((std::vector<std::vector<int>>{{0xB0, 0, 1}, {0xB0, 32, 5}, {0xC0, second}}), sent);
  dump = Until(shows(second), 5);
  EXPECT_TRUE(shows(second)(dump)) << dump;

  x.Chord({"Control_L"}, "s");
  dump = Until([](const std::string& d) { return HasLine(d, "modified", "0"); });
  ASSERT_TRUE(HasLine(dump, "modified", "0")) << dump;
  Quit();
  ASSERT_EQ(noErr, Open("own.bysq"));
  SetCurrentTrackIndex(0);
  EXPECT_EQ(second, gCurrentTrack[kTrackProgram]);
  // Bank and program once each: 3 records of 8 bytes more than it had.
  std::vector<std::vector<int>> records;
  Handle list = GetCurrentTrackEventList();
  ASSERT_TRUE(list);
  const uint32_t size = uint32_t(GetHandleSize(list));
  for (uint32_t at = 0; at < size;) {
    const uint8_t* e = reinterpret_cast<const uint8_t*>(*list) + at;
    const uint32_t length = SeqEventLengthWithin(e, size - at);
    if (length == 0 || SeqEventTime(e) == 0) break;
    const bool program = SeqEventKind(e) == kKindProgram;  // one data byte
    if (e[kEventFlags] & 0x0C) records.push_back({e[kEventFlags] & 0x0C, e[kEventStatus], e[kEventData1], program ? -1 : e[kEventData2]});
    at += length;
  }
  EXPECT_EQ((std::vector<std::vector<int>>{{4, 0xB0, 0, 1}, {4, 0xB0, 32, 5}, {8, 0xC0, second, -1}}), records);
  EXPECT_EQ(eventBytesAtStart + 3 * 8, long(size));
}

// The track list's patch cell of a track on its own port: its pop-up ("--", then the port's
// lists, the track's own under the mouse) chooses the list, whose set-up (a system-exclusive
// message, then the bank selects) reaches the port at once and stands at the start of the
// track as its bank records; "--" takes them out, Undo puts them back, and the saved song
// holds them with the list's id.
TEST_F(InstrumentWindow, TheTrackListsPatchCellChoosesTheTracksPatchList) {
  std::string why;
  ASSERT_TRUE(LearnCapturePort(&why)) << why;
  ASSERT_NO_FATAL_FAILURE(WriteRampBankNames("MIDIS[F07D0102F7B00001B02005]=Ramp Bank"));
  MakeSong(0, 1);
  FillTrackOn(0, 0, uint8_t(port), 60);
  TrackEntryView view(gCurrentTrack);
  view.SetFlags(uint8_t(view.Flags() & ~kTrackFlagPlaysInstrument));
  WriteU32BE(gCurrentTrack + kTrackSetting208, kMidiPortDriverProc);
  SetSongEndTick(uint32_t(kQuarters * gTicksPerQuarter));
  ASSERT_EQ(noErr, Save("list.bysq"));
  const long bytesAtStart = long(GetHandleSize(GetCurrentTrackEventList()));
  // The set-up's records: a data event of the 4 bytes after F0, and two controllers.
  const long setupBytes = long(DataEventSize(4)) + 2 * kShortEventSize;
  auto eventBytes = [](const std::string& d) {
    long bytes = -1;
    for (const std::string& line : DumpLines(d, "events"))
      if (line.rfind("1 ", 0) == 0) bytes = std::stol(line.substr(2));
    return bytes;
  };

  ASSERT_TRUE(program.Start({Path("list.bysq")}, env, home.File("errors.txt")));
  std::string dump = Until([&](const std::string& d) {
    return WindowOfKind(d, kTrackWindowKind).visible && eventBytes(d) == bytesAtStart;
  });
  const WindowLine list = WindowOfKind(dump, kTrackWindowKind);
  ASSERT_TRUE(list.visible) << dump << Errors();
  EXPECT_TRUE(HasLine(dump, "trackpatch", "1 Ramp Bank")) << "the cell names the port's list: " << dump;
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  for (int tries = 0; tries < 100 && !capture.FedBy(programClient); ++tries) usleep(100000);
  ASSERT_TRUE(capture.FedBy(programClient)) << "the program did not connect to the capture client";
  capture.KeepOnly(programClient);
  auto setupMessages = [&] {
    std::vector<std::vector<int>> out;
    for (const CapturedEvent& e : capture.Events())
      if (e.bytes[0] == 0xF0 || (e.size == 3 && e.bytes[0] == 0xB0 && (e.bytes[1] == 0 || e.bytes[1] == 32)))
        out.push_back(std::vector<int>(e.bytes, e.bytes + e.size));
    return out;
  };

  // Column 1 of the first row (x 178..308 of the list).
  const int cx = list.left + 240, cy = list.top + 31 + 8;
  ASSERT_TRUE(x.PopUpDrag(cx, cy, cx, cy)) << "the patch cell's pop-up was not drawn";
  dump = Until([&](const std::string& d) { return eventBytes(d) == bytesAtStart + setupBytes; });
  ASSERT_EQ(bytesAtStart + setupBytes, eventBytes(dump)) << dump << Errors();
  for (int i = 0; i < 300 && setupMessages().size() < 3; ++i) usleep(50000);
  EXPECT_EQ((std::vector<std::vector<int>>{{0xF0, 0x7D, 0x01}, {0xB0, 0, 1}, {0xB0, 32, 5}}), setupMessages());
  std::vector<std::string> rows = DumpLines(dump, "popuprows");
  ASSERT_FALSE(rows.empty()) << dump;
  int height = 0;
  ASSERT_EQ(1, sscanf(rows.front().c_str(), "%d", &height));
  ASSERT_GT(height, 0);

  // The row above is "--".
  ASSERT_TRUE(x.PopUpDrag(cx, cy, cx + 2, cy - height)) << "the patch cell's pop-up was not drawn";
  dump = Until([&](const std::string& d) { return eventBytes(d) == bytesAtStart && HasLine(d, "trackpatch", "1 --"); });
  ASSERT_EQ(bytesAtStart, eventBytes(dump)) << dump;
  EXPECT_TRUE(HasLine(dump, "trackpatch", "1 --")) << "no list: the cell shows the track's patch, none: " << dump;
  x.Chord({"Control_L"}, "z");
  dump = Until([&](const std::string& d) {
    return eventBytes(d) == bytesAtStart + setupBytes && HasLine(d, "trackpatch", "1 Ramp Bank");
  });
  ASSERT_EQ(bytesAtStart + setupBytes, eventBytes(dump)) << "Undo puts the set-up back: " << dump;
  EXPECT_TRUE(HasLine(dump, "trackpatch", "1 Ramp Bank")) << dump;

  x.Chord({"Control_L"}, "s");
  dump = Until([](const std::string& d) { return HasLine(d, "modified", "0"); });
  ASSERT_TRUE(HasLine(dump, "modified", "0")) << dump;
  Quit();
  ASSERT_EQ(noErr, Open("list.bysq"));
  SetCurrentTrackIndex(0);
  const uint16_t listId = ReadU16BE(gCurrentTrack + kTrackBank);
  EXPECT_TRUE(listId != 0 && listId != kTrackNoPatchList) << "the track names its list: " << listId;
  std::vector<std::vector<int>> records;
  Handle events = GetCurrentTrackEventList();
  ASSERT_TRUE(events);
  const uint32_t size = uint32_t(GetHandleSize(events));
  for (uint32_t at = 0; at < size;) {
    const uint8_t* e = reinterpret_cast<const uint8_t*>(*events) + at;
    const uint32_t length = SeqEventLengthWithin(e, size - at);
    if (length == 0 || SeqEventTime(e) == 0) break;
    if (e[kEventFlags] & 0x0C) records.push_back({int(SeqEventTime(e)), e[kEventFlags] & 0x0C, e[kEventStatus], e[kEventData1]});
    at += length;
  }
  EXPECT_EQ((std::vector<std::vector<int>>{{1, 4, kKindVariable, 0}, {1, 4, 0xB0, 0}, {1, 4, 0xB0, 32}}), records);
  EXPECT_EQ(bytesAtStart + setupBytes, long(size));
}

// The strip's patch-list chooser as a user meets it: it imports an instrument definition file
// through the open dialog (the strip shows the list, the program-names file keeps it), then
// imports a MIDI name document another program ships, and saves the port's lists as a
// definition file that holds both.
TEST_F(InstrumentWindow, ThePatchListChooserImportsDefinitionsAndNameDocumentsAndSavesThem) {
  std::string why;
  ASSERT_TRUE(SaveSongOnCapture(&why)) << why;
  const std::string definitions = home.File("ramp.ins");
  ASSERT_TRUE(zarin_test::WriteWholeFile(definitions, ".Patch Names\n[Ramp Bank]\n0=First Patch\r\n1=Second\r"
                                                       ".Instrument Definitions\n[Capture]\nPatch[0]=Ramp Bank\n"));
  const std::string document = "/usr/share/ardour7/patchfiles/Roland_RS_5_9.midnam";
  if (zarin_test::ReadWholeFile(document).empty()) GTEST_SKIP() << "the ardour-data package is a test dependency";
  std::string dump = StartWithStrips(&why);
  ASSERT_FALSE(dump.empty()) << why;
  auto field = [&](const std::string& d) {
    std::vector<int> f(4, 0);
    for (const std::string& line : DumpLines(d, "strippatch"))
      if (line.rfind("0 ", 0) == 0) sscanf(line.c_str(), "%*d %*d %*d %*d %*d %d %d %d %d", &f[0], &f[1], &f[2], &f[3]);
    return f;
  };
  auto listName = [&](const std::string& d) {
    for (const std::string& line : DumpLines(d, "strippatch"))
      if (line.rfind("0 ", 0) == 0) return line;
    return std::string();
  };
  std::vector<int> f = field(dump);
  ASSERT_GT(f[2], f[0]) << dump;
  const int fx = (f[0] + f[2]) / 2, fy = (f[1] + f[3]) / 2;
  // Without lists the chooser holds the two imports and the save: the first is under the mouse.
  // The keys typed next wait in the queue for the open dialog the choice brings up.
  ASSERT_TRUE(x.PopUpDrag(fx, fy, fx, fy)) << "the chooser was not drawn";
  x.Type(definitions);
  x.Chord({}, "Return");
  dump = Until([&](const std::string& d) { return listName(d).find("Ramp Bank") != std::string::npos; });
  ASSERT_NE(std::string::npos, listName(dump).find("Ramp Bank")) << dump << Errors();
  EXPECT_NE(std::string::npos, zarin_test::ReadWholeFile(home.File("config") + "/Zarin/ZarinProgramNames").find("Second"))
      << "the program-names file keeps the list";

  // Now the list, a separator, then the imports: definitions two rows below the list, the
  // name document three. A damaged definition file is refused with an alert and changes
  // nothing.
  int height = 0;
  std::vector<std::string> rows = DumpLines(dump, "popuprows");
  ASSERT_FALSE(rows.empty());
  ASSERT_EQ(1, sscanf(rows.front().c_str(), "%d", &height));
  const std::string programNames = home.File("config") + "/Zarin/ZarinProgramNames";
  const std::string keptBefore = zarin_test::ReadWholeFile(programNames);
  const std::string damaged = home.File("damaged.ins");
  ASSERT_TRUE(zarin_test::WriteWholeFile(damaged, std::string(".Patch Names\n[Ramp Bank]\n0=Gone\0\x01\n", 34)));
  ASSERT_TRUE(x.PopUpDrag(fx, fy, fx + 2, fy + 2 * height)) << "the chooser was not drawn";
  x.Type(damaged);
  x.Chord({}, "Return");
  dump = Until([](const std::string& d) { return HasLine(d, "alerts", "1 "); });
  ASSERT_TRUE(HasLine(dump, "alerts", "1 ")) << dump << Errors();
  x.Chord({}, "Return");  // the alert goes; the clicks after it wait behind the key
  dump = Until([](const std::string&) { return true; });
  EXPECT_NE(std::string::npos, listName(dump).find("Ramp Bank")) << dump;
  EXPECT_EQ(keptBefore, zarin_test::ReadWholeFile(programNames));
  ASSERT_TRUE(x.PopUpDrag(fx, fy, fx + 2, fy + 3 * height)) << "the chooser was not drawn";
  x.Type(document);
  x.Chord({}, "Return");
  // Its six banks follow the list in the chooser; after them a separator, the two imports and
  // the save, ten rows below the list's. The save dialog takes a path; the file holds the
  // list and the banks with their bank numbers.
  const std::string saved = home.File("saved.ins");
  for (int i = 0; i < 100 && zarin_test::ReadWholeFile(programNames).find("Rhythm Kits") == std::string::npos; ++i)
    usleep(100000);
  ASSERT_NE(std::string::npos, zarin_test::ReadWholeFile(programNames).find("Rhythm Kits")) << Errors();
  ASSERT_TRUE(x.PopUpDrag(fx, fy, fx + 2, fy + 10 * height)) << "the chooser was not drawn";
  x.Chord({"Control_L"}, "a");
  x.Type(saved);
  x.Chord({}, "Return");
  std::string text;
  for (int i = 0; i < 100 && text.find("Rhythm Kits") == std::string::npos; ++i) {
    usleep(100000);
    text = zarin_test::ReadWholeFile(saved);
  }
  EXPECT_NE(std::string::npos, text.find("[Ramp Bank]\n0=First Patch\n1=Second\n")) << text << Errors();
  EXPECT_NE(std::string::npos, text.find("[User Tones]\n0=RS Piano\n")) << text;
  EXPECT_NE(std::string::npos, text.find("Patch[8192]=User Tones\n")) << text;
  EXPECT_NE(std::string::npos, text.find("Patch[0]=Ramp Bank\n")) << text;
  Quit();
}

}  // namespace
