// Recording and the metronome as a user meets them (user_session.h): the info panel's
// buttons clicked where a first start puts the panel (below the editor, at the left of the
// screen), notes played on a JACK MIDI keyboard of the test's own, the song saved under a
// name the user types, the program's output heard on the JACK server; and the audio device
// the metronome is heard through, chosen in the audio set-up.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "audio/devices/coreaudio_settings.h"
#include "tests/acceptance/info_panel.h"
#include "tests/acceptance/jack_audio_recorder.h"
#include "tests/acceptance/performer_timing.h"
#include "tests/acceptance/sound_checks.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/jack_midi_clients.h"
#include "tests/shell/program/saved_notes.h"
#include "tests/song/smf/smf_bytes.h"

namespace acceptance {
namespace {

// The info panel's button row and its buttons, in the program's window as a first start
// places the panel.
constexpr int kButtonRow = 591;
constexpr int kStopX = 155, kPlayX = 175, kRecordX = 215, kClickX = 408;

void Press(UserSession& session, int x) { session.x().Drag(x, kButtonRow, x, kButtonRow); }

// Options > Click Settings…: the menu's title and its last item, where a first start draws them.
constexpr int kClickSettingsY = 362;
// The click settings' output pop-up and its Built-in Click button, where the dialog stands
// (its content from (220, 120)); the pop-up's menu opens over its left part.
constexpr int kOutputPopUpX = 337, kOutputPopUpY = 141, kBuiltInX = 311, kBuiltInY = 350;

// The non-empty files under folder and its subfolders whose names begin with prefix.
std::vector<std::string> FilesNamed(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> found;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return found;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name, path = folder + "/" + name;
    struct stat st {};
    if (name == "." || name == ".." || stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      for (const std::string& f : FilesNamed(path, prefix)) found.push_back(f);
    } else if (name.rfind(prefix, 0) == 0 && st.st_size > 0) {
      found.push_back(path);
    }
  }
  closedir(dir);
  return found;
}

// Stop, then Control-S and the name typed into the save dialog; *saved gets the files the
// program wrote under that name, once it settled.
void StopAndSaveAs(UserSession& session, const std::string& name, std::vector<std::string>* saved) {
  Press(session, kStopX);
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("s", {"Control_L"});
  ASSERT_TRUE(session.WaitUntilSettled());  // the save dialog is up
  session.Type(name);
  session.Key("Return");
  ASSERT_TRUE(WaitUntil([&] { return !(*saved = FilesNamed(session.home().path(), name)).empty(); }))
      << "no document was saved\n" << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
}

// The keyboard plays notes while the panel's Record button records into the new song, on past
// its end; saved under the name the user types into the save dialog, the song holds them in
// order, up to the last. The keyboard is there when the program starts, or plugged in once
// its windows are up (a source that appears later is an input like one present at the start).
class RecordMidi : public ::testing::TestWithParam<bool> {};

TEST_P(RecordMidi, NotesPlayedOnAJackKeyboardAreInTheSavedSong) {
  const bool pluggedInLater = GetParam();
  program_test::MidiKeyboard keyboard;
  if (!pluggedInLater && !keyboard.Open("reckeys-")) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.StartProgram({}));
  if (pluggedInLater) {
    ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
    if (!keyboard.Open("reckeys-")) GTEST_SKIP() << "no JACK server runs";
  }
  ASSERT_TRUE(WaitUntil([&] { return keyboard.FeedsProcess(session.pid()); })) << "the program took no MIDI port";
  ASSERT_TRUE(session.WaitUntilSettled());
  std::vector<uint32_t> shown = InfoPanelCounter(session);
  Press(session, kRecordX);
  ASSERT_TRUE(WaitUntilCounterMoves(session, shown)) << "Record did not run\n" << session.Errors();
  // Twelve notes over 4.8 s, the last ones past the end of the new song's one bar (2.2 s at
  // 110 a minute). Those played before the song has started to move (its pre-roll) are not
  // recorded; every one after is, in order (a cycle the loaded server overran may lose one).
  const std::vector<uint8_t> keys = {60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71};
  const int32_t stallsAtRecord = keyboard.Stalls();
  // Each note at its own time on the clock (0.4 s apart, held for 0.2 s): the time it was
  // really sent is what it is judged by.
  const std::vector<double> sentAt = PlayKeysAt(std::vector<int>(keys.begin(), keys.end()), 0.4, 0.2,
                                                [&](int key, bool down) {
                                                  keyboard.Send(down ? 0x90 : 0x80, uint8_t(key), down ? 100 : 0);
                                                });
  std::vector<std::string> saved;
  ASSERT_NO_FATAL_FAILURE(StopAndSaveAs(session, "recorded", &saved));
  std::vector<int> pitches;
  std::vector<long> ticks;
  std::string found;  // tick:pitch of each note, for a failure's message
  for (const program_test::NoteKey& n : program_test::DocumentNotes(saved.front())) {
    pitches.push_back(std::get<1>(n));
    ticks.push_back(std::get<0>(n));
    found += " " + std::to_string(std::get<0>(n)) + ":" + std::to_string(std::get<1>(n));
  }
  ASSERT_GE(pitches.size(), 4u) << session.Errors();
  ASSERT_LE(pitches.size(), keys.size());
  if (keyboard.Stalls() == stallsAtRecord) {
    EXPECT_EQ(std::vector<int>(keys.end() - long(pitches.size()), keys.end()), pitches)
        << "saved notes (tick:pitch)" << found << "\n" << session.Errors();
    // Each where it was played after the one before it: 110 a minute at 384 ticks a quarter,
    // within a cycle's jitter.
    const double ticksPerSecond = 110.0 / 60.0 * 384.0;
    for (size_t i = 1; i < pitches.size() && pitches[i] == pitches[i - 1] + 1; ++i) {
      const double expected = (sentAt[size_t(pitches[i] - keys[0])] - sentAt[size_t(pitches[i - 1] - keys[0])]) *
                              ticksPerSecond;
      EXPECT_NEAR(expected, double(ticks[i] - ticks[i - 1]), 0.04 * ticksPerSecond)
          << "key " << pitches[i] << " after key " << pitches[i - 1] << "; saved notes (tick:pitch)" << found;
    }
  } else {
    // The notes that came are the keyboard's, each once, in the order played.
    EXPECT_TRUE(std::adjacent_find(pitches.begin(), pitches.end(), std::greater_equal<int>()) == pitches.end() &&
                std::includes(keys.begin(), keys.end(), pitches.begin(), pitches.end()))
        << "saved notes (tick:pitch)" << found << "\n" << session.Errors();
  }
}

// A key already held when Record is pressed is let go once the song moves: its note-off closes
// no recorded note. The notes played after it are in the saved song, and nothing of the held key
// is: no note, and no bare note-off record (one in a track stops the editor drawing that
// track's notes at it).
TEST(RecordMidiHeldKey, AKeyHeldAsRecordStartsLeavesNothingInTheTrack) {
  program_test::MidiKeyboard keyboard;
  if (!keyboard.Open("heldkey-")) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.StartProgram({}));
  ASSERT_TRUE(WaitUntil([&] { return keyboard.FeedsProcess(session.pid()); })) << "the program took no MIDI port";
  ASSERT_TRUE(session.WaitUntilSettled());
  constexpr uint8_t kHeldKey = 50;
  keyboard.Send(0x90, kHeldKey, 90);
  std::vector<uint32_t> shown = InfoPanelCounter(session);
  Press(session, kRecordX);
  ASSERT_TRUE(WaitUntilCounterMoves(session, shown)) << "Record did not run\n" << session.Errors();
  // Each message goes out once the song has moved on since the last one (the counter shows a
  // new position), so that every note lies at a time of its own within the recording.
  auto songMoved = [&] { return WaitUntilCounterMoves(session, InfoPanelCounter(session)); };
  ASSERT_TRUE(songMoved());
  keyboard.Send(0x80, kHeldKey, 40);
  const std::vector<uint8_t> keys = {60, 62, 64, 65};
  for (uint8_t key : keys) {
    ASSERT_TRUE(songMoved());
    keyboard.Send(0x90, key, 100);
    ASSERT_TRUE(songMoved());
    keyboard.Send(0x80, key, 0);
  }
  ASSERT_TRUE(songMoved());
  Press(session, kStopX);
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::string saved = session.SaveAs("heldkey");
  ASSERT_FALSE(saved.empty()) << session.Errors();
  std::multiset<program_test::NoteKey> notes;
  WaitUntil([&] { return (notes = program_test::DocumentNotes(saved)).size() >= 2; });
  std::set<int> pitches;
  for (const program_test::NoteKey& n : notes) pitches.insert(std::get<1>(n));
  EXPECT_EQ(0u, pitches.count(kHeldKey)) << session.Errors();
  ASSERT_GE(pitches.size(), 2u) << "the notes played after the held key are missing\n" << session.Errors();
  EXPECT_TRUE(std::includes(keys.begin(), keys.end(), pitches.begin(), pitches.end()));
  std::string offs;
  for (const program_test::EventKey& e : program_test::DocumentEvents(saved, 0x80))
    offs += " " + std::to_string(std::get<0>(e)) + ":" + std::to_string(std::get<2>(e));
  EXPECT_EQ("", offs) << "note-off records (tick:key) in the saved song";
  session.Key("q", {"Control_L"});
}

// Debian's jack_midiseq (jackd2's example clients), a program of its own on the server: its
// output port "out" plays a loop of notes, each at its frame, until it is ended.
class JackMidiSequencer {
 public:
  struct Note {
    double start, length;  // seconds into the loop
    int pitch;
  };
  ~JackMidiSequencer() { Stop(); }
  // Starts it as a client named name, looping the notes every loopSeconds at the server's rate.
  bool Start(const std::string& name, uint32_t rate, double loopSeconds, const std::vector<Note>& notes) {
    std::vector<std::string> args = {"jack_midiseq", name, std::to_string(lround(loopSeconds * rate))};
    for (const Note& n : notes)
      for (double v : {n.start * rate, double(n.pitch), n.length * rate}) args.push_back(std::to_string(lround(v)));
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (!freopen("/dev/null", "w", stdout)) _exit(126);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    return pid_ > 0;
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// The ports the named port is connected with, as jack_lsp lists them.
std::vector<std::string> PortConnections(const std::string& port) {
  std::vector<std::string> found;
  FILE* pipe = popen(("jack_lsp -c '" + port + "' 2>/dev/null").c_str(), "r");
  if (!pipe) return found;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.rfind("   ", 0) == 0) found.push_back(text.substr(3));
  }
  pclose(pipe);
  return found;
}

// The loop the sequencer plays: C at 0, E at a quarter, G at half a second, each a tenth long.
const std::vector<JackMidiSequencer::Note> kSequencerLoop = {{0.0, 0.1, 60}, {0.25, 0.1, 64}, {0.5, 0.1, 67}};

// Whether the running program connected the sequencer's port name:out to one of its clients.
bool SequencerConnectedToProgram(UserSession& session, const std::string& name) {
  const std::vector<std::string> clients = program_test::JackClientsOf(session.pid());
  for (const std::string& port : PortConnections(name + ":out"))
    for (const std::string& client : clients)
      if (port.rfind(client + ":", 0) == 0) return true;
  return false;
}

// Another program on the server plays the keyboard: jack_midiseq, running when the program
// starts or started once its windows are up, loops three notes a second (C at 0, E at a
// quarter, G at half a second, each a tenth long). The program connects its port and takes it
// as an input (a source it finds is an input until the user removes it in MIDI Set-up's
// Inputs menu); the user presses Record, lets it run for five seconds, Stop, and saves: the
// song holds the loop's notes at the loop's times (its second, measured between its C's, gives
// the ticks of a second), each as long as it sounded (the last perhaps ended by Stop).
class RecordFromAnotherProgram : public ::testing::TestWithParam<bool> {};

TEST_P(RecordFromAnotherProgram, NotesOfAJackSequencerAreRecordedAtTheirTimes) {
  const bool startedLater = GetParam();
  program_test::MidiCapture server;  // tells the server's rate and its overruns
  if (!server.Open("seqrate-")) GTEST_SKIP() << "no JACK server runs";
  if (system("command -v jack_midiseq >/dev/null 2>&1") != 0) GTEST_SKIP() << "jack_midiseq (jackd2) is not installed";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::vector<JackMidiSequencer::Note>& loop = kSequencerLoop;
  const std::string name = "kbd" + std::to_string(getpid());
  JackMidiSequencer sequencer;
  if (!startedLater) {
    ASSERT_TRUE(sequencer.Start(name, server.SampleRate(), 1.0, loop));
  }
  ASSERT_TRUE(session.StartProgram({}));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  if (startedLater) {
    ASSERT_TRUE(sequencer.Start(name, server.SampleRate(), 1.0, loop));
  }
  ASSERT_TRUE(WaitUntil([&] { return SequencerConnectedToProgram(session, name); })) << "the program did not connect " << name << ":out\n" << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
  std::vector<uint32_t> shown = InfoPanelCounter(session);
  Press(session, kRecordX);
  ASSERT_TRUE(WaitUntilCounterMoves(session, shown)) << "Record did not run\n" << session.Errors();
  const int32_t stallsAtRecord = server.Stalls();
  // Five turns of the loop recorded: five seconds of the server's cycles (a loaded machine may
  // run them late, and the sequencer plays by them).
  const int cycles = int(5 * server.SampleRate() / server.BufferSize());
  ASSERT_TRUE(server.WaitForCycles(cycles, 4 * kStepWait)) << "the server did not run five seconds";
  Press(session, kStopX);
  ASSERT_TRUE(session.WaitUntilSettled());
  const int32_t overruns = server.Stalls() - stallsAtRecord;
  const std::string saved = session.SaveAs("sequenced");
  ASSERT_FALSE(saved.empty()) << session.Errors();
  std::multiset<program_test::NoteKey> notes;
  WaitUntil([&] { return (notes = program_test::DocumentNotes(saved)).size() >= 6; });
  std::string found;  // tick:pitch/duration of each note, for a failure's message
  for (const program_test::NoteKey& n : notes)
    found += " " + std::to_string(std::get<0>(n)) + ":" + std::to_string(std::get<1>(n)) + "/" +
             std::to_string(std::get<3>(n));
  ASSERT_GE(notes.size(), 6u) << "recorded:" << found << "\n" << session.Errors();
  // A second of the loop in ticks, from the first C to the last over the turns between them;
  // each note then lies where the loop plays it after the first C, and is as long as it
  // sounded. A server that overran may have let a note in late, or lost it: a C lost leaves
  // a gap of two turns, and the middle gap between Cs is still one turn. A note played between
  // Record and the clock's first tick lies on that tick, the pass's first (nothing of the pass
  // comes before it): its end is judged, not its start.
  auto onFirstTick = [](const program_test::NoteKey& n) { return std::get<0>(n) <= 1; };
  std::vector<long> cs;
  for (const program_test::NoteKey& n : notes)
    if (std::get<1>(n) == 60 && !onFirstTick(n)) cs.push_back(std::get<0>(n));
  ASSERT_GE(cs.size(), 2u) << "recorded:" << found;
  std::vector<long> gaps;
  for (size_t i = 1; i < cs.size(); ++i) gaps.push_back(cs[i] - cs[i - 1]);
  std::nth_element(gaps.begin(), gaps.begin() + long(gaps.size() / 2), gaps.end());
  const double span = double(cs.back() - cs.front());
  const double second = span / std::max(1.0, std::round(span / double(std::max(1L, gaps[gaps.size() / 2]))));
  const double slack = overruns == 0 ? 0.02 : 0.15;  // seconds
  // A note's end that an overrunning server lost leaves the key held until Stop ends it, as
  // the program ends every note still held when the pass stops: with overruns, a note that
  // lasts to the pass's end is excused its length (its start is still judged).
  long passEnd = 0;
  for (const program_test::NoteKey& n : notes) passEnd = std::max(passEnd, std::get<0>(n) + long(std::get<3>(n)));
  size_t index = 0;
  for (const program_test::NoteKey& n : notes) {
    const auto k = std::find_if(loop.begin(), loop.end(), [&](const auto& l) { return l.pitch == std::get<1>(n); });
    ASSERT_TRUE(k != loop.end()) << "a note the loop does not play; recorded:" << found;
    if (onFirstTick(n)) {
      const long end = std::get<0>(n) + long(std::get<3>(n));
      double place = std::fmod(double(end - cs.front()) / second - k->start - k->length + 10.0, 1.0);
      EXPECT_LT(std::min(place, 1.0 - place), slack) << "the end of the note on the first tick; recorded:" << found;
      ++index;
      continue;
    }
    double place = std::fmod(double(std::get<0>(n) - cs.front()) / second - k->start + 10.0, 1.0);
    EXPECT_LT(std::min(place, 1.0 - place), slack)
        << "note " << index << " (the server overran " << overruns << " times); recorded:" << found;
    const double length = double(std::get<3>(n)) / second;
    const bool endedByStop = std::get<0>(n) + long(std::get<3>(n)) >= passEnd;
    if (endedByStop && overruns > 0 && index + 1 < notes.size())
      std::printf("note %zu lasts to the stop: the server overran %d times and lost its end\n", index, overruns);
    else if (index + 1 < notes.size())
      EXPECT_NEAR(k->length, length, slack)
          << "note " << index << " (the server overran " << overruns << " times); recorded:" << found;
    else EXPECT_LT(length, k->length + slack) << "the last note; recorded:" << found;
    ++index;
  }
  session.Key("q", {"Control_L"});
}

INSTANTIATE_TEST_SUITE_P(Sequencers, RecordFromAnotherProgram, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "StartedLater" : "RunningAtTheStart");
                         });

INSTANTIATE_TEST_SUITE_P(Keyboards, RecordMidi, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "PluggedInLater" : "PresentAtTheStart");
                         });

struct ClickCase {
  const char* name;
  uint8_t numerator, denominatorPower;
  double beatSeconds;  // at 120 quarters a minute
};

// Writes a song of the conductor track's meter and tempo, silent until one note `quarters`
// quarters on (which makes the song longer than the time listened to).
std::string WriteSilentSong(const std::string& path, const Bytes& conductor, uint32_t quarters) {
  Bytes track;
  Append(&track, Vlq(480 * quarters));
  Append(&track, Bytes{0x90, 60, 1});
  Append(&track, Vlq(10));
  Append(&track, Bytes{0x80, 60, 0});
  Append(&track, Vlq(0));
  Append(&track, EndOfTrack());
  Bytes file = Header(1, 2, 480);
  Append(&file, Chunk("MTrk", conductor));
  Append(&file, Chunk("MTrk", track));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), long(file.size()));
  return path;
}

// A song of the meter at 120 quarters a minute, silent for 30 s.
std::string MeterSong(const std::string& path, const ClickCase& c) {
  Bytes conductor;
  Append(&conductor, Vlq(0));
  Append(&conductor, Meta(0x58, {c.numerator, c.denominatorPower, 24, 8}));
  Append(&conductor, Vlq(0));
  Append(&conductor, Tempo(500000));
  Append(&conductor, Vlq(0));
  Append(&conductor, EndOfTrack());
  return WriteSilentSong(path, conductor, 60);
}

class MetronomeClick : public ::testing::TestWithParam<ClickCase> {};

// With the panel's Click button on, Play clicks on every beat of the bar (quarters in 4/4,
// eighths in 6/8); switched off again, the next Play is silent.
TEST_P(MetronomeClick, TheClickButtonSwitchesTheClickOnEveryBeat) {
  const ClickCase& c = GetParam();
  JackAudioRecorder recorder;
  if (!recorder.Open()) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.StartProgram({MeterSong(session.home().File("meter.mid"), c)}));
  ASSERT_TRUE(recorder.ConnectToProgram(session.pid(), kStepWait))
      << recorder.Seen() << "\n" << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
  const double rate = recorder.SampleRate();

  Press(session, kClickX);
  size_t atPlay = recorder.FrameCount();
  Press(session, kPlayX);
  ASSERT_TRUE(WaitUntil([&] { return HasSound(recorder.Frames(), 0.01f, atPlay); })) << "no click heard\n"
                                                                                     << session.Errors();
  atPlay = recorder.FrameCount();
  const int overrunsAtPlay = recorder.Overruns();
  ASSERT_TRUE(WaitUntil([&] { return recorder.FrameCount() > atPlay + size_t(rate * 3); }));
  Press(session, kStopX);
  std::vector<float> frames = recorder.Frames();
  std::vector<double> clicks = FindOnsets(std::vector<float>(frames.begin() + long(atPlay), frames.end()), rate);
  ASSERT_GE(clicks.size(), 5u) << "no clicks heard\n" << session.Errors();
  // Cycles the server could not finish in time stretch the program's time against the
  // recorder's: the beat is measured only over a run the server kept up with.
  const int overruns = recorder.Overruns() - overrunsAtPlay;
  for (size_t i = 1; i < clicks.size() && overruns == 0; ++i)
    EXPECT_NEAR(c.beatSeconds, clicks[i] - clicks[i - 1], 0.01) << "between clicks " << i - 1 << " and " << i;
  if (overruns > 0) std::cout << "beat not measured: the server overran " << overruns << " times\n";

  ASSERT_TRUE(session.WaitUntilSettled());
  Press(session, kClickX);
  atPlay = recorder.FrameCount();
  Press(session, kPlayX);
  ASSERT_TRUE(WaitUntil([&] { return recorder.FrameCount() > atPlay + size_t(rate * 2); }));
  Press(session, kStopX);
  EXPECT_FALSE(HasSound(recorder.Frames(), 0.001f, atPlay)) << "the click still sounds when switched off";
}

// The loudest sample from frame `from` on.
float Peak(const std::vector<float>& frames, size_t from) {
  float peak = 0.0f;
  for (size_t k = from; k < frames.size(); ++k) peak = std::max(peak, std::fabs(frames[k]));
  return peak;
}

// A 6/8 song whose tempo falls from 120 to 80 quarters a minute in the middle of its second
// bar (on its fourth eighth), silent for a minute; *eighths gets, from the test's own reader
// of the same tempo map, the time of each of its first `count` eighths, where the clicks belong.
std::string TempoChangeSong(const std::string& path, int count, std::vector<double>* eighths) {
  constexpr uint32_t kChangeTick = 240 * 9;
  Bytes conductor;
  Append(&conductor, Vlq(0));
  Append(&conductor, Meta(0x58, {6, 3, 24, 8}));
  Append(&conductor, Vlq(0));
  Append(&conductor, Tempo(500000));
  Append(&conductor, Vlq(kChangeTick));
  Append(&conductor, Tempo(750000));
  Append(&conductor, Vlq(0));
  Append(&conductor, EndOfTrack());
  // The same conductor with a note on every eighth, read by the test's reader.
  Bytes ruler = Header(1, 2, 480);
  Append(&ruler, Chunk("MTrk", conductor));
  Append(&ruler, Chunk("MTrk", RampNotes(count, 48, 240, 60)));
  *eighths = NoteOnSeconds(std::string(ruler.begin(), ruler.end()));
  return WriteSilentSong(path, conductor, 120);
}

// Play with the Click button on through a 6/8 song whose tempo changes in mid-bar: each click
// is heard where the tempo map puts its eighth, and the first eighth of each bar sounds the
// bar click, the others the beat click.
TEST(MetronomeClickTempo, TheClicksFollowATempoChangeAndAccentEachBar) {
  constexpr int kClicks = 15;  // two and a half bars: 9 eighths before the change, 6 after
  JackAudioRecorder recorder;
  if (!recorder.Open()) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  std::vector<double> eighths;
  ASSERT_TRUE(session.StartProgram({TempoChangeSong(session.home().File("tempo68.mid"), kClicks, &eighths)}));
  ASSERT_EQ(eighths.size(), size_t(kClicks));
  ASSERT_TRUE(recorder.ConnectToProgram(session.pid(), kStepWait))
      << recorder.Seen() << "\n" << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
  const double rate = recorder.SampleRate();

  Press(session, kClickX);
  const size_t atPress = recorder.FrameCount(), rawAtPress = recorder.RawFrameCount();
  const int overrunsAtPlay = recorder.Overruns();
  Press(session, kPlayX);
  ASSERT_TRUE(WaitUntil([&] { return HasSound(recorder.Frames(), 0.01f, atPress); })) << "no click heard\n"
                                                                                      << session.Errors();
  const size_t pressed = recorder.FrameCount();
  ASSERT_TRUE(WaitUntil([&] { return recorder.FrameCount() > pressed + size_t(rate * (eighths.back() + 0.5)); }));
  Press(session, kStopX);
  const std::vector<float> frames = recorder.Frames();
  std::vector<double> clicks = FindOnsets(std::vector<float>(frames.begin() + long(atPress), frames.end()), rate);
  ASSERT_GE(clicks.size(), size_t(kClicks)) << "too few clicks heard\n" << session.Errors();
  const int overruns = recorder.Overruns() - overrunsAtPlay;
  if (overruns > 0) {
    std::cout << "times not measured: the server overran " << overruns << " times\n";
  } else {
    for (int i = 1; i < kClicks; ++i)
      EXPECT_NEAR(eighths[i] - eighths[0], clicks[i] - clicks[0], 0.01) << "click " << i;
  }
  // The loudest sample of each click's first 20 ms: bar clicks against beat clicks. The clicks'
  // sound is judged on the frames as the program played them: placed on the host's clock, a
  // loaded server's swinging cycle times leave gaps of silence inside a click or write a cycle
  // over the end of the one before, and a click cut so counts as two or loses its loudest frames.
  const std::vector<float> raw = recorder.RawFrames();
  const std::vector<float> heard(raw.begin() + long(std::min(rawAtPress, raw.size())), raw.end());
  const std::vector<double> played = FindOnsets(heard, rate);
  ASSERT_GE(played.size(), size_t(kClicks)) << "too few clicks played\n" << session.Errors();
  std::vector<float> barPeaks, beatPeaks;
  for (int i = 0; i < kClicks; ++i) {
    const size_t from = size_t(played[i] * rate);
    const size_t to = std::min(heard.size(), from + size_t(0.020 * rate));
    float peak = 0.0f;
    for (size_t k = from; k < to; ++k) peak = std::max(peak, std::fabs(heard[k]));
    (i % 6 == 0 ? barPeaks : beatPeaks).push_back(peak);
  }
  const auto [beatLow, beatHigh] = std::minmax_element(beatPeaks.begin(), beatPeaks.end());
  const auto [barLow, barHigh] = std::minmax_element(barPeaks.begin(), barPeaks.end());
  std::cout << "bar clicks " << *barLow << ".." << *barHigh << ", beat clicks " << *beatLow << ".." << *beatHigh << "\n";
  EXPECT_TRUE(*barLow > *beatHigh * 1.1f || *barHigh * 1.1f < *beatLow)
      << "the bar's first eighth sounds like the other eighths";
}

// Record through the same song's tempo change: the song moves on at the tempo its map gives
// (the record pass follows the audio clock), so that the keyboard's notes, played 0.6 s
// apart, are saved that far apart at the tempo in force: 1.2 quarters at 120 a minute before the
// change, two thirds of that after it.
TEST(RecordMidiTempo, NotesRecordedAfterATempoChangeKeepTheirTimes) {
  constexpr int kFirstKey = 72;  // above the song's own note
  program_test::MidiKeyboard keyboard;
  if (!keyboard.Open("tempokeys-")) GTEST_SKIP() << "no JACK server runs";
  // A server that overran while the keys were played delivered them late, in a lump: the
  // spacing of that pass says nothing of the program, so the pass is played again (at most
  // three times; when every pass overran the times are not judged).
  for (int attempt = 1; attempt <= 3; ++attempt) {
    UserSession session;
    std::string why;
    if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
    std::vector<double> eighths;
    ASSERT_TRUE(session.StartProgram({TempoChangeSong(session.home().File("tempo68.mid"), 1, &eighths)}));
    ASSERT_TRUE(WaitUntil([&] { return keyboard.FeedsProcess(session.pid()); })) << "the program took no MIDI port";
    ASSERT_TRUE(session.WaitUntilSettled());
    std::vector<uint32_t> shown = InfoPanelCounter(session);
    Press(session, kRecordX);
    ASSERT_TRUE(WaitUntilCounterMoves(session, shown)) << "Record did not run\n" << session.Errors();
    const int32_t stallsAtRecord = keyboard.Stalls();
    std::vector<double> sent;  // seconds on the test's clock
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < 12; ++k) {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(600 * k));
      keyboard.Send(0x90, uint8_t(kFirstKey + k), 100);
      sent.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      std::this_thread::sleep_until(start + std::chrono::milliseconds(600 * k + 100));  // held 0.1 s
      keyboard.Send(0x80, uint8_t(kFirstKey + k), 0);
    }
    std::vector<std::string> saved;
    ASSERT_NO_FATAL_FAILURE(StopAndSaveAs(session, "tempotake", &saved));
    std::map<int, long> tickOf;  // by key: the k-th note played
    std::string found;
    for (const program_test::NoteKey& n : program_test::DocumentNotes(saved.front())) {
      if (std::get<1>(n) < kFirstKey || std::get<1>(n) >= kFirstKey + 12) continue;
      tickOf[std::get<1>(n) - kFirstKey] = std::get<0>(n);
      found += " " + std::to_string(std::get<0>(n)) + ":" + std::to_string(std::get<1>(n));
    }
    if (keyboard.Stalls() != stallsAtRecord) {
      std::cout << "pass " << attempt << ": the server overran " << keyboard.Stalls() - stallsAtRecord
                << " times while the keys were played; saved (tick:key)" << found << "\n";
      if (attempt < 3) continue;
      std::cout << "times not measured: the server overran in every pass\n";
      return;
    }
    // The song's resolution is the program's (a file is rescaled as it is opened): the notes
    // played before the change (the first three, within 1.2 s of the start; the change comes at
    // 2.25 s) give the ticks a second at 120, those after it (the last five, from 4.2 s on) must
    // come at two thirds of that rate.
    auto rate = [&](int k) {
      auto at = tickOf.find(k), next = tickOf.find(k + 1);
      if (at == tickOf.end() || next == tickOf.end()) return -1.0;
      return double(next->second - at->second) / (sent[size_t(k + 1)] - sent[size_t(k)]);
    };
    double before = 0;
    for (int k = 0; k < 2 && before <= 0; ++k) before = rate(k);
    ASSERT_GT(before, 0) << "no two notes before the tempo change; saved (tick:key)" << found << "\n" << session.Errors();
    int after = 0;
    for (int k = 7; k < 11; ++k) {
      if (rate(k) < 0) continue;
      ++after;
      EXPECT_NEAR(2.0 / 3.0, rate(k) / before, 0.06)
          << "notes " << k << " and " << k + 1 << " against the first ones; saved (tick:key)" << found;
    }
    EXPECT_GE(after, 3) << "saved (tick:key)" << found << "\n" << session.Errors();
    return;
  }
}

// Plays for two seconds (the Click button already on) and answers the loudest click heard.
// The two seconds count from when the program has taken the press: a loaded machine may take
// longer than that over the press itself, and Stop would then come before the first click.
float ClickPeak(UserSession& session, JackAudioRecorder& recorder) {
  const size_t atPlay = recorder.RawFrameCount();
  Press(session, kPlayX);
  const size_t pressed = recorder.RawFrameCount();
  WaitUntil([&] { return recorder.RawFrameCount() > pressed + size_t(recorder.SampleRate() * 2); });
  Press(session, kStopX);
  session.WaitUntilSettled();
  return Peak(recorder.RawFrames(), atPlay);
}

// The Options menu's item at y, once the screen settled; true when a dialog came up.
bool OpenOptionsItem(UserSession& session, int y) {
  if (!session.WaitUntilSettled()) return false;
  std::vector<uint32_t> before = session.Screen();
  session.x().Drag(kOptionsX, kMenuBarY, kOptionsItemX, y);
  return WaitUntil([&] { return session.ChangedPixels(before) > 20000; }) && session.WaitUntilSettled();
}

// Options > Click Settings…; the focus is in the bar click's note.
bool OpenClickSettings(UserSession& session) { return OpenOptionsItem(session, kClickSettingsY); }

// Types both clicks' levels (Tab leads from the bar's note to its length and level, then on
// through the beat's channel, note and length to its level).
void TypeLevels(UserSession& session, const std::string& bar, const std::string& beat) {
  session.Key("Tab");
  session.Key("Tab");
  session.Type(bar);
  for (int k = 0; k < 4; ++k) session.Key("Tab");
  session.Type(beat);
}

// The program started with a 4/4 song (its path in *song), the panel's Click button on, and
// the loudest click of two seconds' play heard (*loud).
void StartWithTheClickOn(UserSession& session, JackAudioRecorder& recorder, std::string* song, float* loud) {
  *song = MeterSong(session.home().File("meter.mid"), ClickCase{"FourFour", 4, 2, 0.5});
  ASSERT_TRUE(session.StartProgram({*song}));
  ASSERT_TRUE(recorder.ConnectToProgram(session.pid(), kStepWait))
      << recorder.Seen() << "\n" << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
  Press(session, kClickX);
  *loud = ClickPeak(session, recorder);
  ASSERT_GT(*loud, 0.05f) << "no click heard\n" << session.Errors();
}

// Opens the click settings, chooses row (from 0) of the output pop-up and confirms. The menu
// opens with its first row over the pop-up, the rows 18 pixels apart; the first rows are the
// MIDI ports: the built-in synth's, then the server's MIDI inputs.
void ChooseClickOutputRow(UserSession& session, int row) {
  ASSERT_TRUE(OpenClickSettings(session)) << "no click settings dialog\n" << session.Errors();
  const int y = kOutputPopUpY + 2 + 18 * row;
  ASSERT_TRUE(session.x().PopUpDrag(kOutputPopUpX, kOutputPopUpY, kOutputPopUpX + 10, y)) << "the output pop-up was not drawn";
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
}

// The click settings dialog sets the level of the clicks that are heard: lowered and
// confirmed, the clicks sound softer at once; a level out of range is held at its highest,
// 127, without a word (the dialog closes as OK does); Cancel changes nothing; and after
// quitting and starting again the lower level is still what sounds.
TEST(ClickSettings, TheDialogsLevelIsHeardAndKeptAfterARestart) {
  JackAudioRecorder recorder;
  if (!recorder.Open()) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  std::string song;
  float loud = 0.0f;
  ASSERT_NO_FATAL_FAILURE(StartWithTheClickOn(session, recorder, &song, &loud));

  // The bar's level typed out of range is held at 127 and the dialog closes: the bar's click
  // sounds as loud as before (kept as a byte, 300 would be 44, much softer).
  ASSERT_TRUE(OpenClickSettings(session)) << "no click settings dialog\n" << session.Errors();
  TypeLevels(session, "300", "12");
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_GT(ClickPeak(session, recorder), loud * 0.8f) << "the level out of range was not held at 127";

  ASSERT_TRUE(OpenClickSettings(session));
  TypeLevels(session, "12", "12");
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  const float soft = ClickPeak(session, recorder);
  EXPECT_GT(soft, 0.0f) << "the click went silent";
  EXPECT_LT(soft, loud * 0.3f) << "the lower level was not heard";

  ASSERT_TRUE(OpenClickSettings(session));
  TypeLevels(session, "127", "127");
  session.Key("Escape");  // Cancel
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_LT(ClickPeak(session, recorder), loud * 0.3f) << "Cancel changed the level";

  ASSERT_TRUE(session.NameInDialog("s", {"Control_L"}, "metered"));  // saved: quits without a question
  session.Key("q", {"Control_L"});
  ASSERT_EQ(0, session.program().Wait(kStepWait)) << session.Errors();
  ASSERT_TRUE(session.StartProgram({song})) << session.Errors();
  ASSERT_TRUE(recorder.ConnectToProgram(session.pid(), kStepWait))
      << recorder.Seen() << "\n" << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  Press(session, kClickX);
  const float restarted = ClickPeak(session, recorder);
  EXPECT_GT(restarted, 0.0f) << "no click after the restart";
  EXPECT_LT(restarted, loud * 0.3f) << "the level was not kept after a restart";
}

// The click's output as the dialog's pop-up chooses it: another output than the click plug-in
// (the pop-up lists the MIDI ports, QuickTime Music and the plug-in instruments; its second
// row is the test's own MIDI input, which sounds nothing) takes the click off Clickvox, so
// that none is heard from it, and the preferences keep the output ('BMID' 141, the device kind
// at byte 18); Built-in Click puts Clickvox back and the click is heard again.
TEST(ClickSettings, TheOutputPopUpMovesTheClickAndBuiltInClickBringsItBack) {
  JackAudioRecorder recorder;
  if (!recorder.Open()) GTEST_SKIP() << "no JACK server runs";
  program_test::MidiCapture silentPort;
  if (!silentPort.Open("clicksilent-")) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  std::string song;
  float loud = 0.0f;
  ASSERT_NO_FATAL_FAILURE(StartWithTheClickOn(session, recorder, &song, &loud));
  auto savedKind = [&] {
    const std::string bytes = PreferencesResource(session.home().path(), FourCC("BMID"), 141);
    return bytes.size() > 18 ? int(uint8_t(bytes[18])) : -1;
  };

  ASSERT_NO_FATAL_FAILURE(ChooseClickOutputRow(session, 1));
  EXPECT_TRUE(WaitUntil([&] { return savedKind() >= 0 && savedKind() != 20; }))
      << "the chosen output was not kept: " << savedKind();
  EXPECT_LT(ClickPeak(session, recorder), loud * 0.1f) << "Clickvox still clicks";

  ASSERT_TRUE(OpenClickSettings(session));
  session.x().Click(kBuiltInX, kBuiltInY);
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_TRUE(WaitUntil([&] { return savedKind() == 20; })) << "Built-in Click did not choose the plug-in";
  EXPECT_GT(ClickPeak(session, recorder), loud * 0.5f) << "no click after Built-in Click";
}

// The click through a MIDI port: the output pop-up's second row (the MIDI ports come first,
// the built-in synth's and then the server's MIDI inputs: the test's own) takes the click off
// Clickvox, and while
// the panel's Click button is on the clock sends the click's notes to that port as the song
// plays, one a beat of the 4/4 song, the bar's note on each bar's first beat and the beat's on
// the others; switched off, no click comes. The clicks' beats are read from their frames only
// while the server kept up: after an overrun its frames no longer follow the host clock the
// program's stamps are taken on (spacings two fifths of a beat short were heard, recovering over
// a bar), and each click then counts from the one before it.
TEST(ClickSettings, TheClickChosenOnAMidiPortIsSentThereEachBeat) {
  program_test::MidiCapture capture;
  if (!capture.Open("clickport-")) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.StartProgram({MeterSong(session.home().File("meter.mid"), ClickCase{"FourFour", 4, 2, 0.5})}));
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_NO_FATAL_FAILURE(ChooseClickOutputRow(session, 1));
  ASSERT_TRUE(WaitUntil([&] { return capture.FedByProcess(session.pid()); })) << "the program does not feed the port";
  const std::string saved = PreferencesResource(session.home().path(), FourCC("BMID"), 141);
  ASSERT_GT(saved.size(), 18u);
  ASSERT_EQ(18, uint8_t(saved[18])) << "the row chosen is not a MIDI port";
  auto clicks = [&] {
    std::vector<program_test::CapturedEvent> notes;
    for (const program_test::CapturedEvent& e : capture.Events())
      if ((e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] > 0) notes.push_back(e);
    return notes;
  };
  ASSERT_TRUE(capture.WaitForCycles(4, kStepWait));
  const int32_t stallsAtPlay = capture.Stalls();
  Press(session, kPlayX);
  ASSERT_TRUE(capture.WaitForCycles(int(capture.SampleRate() / capture.BufferSize()), kStepWait));
  Press(session, kStopX);
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_TRUE(clicks().empty()) << "a click while the Click button is off";

  Press(session, kClickX);
  Press(session, kPlayX);
  const bool heard = WaitUntil([&] { return clicks().size() >= 6; }, 4 * kStepWait);
  Press(session, kStopX);
  ASSERT_TRUE(heard) << "no clicks came to the port\n" << session.Errors();
  std::string heardNotes;
  for (const program_test::CapturedEvent& e : capture.Events())
    heardNotes += " " + std::to_string(e.frame) + ":" + std::to_string(e.bytes[0]) + "/" + std::to_string(e.bytes[1]) +
                  "/" + std::to_string(e.bytes[2]);
  const int32_t stalls = capture.Stalls() - stallsAtPlay;
  SCOPED_TRACE("heard" + heardNotes + " (the server overran " + std::to_string(stalls) + " times)");
  // Each click's beat counted by its frame (half a second a beat), so that a click an overrun
  // lost shifts none of the others: the beats a bar apart take one note, the bar's beat its own
  // and the other three the beat's note. Kept up, the server's frames number the beats from the
  // first click; after an overrun, each click is at least a beat after the one before it.
  if (stalls > 0) std::cout << "beats not timed from the first click: the server overran " << stalls << " times\n";
  const std::vector<program_test::CapturedEvent> notes = clicks();
  const double beatFrames = 0.5 * capture.SampleRate();
  std::vector<int> noteOfBeat(4, -1);
  long lastBeat = -1;
  for (size_t i = 0; i < notes.size(); ++i) {
    const program_test::CapturedEvent& e = notes[i];
    long beat = std::lround(double(e.frame - notes[0].frame) / beatFrames);
    if (stalls > 0 && i > 0) beat = lastBeat + std::max(1L, std::lround(double(e.frame - notes[i - 1].frame) / beatFrames));
    EXPECT_GT(beat, lastBeat) << "two clicks on one beat";
    lastBeat = beat;
    int& note = noteOfBeat[size_t(beat % 4)];
    EXPECT_TRUE(note < 0 || note == e.bytes[1]) << "beats a bar apart take different notes";
    note = e.bytes[1];
  }
  ASSERT_EQ(0, std::count(noteOfBeat.begin(), noteOfBeat.end(), -1)) << "a beat of the bar never heard";
  std::vector<int> sorted = noteOfBeat;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_NE(sorted[0], sorted[3]) << "the bar's note is its own";
  EXPECT_TRUE(sorted[0] == sorted[2] || sorted[1] == sorted[3]) << "the other beats take the beat's note";
}

// The click through the built-in General MIDI synth: in the click settings the beat's level
// set to 0 (the bar's click alone sounds: the beat's castanets would rattle with attacks of
// their own) and the output pop-up's QuickTime Music row chosen (it follows the MIDI ports,
// here the built-in synth's alone: the test opens no MIDI client), OK: the preferences keep
// device kind 5, and with the Click button on, Play sounds the synth's drum kit on the first
// beat of every 4/4 bar, two seconds apart. A note channel's note sounds from the synth's next
// block, so a click may fall up to a server cycle late: the bar is judged to 10 ms, as
// Clickvox's beat is, and only over a run the server kept up with. The first click may wait
// for its drum kit's samples to be read, so the bars are measured from the second click on.
TEST(ClickSettings, TheClickThroughTheBuiltInSynthSoundsEachBar) {
  JackAudioRecorder recorder;
  if (!recorder.Open()) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.StartProgram({MeterSong(session.home().File("meter.mid"), ClickCase{"FourFour", 4, 2, 0.5})}));
  ASSERT_TRUE(recorder.ConnectToProgram(session.pid(), kStepWait)) << recorder.Seen() << "\n" << session.Errors();
  ASSERT_TRUE(OpenClickSettings(session)) << "no click settings dialog\n" << session.Errors();
  TypeLevels(session, "127", "0");
  ASSERT_TRUE(session.x().PopUpDrag(kOutputPopUpX, kOutputPopUpY, kOutputPopUpX + 10, kOutputPopUpY + 2 + 18))
      << "the output pop-up was not drawn";
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  auto savedKind = [&] {
    const std::string bytes = PreferencesResource(session.home().path(), FourCC("BMID"), 141);
    return bytes.size() > 18 ? int(uint8_t(bytes[18])) : -1;
  };
  ASSERT_TRUE(WaitUntil([&] { return savedKind() == 5; })) << "the row chosen is not QuickTime Music: " << savedKind();
  Press(session, kClickX);
  const double rate = recorder.SampleRate(), bar = 2.0;
  const size_t atPlay = recorder.FrameCount();
  const int overrunsAtPlay = recorder.Overruns();
  Press(session, kPlayX);
  const bool played = WaitUntil([&] { return recorder.FrameCount() > atPlay + size_t(rate * 4.3 * bar); }, 4 * kStepWait);
  Press(session, kStopX);
  ASSERT_TRUE(played);
  const std::vector<float> frames = recorder.Frames();
  const std::vector<double> clicks = FindOnsets(std::vector<float>(frames.begin() + long(atPlay), frames.end()), rate);
  std::string heard;
  for (double t : clicks) heard += " " + std::to_string(t);
  ASSERT_GE(clicks.size(), 4u) << "the synth's clicks are not heard:" << heard << "\n" << session.Errors();
  const int overruns = recorder.Overruns() - overrunsAtPlay;
  for (size_t i = 2; i < clicks.size() && overruns == 0; ++i)
    EXPECT_NEAR(bar, clicks[i] - clicks[i - 1], 0.01) << "between clicks " << i - 1 << " and " << i << ":" << heard;
  if (overruns > 0) std::cout << "bars not measured: the server overran " << overruns << " times\n";
}

// A note played on a MIDI keyboard while the click settings are up goes into the bar click's
// note field, which has the focus at opening; OK keeps it in the preferences ('BMID' 141, the
// bar click's note at byte 1).
TEST(ClickSettings, ANotePlayedGoesIntoTheFocusedNoteField) {
  program_test::MidiKeyboard keyboard;
  if (!keyboard.Open("clickkeys-")) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.StartProgram({}));
  ASSERT_TRUE(WaitUntil([&] { return keyboard.FeedsProcess(session.pid()); })) << "the program took no MIDI port";
  ASSERT_TRUE(OpenClickSettings(session)) << "no click settings dialog\n" << session.Errors();
  const std::vector<uint32_t> before = session.Screen();
  constexpr uint8_t kPlayed = 67;
  // The note played; played again when the loaded server overran as it went (an overrun may
  // lose a cycle's messages whole) and the field did not change.
  const int32_t stalls = keyboard.Stalls();
  keyboard.Send(0x90, kPlayed, 100);
  keyboard.Send(0x80, kPlayed, 0);
  if (!WaitUntil([&] { return session.ChangedPixels(before) > 20; }, kStepWait / 3) && keyboard.Stalls() != stalls) {
    keyboard.Send(0x90, kPlayed, 100);
    keyboard.Send(0x80, kPlayed, 0);
  }
  ASSERT_TRUE(WaitUntil([&] { return session.ChangedPixels(before) > 20; })) << "the note field did not change";
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("q", {"Control_L"});
  ASSERT_EQ(0, session.program().Wait(kStepWait)) << session.Errors();
  const std::string click = PreferencesResource(session.home().path(), FourCC("BMID"), 141);
  ASSERT_EQ(24u, click.size()) << "no click settings kept";
  EXPECT_EQ(kPlayed, uint8_t(click[1]));
}

// Options > Audio Device Set-up… and its pop-ups, where a first start draws them: the device
// pop-up (its menu opens with the current device on the pop-up's row, the JACK server's
// first, the null device below it) and the buffer size pop-up (the engine's current size on
// its row, the next larger one below it).
constexpr int kAudioSetupItemY = 311;
constexpr int kDevicePopUpX = 660, kDevicePopUpY = 127, kBufferPopUpX = 593, kBufferPopUpY = 193;
constexpr int kPopUpItemX = 545, kPopUpRow = 21;

bool OpenAudioSetup(UserSession& session) { return OpenOptionsItem(session, kAudioSetupItemY); }

// The item `below` rows under the current one of the pop-up at x, y.
void ChooseInPopUp(UserSession& session, int x, int y, int below) {
  session.x().Drag(x, y, kPopUpItemX, y + below * kPopUpRow, {}, 0.3);
  session.WaitUntilSettled();
}

// What the user's preferences keep of the audio set-up: the driver's settings ('BMID' 3019)
// and whether the device has its own record ('mAdP' of its name).
struct SavedAudioSetup {
  std::string device;
  uint32_t bufferFrames = 0;
  bool deviceRecord = false;
};

SavedAudioSetup ReadSavedAudioSetup(const std::string& home, const std::string& deviceRecordName) {
  SavedAudioSetup saved;
  const std::string image = PreferencesResource(home, FourCC("BMID"), kCoreAudioSettingsResId);
  CoreAudioSettings settings;
  if (!image.empty() &&
      ReadCoreAudioSettingsImage(reinterpret_cast<const uint8_t*>(image.data()), int32_t(image.size()), &settings)) {
    saved.device.assign(reinterpret_cast<const char*>(settings.outputName + 1), settings.outputName[0]);
    saved.bufferFrames = settings.bufferFrames;
  }
  saved.deviceRecord = !PreferencesResource(home, FourCC("mAdP"), 0, deviceRecordName).empty();
  return saved;
}

// The device chosen in the audio set-up is the one that sounds, at once: with the null device
// the metronome is no longer heard on the JACK server; Cancel changes nothing; after quitting
// and starting again the program still plays through the null device, and the preferences
// keep the device, the buffer size chosen and the device's own record.
TEST(AudioSetup, TheChosenDeviceIsWhatSoundsAndIsKeptAfterARestart) {
  JackAudioRecorder recorder;
  if (!recorder.Open()) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  std::string song;
  float loud = 0.0f;
  ASSERT_NO_FATAL_FAILURE(StartWithTheClickOn(session, recorder, &song, &loud));

  ASSERT_TRUE(OpenAudioSetup(session)) << "no audio set-up dialog\n" << session.Errors();
  ChooseInPopUp(session, kDevicePopUpX, kDevicePopUpY, 1);
  session.Key("Escape");
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_GT(ClickPeak(session, recorder), loud * 0.5f) << "Cancel changed the device";

  ASSERT_TRUE(OpenAudioSetup(session));
  ChooseInPopUp(session, kDevicePopUpX, kDevicePopUpY, 1);
  ChooseInPopUp(session, kBufferPopUpX, kBufferPopUpY, 1);
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_LT(ClickPeak(session, recorder), 0.01f) << "the click is still heard on the JACK server";

  ASSERT_TRUE(session.NameInDialog("s", {"Control_L"}, "devices"));
  session.Key("q", {"Control_L"});
  ASSERT_EQ(0, session.program().Wait(kStepWait)) << session.Errors();
  ASSERT_TRUE(session.StartProgram({song}));
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_NE(std::string::npos, session.Errors().find("null device")) << session.Errors();
  SavedAudioSetup saved = ReadSavedAudioSetup(session.home().path(), "Null Output");
  EXPECT_EQ("Null Output", saved.device);
  EXPECT_EQ(512u, saved.bufferFrames);
  EXPECT_TRUE(saved.deviceRecord) << "the device's own settings were not kept";
}

INSTANTIATE_TEST_SUITE_P(Meters, MetronomeClick,
                         ::testing::Values(ClickCase{"FourFour", 4, 2, 0.5}, ClickCase{"SixEight", 6, 3, 0.25}),
                         [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

// A record pass is one undo step, as a user meets it: the song opened (one note, far on), the
// notes of a JACK sequencer recorded with the program's default pass settings (merge, an undo
// snapshot kept), and Control-Z: the song saved after it holds only the note it was opened
// with, while the one saved before it held the recorded notes too.
TEST(RecordUndo, ControlZTakesARecordPassBack) {
  program_test::MidiCapture server;
  if (!server.Open("recundo-")) GTEST_SKIP() << "no JACK server runs";
  if (system("command -v jack_midiseq >/dev/null 2>&1") != 0) GTEST_SKIP() << "jack_midiseq (jackd2) is not installed";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string name = "undo" + std::to_string(getpid());
  JackMidiSequencer sequencer;
  ASSERT_TRUE(sequencer.Start(name, server.SampleRate(), 1.0, kSequencerLoop));
  ASSERT_TRUE(session.StartProgram({MeterSong(session.home().File("undo.mid"), ClickCase{"FourFour", 4, 2, 0.5})}));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  ASSERT_TRUE(WaitUntil([&] { return SequencerConnectedToProgram(session, name); })) << "the program did not connect " << name << ":out\n" << session.Errors();
  // The sequencer feeds the capture as well: the pass runs until the notes it sent while the
  // song moved are there, in the same server cycles as at the program's port.
  const std::string connect = "jack_connect '" + name + ":out' '" + server.Name() + ":in' >/dev/null 2>&1";
  ASSERT_EQ(0, system(connect.c_str())) << connect;
  ASSERT_TRUE(WaitUntil([&] { return server.FedBy(name); })) << "the capture is not fed by " << name;
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::vector<uint32_t> shown = InfoPanelCounter(session);
  Press(session, kRecordX);
  ASSERT_TRUE(WaitUntilCounterMoves(session, shown)) << "Record did not run\n" << session.Errors();
  const size_t sentBefore = server.Events().size();
  auto notesSent = [&] {
    const std::vector<program_test::CapturedEvent> events = server.Events();
    size_t count = 0;
    for (size_t i = sentBefore; i < events.size(); ++i)
      if ((events[i].bytes[0] & 0xF0) == 0x90 && events[i].bytes[2] > 0 &&
          std::any_of(kSequencerLoop.begin(), kSequencerLoop.end(), [&](const auto& n) { return n.pitch == events[i].bytes[1]; }))
        ++count;
    return count;
  };
  ASSERT_TRUE(WaitUntil([&] { return notesSent() >= 7; })) << "the sequencer's notes did not come\n" << session.Errors();
  Press(session, kStopX);
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::string recorded = session.SaveAs("recorded");
  ASSERT_FALSE(recorded.empty()) << session.Errors();
  std::multiset<program_test::NoteKey> notes;
  WaitUntil([&] { return (notes = program_test::DocumentNotes(recorded)).size() >= 4; });
  ASSERT_GE(notes.size(), 4u) << "the pass recorded nothing\n" << session.Errors();
  session.Key("z", {"Control_L"});
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::string undone = session.SaveAs("undone");
  ASSERT_FALSE(undone.empty()) << session.Errors();
  WaitUntil([&] { return !(notes = program_test::DocumentNotes(undone)).empty(); });
  ASSERT_EQ(1u, notes.size()) << "Undo left the recorded notes in the song";
  EXPECT_EQ(60, std::get<1>(*notes.begin()));
  session.Key("q", {"Control_L"});
}

}  // namespace
}  // namespace acceptance
