// The editor window of a real plug-in in a track's rack: a drag on a parameter's slider sets
// the parameter, records the gesture in the rack's automation and redraws the mixer's strips
// it touched, the Window menu lists the window by its title, a song saved with the window
// shown opens it again at its place, and the window goes with its plug-in; the processing
// dialog that shows the plug-in's window gives the transport's halt flag back.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/app_state.h"
#include "base/error_report_hooks.h"
#include "editors/automation/automation_points.h"
#include "editors/automation/parameter_recording.h"
#include "platform/dialogs/param_text.h"
#include "plugins/host/plugin_parameters.h"
#include "tests/platform/controls/ui_test_support.h"
#include "editors/automation/focused_plugin.h"
#include "editors/note_entry/keyboard_audition.h"
#include "editors/timeline/lane_values.h"
#include "toolkit/windows/editor_panes.h"
#include "platform/events/host_input.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_files.h"
#include "platform/quickdraw/screen.h"
#include "platform/windows/windows.h"
#include "plugins/host/audio_unit_listeners.h"
#include "plugins/host/editor_window_snapshots.h"
#include "plugins/host/generic_plugin_view.h"
#include "plugins/host/plugin_editor_windows.h"
#include "plugins/host/plugin_host_hooks.h"
#include "plugins/host/plugin_window_records.h"
#include "plugins/host/vst_host_callback.h"
#include "audio/engine/engine_channels.h"
#include "plugins/plugin_host_commands.h"
#include "song/documents/document_open.h"
#include "song/instruments/insert_rack_state.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/model/song_layout.h"
#include "song/undo/undo_exchange.h"
#include "song/undo/undo_steps.h"
#include "song/undo/undo_window_states.h"
#include "mixer/mixer_commands.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/transport_clock.h"
#include "song/events/time_selection.h"
#include "tests/plugins/racks/rack_plugin_fixture.h"
#include "tests/scoped_restore.h"
#include "tests/shell/dialogs/nib_dialog_script.h"
#include "tests/sequencer/transport/playing_engine_probe.h"

namespace {

using namespace rack_test;

class EditorWindowPluginTest : public RackStatePluginTest {
 protected:
  void PrepareScreen() override {
    // The screen's own blocks are made with the first window, before the handles are counted.
    ShutdownScreen();
    Rect bounds{40, 40, 80, 80};
    DisposeWindow(NewCWindow(nullptr, &bounds, reinterpret_cast<const unsigned char*>("\0"), false, 0, nullptr, true, 0));
  }
  void TearDown() override {
    RackStatePluginTest::TearDown();
    ShutdownScreen();  // the screen started with the first window; its blocks go before the leak count
  }
  static WindowRef WindowOf(PluginInstance* p) {
    PluginWindowRecord* record = GetPluginWindowRecord(FindPluginWindowOfInstance(p->id));
    return record ? record->window : nullptr;
  }
};

// A parameter that takes any value between 0 and 1 as it is given (not a switch or a list).
int32_t FindSmoothParameter(PluginInstance* p, int32_t rows) {
  for (int32_t i = 0; i < int32_t(p->parameterCount) && i < rows; ++i) {
    float before = GetPluginParameterChecked(p, i);
    SetPluginParameterChecked(p, i, 0.3f, kSetParameterNormal);
    bool low = std::fabs(GetPluginParameterChecked(p, i) - 0.3f) < 1e-4f;
    SetPluginParameterChecked(p, i, 0.7f, kSetParameterNormal);
    bool high = std::fabs(GetPluginParameterChecked(p, i) - 0.7f) < 1e-4f;
    SetPluginParameterChecked(p, i, before, kSetParameterNormal);
    if (low && high) return i;
  }
  return -1;
}

Point GlobalOf(WindowRef w, Point local) {
  SetPortWindowPort(w);
  LocalToGlobal(&local);
  return local;
}

TEST_F(EditorWindowPluginTest, ADragOnASliderSetsTheParameterAndRecordsTheGesture) {
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(nullptr, p);
  ASSERT_EQ(noErr, OpenPluginEditorWindow(p));
  WindowRef w = WindowOf(p);
  ASSERT_NE(nullptr, w);
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(noErr, OpenPluginEditorWindow(p));
  EXPECT_EQ(1, CountPluginEditorWindows()) << "opening again shows the same window";

  Rect port{};
  GetWindowPortBounds(w, &port);
  int32_t index = FindSmoothParameter(p, GenericViewRowsPerPage(port));
  ASSERT_GE(index, 0) << "no parameter of the plug-in takes values freely";
  Rect track = GenericViewSliderRect(port, index);
  int16_t middle = int16_t((track.top + track.bottom) / 2);
  Point from{middle, int16_t(track.left + (track.right - track.left) / 5)};
  Point to{middle, int16_t(track.left + (track.right - track.left) * 4 / 5)};
  ASSERT_EQ(noErr, PostHostMouseEvent(kEventMouseDown, GlobalOf(w, from), 1, 0));
  ASSERT_EQ(noErr, PostHostMouseEvent(kEventMouseMoved, GlobalOf(w, to), 1, 0));
  ASSERT_EQ(noErr, PostHostMouseEvent(kEventMouseUp, GlobalOf(w, to), 1, 0));
  // The mixer's redraw range: emptied as the gesture begins, its strips redrawn as it ends.
  static std::string rangeCalls;
  rangeCalls.clear();
  auto savedReset = gAudioUnitListenerHooks.resetMixerRedrawRange;
  auto savedRedraw = gPluginHostHooks.redrawMixerRange;
  gAudioUnitListenerHooks.resetMixerRedrawRange = [] { rangeCalls += 'r'; };
  gPluginHostHooks.redrawMixerRange = [] { rangeCalls += 'd'; };
  PluginWindowClick(FindPluginWindowRecord(w), from.h, from.v);
  gAudioUnitListenerHooks.resetMixerRedrawRange = savedReset;
  gPluginHostHooks.redrawMixerRange = savedRedraw;
  ASSERT_FALSE(rangeCalls.empty());
  EXPECT_EQ('r', rangeCalls.front()) << rangeCalls;
  EXPECT_EQ('d', rangeCalls.back()) << rangeCalls;
  float wanted = float(to.h - track.left) / float(track.right - track.left - 1);
  EXPECT_NEAR(wanted, GetPluginParameterChecked(p, index), 1e-4f);
  EXPECT_NE(0, p->changeFlags & 1) << "the mixer redraws the strip";

  Handle list = GetRackAutomationList(TrackRack(0));
  ASSERT_TRUE(list);
  bool recorded = false;
  for (int32_t i = 0, end = PointListEndIndex(list); i < end; ++i) {
    AutomationPoint point;
    std::memcpy(point.bytes, PointRecordAt(list, i), sizeof point.bytes);
    if (point.Target() == index && point.PluginIndex() == 0 && std::fabs(point.Value() - wanted) < 1e-4f) recorded = true;
  }
  EXPECT_TRUE(recorded) << "the gesture's value is a point of the rack's automation";

  SelectWindow(w);
  EXPECT_TRUE(PassKeyToPluginWindow('1', nullptr)) << "the front plug-in window takes its keys";
  HideWindow(w);
  EXPECT_FALSE(PassKeyToPluginWindow('1', nullptr)) << "no plug-in window in front";
}

// A control the user moves in the plug-in's own editor reaches the host as the plug-in's
// automate call: the song is changed, and the value the plug-in answers for the parameter (not
// the one the call passes, which some plug-ins pass outside 0..1) goes into the rack's
// automation. While the song plays it is a point at the song's position; with the song
// standing no point is added, and a parameter with points has the one Play reads from take
// the value. The same call from inside a render records nothing.
TEST_F(EditorWindowPluginTest, AChangeInThePluginsOwnEditorMarksTheSongAndIsRecorded) {
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(nullptr, p);
  int32_t index = FindSmoothParameter(p, int32_t(p->parameterCount));
  ASSERT_GE(index, 0) << "no parameter of the plug-in takes values freely";
  auto values = [&] {
    std::vector<float> found;
    Handle list = GetRackAutomationList(TrackRack(0));
    for (int32_t i = 0, end = list ? PointListEndIndex(list) : 0; i < end; ++i) {
      AutomationPoint point;
      std::memcpy(point.bytes, PointRecordAt(list, i), sizeof point.bytes);
      if (point.Target() == index && point.PluginIndex() == 0) found.push_back(point.Value());
    }
    return found;
  };
  auto turn = [&](float value) {
    p->effect->setParameter(p->effect, index, value);
    return HandleAudioMasterCall(p->effect, kAudioMasterAutomate, index, 0, nullptr, -0.9f);
  };
  gSongModified = 0;
  EXPECT_EQ(1, turn(0.625f));
  EXPECT_EQ(1, gSongModified) << "the change asks to be saved";
  EXPECT_NE(0, p->changeFlags & 1) << "the mixer redraws the strip";
  EXPECT_TRUE(values().empty()) << "a change with the song standing adds no point";

  // The song at its third beat, playing, then standing there.
  gTransportClock.songTick.store(960);
  const zarin_test::AtScopeEnd atStart([] { gTransportClock.songTick.store(0); });
  {
    PlayingEngineProbe playing(960);
    ASSERT_TRUE(playing.Playing());
    EXPECT_EQ(1, turn(0.25f));
  }
  std::vector<float> played = values();
  ASSERT_EQ(2u, played.size()) << "played, the value is a point at the position, after one at the start";
  for (float v : played) EXPECT_NEAR(0.25f, v, 1e-4f) << "the plug-in's own value is recorded";

  EXPECT_EQ(1, turn(0.75f));
  std::vector<float> held = values();
  ASSERT_EQ(2u, held.size()) << "standing, no point is added";
  EXPECT_NEAR(0.25f, held.front(), 1e-4f) << "the point at the start keeps its value";
  EXPECT_NEAR(0.75f, held.back(), 1e-4f) << "the point Play reads from at the position takes the value";

  EngineChannel channel{};
  gSongModified = 0;
  StorePluginRenderChannel(&channel);
  EXPECT_EQ(1, HandleAudioMasterCall(p->effect, kAudioMasterAutomate, index, 0, nullptr, 0.5f));
  StorePluginRenderChannel(nullptr);
  EXPECT_EQ(held, values()) << "nothing is recorded inside a render";
}

// A plug-in of the tests' own whose message thread, from its opening on, keeps moving its
// parameter 0 and calling the host about it: automate, a display update, a window size and the
// end of the edit (fixture_effect.cpp, FIXTURE_THREAD_CALLS).
class ThreadCallsPluginTest : public EditorWindowPluginTest {
 protected:
  const char* Effect() const override { return ZARIN_TEST_THREAD_PLUGIN; }
  // The rounds of calls the plug-in's thread has made.
  unsigned Rounds() {
    if (!rounds_) {
      void* module = dlopen(PluginInfoAt(index_)->path, RTLD_NOW | RTLD_NOLOAD);
      if (module) rounds_ = reinterpret_cast<unsigned (*)()>(dlsym(module, "FixtureThreadRounds"));
      if (module) dlclose(module);
    }
    return rounds_ ? rounds_() : 0;
  }
  // Waits (bounded) until the thread made more rounds of calls.
  bool MoreRounds(unsigned more) {
    const unsigned from = Rounds();
    return zarin_test::WaitUntil([&] { return Rounds() >= from + more; }, 10.0);
  }
  unsigned (*rounds_)() = nullptr;
};

// What the calls from the plug-in's own thread change belongs to the main thread: nothing of
// it changes until the idle pass handles them there. Then the song is marked changed, the
// strip redrawn, the edited parameter's point takes the value, the editor's window takes the
// size and the mixer is redrawn. With the thread calling on, the main thread's own edits of
// the rack's automation and its idle passes go on beside it (under the sanitizers, a handle
// the two threads both moved shows).
TEST_F(ThreadCallsPluginTest, CallsFromThePluginsOwnThreadAreHandledOnTheMainThread) {
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(nullptr, p);
  Handle rack = TrackRack(0);
  // A point of parameter 0 at a value the plug-in's ramp (hundredths) never takes.
  ASSERT_EQ(noErr, RecordRackParameterPoint(rack, 0, 0.505f, 0, 0, false, false));
  Rect bounds{40, 40, 140, 140};
  static const unsigned char kTitle[] = {6, 'E', 'd', 'i', 't', 'o', 'r'};
  p->editorWindow = NewCWindow(nullptr, &bounds, kTitle, true, 0, reinterpret_cast<WindowRef>(-1), true, 0);
  ASSERT_NE(nullptr, p->editorWindow);
  static int32_t mixerRedraws = 0;
  const auto savedRedraw = gPluginHostHooks.redrawMixerRange;
  gPluginHostHooks.redrawMixerRange = [] { ++mixerRedraws; };
  const zarin_test::AtScopeEnd restore([&] { gPluginHostHooks.redrawMixerRange = savedRedraw; });
  auto pointValue = [&] {
    Handle list = GetRackAutomationList(rack);
    for (int32_t i = 0, end = list ? PointListEndIndex(list) : 0; i < end; ++i) {
      AutomationPoint point;
      std::memcpy(point.bytes, PointRecordAt(list, i), sizeof point.bytes);
      if (point.Target() == 0 && point.PluginIndex() == 0) return point.Value();
    }
    return -1.0f;
  };

  RunDeferredPluginIdle();
  gSongModified = 0;
  p->changeFlags = 0;
  p->editorBounds = Rect{10, 20, 0, 0};
  mixerRedraws = 0;
  const float before = pointValue();
  ASSERT_TRUE(MoreRounds(20)) << "the plug-in's thread made no calls";
  EXPECT_EQ(0, gSongModified) << "the song was changed off the main thread";
  EXPECT_EQ(0, p->changeFlags & 1);
  EXPECT_EQ(before, pointValue()) << "the rack's automation was edited off the main thread";
  EXPECT_EQ(0, p->editorBounds.bottom) << "the window was sized off the main thread";
  EXPECT_EQ(0, mixerRedraws) << "the mixer was redrawn off the main thread";

  RunDeferredPluginIdle();
  EXPECT_EQ(1, gSongModified) << "the idle pass took the plug-in's change";
  EXPECT_NE(0, p->changeFlags & 1);
  EXPECT_NE(before, pointValue()) << "the point Play reads from took the plug-in's value";
  EXPECT_EQ(10 + 240, p->editorBounds.bottom);
  EXPECT_EQ(20 + 320, p->editorBounds.right);
  Rect content;
  GetWindowBounds(p->editorWindow, kWindowContentRgn, &content);
  EXPECT_EQ(320, content.right - content.left);
  EXPECT_GT(mixerRedraws, 0);

  // The main thread edits the rack's list (parameter 1, a point a tick, the list growing) and
  // runs its idle passes while the plug-in's thread goes on calling.
  const unsigned from = Rounds();
  for (int32_t tick = 1; tick <= 400 || Rounds() < from + 50; ++tick) {
    ASSERT_EQ(noErr, RecordRackParameterPoint(rack, tick * 10, float(tick % 100) / 100.0f, 0, 1, false, false));
    RunDeferredPluginIdle();
    if (tick > 100000) break;
  }
  EXPECT_GE(Rounds(), from + 50);
}

// Moves made in the plug-in's window from its own thread while the song plays are recorded as
// they were made: a ramp of values, each kept for the idle pass, each a point at the position
// the song had reached with the value the call passed, not the one the plug-in has by then.
TEST_F(ThreadCallsPluginTest, ARampMadeOnThePluginsThreadWhileTheSongPlaysIsRecordedAsMade) {
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(nullptr, p);
  Handle rack = TrackRack(0);
  constexpr int32_t kIndex = 1;  // a parameter the plug-in's own thread leaves at its value
  const float own = GetPluginParameterChecked(p, kIndex);
  const std::vector<float> ramp = {0.30f, 0.35f, 0.40f, 0.45f, 0.50f, 0.55f};
  const zarin_test::AtScopeEnd atStart([] { gTransportClock.songTick.store(0); });
  {
    PlayingEngineProbe playing(960);
    ASSERT_TRUE(playing.Playing());
    for (size_t k = 0; k < ramp.size(); ++k) {
      gTransportClock.songTick.store(960 + int32_t(k) * 240);
      std::thread thread([&] { HandleAudioMasterCall(p->effect, kAudioMasterAutomate, kIndex, 0, nullptr, ramp[k]); });
      thread.join();
      RunDeferredPluginIdle();
    }
  }
  std::vector<float> recorded;
  Handle list = GetRackAutomationList(rack);
  for (int32_t i = 0, end = list ? PointListEndIndex(list) : 0; i < end; ++i) {
    AutomationPoint point;
    std::memcpy(point.bytes, PointRecordAt(list, i), sizeof point.bytes);
    if (point.Target() == kIndex && point.PluginIndex() == 0 && point.Time() > 0) recorded.push_back(point.Value());
  }
  ASSERT_EQ(ramp.size(), recorded.size()) << "a point for each move, where the song was";
  for (size_t k = 0; k < ramp.size(); ++k)
    EXPECT_NEAR(ramp[k], recorded[k], 1e-4f) << "move " << k << " (the plug-in holds " << own << ")";
}

// A plug-in's thread that asks again and again for a display update, a window size and the
// end of an edit before the idle pass comes (many do on every round of their own thread) does
// not take the room that a move it makes after them needs: the move is recorded.
TEST_F(ThreadCallsPluginTest, RequestsRepeatedBeforeTheIdlePassLeaveRoomForAMove) {
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(nullptr, p);
  Rect bounds{40, 40, 140, 140};
  static const unsigned char kTitle[] = {6, 'E', 'd', 'i', 't', 'o', 'r'};
  p->editorWindow = NewCWindow(nullptr, &bounds, kTitle, true, 0, reinterpret_cast<WindowRef>(-1), true, 0);
  ASSERT_NE(nullptr, p->editorWindow);
  constexpr int32_t kIndex = 1;  // a parameter the plug-in's own thread leaves alone
  const zarin_test::AtScopeEnd atStart([] { gTransportClock.songTick.store(0); });
  {
    PlayingEngineProbe playing(960);
    ASSERT_TRUE(playing.Playing());
    gTransportClock.songTick.store(960);
    RunDeferredPluginIdle();
    std::thread thread([&] {
      for (int32_t round = 0; round < 600; ++round) {
        HandleAudioMasterCall(p->effect, kAudioMasterUpdateDisplay, 0, 0, nullptr, 0.0f);
        HandleAudioMasterCall(p->effect, kAudioMasterSizeWindow, 300 + round % 7, 200, nullptr, 0.0f);
        HandleAudioMasterCall(p->effect, kAudioMasterEndEdit, 0, 0, nullptr, 0.0f);
      }
      HandleAudioMasterCall(p->effect, kAudioMasterAutomate, kIndex, 0, nullptr, 0.45f);
    });
    thread.join();
    RunDeferredPluginIdle();
  }
  std::vector<float> recorded;
  Handle list = GetRackAutomationList(TrackRack(0));
  for (int32_t i = 0, end = list ? PointListEndIndex(list) : 0; i < end; ++i) {
    AutomationPoint point;
    std::memcpy(point.bytes, PointRecordAt(list, i), sizeof point.bytes);
    if (point.Target() == kIndex && point.PluginIndex() == 0 && point.Time() > 0) recorded.push_back(point.Value());
  }
  ASSERT_EQ(1u, recorded.size()) << "the move after the repeated requests is recorded";
  EXPECT_NEAR(0.45f, recorded[0], 1e-4f);
}

// A plug-in's thread that moves one parameter thousands of times while no idle pass comes (a
// main thread held up elsewhere) does not fill the room its calls wait in: a move of another
// parameter and a window size asked after the flood are still taken by the pass, and the
// flooded parameter's last point holds the last value it moved to, where the song was then.
TEST_F(EditorWindowPluginTest, AFloodOfOneParametersMovesLeavesRoomForTheRest) {
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(nullptr, p);
  const int32_t flooded = FindSmoothParameter(p, int32_t(p->parameterCount));
  ASSERT_GE(flooded, 0) << "no parameter of the plug-in takes values freely";
  const int32_t other = flooded + 1;  // its move records the value it passes
  ASSERT_LT(other, int32_t(p->parameterCount));
  Rect bounds{40, 40, 140, 140};
  static const unsigned char kTitle[] = {6, 'E', 'd', 'i', 't', 'o', 'r'};
  p->editorWindow = NewCWindow(nullptr, &bounds, kTitle, true, 0, reinterpret_cast<WindowRef>(-1), true, 0);
  ASSERT_NE(nullptr, p->editorWindow);
  constexpr int32_t kMoves = 5000, kFirstTick = 960;
  const float last = float(kMoves - 1) / kMoves;
  const zarin_test::AtScopeEnd atStart([] { gTransportClock.songTick.store(0); });
  {
    PlayingEngineProbe playing(kFirstTick);
    ASSERT_TRUE(playing.Playing());
    gTransportClock.songTick.store(kFirstTick);
    RunDeferredPluginIdle();
    p->editorBounds = Rect{10, 20, 0, 0};
    std::thread thread([&] {
      for (int32_t n = 0; n < kMoves; ++n) {  // a ramp, a tick a move
        gTransportClock.songTick.store(uint32_t(kFirstTick + n));
        HandleAudioMasterCall(p->effect, kAudioMasterAutomate, flooded, 0, nullptr, float(n) / kMoves);
      }
      HandleAudioMasterCall(p->effect, kAudioMasterAutomate, other, 0, nullptr, 0.45f);
      HandleAudioMasterCall(p->effect, kAudioMasterSizeWindow, 300, 200, nullptr, 0.0f);
    });
    thread.join();
    RunDeferredPluginIdle();
  }
  auto pointsOf = [&](int32_t parameter) {
    std::vector<AutomationPoint> found;
    Handle list = GetRackAutomationList(TrackRack(0));
    for (int32_t i = 0, end = list ? PointListEndIndex(list) : 0; i < end; ++i) {
      AutomationPoint point;
      std::memcpy(point.bytes, PointRecordAt(list, i), sizeof point.bytes);
      if (point.Target() == parameter && point.PluginIndex() == 0 && point.Time() > 0) found.push_back(point);
    }
    return found;
  };
  const std::vector<AutomationPoint> others = pointsOf(other);
  ASSERT_EQ(1u, others.size()) << "the other parameter's move after the flood is recorded";
  EXPECT_NEAR(0.45f, others[0].Value(), 1e-4f);
  EXPECT_EQ(10 + 200, p->editorBounds.bottom) << "the size asked after the flood is taken";
  EXPECT_EQ(20 + 300, p->editorBounds.right);
  const std::vector<AutomationPoint> moves = pointsOf(flooded);
  ASSERT_FALSE(moves.empty());
  const auto latest = std::max_element(moves.begin(), moves.end(),
                                       [](const AutomationPoint& a, const AutomationPoint& b) { return a.Time() < b.Time(); });
  EXPECT_NEAR(last, latest->Value(), 1e-4f) << "the flooded parameter ends at its last move";
  DisposeWindow(p->editorWindow);
  p->editorWindow = nullptr;
}

// A move the idle pass comes to late (the calls of a busy plug-in's thread before it, a main
// thread held up) is recorded where the song was when the move was made, not where the song
// has got to by then: two moves made a beat apart and handled by one later pass are two points
// a beat apart, each at the place a move made there and handled at once takes.
TEST_F(ThreadCallsPluginTest, AMoveTheIdlePassComesToLateIsRecordedWhereTheSongWas) {
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(nullptr, p);
  Handle rack = TrackRack(0);
  constexpr int32_t kLate = 1, kAtOnce = 2;  // parameters the plug-in's own thread leaves alone
  const zarin_test::AtScopeEnd atStart([] { gTransportClock.songTick.store(0); });
  auto pointsOf = [&](int32_t parameter) {
    std::vector<AutomationPoint> found;
    Handle list = GetRackAutomationList(rack);
    for (int32_t i = 0, end = list ? PointListEndIndex(list) : 0; i < end; ++i) {
      AutomationPoint point;
      std::memcpy(point.bytes, PointRecordAt(list, i), sizeof point.bytes);
      if (point.Target() == parameter && point.PluginIndex() == 0 && point.Time() > 0) found.push_back(point);
    }
    return found;
  };
  {
    PlayingEngineProbe playing(960);
    ASSERT_TRUE(playing.Playing());
    RunDeferredPluginIdle();
    // Handled at once on the main thread: the places of the song at its third and fourth beat.
    for (int32_t tick : {960, 1200}) {
      gTransportClock.songTick.store(uint32_t(tick));
      HandleAudioMasterCall(p->effect, kAudioMasterAutomate, kAtOnce, 0, nullptr, 0.5f);
    }
    // Made on the plug-in's thread there, handled by one pass a beat later.
    const float made[] = {0.30f, 0.60f};
    for (int32_t k = 0; k < 2; ++k) {
      gTransportClock.songTick.store(uint32_t(960 + 240 * k));
      std::thread thread([&] { HandleAudioMasterCall(p->effect, kAudioMasterAutomate, kLate, 0, nullptr, made[k]); });
      thread.join();
    }
    gTransportClock.songTick.store(1440);
    RunDeferredPluginIdle();
  }
  const std::vector<AutomationPoint> atOnce = pointsOf(kAtOnce), late = pointsOf(kLate);
  ASSERT_EQ(2u, atOnce.size());
  ASSERT_EQ(2u, late.size()) << "a point for each move";
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(atOnce[k].Time(), late[k].Time()) << "move " << k << " is placed where the song was when it was made";
    EXPECT_NEAR(k == 0 ? 0.30f : 0.60f, late[k].Value(), 1e-4f) << "move " << k;
  }
}

std::string gAlertText;  // what the alerts said, read back instead of shown

// A value set in a plug-in's own editor (the automate call of a plug-in, a component's view)
// changes the song also when no point records it, so closing asks to save it. With the song
// standing, a parameter with points has the point Play reads from take the value and the
// engine's copy of the list refreshed: when the engine keeps that copy (its lock stays taken),
// Play would take the value back, and the idle pass after the plug-in's call says so.
TEST_F(EditorWindowPluginTest, AValueSetInAPlugInsEditorChangesTheSongAndAHoldTheEngineMissesIsReported) {
  SInt16 resources = -1;
  ASSERT_EQ(noErr, OpenAppResourceFile(ZARIN_TEST_APP_RESOURCES, &resources));  // the message's text
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(nullptr, p);
  int32_t index = FindSmoothParameter(p, int32_t(p->parameterCount));
  ASSERT_GE(index, 0) << "no parameter of the plug-in takes values freely";
  gSongModified = 0;
  EXPECT_EQ(noErr, RecordEditorParameterChange(0.4f, p, index));
  EXPECT_EQ(1, gSongModified) << "a change without points is lost at close";

  Handle rack = TrackRack(0);
  ASSERT_EQ(noErr, RecordRackParameterPoint(rack, 0, 0.2f, 0, index, false, false));
  EngineChannel* channel = nullptr;
  ASSERT_EQ(0, ClaimEngineChannel(&channel));
  channel->id = 41;
  SetRackEngineChannelId(rack, 41);
  channel->automationLock.store(1);  // the engine does not let go of its copy
  const auto savedAlerts = gErrorReportHooks;
  gErrorReportHooks.showCautionAlert = [](int16_t) -> int16_t {
    gAlertText += ui_test::FromPString(GetParamText(0));
    return 1;
  };
  const uint16_t background = gAppState[3];
  gAppState[3] = 0;  // in front: the alert is shown, not posted
  gAlertText.clear();
  gSongModified = 0;
  p->effect->setParameter(p->effect, index, 0.6f);
  EXPECT_EQ(1, HandleAudioMasterCall(p->effect, kAudioMasterAutomate, index, 0, nullptr, 0.6f));
  EXPECT_EQ(1, gSongModified);
  EXPECT_EQ("", gAlertText) << "no alert inside the plug-in's call";
  RunDeferredPluginIdle();
  EXPECT_NE(std::string::npos, gAlertText.find("Play takes it back")) << gAlertText;
  gAlertText.clear();
  RunDeferredPluginIdle();
  EXPECT_EQ("", gAlertText) << "reported once";
  channel->automationLock.store(0);
  EXPECT_EQ(noErr, RecordEditorParameterChange(0.6f, p, index)) << "the engine lets go: the value plays";
  gErrorReportHooks = savedAlerts;
  gAppState[3] = background;
  SetRackEngineChannelId(rack, 0);
  if (channel->automation) DisposeHandle(channel->automation);
  ReleaseEngineChannels();
  CloseResFile(resources);
}

// A window too low for every parameter shows them a page at a time: the header's arrow turns
// the page, the sliders then set the parameters of that page, and the page goes with the
// rack's saved state.
TEST_F(EditorWindowPluginTest, TheArrowsTurnThePageAndTheRackKeepsIt) {
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(nullptr, p);
  ASSERT_GT(p->parameterCount, 3u);
  ASSERT_EQ(noErr, OpenPluginEditorWindow(p));
  WindowRef w = WindowOf(p);
  SizeWindow(w, 440, 22 + 3 * 22, false);
  Rect port{};
  GetWindowPortBounds(w, &port);
  ASSERT_EQ(3, GenericViewRowsPerPage(port));
  uint32_t record = FindPluginWindowRecord(w);
  Rect back = GenericViewArrowRect(port, false), forward = GenericViewArrowRect(port, true);
  PluginWindowClick(record, int16_t((back.left + back.right) / 2), int16_t((back.top + back.bottom) / 2));
  EXPECT_EQ(0, GetPluginWindowRecord(record)->page) << "no page before the first";
  PluginWindowClick(record, int16_t((forward.left + forward.right) / 2), int16_t((forward.top + forward.bottom) / 2));
  EXPECT_EQ(1, GetPluginWindowRecord(record)->page);

  std::vector<float> before = Parameters(p);
  Rect track = GenericViewSliderRect(port, 0);
  PluginWindowClick(record, track.left, int16_t((track.top + track.bottom) / 2));
  std::vector<float> after = Parameters(p);
  for (size_t i = 0; i < before.size(); ++i)
    if (i != 3) { EXPECT_EQ(before[i], after[i]) << "parameter " << i << " is not on the row clicked"; }
  EXPECT_NE(before[3], after[3]) << "the first row of the second page is parameter 3";

  Handle state = SaveInsertRackState(TrackRack(0));
  ASSERT_TRUE(state);
  EXPECT_EQ(1, ReadI16BE(reinterpret_cast<uint8_t*>(*state) + GetRackStateRecord(state, 0) + kRackPluginWindowB));
  DisposeInsertRackState(&state);
}

// The Window menu lists the window from item 20, titled by the track and the plug-in, with
// the characters the menu would take as commands left out.
// The processing dialog gives the transport's halt flag back as it found it: a preview that
// could not start (it halts the ticks) would otherwise refuse every later Play.
TEST_F(EditorWindowPluginTest, TheProcessingDialogGivesTheTransportsHaltFlagBack) {
  SInt16 resources = -1;
  ASSERT_EQ(noErr, OpenAppResourceFile(ZARIN_TEST_APP_RESOURCES, &resources));  // the dialog's nib
  ASSERT_NE(nullptr, MakeRackWithEffect());
  SelectOnlyTrack(0);
  gTimeSelection.start.tick = 1;
  gTimeSelection.end.tick = 1921;
  for (bool halted : {false, true}) {
    SCOPED_TRACE(halted);
    if (halted) HaltSequencerTicks();
    else gTransportClock.flags.fetch_and(~kClockFlagHalted);
    // Inside the dialog the flag turns over: set as a failed preview start leaves it, or
    // cleared as a preview's stop leaves it.
    nib_steps::RunWithSteps({[halted](WindowRef) {
                               if (halted) gTransportClock.flags.fetch_and(~kClockFlagHalted);
                               else HaltSequencerTicks();
                             },
                             nib_steps::Press(nib_steps::kCancel)},
                            [&] { RunMixerPluginDialog(index_, 0, 0, 16); });  // Cancel: no edit
    EXPECT_EQ(halted, (gTransportClock.flags.load() & kClockFlagHalted) != 0);
  }
  gTransportClock.flags.fetch_and(~kClockFlagHalted);
  CloseResFile(resources);
}

TEST_F(EditorWindowPluginTest, TheWindowMenuListsTheWindowByTrackAndPlugin) {
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(nullptr, p);
  SetCurrentTrackIndex(0);
  const char kName[] = "Bass (d/i)!";
  std::memset(gCurrentTrack + kTrackName, ' ', kTrackNameLength);
  std::memcpy(gCurrentTrack + kTrackName, kName, sizeof kName - 1);
  ASSERT_EQ(noErr, OpenPluginEditorWindow(p));
  Str255 title;
  GetWTitle(WindowOf(p), title);
  std::string shown(reinterpret_cast<char*>(title + 1), title[0]);
  EXPECT_EQ(0u, shown.rfind("Bass (d/i)!:", 0)) << shown;
  MenuRef menu = NewMenu(400, reinterpret_cast<const unsigned char*>("\x06Window"));
  BuildPluginWindowsMenu(menu, 18);
  ASSERT_EQ(kFirstPluginWindowItem, CountMenuItems(menu));
  Str255 item;
  GetMenuItemText(menu, kFirstPluginWindowItem, item);
  std::string listed(reinterpret_cast<char*>(item + 1), item[0]);
  EXPECT_EQ(0u, listed.rfind("Bass di:", 0)) << listed;
  EXPECT_EQ(std::string::npos, listed.find_first_of("()!/")) << listed;
  DisposeMenu(menu);
}

void ExpectFrame(WindowRef w, int16_t top, int16_t left, int16_t height, int16_t width) {
  Rect content{};
  GetWindowBounds(w, kWindowContentRgn, &content);
  EXPECT_EQ(top, content.top);
  EXPECT_EQ(left, content.left);
  EXPECT_EQ(height, content.bottom - content.top);
  EXPECT_EQ(width, content.right - content.left);
}

// Saved with its window shown, the song opens the window again at its place and size; saved
// with the window hidden, it keeps the frame for the next opening but shows nothing.
TEST_F(EditorWindowPluginTest, ASavedSongOpensTheWindowAgainAtItsPlace) {
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(nullptr, p);
  ASSERT_EQ(noErr, OpenPluginEditorWindow(p));
  WindowRef w = WindowOf(p);
  MoveWindow(w, 310, 170, false);
  SizeWindow(w, 520, 240, false);
  ASSERT_EQ(noErr, Save("framed.bysq"));
  CloseSongDocument();
  EXPECT_EQ(0, CountPluginEditorWindows()) << "the window went with its plug-in";
  ASSERT_EQ(noErr, Open("framed.bysq"));
  PluginInstance* back = RackPlugin(TrackRack(0));
  ASSERT_NE(nullptr, back);
  ASSERT_NE(nullptr, WindowOf(back));
  EXPECT_TRUE(IsWindowVisible(WindowOf(back)));
  ExpectFrame(WindowOf(back), 170, 310, 240, 520);

  MoveWindow(WindowOf(back), 250, 140, false);
  HideWindow(WindowOf(back));
  ASSERT_EQ(noErr, Save("framed.bysq"));
  CloseSongDocument();
  ASSERT_EQ(noErr, Open("framed.bysq"));
  back = RackPlugin(TrackRack(0));
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(0, CountPluginEditorWindows()) << "a hidden window is not opened with its song";
  ASSERT_EQ(noErr, OpenPluginEditorWindow(back));
  ExpectFrame(WindowOf(back), 140, 250, 240, 520);
}

// An undo step keeps which editor windows are shown: Undo gives the window back as it was when
// the step was made, Redo as it was before the Undo.
TEST_F(EditorWindowPluginTest, UndoAndRedoGiveTheWindowsShownStateBack) {
  gUndoWindowStateHooks.keepPluginWindowStates = KeepPluginWindowStates;
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(nullptr, p);
  ASSERT_EQ(noErr, OpenPluginEditorWindow(p));
  WindowRef w = WindowOf(p);
  ASSERT_EQ(1, RunUndoableEdit([](void*) -> int32_t { return 1; }));
  SetCurrentUndoKind(kUndoKindEdit);
  HideWindow(w);
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_TRUE(IsWindowVisible(w)) << "shown as when the step was made";
  ASSERT_EQ(noErr, RedoEdit());
  EXPECT_FALSE(IsWindowVisible(w)) << "hidden as before the Undo";
  gUndoWindowStateHooks.keepPluginWindowStates = nullptr;
}

// Taking the plug-in out of its rack closes its window.
TEST_F(EditorWindowPluginTest, RemovingThePluginClosesItsWindow) {
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(nullptr, p);
  ASSERT_EQ(noErr, OpenPluginEditorWindow(p));
  WindowRef w = WindowOf(p);
  Handle rack = TrackRack(0);
  int32_t closed = 0;
  SetRackChainHead(rack, RemoveChainPlugin(GetRackChainHead(rack), &closed, 0, 0));
  EXPECT_EQ(0, CountPluginEditorWindows());
  EXPECT_FALSE(IsValidWindowPtr(w));
}

// A press on the left column of the plug-in parameter lane opens the editor window of the
// lane's plug-in (the first of the track's rack here) when the plug-in has no editor of its
// own; in a note view the same press auditions instead, and opens nothing.
TEST_F(EditorWindowPluginTest, APressOnThePluginLanesLeftColumnOpensTheLanePluginsWindow) {
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(nullptr, p);
  ASSERT_EQ(p, GetFocusedPluginObject());
  const uint16_t savedFlags = p->stateFlags;
  const int16_t savedMode = gCurrentViewMode;
  const struct {
    const char* what;
    int16_t viewMode;
    uint16_t editorFlags;
    bool opens;
  } cases[] = {
      {"the note view", 0, 0, false},
      {"a plug-in with its own editor", kLanePluginParameter + kLaneViewModeOffset, kPluginStateHasEditor, false},
      {"a plug-in without one", kLanePluginParameter + kLaneViewModeOffset, 0, true},
  };
  for (const auto& c : cases) {
    p->stateFlags = uint16_t((savedFlags & ~(kPluginStateHasEditor | kPluginStateEditorOpen)) | c.editorFlags);
    gCurrentViewMode = c.viewMode;
    TrackKeyboardAudition(100);
    WindowRef w = WindowOf(p);
    EXPECT_EQ(c.opens, w != nullptr && IsWindowVisible(w)) << c.what;
  }
  gCurrentViewMode = savedMode;
  p->stateFlags = savedFlags;
}

}  // namespace

namespace {

// Looking for the plug-ins again closes every editor's view for the scan and hides its window
// where it stands; afterwards the windows that were shown open again, the same windows at the
// same place, and one the user had hidden stays hidden.
TEST_F(EditorWindowPluginTest, ARescanClosesTheViewsAndOpensThemAgainInTheirWindows) {
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(nullptr, p);
  ASSERT_EQ(noErr, OpenPluginEditorWindow(p));
  WindowRef w = WindowOf(p);
  Point position{}, size{};
  bool shown = false;
  ASSERT_TRUE(GetPluginWindowFrame(p, &position, &size, &shown));
  for (bool userShown : {true, false}) {
    if (!userShown) HideWindow(w);
    Handle states = CloseEditorViewsForRescan();
    PluginWindowRecord* record = GetPluginWindowRecord(FindPluginWindowOfInstance(p->id));
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(0, record->viewOpen) << userShown;
    EXPECT_FALSE(IsWindowVisible(w)) << "hidden while the plug-ins are looked for";
    RestoreEditorWindows(states);
    if (states) DisposeHandle(states);
    EXPECT_EQ(w, WindowOf(p)) << "the same window";
    EXPECT_EQ(userShown, IsWindowVisible(w));
    EXPECT_EQ(userShown ? 1 : 0, record->viewOpen);
    Point after{}, afterSize{};
    ASSERT_TRUE(GetPluginWindowFrame(p, &after, &afterSize, &shown));
    EXPECT_EQ(position.h, after.h);
    EXPECT_EQ(position.v, after.v);
    EXPECT_EQ(size.h, afterSize.h);
    EXPECT_EQ(size.v, afterSize.v);
  }
}

}  // namespace
