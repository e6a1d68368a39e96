// A plug-in instrument and a MIDI output playing the same note at the same tick in the real
// program, heard on the JACK server: the synthesiser of the first track's rack on the
// program's audio outputs (read by a recorder of the test's own), the second track's note on
// a JACK MIDI capture client's port. The instrument is rendered in the engine, the MIDI note
// sent by the clock, stamped the MIDI output's lead after its tick; the clock's first tick is
// named by the device's first hand-off after Play (the device may take a while to come: its
// start only asks for it) so that the note's sound and its MIDI message leave on the same
// frame of the server, whenever the device came.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/import/audio_import.h"
#include "plugins/library/plugin_table.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/sample_position.h"
#include "song/conductor/tempo_tables.h"
#include "song/conductor/timebase.h"
#include "song/model/track_length.h"
#include "song/model/utility_track_access.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "tests/acceptance/jack_audio_recorder.h"
#include "tests/media/ogg_files.h"
#include "tests/shell/program/capture_program.h"
#include "tests/shell/program/jack_midi_clients.h"
#include "tests/shell/program/plugin_song_program.h"
#include "tests/shell/program/program_session.h"
#include "tests/shell/program/wav_capture_reading.h"
#include "tests/test_support.h"

namespace {

using namespace program_test;

constexpr const char* kSynth = "/usr/lib/vst/Kars-vst.so";  // Debian's dpf-plugins-vst
constexpr int kEditorKind = 4;
constexpr uint8_t kMidiPortKind = 18;  // a track's output kind: a MIDI port of the table
constexpr uint8_t kKey = 60;
constexpr uint32_t kNoteTick = 481;  // the second beat: the pass's start lies a beat before
constexpr float kHeard = 0.01f;
// How far apart the note's sound and its MIDI message may come (frames of the server).
constexpr int64_t kFewFrames = 32;

class InstrumentBesideMidi : public PluginSongProgramTest {
 protected:
  void SetUp() override { SetUpPlugins({kSynth}); }
  std::string Errors() { return zarin_test::ReadWholeFile(session_.File("errors.txt")); }
  // A run of the program on the JACK MIDI driver without a song: the capture client's index
  // in its port table (-1 when it never came).
  int LearnCapturePort() {
    if (!program_.Start({}, env, session_.File("errors.txt"))) return -1;
    std::string dump = DumpUntil(program_, dumpFile, [&](const std::string& d) { return PortOf(d, capture.Name()) >= 0; });
    QuitDiscardingChanges(program_, x, dumpFile);
    return PortOf(dump, capture.Name());
  }
  // The song: the synthesiser plays the first track, the capture port the second, each the
  // same note at the same tick.
  void SaveSong(int32_t synth, int port) {
    SaveSongOnRack("aligned.bysq", {synth}, 8 * 480, 2, [&] {
      SetTrackNotes(0, {kNoteTick}, kKey, 240);
      SetTrackNotes(1, {kNoteTick}, kKey, 240);
      TrackEntryView midi(gCurrentTrack);
      midi.SetType(kMidiPortKind);
      gCurrentTrack[kTrackMidiOutput] = uint8_t(port);
      gCurrentTrack[kTrackFlags] |= kTrackFlagAudible;
    });
  }

  MidiCapture capture;
  // Plays nothing: it keeps other clients on the server from playing into the program's MIDI
  // inputs (whose notes the current track's instrument would sound).
  MidiKeyboard keyboard;
  std::string programClient = "Zarin-align" + std::to_string(getpid());
};

// The first frame of a rise from silence (a frame above kHeard after a quiet tenth of a
// second), from `from` on; the size when there is none.
size_t Onset(const std::vector<float>& frames, size_t from, size_t quiet) {
  size_t still = 0;
  for (size_t i = from; i < frames.size(); ++i) {
    if (std::fabs(frames[i]) > kHeard && still >= quiet) return i;
    still = std::fabs(frames[i]) < kHeard * 0.1f ? still + 1 : 0;
  }
  return frames.size();
}

// A count of the dump (-1: no line): "midilate", JACK MIDI messages sent after their frame had
// gone by; "latemix", output cycles that found the engine's block not mixed (the sound slips a
// cycle); "latestarts", passes whose clock began after the tick the output's start named.
int64_t DumpCount(const std::string& dump, const char* name) {
  std::vector<std::string> line = DumpLines(dump, name);
  return line.empty() ? -1 : std::stoll(line[0]);
}
int64_t LateSends(const std::string& dump) { return DumpCount(dump, "midilate"); }

// The counts of what moves a note's sound or its MIDI message off its frame on a loaded
// machine without the server overrunning.
struct Lateness {
  int64_t sends = 0, mixes = 0, starts = 0;
  bool operator==(const Lateness&) const = default;
};
Lateness LatenessOf(const std::string& dump) {
  return {LateSends(dump), DumpCount(dump, "latemix"), DumpCount(dump, "latestarts")};
}

TEST_F(InstrumentBesideMidi, TheInstrumentsNoteSoundsWithTheMidiTracksNote) {
  const int32_t synth = IndexOf("Kars-vst.so");
  ASSERT_GE(synth, 0);
  if (!capture.Open("zpalign") || !keyboard.Open("zpalignkeys")) GTEST_SKIP() << "no JACK server runs";
  ASSERT_TRUE(ExamineInFirstRun({PluginInfoAt(synth)->uniqueId})) << "the plug-in was never examined";
  env["ZARIN_MIDI_DRIVERS"] = "jack";
  env["ZARIN_JACK_CLIENT_NAME"] = programClient;
  const int port = LearnCapturePort();
  ASSERT_GE(port, 0) << "the capture client is not among the program's ports" << Errors();
  SaveSong(synth, port);
  env["ZARIN_AUDIO_DEVICE"] = "";  // the first device: the JACK server's
  env.erase("ZARIN_NULL_CAPTURE");

  // A pass that a server overrun, a clock thread too late for the MIDI output's lead or for
  // the pass's first tick, or an engine thread too late for a cycle, may have moved off its
  // frames is made again, in a fresh run.
  // Offsets of passes that came outside the bounds: a loaded machine can hold the program's
  // engine thread past a cycle without the server overrunning, and a pass is tried again; an
  // offset the program makes comes back in every pass.
  std::vector<int64_t> outside;
  int64_t earliest = 0, latest = 0;
  for (int pass = 1; pass <= 4; ++pass) {
    // Opened after the runs before, whose clients are not this program's.
    acceptance::JackAudioRecorder recorder(60);
    if (!recorder.Open()) GTEST_SKIP() << "no JACK server runs";
    ASSERT_TRUE(program_.Start({Path("aligned.bysq")}, env, session_.File("errors.txt")));
    ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
    ASSERT_TRUE(recorder.ConnectToProgram(program_.pid(), 20)) << recorder.Seen() << Errors();
    std::string shown = DumpUntil(program_, dumpFile, [&](const std::string& d) {
      return WindowOfKind(d, kEditorKind).visible && PortOf(d, capture.Name()) >= 0 && LateSends(d) >= 0;
    });
    // Another program's client that came or went between the runs moves the port table.
    if (PortOf(shown, capture.Name()) != port) GTEST_SKIP() << "the port table changed between the runs";
    ASSERT_TRUE(zarin_test::WaitUntil([&] { return capture.FedBy(programClient); }, 20.0, 100))
        << "the program did not connect to the capture client" << Errors();
    capture.KeepOnly(programClient);
    ASSERT_TRUE(zarin_test::WaitUntil([&] { return keyboard.FeedsProcess(program_.pid()); }, 20.0, 100))
        << "the program took no MIDI input" << Errors();
    keyboard.KeepProcessToItself(program_.pid());
    const WindowLine editor = WindowOfKind(shown, kEditorKind);
    x.Drag(editor.left + 150, editor.top - 8, editor.left + 150, editor.top - 8);

    // What another client played before it was cut off dies away first.
    auto silent = [&] {
      std::vector<float> s = recorder.RawFrames();
      return s.size() > size_t(recorder.SampleRate()) / 2 &&
             Peak(std::vector<float>(s.end() - long(recorder.SampleRate()) / 2, s.end())) < kHeard * 0.1f;
    };
    ASSERT_TRUE(zarin_test::WaitUntil(silent, 20.0, 100)) << "the stopped program was not silent" << Errors();
    const size_t atPlay = recorder.RawFrameCount(), events = capture.Events().size();
    const int32_t stalls = capture.Stalls();
    const Lateness lateBefore = LatenessOf(program_.Dump(dumpFile));
    x.Chord({}, "space");
    auto noteOn = [&] {
      std::vector<CapturedEvent> all = capture.Events();
      for (const CapturedEvent& e : NoteOns(std::vector<CapturedEvent>(all.begin() + long(std::min(events, all.size())), all.end())))
        if (e.bytes[1] == kKey) return e;
      return CapturedEvent();
    };
    const size_t quiet = size_t(recorder.SampleRate()) / 10;
    auto heard = [&] {
      std::vector<float> s = recorder.RawFrames();
      return Onset(s, atPlay, quiet) < s.size();
    };
    const bool came = zarin_test::WaitUntil([&] { return noteOn().size != 0 && heard(); }, 20.0, 100);
    // A cycle the server dropped may have taken the note's message or its sound with it.
    if (!came && capture.Stalls() != stalls) {
      QuitDiscardingChanges(program_, x, dumpFile);
      std::printf("pass %d disturbed: the server overran and the note went missing\n", pass);
      continue;
    }
    ASSERT_TRUE(came) << "MIDI note " << (noteOn().size ? "came" : "missing") << ", sound "
                      << (heard() ? "heard" : "missing") << Errors();
    const Lateness lateAfter = LatenessOf(program_.Dump(dumpFile));
    x.Chord({}, "space");
    const std::vector<float> frames = recorder.RawFrames();
    // Both are frame times of the server (32 bits that wrap).
    const uint32_t soundFrame = uint32_t(recorder.FrameTimeAt(Onset(frames, atPlay, quiet)));
    const uint32_t midiFrame = uint32_t(noteOn().frame);
    const int64_t late = int32_t(soundFrame - midiFrame);
    const bool alone = keyboard.KeptProcessToItself(program_.pid());
    QuitDiscardingChanges(program_, x, dumpFile);
    // An overrun moves the two apart only while the note is on its way: from when the MIDI
    // output takes its message and the engine renders its sound (a few cycles ahead) until
    // both came out. The server reports an overrun a little late; the start of the device
    // and the program's quit overrun as a rule, and neither lies in that span.
    const uint32_t period = capture.BufferSize();
    const uint32_t first = late < 0 ? soundFrame : midiFrame, last = late < 0 ? midiFrame : soundFrame;
    if (capture.StalledBetween(first - 8 * period, last + 4 * period) || !(lateAfter == lateBefore) || !alone) {
      std::printf("pass %d disturbed: the server overran about the note, a MIDI message was sent late, the engine "
                  "or the clock came late, or another client played\n", pass);
      continue;
    }
    // The two leave on one frame: what is left is the synthesiser's first frames below the
    // onset's level and the clock's microsecond steps. A sound a period or more ahead of its
    // MIDI message is a MIDI message sent its output's lead (and its frames' delay) behind the
    // tick; one off by a few ticks is a clock whose first tick was not the hand-off's.
    std::printf("pass %d: the note sounded %lld frames after its MIDI message (period %u)\n", pass,
                static_cast<long long>(late), period);
    earliest = -kFewFrames;
    latest = kFewFrames;
    if (late >= earliest && late <= latest) return;
    outside.push_back(late);
  }
  if (!outside.empty()) {
    std::string offsets;
    for (int64_t late : outside) offsets += " " + std::to_string(late);
    FAIL() << "in every pass judged the instrument's note sounded outside " << earliest << ".." << latest
           << " frames of the MIDI track's (frames after it:" << offsets << ")" << Errors();
  }
  GTEST_SKIP() << "every pass was disturbed by a server overrun about the note, a late MIDI message or another client";
}

// The built-in synth beside an audio track in the real program on the JACK server, heard on
// the program's audio outputs: the track's file holds a click two seconds in, the synth plays
// a note half a second later by the song's tempo. The program's JACK MIDI client, whose output
// lead names the clock's first tick ahead of the first sample and stamps the clock's messages
// for the JACK MIDI output, must not move the note against the click: it follows the click by
// the same frames whether the client is open or not.
class SynthBesideAudio : public PluginSongProgramTest {
 protected:
  void SetUp() override {
    SetUpPlugins({});
    if (IsSkipped()) return;
    env = SessionEnvironment(x, session_, dumpFile);
    env["JACK_NO_START_SERVER"] = "1";
    InstallAudioImportHooks();
  }
  std::string Errors() { return zarin_test::ReadWholeFile(session_.File("errors.txt")); }
  // The synth's index in the port table of a run in this environment (-1 when it never came).
  int LearnSynthPort() {
    if (!program_.Start({}, env, session_.File("errors.txt"))) return -1;
    std::string dump = DumpUntil(program_, dumpFile, [&](const std::string& d) { return PortOf(d, kSynthName) >= 0; });
    QuitDiscardingChanges(program_, x, dumpFile);
    return PortOf(dump, kSynthName);
  }
  // A song of an audio track of the click file (the click `clickFrame` frames into it) and a
  // MIDI track whose note the synth (port `port`) plays `gap` frames after the click, by the
  // song's tempo; saved as `name`. Made in a child process: the import leaves the file's
  // references open for the program's life, which this process's own counts would take for a
  // leak.
  bool SaveSong(const std::string& name, const std::string& click, int64_t clickFrame, int64_t gap, float rate,
                int port) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      // The timebase a program starts with, as the song's ticks go to frames through it.
      SetSmpteFrameRate(3);
      gResolutionBeforeChange = gTicksPerQuarter = kDefaultTicksPerQuarter;
      gConductorState = ConductorState();
      ApplyTimebase();
      MakeSong(0, 1);
      const uint32_t noteTick = SamplePositionToTick(clickFrame + gap, rate);
      // A note too soft to hear at the start reads the synth's samples for the piano, which its
      // first note would otherwise wait for.
      SetTrackNotes(0, {1, noteTick}, kKey, 240);
      FillLongEvent(reinterpret_cast<uint8_t*>(*GetCurrentTrackEventList()), 1, 0x90, kKey, 1, 240);
      TrackEntryView midi(gCurrentTrack);
      midi.SetType(kMidiPortKind);
      gCurrentTrack[kTrackMidiOutput] = uint8_t(port);
      gCurrentTrack[kTrackFlags] |= kTrackFlagAudible;
      FSSpec clickFile = zarin_test::SpecFor(click);
      if (ImportAudioFile(&clickFile, 0, false, true, true, 0, nullptr) != noErr) _exit(2);
      gCurrentTrack[kTrackFlags] |= kTrackFlagAudible;
      SetSongEndTick(noteTick + 4 * kDefaultTicksPerQuarter);
      _exit(Save(name) == noErr ? 0 : 3);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  // Plays the song from its start and answers the frames the note's sound followed the
  // click by; false for a pass a server overrun or a late engine or clock disturbed.
  bool Pass(const std::string& song, const MidiCapture& capture, int pass, int64_t* after);

  static constexpr const char* kSynthName = "Zarin GM Synth";
};

bool SynthBesideAudio::Pass(const std::string& song, const MidiCapture& capture, int pass, int64_t* after) {
  acceptance::JackAudioRecorder recorder(60);
  if (!recorder.Open()) return false;
  const size_t rate = size_t(recorder.SampleRate());
  EXPECT_TRUE(program_.Start({Path(song)}, env, session_.File("errors.txt")));
  EXPECT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  EXPECT_TRUE(recorder.ConnectToProgram(program_.pid(), 20)) << recorder.Seen() << Errors();
  std::string shown = DumpUntil(program_, dumpFile, [&](const std::string& d) {
    return WindowOfKind(d, kEditorKind).visible && PortOf(d, kSynthName) >= 0 && LateSends(d) >= 0;
  });
  const WindowLine editor = WindowOfKind(shown, kEditorKind);
  x.Drag(editor.left + 150, editor.top - 8, editor.left + 150, editor.top - 8);
  auto silent = [&] {
    std::vector<float> s = recorder.RawFrames();
    return s.size() > rate / 2 && Peak(std::vector<float>(s.end() - long(rate) / 2, s.end())) < kHeard * 0.1f;
  };
  EXPECT_TRUE(zarin_test::WaitUntil(silent, 20.0, 100)) << "the stopped program was not silent" << Errors();
  const size_t atPlay = recorder.RawFrameCount();
  const Lateness lateBefore = LatenessOf(program_.Dump(dumpFile));
  x.Chord({}, "space");
  // The click is the first sound after Play, the note the first after the click died away.
  const size_t quiet = rate / 10;
  auto above = [](const std::vector<float>& s, size_t from) {
    for (size_t i = from; i < s.size(); ++i)
      if (std::fabs(s[i]) > kHeard) return i;
    return s.size();
  };
  size_t click = 0, note = 0;
  auto both = [&] {
    std::vector<float> s = recorder.RawFrames();
    click = above(s, atPlay);
    note = click + quiet < s.size() ? above(s, click + quiet) : s.size();
    return note < s.size();
  };
  const bool came = zarin_test::WaitUntil(both, 30.0, 100);
  const Lateness lateAfter = LatenessOf(program_.Dump(dumpFile));
  x.Chord({}, "space");
  QuitDiscardingChanges(program_, x, dumpFile);
  EXPECT_TRUE(came) << "the click or the note was not heard" << Errors();
  if (!came) return false;
  *after = int64_t(note) - int64_t(click);
  // An overrun while the two were on their way (from the engine's and the clock's start, a
  // few cycles ahead, until the note came out) moves one against the other, as does an engine
  // block mixed late or a clock that began after its tick.
  const uint32_t period = capture.BufferSize();
  const uint32_t from = uint32_t(recorder.FrameTimeAt(atPlay)), to = uint32_t(recorder.FrameTimeAt(note));
  if (capture.StalledBetween(from - 8 * period, to + 4 * period) || !(lateAfter == lateBefore)) {
    std::printf("pass %d disturbed (the note %lld frames after the click): the server overran, or the engine or the "
                "clock came late\n",
                pass, static_cast<long long>(*after));
    return false;
  }
  return true;
}

TEST_F(SynthBesideAudio, TheJackMidiClientMovesNotTheSynthAgainstTheAudioTrack) {
  MidiCapture capture;  // a JACK MIDI destination: the program's JACK MIDI client has a port
  if (!capture.Open("zpsynthbeside")) GTEST_SKIP() << "no JACK server runs";
  const double rate = capture.SampleRate();
  // The click two seconds in, the note half a second after it.
  const int64_t beat = int64_t(rate / 2);
  const std::string click = Path("click.wav");
  ASSERT_TRUE(zarin_test::RunCommand("sox -n -r " + std::to_string(int(rate)) + " -c 1 -b 16 '" + click +
                                     "' synth 0.01 square 1000 vol 0.5 pad " + std::to_string(4 * beat) + "s 2"))
      << "sox (Debian's sox package) is needed";
  struct Setting {
    const char* name;
    const char* drivers;  // the program's MIDI drivers (nullptr: every one, as a user has them)
    const char* song;
  };
  std::vector<int64_t> gaps;
  for (const Setting& setting : {Setting{"with the JACK MIDI client", nullptr, "jack.bysq"},
                                 Setting{"without it", "alsa", "alsa.bysq"}}) {
    SCOPED_TRACE(setting.name);
    if (setting.drivers) env["ZARIN_MIDI_DRIVERS"] = setting.drivers;
    else env.erase("ZARIN_MIDI_DRIVERS");
    const int port = LearnSynthPort();
    ASSERT_GE(port, 0) << "the synth is not among the program's ports" << Errors();
    ASSERT_TRUE(SaveSong(setting.song, click, 4 * beat, beat, float(rate), port)) << "the song was not made";
    const size_t judged = gaps.size();
    for (int pass = 1; pass <= 4; ++pass) {
      int64_t after = 0;
      if (!Pass(setting.song, capture, pass, &after)) continue;
      std::printf("%s: the note sounded %lld frames after the click (a beat is %lld, a period %u)\n", setting.name,
                  static_cast<long long>(after), static_cast<long long>(beat), capture.BufferSize());
      gaps.push_back(after);
      break;
    }
    if (gaps.size() == judged)
      GTEST_SKIP() << "every pass " << setting.name << " was disturbed by a server overrun or a late engine or clock";
  }
  // The synth starts a note on its 64-frame block nearest its frame; a note a period early
  // is a message placed by the stamp meant for the JACK MIDI output.
  EXPECT_LE(std::llabs(gaps[0] - gaps[1]), kFewFrames + 32)
      << "with the JACK MIDI client the synth's note sounded " << gaps[0] - gaps[1]
      << " frames after where it sounded without it" << Errors();
}

}  // namespace
