/*
 * Gives the playing tests a shared fixture: it writes the MIDI files the program opens, reads
 * fields from the program's text state dump, and places the program's track output on the test's
 * JACK capture client. SetUp must run first; it fills env and writes the song file.
 * StartWithSongOnCapture then runs the program twice. The first run only lists ports and writes
 * preferences, which the fixture edits before the second run opens the song. KeepOurConnections
 * and NoteOnsAfterStop read what the capture client received during the second run.
 */
#include "tests/shell/program/capture_program.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "platform/files/file_locations.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_files.h"
#include "platform/resources/resource_manager.h"
#include "sequencer/midi/coremidi_driver.h"
#include "sequencer/midi/midi_setup_file.h"
#include "song/prefs/startup_settings.h"
#include "tests/song/smf/smf_bytes.h"

namespace program_test {

namespace {

// The output kind written into the preferences beside the port index, and expected back in the
// dump's "output" line as "1 18 <port>".
constexpr int kMidiPortKind = 18;

}  // namespace

// The conductor's deltas are unsigned differences from the previous tempo's tick, so tempos must
// come in rising quarter order; with division 480 and tempos {{0, 500000}, {4, 400000}} the deltas
// are 0 and 1920.
std::string RampSong(uint32_t division, int notes, uint8_t firstKey,
                     const std::vector<std::pair<uint32_t, uint32_t>>& tempos, uint8_t beats, uint8_t beatPower) {
  Bytes conductor;
  Append(&conductor, Vlq(0));
  // Standard time-signature data: numerator, power-of-two denominator, 24 MIDI clocks a click, 8
  // thirty-seconds a quarter.
  Append(&conductor, Meta(0x58, {beats, beatPower, 24, 8}));
  uint32_t at = 0;
  for (const auto& [quarter, micros] : tempos) {
    Append(&conductor, Vlq(quarter * division - at));
    Append(&conductor, Tempo(micros));
    at = quarter * division;
  }
  Append(&conductor, Vlq(0));
  Append(&conductor, EndOfTrack());
  Bytes keys = RampNotes(notes, firstKey, division, division / 2);
  // Format 1 with two tracks; division goes in as a signed 16-bit value, so it must stay below
  // 0x8000 to mean ticks per quarter.
  Bytes file = Header(1, 2, int16_t(division));
  Append(&file, Chunk("MTrk", conductor));
  Append(&file, Chunk("MTrk", keys));
  return std::string(file.begin(), file.end());
}

// The name is a text meta event of type 0x03 at time 0; 500000 microseconds a quarter is 120 a
// minute, so 16 quarters at division 480 hold the note 7680 ticks, eight seconds.
std::string HeldNoteSong(uint32_t division, uint8_t key, uint32_t quarters, const std::string& name) {
  Bytes conductor;
  if (!name.empty()) {
    Append(&conductor, Vlq(0));
    Append(&conductor, Text(0x03, name));
  }
  Append(&conductor, Vlq(0));
  Append(&conductor, Meta(0x58, {4, 2, 24, 8}));
  Append(&conductor, Vlq(0));
  Append(&conductor, Tempo(500000));
  Append(&conductor, Vlq(0));
  Append(&conductor, EndOfTrack());
  Bytes held;
  Append(&held, Vlq(0));
  Append(&held, {0x90, key, 100});
  Append(&held, Vlq(quarters * division));
  Append(&held, {0x80, key, 64});
  Append(&held, Vlq(0));
  Append(&held, EndOfTrack());
  Bytes file = Header(1, 2, int16_t(division));
  Append(&file, Chunk("MTrk", conductor));
  Append(&file, Chunk("MTrk", held));
  return std::string(file.begin(), file.end());
}

// The status byte is masked with 0xF0, so a note end on any channel matches.
bool IsNoteOffOf(const CapturedEvent& e, uint8_t key) {
  uint8_t kind = e.bytes[0] & 0xF0;
  return e.size == 3 && e.bytes[1] == key && (kind == 0x80 || (kind == 0x90 && e.bytes[2] == 0));
}

// Only the first line starting with word is read, and reading stops at the first token that is not
// an integer; no such line gives an empty vector.
std::vector<int64_t> Numbers(const std::string& dump, const std::string& word) {
  std::vector<std::string> lines = DumpLines(dump, word);
  std::vector<int64_t> out;
  if (lines.empty()) return out;
  std::istringstream in(lines[0]);
  for (int64_t n; in >> n;) out.push_back(n);
  return out;
}

bool Playing(const std::string& dump) {
  std::vector<int64_t> t = Numbers(dump, "transport");
  // Needs both the flag and the position; a transport line with fewer than two numbers counts as
  // not playing.
  return t.size() >= 2 && t[0] == 1;
}

int64_t Position(const std::string& dump) {
  std::vector<int64_t> t = Numbers(dump, "transport");
  return t.size() >= 2 ? t[1] : -1;
}

int64_t CycleRestarts(const std::string& dump) {
  std::vector<int64_t> t = Numbers(dump, "transport");
  return t.size() >= 3 ? t[2] : -1;
}

int64_t QuarterTicks(const std::string& dump) {
  std::vector<int64_t> values = Numbers(dump, "notevalues");
  // The first note value is the whole note, so 1920 gives 480 ticks a quarter; no "notevalues"
  // line gives 0.
  return values.empty() ? 0 : values[0] / 4;
}

std::vector<CapturedEvent> NoteOns(const std::vector<CapturedEvent>& events) {
  std::vector<CapturedEvent> out;
  for (const CapturedEvent& e : events)
    if (e.size == 3 && (e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] > 0) out.push_back(e);
  return out;
}

// Each "source" line reads as id, input flag, then the name with its leading space, which
// substr(1) drops. Lines that fail to parse are skipped after out->id may already hold their id,
// so out is only meaningful when true comes back.
bool SourceOf(const std::string& dump, const std::string& client, Source* out) {
  for (const std::string& line : DumpLines(dump, "source")) {
    std::istringstream in(line);
    int input = 0;
    std::string name;
    if (!(in >> out->id >> input) || !std::getline(in, name) || name.find(client) == std::string::npos) continue;
    out->input = input != 0;
    out->name = name.substr(1);
    return true;
  }
  return false;
}

// Ports whose present field is 0 are passed over even when their name matches.
int PortOf(const std::string& dump, const std::string& client) {
  for (const std::string& line : DumpLines(dump, "port")) {
    std::istringstream in(line);
    int index = -1, present = 0;
    std::string name;
    if (in >> index >> present && std::getline(in, name) && present && name.find(client) != std::string::npos)
      return index;
  }
  return -1;
}

void CaptureProgramTest::SetUp() {
  std::string why;
  // Skips instead of failing when no X server or no JACK server is available.
  if (!x.Start(&why)) GTEST_SKIP() << why;
  if (!capture.Open("zpcap")) GTEST_SKIP() << "no JACK server runs";
  env = SessionEnvironment(x, home, dumpFile);
  // Keeps the program from starting a JACK server of its own, so it only ever joins the one the
  // capture client opened.
  env["JACK_NO_START_SERVER"] = "1";
  env["ZARIN_MIDI_DRIVERS"] = "jack";
  env["ZARIN_JACK_CLIENT_NAME"] = programClient;
  env["ZARIN_AUDIO_DEVICE"] = "Null Output";
  zarin_test::WriteWholeFile(songFile, SongBytes());
}

std::string CaptureProgramTest::Errors() { return zarin_test::ReadWholeFile(home.File("errors.txt")); }

bool CaptureProgramTest::StartWithSongOnCapture(std::string* why, const MidiKeyboard* keyboard) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    // The comma expression stores the reason and returns false in one statement.
    if (!program.Start({}, env, home.File("errors.txt"))) return *why = "the program did not start", false;
    Source source;
    // The first run opens no song; it only lists ports and sources, and quitting it writes the
    // preferences edited below.
    std::string dump = Until([&](const std::string& d) {
      return PortOf(d, capture.Name()) >= 0 && (!keyboard || SourceOf(d, keyboard->Name(), &source));
    });
    int port = PortOf(dump, capture.Name());
    QuitProgram();
    if (port < 0) return *why = "the capture client is not among the ports: " + dump + Errors(), false;
    if (keyboard && source.name.empty()) return *why = "the keyboard client is not among the sources: " + dump, false;
    if (!SetNewTrackOutput(kMidiPortKind, port)) return *why = "no preferences were written", false;
    if (keyboard && !ChooseMidiInput(source)) return *why = "the MIDI set-up could not be written", false;
    std::vector<std::string> files{songFile};
    files.insert(files.end(), moreSongs.begin(), moreSongs.end());
    if (!program.Start(files, env, home.File("errors.txt"))) return *why = "the program did not start", false;
    // The second run has loaded the song once an "output" line appears.
    dump = Until([](const std::string& d) { return !DumpLines(d, "output").empty(); });
    // Another program's client may have come or gone between the runs: the port table
    // then differs, and the settings are made again.
    if (PortOf(dump, capture.Name()) == port) {
      if (!HasLine(dump, "output", "1 " + std::to_string(kMidiPortKind) + " " + std::to_string(port)))
        return *why = "the song's track does not play to the port: " + dump, false;
      if (keyboard && (!SourceOf(dump, keyboard->Name(), &source) || !source.input))
        return *why = "the keyboard client is not an input: " + dump, false;
      return KeepOurConnections(why);
    }
    QuitProgram();
  }
  return *why = "the port table kept changing", false;
}

void CaptureProgramTest::QuitProgram() {
  QuitDiscardingChanges(program, x, dumpFile);
}

bool CaptureProgramTest::SetNewTrackOutput(int kind, int port) {
  std::string prefs = home.File("config/Zarin/Zarin 7 Preferences");
  std::string bytes = zarin_test::ReadWholeFile(prefs);
  // The file begins with the version word and two option bytes, then the settings record.
  constexpr size_t kRecordStart = 4;
  // Offsets come from the settings field table, shifted past the four leading bytes.
  size_t kindAt = kRecordStart + GetSettingsField(kSetNewTrackKind).offset;
  size_t portAt = kRecordStart + GetSettingsField(kSetNewTrackPort).offset;
  // Checked before either write, so a short or missing preferences file is left unchanged.
  if (bytes.size() < kRecordStart + kSettingsRecordSize) return false;
  bytes[kindAt] = char(kind);
  // The port index is stored as a single byte.
  bytes[portAt] = char(port);
  return zarin_test::WriteWholeFile(prefs, bytes);
}

bool CaptureProgramTest::ChooseMidiInput(const Source& source) {
  FSSpec location;
  if (PathToSpec(home.File("config/Zarin/Zarin 7 Preferences"), &location) != noErr) return false;
  SInt16 file = FSpOpenResFile(&location, fsRdWrPerm);
  if (file == -1) return false;
  UseResFile(file);
  // Any earlier set-up resource is removed so the added one is the only one with that ID.
  if (Handle old = Get1Resource(FourCC("BMID"), kMidiSetupResId)) RemoveResource(old);
  // This writes to the global driver state, which WriteMidiSetupImage then serializes; the name is
  // a length-prefixed string cut to fit kMidiNameSize.
  gMidiDriver.inputs[0].uniqueId = source.id;
  size_t n = std::min<size_t>(source.name.size(), kMidiNameSize - 1);
  gMidiDriver.names[0][0] = uint8_t(n);
  std::memcpy(gMidiDriver.names[0] + 1, source.name.data(), n);
  Handle image = NewHandleClear(kMidiSetupSize);
  WriteMidiSetupImage(reinterpret_cast<uint8_t*>(*image));
  static const unsigned char kName[] = "\004OSXM";
  // The resource name is a length-prefixed string; closing the file below writes the added
  // resource out.
  AddResource(image, FourCC("BMID"), kMidiSetupResId, kName);
  CloseResFile(file);
  return true;
}

bool CaptureProgramTest::KeepOurConnections(std::string* why) {
  // Polls every 100 ms for up to 100 tries, about ten seconds.
  for (int tries = 0; tries < 100 && !capture.FedBy(programClient); ++tries) usleep(100000);
  if (!capture.FedBy(programClient)) return *why = "the program did not connect to the capture client", false;
  capture.KeepOnly(programClient);
  return true;
}

bool CaptureProgramTest::BringEditorToFront() {
  std::string dump = Until([](const std::string& d) { return WindowOfKind(d, kMainEditorKind).visible; });
  WindowLine editor = WindowOfKind(dump, kMainEditorKind);
  if (!editor.visible) return false;
  // A drag that starts and ends on the same point acts as a click, 8 pixels above the window's
  // top, in its title bar.
  x.Drag(editor.left + 150, editor.top - 8, editor.left + 150, editor.top - 8);
  // Waits up to five seconds for the front window list to hold exactly the editor's kind.
  dump = Until([](const std::string& d) { return Numbers(d, "front") == std::vector<int64_t>{kMainEditorKind}; }, 5);
  return Numbers(dump, "front") == std::vector<int64_t>{kMainEditorKind};
}

long CaptureProgramTest::NoteOnsAfterStop() {
  // Cycles the program's JACK output may place a note ahead, and the stretch watched after
  // them: a quarter of a second of the test server's 256-frame periods.
  constexpr int kOnTheirWay = 8, kWatched = 48;
  // The first eight cycles let notes already queued before the stop arrive, so they are not
  // counted.
  if (!x.Settle() || !capture.WaitForCycles(kOnTheirWay, kProgramWait)) return -1;
  size_t before = NoteOns(capture.Events()).size();
  if (!capture.WaitForCycles(kWatched, kProgramWait)) return -1;
  // Only note-ons that arrived during the 48 watched cycles are counted.
  return long(NoteOns(capture.Events()).size() - before);
}

}  // namespace program_test
