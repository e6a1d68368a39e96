// A track on a VST instrument in the real zarin program: a song whose track plays the
// instrument of its own insert rack (Kars, a synthesiser) is saved here, the program opens
// it with the null audio device writing what it plays to a WAV file, and Play must be heard
// there: silence before Play, the instrument's sound after it. The device table comes back
// from the document, the transport plays the current song, and the track's channel sounds
// at the device's level: each of these once kept the track silent. A plug-in instrument
// strip that holds no plug-in yet (nor a rack) takes the synthesiser from its program field's
// plug-in menu in the instrument window, and the track that plays that instrument is heard
// (the strip once beeped for want of a rack, and a track playing an instrument of the table
// once left the instrument's plug-in unrendered); an instrument taken so whose first output
// is silent is heard through its second output, which plays through an instrument of its own,
// while stopped too. Stopped, live input into either instrument is heard (on the program's JACK outputs for the
// track's rack) while the song's own notes wait for Play.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "plugins/library/plugin_table.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_length.h"
#include "song/model/utility_track_access.h"
#include "song/sequence_references/track_output_assignment.h"
#include "tests/test_support.h"
#include "tests/acceptance/jack_audio_recorder.h"
#include "tests/shell/program/jack_midi_clients.h"
#include "tests/shell/program/plugin_song_program.h"
#include "tests/shell/program/program_session.h"
#include "tests/shell/program/wav_capture_reading.h"

namespace {

using namespace program_test;

constexpr const char* kSynth = "/usr/lib/vst/Kars-vst.so";
constexpr const char* kReverb = "/usr/lib/lxvst/DragonflyRoomReverb-vst.so";  // used where installed
constexpr int kEditorKind = 4;
constexpr int kInstrumentWindowKind = 6;
constexpr int kKeyboardKind = 23;  // the on-screen keyboard
constexpr int kSeparatorHeight = 9;  // a menu's separator line
constexpr int kMenuTop = 5;          // the first item's top below the menu's
constexpr uint8_t kStripPort = 5;    // the device id the strip's plug-in is to play as
constexpr int kNotes = 64;            // eighth notes
constexpr float kHeard = 0.01f;  // a peak well above any rounding, far below the synthesiser's

class PluginInstrumentPlay : public PluginSongProgramTest {
 protected:
  void SetUp() override { SetUpPlugins({kSynth}); }
  // Plays from the main editor (a click in its title bar gives it the play key) until the
  // capture holds sound or ten seconds passed, then quits; what was captured. Before Play the
  // capture is silent, unless the instrument sounds by itself (quietUntilPlay false).
  std::vector<float> PlayAndQuit(const std::string& wav, std::string* dump) {
    std::string shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return WindowOfKind(d, kEditorKind).visible; });
    WindowLine editor = WindowOfKind(shown, kEditorKind);
    EXPECT_TRUE(editor.visible) << shown;
    x.Drag(editor.left + 150, editor.top - 8, editor.left + 150, editor.top - 8);
    // The running device writes its capture to the side until the program ends: half a second
    // of it, stopped, is silent.
    if (quietUntilPlay) {
      std::vector<float> stopped = CaptureAfter(wav, 0, kNullCaptureRate / 2, 20);
      EXPECT_FALSE(stopped.empty()) << "the device captured nothing before Play";
      EXPECT_LT(Peak(stopped), kHeard) << "sound before Play";
    }
    x.Chord({}, "space");
    *dump = DumpUntil(program_, dumpFile, TransportPlaying);
    // The notes stand in the first beats: polled for up to ten seconds.
    zarin_test::WaitUntil([&] { return Peak(NullCaptureSoFar(wav)) >= kHeard; }, 10, 100);
    x.Chord({}, "space");
    QuitDiscardingChanges(program_, x, dumpFile);
    return WavSamples(zarin_test::ReadWholeFile(wav));
  }
  // Instead of Play: a key of the on-screen keyboard is clicked (what was captured from the
  // click on), or the stopped program is listened to (what was captured from the choice on).
  // Or, stopped, strip 0's contextual menu is run through its submenu of where the strip goes
  // to that submenu's first item (what was captured is then empty; *why tells what the strips
  // showed afterwards).
  enum class Stopped { kPlay, kKey, kListen, kGoTo };
  std::vector<float> ChooseInEmptyStripAndPlay(const std::string& file, std::string* why, Stopped stopped = Stopped::kPlay);
  // Window > On-screen Keyboard, chosen where the dump `shown` draws the menu: the keyboard's
  // window (not visible when it did not come).
  WindowLine ShowKeyboard(const std::string& shown) {
    std::vector<int> title = Rectangle(shown, "menu 435 "), keyboardItem;
    for (const std::string& line : DumpLines(shown, "item"))
      if (line.rfind("435 ", 0) == 0 && line.find("Keyboard") != std::string::npos)
        keyboardItem = Rectangle(shown, "item " + line.substr(0, line.find(' ', 4) + 1));
    if (title.size() != 4u || keyboardItem.size() != 4u) return {};
    x.Drag((title[0] + title[2]) / 2, (title[1] + title[3]) / 2, (keyboardItem[0] + keyboardItem[2]) / 2,
           (keyboardItem[1] + keyboardItem[3]) / 2, {}, 0.5);
    return WindowOfKind(DumpUntil(program_, dumpFile, [](const std::string& d) { return WindowOfKind(d, kKeyboardKind).visible; }),
                        kKeyboardKind);
  }
  bool quietUntilPlay = true;
};

TEST_F(PluginInstrumentPlay, PlayIsHeardThroughTheTracksInstrument) {
  // One track of notes whose output is the synthesiser in its own rack; room to play.
  int32_t synth = IndexOf("Kars-vst.so");
  ASSERT_GE(synth, 0);
  SaveSongOnRack("synth.bysq", {synth}, 16 * 480);
  std::string wav = session_.File("heard.wav");
  ASSERT_TRUE(ExamineInFirstRun({PluginInfoAt(synth)->uniqueId})) << "the plug-in was never examined";
  env["ZARIN_NULL_CAPTURE"] = wav;
  ASSERT_TRUE(program_.Start({Path("synth.bysq")}, env, session_.File("errors.txt")));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  std::string dump;
  std::vector<float> heard = PlayAndQuit(wav, &dump);
  std::string errors = zarin_test::ReadWholeFile(session_.File("errors.txt"));
  ASSERT_FALSE(heard.empty()) << "nothing captured" << dump << errors;
  EXPECT_GT(Peak(heard), kHeard) << "the instrument was not heard" << dump << errors;
}

// Stopped, a song on a plug-in instrument has its engine prepared once, so that the
// instrument sounds for a keyboard played into it, and it stays prepared: an engine prepared
// again on every idle pass resumed the instrument's plug-in each time, cutting a held note
// and a reverb's tail, and spent the processor while nothing played. After Play and Stop the
// engine is prepared once more and left alone again.
TEST_F(PluginInstrumentPlay, AStoppedSongsEngineIsPreparedOnceNotOnEveryIdlePass) {
  int32_t synth = IndexOf("Kars-vst.so");
  ASSERT_GE(synth, 0);
  SaveSongOnRack("idle.bysq", {synth}, 16 * 480);
  ASSERT_TRUE(ExamineInFirstRun({PluginInfoAt(synth)->uniqueId})) << "the plug-in was never examined";
  env["ZARIN_NULL_CAPTURE"] = session_.File("heard.wav");
  ASSERT_TRUE(program_.Start({Path("idle.bysq")}, env, session_.File("errors.txt")));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  std::string shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return WindowOfKind(d, kEditorKind).visible; });
  WindowLine editor = WindowOfKind(shown, kEditorKind);
  ASSERT_TRUE(editor.visible) << shown;
  std::string dump;
  std::pair<int64_t, int64_t> idle = PreparationsOverIdlePasses(0, &dump);
  ASSERT_GE(idle.first, 1) << "the stopped song's engine was never prepared" << dump;
  ASSERT_GE(idle.second, 0) << "the idle passes did not run" << dump;
  EXPECT_EQ(idle.second, idle.first) << "the engine was prepared again while nothing changed" << dump;

  x.Drag(editor.left + 150, editor.top - 8, editor.left + 150, editor.top - 8);
  x.Chord({}, "space");
  dump = DumpUntil(program_, dumpFile, TransportPlaying);
  ASSERT_TRUE(TransportPlaying(dump)) << "Play did not start" << dump;
  ASSERT_EQ(EngineLine(dump).size(), 3u) << dump;
  const int64_t atPlay = EngineLine(dump)[1];
  x.Chord({}, "space");
  std::pair<int64_t, int64_t> after = PreparationsOverIdlePasses(atPlay, &dump);
  ASSERT_GT(after.first, atPlay) << "after Stop the engine was not prepared again" << dump;
  EXPECT_EQ(after.second, after.first) << "after Stop the engine was prepared again while nothing changed" << dump;
  QuitDiscardingChanges(program_, x, dumpFile);
}

// Live MIDI into a plug-in instrument: a track that plays the synthesiser of its own rack, and
// a key clicked on the on-screen keyboard (the MIDI thru plays it on the current track) while
// the song plays on past its notes, is heard. The device's channel once kept its MIDI state
// from the device (found by instrument or id only), and the live notes were dropped.
TEST_F(PluginInstrumentPlay, AKeyOfTheOnScreenKeyboardSoundsThroughTheTracksInstrument) {
  int32_t synth = IndexOf("Kars-vst.so");
  ASSERT_GE(synth, 0);
  SaveSongOnRack("keys.bysq", {synth}, 64 * 480);
  std::string wav = session_.File("heard.wav");
  ASSERT_TRUE(ExamineInFirstRun({PluginInfoAt(synth)->uniqueId})) << "the plug-in was never examined";
  env["ZARIN_NULL_CAPTURE"] = wav;
  ASSERT_TRUE(program_.Start({Path("keys.bysq")}, env, session_.File("errors.txt")));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  auto captured = [&] { return NullCaptureSoFar(wav); };
  auto errors = [&] { return zarin_test::ReadWholeFile(session_.File("errors.txt")); };
  std::string shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return WindowOfKind(d, kEditorKind).visible; });
  const WindowLine editor = WindowOfKind(shown, kEditorKind);
  ASSERT_TRUE(editor.visible) << shown;
  const WindowLine keys = ShowKeyboard(shown);
  ASSERT_TRUE(keys.visible) << "no on-screen keyboard" << errors();

  // Play; the song's notes (its first 600 ticks) die away.
  x.Drag(editor.left + 150, editor.top - 8, editor.left + 150, editor.top - 8);
  const size_t atPlay = captured().size();
  x.Chord({}, "space");
  auto quietSince = [&](size_t from) {
    std::vector<float> s = captured();
    return s.size() >= from + 3 * 2 * 44100 && Peak(std::vector<float>(s.end() - 8192, s.end())) < kHeard * 0.1f;
  };
  zarin_test::WaitUntil([&] { return quietSince(atPlay); }, 30, 100);
  ASSERT_TRUE(quietSince(atPlay)) << "the song's notes did not die away" << errors();
  // The key area's first C (its upper part), held for a second.
  const size_t atKey = captured().size();
  x.Drag(keys.left + 80, keys.top + 23, keys.left + 80, keys.top + 23, {}, 1.0);
  zarin_test::WaitUntil([&] { return captured().size() >= atKey + 2 * 2 * 44100; }, 10, 100);
  std::vector<float> heard = captured();
  x.Chord({}, "space");
  QuitDiscardingChanges(program_, x, dumpFile);
  ASSERT_GE(heard.size(), atKey + 2 * 2 * 44100) << errors();
  EXPECT_GT(Peak(std::vector<float>(heard.begin() + long(atKey), heard.end())), kHeard)
      << "the key was not heard through the instrument" << errors();
}

// Stopped, live input into a plug-in instrument is heard on the program's JACK outputs: a key
// clicked on the on-screen keyboard, then a note from a JACK MIDI keyboard of the test's own
// (the MIDI thru plays both on the current track), each through the instrument of the track's
// rack, an insert behind it where the reverb is installed. The engine prepared while stopped
// rendered nothing until Play started the device, and neither was heard. The song's own
// notes (in its first beats) stay silent until Play.
class StoppedInstrumentPlay : public PluginInstrumentPlay {
 protected:
  void SetUp() override {
    if (access(kReverb, R_OK) == 0) SetUpPlugins({kSynth, kReverb});
    else SetUpPlugins({kSynth});
  }
  // Waits (at most twenty seconds) until `done` holds.
  static bool WaitFor(const std::function<bool()>& done) { return zarin_test::WaitUntil(done, 20.0, 100); }
};

TEST_F(StoppedInstrumentPlay, AKeyAndAThruNoteSoundThroughTheTracksInstrument) {
  int32_t synth = IndexOf("Kars-vst.so"), reverb = IndexOf("DragonflyRoomReverb-vst.so");
  ASSERT_GE(synth, 0);
  std::vector<int32_t> rack{synth};
  std::vector<uint32_t> ids{PluginInfoAt(synth)->uniqueId};
  if (reverb >= 0) {
    rack.push_back(reverb);
    ids.push_back(PluginInfoAt(reverb)->uniqueId);
  }
  SaveSongOnRack("stopped.bysq", rack, 16 * 480);
  ASSERT_TRUE(ExamineInFirstRun(ids)) << "the plug-ins were never examined";
  // Opened after the first run, whose clients are not this program's.
  acceptance::JackAudioRecorder recorder(60);
  program_test::MidiKeyboard keyboard;
  if (!recorder.Open() || !keyboard.Open("stopkeys-")) GTEST_SKIP() << "no JACK server runs";
  env["ZARIN_AUDIO_DEVICE"] = "";  // the first device: the JACK server's
  env.erase("ZARIN_NULL_CAPTURE");
  env["ZARIN_MIDI_DRIVERS"] = "jack,virtual,synth";  // the test's own process takes no JACK MIDI
  ASSERT_TRUE(program_.Start({Path("stopped.bysq")}, env, session_.File("errors.txt")));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  auto errors = [&] { return zarin_test::ReadWholeFile(session_.File("errors.txt")); };
  ASSERT_TRUE(recorder.ConnectToProgram(program_.pid(), 20)) << recorder.Seen() << errors();
  // Only the test's keyboard plays into the program: on a shared server it connects to other
  // tests' keyboards too.
  ASSERT_TRUE(WaitFor([&] { return keyboard.FeedsProcess(program_.pid()); })) << "the program took no MIDI port";
  bool othersPlayed = keyboard.KeepProcessToItself(program_.pid());
  std::string shown = DumpUntil(program_, dumpFile, [](const std::string& d) {
    std::vector<int64_t> engine = EngineLine(d);
    return WindowOfKind(d, kEditorKind).visible && engine.size() == 3u && engine[0] == 1;
  });
  ASSERT_EQ(EngineLine(shown).size(), 3u) << shown;
  ASSERT_EQ(EngineLine(shown)[0], 1) << "the stopped song's engine was never prepared" << shown;
  const size_t second = size_t(recorder.SampleRate());
  auto heardSince = [&](size_t from) {
    std::vector<float> s = recorder.RawFrames();
    return s.size() > from ? Peak(std::vector<float>(s.begin() + long(from), s.end())) : 0.0f;
  };
  auto waitHeard = [&](size_t from) {
    zarin_test::WaitUntil([&] { return heardSince(from) >= kHeard; }, 10, 100);
    return heardSince(from);
  };
  auto quiet = [&] {
    std::vector<float> s = recorder.RawFrames();
    return s.size() > second / 2 && Peak(std::vector<float>(s.end() - long(second / 2), s.end())) < kHeard * 0.1f;
  };
  // Two seconds of the stopped song: its notes are not played. A window that another client
  // could play into is not judged: it is listened to again once what that played died away.
  bool judged = false;
  for (int attempt = 0; attempt < 3 && !judged; ++attempt) {
    if (othersPlayed) WaitFor(quiet);
    const size_t atOpen = recorder.RawFrameCount();
    WaitFor([&] { return recorder.RawFrameCount() >= atOpen + 2 * second; });
    judged = keyboard.KeptProcessToItself(program_.pid());
    if (judged) {
      EXPECT_LT(heardSince(atOpen), kHeard) << "the stopped song's notes were heard" << errors();
    } else {
      keyboard.KeepProcessToItself(program_.pid());
      othersPlayed = true;
    }
  }
  if (!judged) std::fprintf(stderr, "other clients kept playing into the program: its stopped song was not judged\n");

  const WindowLine keys = ShowKeyboard(program_.Dump(dumpFile));
  ASSERT_TRUE(keys.visible) << "no on-screen keyboard" << errors();
  // The key area's first C (its upper part), held for a second.
  const size_t atKey = recorder.RawFrameCount();
  x.Drag(keys.left + 80, keys.top + 23, keys.left + 80, keys.top + 23, {}, 1.0);
  EXPECT_GT(waitHeard(atKey), kHeard) << "the clicked key was not heard while stopped" << errors();

  // The clicked note dies away; then a note from the JACK keyboard.
  keyboard.KeepProcessToItself(program_.pid());
  ASSERT_TRUE(WaitFor(quiet)) << "the clicked note did not die away" << errors();
  const size_t atNote = recorder.RawFrameCount();
  keyboard.Send(0x90, 64, 100);
  float thru = waitHeard(atNote);
  keyboard.Send(0x80, 64, 0);
  EXPECT_GT(thru, kHeard) << "the keyboard's note was not heard through the MIDI thru while stopped" << errors();

  // After a Play and its Stop, stopped again: the keyboard's note is heard again.
  const WindowLine editor = WindowOfKind(shown, kEditorKind);
  x.Drag(editor.left + 150, editor.top - 8, editor.left + 150, editor.top - 8);
  x.Chord({}, "space");
  ASSERT_TRUE(TransportPlaying(DumpUntil(program_, dumpFile, TransportPlaying))) << "Play did not start" << errors();
  x.Chord({}, "space");
  shown = DumpUntil(program_, dumpFile, [&](const std::string& d) {
    std::vector<int64_t> engine = EngineLine(d);
    return !TransportPlaying(d) && engine.size() == 3u && engine[0] == 1;
  });
  ASSERT_FALSE(TransportPlaying(shown)) << "Stop did not stop" << errors();
  keyboard.KeepProcessToItself(program_.pid());
  ASSERT_TRUE(WaitFor(quiet)) << "the song's notes did not die away" << errors();
  const size_t afterStop = recorder.RawFrameCount();
  keyboard.Send(0x90, 67, 100);
  thru = waitHeard(afterStop);
  keyboard.Send(0x80, 67, 0);
  EXPECT_GT(thru, kHeard) << "the keyboard's note was not heard after a Play and its Stop" << errors();
  QuitDiscardingChanges(program_, x, dumpFile);
}

// A song whose track of notes plays instrument 0, a plug-in instrument on device 5 that has no
// plug-in and no rack yet; the plug-in of that file is chosen in the strip's plug-in menu (the
// menu's only plug-in) and the song played: what was captured, with the window dumps and the
// program's errors in *why.
std::vector<float> PluginInstrumentPlay::ChooseInEmptyStripAndPlay(const std::string& file, std::string* why,
                                                                   Stopped stopped) {
  std::vector<float> heard;
  int32_t synth = IndexOf(file);
  EXPECT_GE(synth, 0);
  if (synth < 0) return heard;
  MakeSong(0, 1);
  std::vector<uint32_t> ticks;
  for (int i = 0; i < kNotes; ++i) ticks.push_back(uint32_t(1 + i * 240));
  SetTrackNotes(0, ticks, 60, 120);
  SetSongEndTick(uint32_t(kNotes * 240));
  EXPECT_EQ(noErr, CreateInstrumentTable(1, kDeviceKindPlugin));
  InstrumentView strip(GetInstrumentRecord(0));
  strip.SetPort(0, kStripPort);
  strip.SetPartMask(1);
  EXPECT_FALSE(strip.InsertRack());
  RebuildInstrumentState();
  SetTrackOutput(kStripPort, 0, kDeviceKindPlugin);  // as the track's output menu sets it
  TrackEntryView track(gCurrentTrack);
  EXPECT_NE(0, track.Flags() & kTrackFlagPlaysInstrument) << "the track plays the strip's instrument";
  track.SetFlags(uint8_t(track.Flags() | kTrackFlagAudible));
  EXPECT_EQ(noErr, Save("strip.bysq"));

  std::string wav = session_.File("heard.wav");
  if (!ExamineInFirstRun({PluginInfoAt(synth)->uniqueId})) {
    ADD_FAILURE() << "the plug-in was never examined";
    return heard;
  }
  env["ZARIN_NULL_CAPTURE"] = wav;
  if (!program_.Start({Path("strip.bysq")}, env, session_.File("errors.txt")) ||
      !x.FindProgramWindow(kScreenWidth, kScreenHeight)) {
    ADD_FAILURE() << "the program did not start";
    return heard;
  }
  std::string shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return WindowOfKind(d, kEditorKind).visible; });
  x.Chord({"Control_L"}, "6");  // Window > Instruments
  shown = DumpUntil(program_, dumpFile, [](const std::string& d) {
    return WindowOfKind(d, kInstrumentWindowKind).visible && !DumpLines(d, "strippatch").empty();
  });
  std::vector<std::string> fields = DumpLines(shown, "strippatch");
  int f[4] = {};
  std::vector<int> first = Rectangle(shown, "item 428 1 "), second = Rectangle(shown, "item 428 2 ");
  if (fields.empty() || std::sscanf(fields.front().c_str(), "0 %d %d %d %d", &f[0], &f[1], &f[2], &f[3]) != 4 ||
      first.size() != 4u || second.size() != 4u || second[1] <= first[1]) {
    ADD_FAILURE() << "the strip's program field or the menu's items are not shown" << shown;
    return heard;
  }
  const int item = second[1] - first[1];
  // The program field's plug-in menu, held open: its first category (the only one, the
  // synthesisers') follows five commands and a separator; its submenu's first item is the
  // plug-in.
  const int h = (f[0] + f[2]) / 2, v = (f[1] + f[3]) / 2;
  const int pick = v + kMenuTop + 5 * item + kSeparatorHeight + item / 2;
  EXPECT_TRUE(x.ChooseFirstInSubmenu(h, v, h + 20, pick)) << "the strip's plug-in menu was not drawn";
  auto modified = [](const std::string& d) {
    std::vector<std::string> m = DumpLines(d, "modified");
    return !m.empty() && m[0] != "0";
  };
  EXPECT_FALSE(modified(shown)) << "the song was changed before the choice";
  const std::vector<int64_t> before = EngineLine(shown);
  shown = DumpUntil(program_, dumpFile, modified, 10);
  EXPECT_TRUE(modified(shown)) << "the placed plug-in did not mark the song changed";
  // Stopped, the engine is prepared for the instrument now played (a keyboard sounds it
  // before any Play), once.
  EXPECT_EQ(before.size(), 3u) << shown;
  std::pair<int64_t, int64_t> chosen = PreparationsOverIdlePasses(before.size() == 3u ? before[1] : 0, &shown);
  EXPECT_GE(chosen.first, 1) << "the engine was not prepared for the chosen instrument" << shown;
  EXPECT_EQ(chosen.second, chosen.first) << "the engine was prepared again while nothing changed" << shown;
  if (stopped == Stopped::kGoTo) {
    // The window dragged by its title bar to the screen's upper left, so that the menu opens
    // downwards from the click and its submenus to its right.
    const WindowLine strips = WindowOfKind(shown, kInstrumentWindowKind);
    x.Drag(strips.left + 100, strips.top - 8, 110, 30);
    shown = DumpUntil(program_, dumpFile, [&](const std::string& d) {
      const WindowLine w = WindowOfKind(d, kInstrumentWindowKind);
      return w.visible && w.top < strips.top - 100 && w.left < strips.left - 100;
    });
    // Strip 0's name, clicked with the right button, opens its contextual menu (left open); its
    // second item leads to where the strip goes.
    std::vector<int> name;
    for (const std::string& line : DumpLines(shown, "strip")) {
      std::istringstream in(line);
      std::vector<int> numbers;
      for (int n = 0; in >> n;) numbers.push_back(n);
      if (numbers.size() >= 27u && numbers[0] == 0) name.assign(numbers.begin() + 23, numbers.begin() + 27);
    }
    if (name.size() != 4u) {
      ADD_FAILURE() << "strip 0's name is not shown" << shown;
      return heard;
    }
    const int nh = (name[0] + name[2]) / 2, nv = (name[1] + name[3]) / 2;
    const int itemHeight = MenuItemHeight(shown);
    EXPECT_GT(itemHeight, 0) << shown;
    const int targets = MenuItemMiddle(itemHeight, nv, 1, 0);
    const std::vector<uint32_t> closed = x.Grab(0, targets, kScreenWidth, targets + 1);
    EXPECT_TRUE(x.PopUpDrag(nh, nv, nh, nv, kProgramWait, kMenuPixels, 3)) << "the strip's contextual menu was not drawn";
    // The menu's right edge on that row; its submenu opens there, its first item level with the
    // item. Pressed on the item and released inside the submenu's first item.
    const std::vector<uint32_t> open = x.Grab(0, targets, kScreenWidth, targets + 1);
    int right = -1;
    for (int px = 0; px < kScreenWidth && size_t(px) < std::min(open.size(), closed.size()); ++px)
      if (open[size_t(px)] != closed[size_t(px)]) right = px;
    EXPECT_GT(right, nh + 40) << "the menu's row was not found";
    x.Drag(nh + 20, targets, right + 40, targets);
    *why = DumpUntil(program_, dumpFile, [](const std::string& d) {
      for (const std::string& line : DumpLines(d, "strip"))
        if (line.rfind("1 ", 0) == 0) {
          std::istringstream in(line);
          int index = 0, volume = 0, pan = 0, flags = 0;
          return bool(in >> index >> volume >> pan >> flags) && (flags & kInstFlagSelected) != 0;
        }
      return false;
    });
    QuitDiscardingChanges(program_, x, dumpFile);
    return heard;
  }
  if (stopped == Stopped::kListen) {
    auto captured = [&] { return NullCaptureSoFar(wav); };
    zarin_test::WaitUntil([&] { return Peak(captured()) >= kHeard; }, 10, 100);
    heard = captured();
    *why = shown + zarin_test::ReadWholeFile(session_.File("errors.txt"));
    QuitDiscardingChanges(program_, x, dumpFile);
    return heard;
  }
  if (stopped == Stopped::kKey) {
    auto captured = [&] { return NullCaptureSoFar(wav); };
    const WindowLine keys = ShowKeyboard(program_.Dump(dumpFile));
    EXPECT_TRUE(keys.visible) << "no on-screen keyboard";
    EXPECT_LT(Peak(captured()), kHeard) << "the stopped song's notes were heard";
    const size_t atKey = captured().size();
    x.Drag(keys.left + 80, keys.top + 23, keys.left + 80, keys.top + 23, {}, 1.0);
    auto fromKey = [&] {
      std::vector<float> s = captured();
      return std::vector<float>(s.begin() + long(std::min(atKey, s.size())), s.end());
    };
    zarin_test::WaitUntil([&] { return Peak(fromKey()) >= kHeard; }, 10, 100);
    heard = fromKey();
    *why = shown + zarin_test::ReadWholeFile(session_.File("errors.txt"));
    QuitDiscardingChanges(program_, x, dumpFile);
    return heard;
  }

  std::string dump;
  heard = PlayAndQuit(wav, &dump);
  *why = shown + dump + zarin_test::ReadWholeFile(session_.File("errors.txt"));
  EXPECT_FALSE(heard.empty()) << "nothing captured" << *why;
  return heard;
}

TEST_F(PluginInstrumentPlay, ASynthesiserChosenInAnEmptyStripsMenuIsHeardThroughIt) {
  std::string why;
  std::vector<float> heard = ChooseInEmptyStripAndPlay("Kars-vst.so", &why);
  EXPECT_GT(Peak(heard), kHeard) << "the strip's synthesiser was not heard" << why;
}

// Stopped, the instrument window's strip sounds too: a key of the on-screen keyboard, played
// on the track of that instrument, is heard before any Play.
TEST_F(PluginInstrumentPlay, AKeyPlayedWhileStoppedSoundsThroughTheStripsSynthesiser) {
  std::string why;
  std::vector<float> heard = ChooseInEmptyStripAndPlay("Kars-vst.so", &why, Stopped::kKey);
  EXPECT_GT(Peak(heard), kHeard) << "the key was not heard through the strip's synthesiser while stopped" << why;
}

// An instrument whose first stereo output is silent and whose second plays a steady level: the
// strip that takes it gets an instrument for the second output, and that output is heard.
class MultiOutputInstrumentPlay : public PluginInstrumentPlay {
 protected:
  void SetUp() override {
    SetUpPlugins({ZARIN_TEST_MULTI_OUTPUT_PLUGIN});
    quietUntilPlay = false;  // its level plays while stopped
  }
  static std::string FixtureFile() {
    const std::string path = ZARIN_TEST_MULTI_OUTPUT_PLUGIN;
    return path.substr(path.rfind('/') + 1);
  }
};

TEST_F(MultiOutputInstrumentPlay, TheSecondOutputOfAnInstrumentChosenInAStripIsHeard) {
  std::string why;
  std::vector<float> heard = ChooseInEmptyStripAndPlay(FixtureFile(), &why);
  EXPECT_GT(Peak(heard), kHeard) << "the instrument's second output was not heard" << why;
}

// The go-to menus offer what the plug-in host adds: strip 0's "where it goes" lists the
// instrument of the synthesiser's second output, and choosing it selects that strip alone.
TEST_F(MultiOutputInstrumentPlay, TheStripsGoToMenuLeadsToItsSecondOutputsStrip) {
  std::string after;
  ChooseInEmptyStripAndPlay(FixtureFile(), &after, Stopped::kGoTo);
  int flags[2] = {-1, -1};
  for (const std::string& line : DumpLines(after, "strip")) {
    std::istringstream in(line);
    int index = 0, volume = 0, pan = 0, f = 0;
    if (in >> index >> volume >> pan >> f && index >= 0 && index < 2) flags[index] = f;
  }
  ASSERT_GE(flags[1], 0) << "no strip for the second output" << after;
  EXPECT_NE(0, flags[1] & kInstFlagSelected) << "the second output's strip was not gone to" << after;
  EXPECT_EQ(0, flags[0] & kInstFlagSelected) << "the strip gone from stays selected" << after;
}

// Stopped, the second output sounds too: it plays with its instrument while stopped (it was
// held silent with the song's audio tracks until Play).
TEST_F(MultiOutputInstrumentPlay, TheSecondOutputOfAnInstrumentSoundsWhileStopped) {
  std::string why;
  std::vector<float> heard = ChooseInEmptyStripAndPlay(FixtureFile(), &why, Stopped::kListen);
  EXPECT_GT(Peak(heard), kHeard) << "the instrument's second output was not heard while stopped" << why;
}

}  // namespace
