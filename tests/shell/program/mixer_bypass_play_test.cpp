// The mixer window of the real zarin program with real plug-ins: a song whose track plays a
// rack of a synthesiser (Kars) and an oscillator effect (an LSP plug-in that adds a full-scale
// tone to its input) is opened with the null audio device writing what it plays to a WAV
// file. The mixer (from the Window menu) shows the track's rack; during playback the tone is heard,
// and a click on the oscillator row's bypass icon takes it out of what is heard; its editor
// button then opens its editor window. A click on its name makes it the editor pane's plug-in.
// The oscillator inserted from the mixer into the synthesiser's rack while the song is stopped
// is prepared with the engine once and heard at Play. The oscillator removed while the song
// plays, then Undo and Redo, still playing, are heard as the rack now is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mixer/window/mixer_layout.h"
#include "mixer/window/mixer_rows.h"
#include "plugins/host/insert_chains.h"
#include "plugins/library/plugin_table.h"
#include "tests/shell/program/plugin_song_program.h"
#include "tests/shell/program/program_session.h"
#include "tests/shell/program/wav_capture_reading.h"
#include "tests/test_support.h"

namespace {

using namespace program_test;

constexpr const char* kSynth = "/usr/lib/vst/Kars-vst.so";
constexpr const char* kOscillator = "/usr/lib/vst/lsp-plugins/oscillator-mono.so";
constexpr int kEditorKind = 4;
constexpr int kInfoPanelKind = 3;
constexpr int kPluginWindowKind = 15;  // the dump lists the plug-in editor windows so
constexpr float kTone = 0.5f;     // the oscillator's tone reaches full scale
constexpr float kQuiet = 0.05f;   // the synthesiser's few notes are long over by then

class MixerBypassPlay : public PluginSongProgramTest {
 protected:
  void SetUp() override { SetUpPlugins({kSynth, kOscillator}); }
  // The peak of what was captured from sample `from` on; -1 when nothing is there yet.
  static float PeakFrom(const std::string& wav, size_t from) {
    std::vector<float> s = NullCaptureSoFar(wav);
    if (from >= s.size()) return -1.0f;
    return Peak(std::vector<float>(s.begin() + long(from), s.end()));
  }
  // Waits until the device wrote `seconds` more; false when it did not in time.
  static bool WaitHeard(const std::string& wav, double seconds) {
    return !CaptureAfter(wav, 0, size_t(seconds * kNullCaptureRate), 30).empty();
  }
  // The peak of what is heard from one second after a step on (the engine's next blocks), for
  // a second and a half; -1 when nothing came.
  static float PeakHeardAfterAStep(const std::string& wav) {
    std::vector<float> heard = CaptureAfter(wav, kNullCaptureRate, kNullCaptureRate * 3 / 2, 30);
    return heard.empty() ? -1.0f : Peak(heard);
  }
};

TEST_F(MixerBypassPlay, TheBypassIconTakesThePlugInOutOfWhatIsHeard) {
  // One track on the synthesiser, then the oscillator, in its rack; it plays on long after
  // its notes. The oscillator's row top in the mixer (collapsed) is kept.
  int32_t synth = IndexOf("Kars-vst.so"), oscillator = IndexOf("oscillator-mono.so");
  ASSERT_GE(synth, 0);
  ASSERT_GE(oscillator, 0);
  int16_t oscillatorRowTop = 0;
  SaveSongOnRack("rack.bysq", {synth, oscillator}, 400 * 480, [&](uint32_t head) {
    int16_t heights[1] = {MixerRowHeight(MixerRowShapeOf(GetChainPlugin(head, 0)), false)};
    oscillatorRowTop = MixerRowTop(heights, 1, false);
  });
  std::string wav = session_.File("heard.wav");
  ASSERT_TRUE(ExamineInFirstRun({PluginInfoAt(synth)->uniqueId, PluginInfoAt(oscillator)->uniqueId}))
      << "the plug-ins were never examined";
  env["ZARIN_NULL_CAPTURE"] = wav;
  ASSERT_TRUE(program_.Start({Path("rack.bysq")}, env, session_.File("errors.txt")));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  std::string shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return WindowOfKind(d, kEditorKind).visible; });
  WindowLine editor = WindowOfKind(shown, kEditorKind);
  ASSERT_TRUE(editor.visible) << shown;
  // The mixer shows the current track's rack.
  ASSERT_TRUE(ChooseWindowMenuItem(x, program_.Dump(dumpFile), kWindowMenuMixerItem));
  // The window follows its rows on the idle pass after it is shown: tall enough for both
  // rows, the spare row and the margin.
  int16_t wanted = MixerBypassRect(false, oscillatorRowTop).bottom + 64;
  shown = DumpUntil(program_, dumpFile, [wanted](const std::string& d) {
    WindowLine w = WindowOfKind(d, kMixerKind);
    return w.visible && w.bottom - w.top >= wanted;
  });
  WindowLine mixer = WindowOfKind(shown, kMixerKind);
  ASSERT_TRUE(mixer.visible) << shown;
  EXPECT_EQ(kMixerWidth, mixer.right - mixer.left);
  EXPECT_GE(mixer.bottom - mixer.top, wanted) << "the window grows to hold its rows\n" << shown;
  // Play from the main editor.
  x.Drag(editor.left + 150, editor.top - 8, editor.left + 150, editor.top - 8);
  x.Chord({}, "space");
  ASSERT_TRUE(zarin_test::WaitUntil([&] { return PeakFrom(wav, 0) >= kTone; }, 20, 100)) << "the oscillator's tone was never heard\n" << program_.Dump(dumpFile)
                          << zarin_test::ReadWholeFile(session_.File("errors.txt"));
  // Its bypass icon, in the oscillator's row, with the mixer in front again and moved up
  // clear of the floating info panel.
  ASSERT_TRUE(RaiseMixer(&mixer, &shown)) << "the mixer did not move up\n" << shown;
  WindowLine panel = WindowOfKind(shown, kInfoPanelKind);
  ASSERT_LT(mixer.top + oscillatorRowTop + 20, panel.top) << shown;
  Rect icon = MixerBypassRect(false, oscillatorRowTop);
  int h = mixer.left + (icon.left + icon.right) / 2, v = mixer.top + (icon.top + icon.bottom) / 2;
  ASSERT_TRUE(WaitHeard(wav, 1.5)) << "the synthesiser's notes die away";
  size_t before = NullCaptureSoFar(wav).size();
  ASSERT_GE(PeakFrom(wav, before > 8192 ? before - 8192 : 0), kTone) << "the tone plays on until the click";
  x.Drag(h, v, h, v);
  float bypassed = PeakHeardAfterAStep(wav);
  x.Chord({}, "space");
  // A click on the oscillator's name (right of its input bullets) makes it the plug-in the
  // editor's pane shows (the pane's rack in focus is the track's, the mixer's).
  EXPECT_TRUE(HasLine(program_.Dump(dumpFile), "paneplugin", "0 0")) << "a pane starts on the first plug-in";
  Rect name = MixerNameRect(false, oscillatorRowTop);
  x.Drag(mixer.left + name.left + 30, mixer.top + (name.top + name.bottom) / 2, mixer.left + name.left + 30,
         mixer.top + (name.top + name.bottom) / 2);
  shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return HasLine(d, "paneplugin", "0 1"); });
  EXPECT_TRUE(HasLine(shown, "paneplugin", "0 1")) << "the pane did not take the chosen plug-in\n" << shown;
  // The row's editor button opens the oscillator's editor window, titled by its track.
  Rect button = MixerEditorButtonRect(false, oscillatorRowTop);
  x.Drag(mixer.left + (button.left + button.right) / 2, mixer.top + (button.top + button.bottom) / 2,
         mixer.left + (button.left + button.right) / 2, mixer.top + (button.top + button.bottom) / 2);
  shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return WindowOfKind(d, kPluginWindowKind).visible; });
  EXPECT_TRUE(WindowOfKind(shown, kPluginWindowKind).visible) << "no editor window\n" << shown;
  EXPECT_TRUE(HasLine(shown, "window " + std::to_string(kPluginWindowKind), ":")) << shown;
  QuitDiscardingChanges(program_, x, dumpFile);
  EXPECT_GE(bypassed, 0.0f) << "nothing captured after the click";
  EXPECT_LT(bypassed, kQuiet) << "the bypassed oscillator is still heard";
}

// Stopped, the engine holds its preparation between idle passes, and a plug-in put into a rack
// it renders must be made ready with it (its rate and block size set, resumed): the insert
// lets the engine go, and the next idle pass prepares it again, once, with the new plug-in.
// The oscillator inserted below the synthesiser from the mixer's insert menu while the song is
// stopped is so prepared, the idle passes then leave the engine alone, and Play hears its tone.
TEST_F(MixerBypassPlay, AnInsertAddedWhileStoppedIsPreparedOnceAndHeardAtPlay) {
  int32_t synth = IndexOf("Kars-vst.so"), oscillator = IndexOf("oscillator-mono.so");
  ASSERT_GE(synth, 0);
  ASSERT_GE(oscillator, 0);
  int16_t rowsBottom = 0;
  SaveSongOnRack("stopped.bysq", {synth}, 400 * 480, [&](uint32_t head) {
    int16_t heights[1] = {MixerRowHeight(MixerRowShapeOf(GetChainPlugin(head, 0)), true)};
    rowsBottom = MixerRowTop(heights, 1, true);
  });
  std::string wav = session_.File("heard.wav");
  ASSERT_TRUE(ExamineInFirstRun({PluginInfoAt(synth)->uniqueId, PluginInfoAt(oscillator)->uniqueId}))
      << "the plug-ins were never examined";
  env["ZARIN_NULL_CAPTURE"] = wav;
  ASSERT_TRUE(program_.Start({Path("stopped.bysq")}, env, session_.File("errors.txt")));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  auto errors = [&] { return zarin_test::ReadWholeFile(session_.File("errors.txt")); };
  std::string shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return WindowOfKind(d, kEditorKind).visible; });
  const WindowLine editor = WindowOfKind(shown, kEditorKind);
  ASSERT_TRUE(editor.visible) << shown;
  const int item = MenuItemHeight(shown);
  ASSERT_GT(item, 0) << shown;

  WindowLine mixer;
  ASSERT_TRUE(OpenExpandedMixer(item, &mixer, &shown)) << "the mixer did not show or expand\n" << shown;
  // Moved up, so that the menu opened below its rows fits the screen where it is pressed.
  ASSERT_TRUE(RaiseMixer(&mixer, &shown)) << "the mixer did not move up\n" << shown;

  // Stopped, the engine is prepared and left alone.
  std::pair<int64_t, int64_t> before = PreparationsOverIdlePasses(0, &shown);
  ASSERT_GE(before.first, 1) << "the stopped song's engine was never prepared" << shown;
  ASSERT_EQ(before.second, before.first) << "the engine was prepared again while nothing changed" << shown;

  // Below the synthesiser's row, right of the floating info panel, the insert menu: after five
  // commands and a separator its categories in name order, the oscillator's (generators)
  // first, the oscillator that submenu's first item.
  const int right = mixer.left + 450;
  const int v = mixer.top + rowsBottom + 10;
  ASSERT_TRUE(x.ChooseFirstInSubmenu(right, v, right + 20, MenuItemMiddle(item, v, 5, 1))) << "the pop-up was not drawn";
  const int expanded = mixer.bottom - mixer.top;
  shown = DumpUntil(program_, dumpFile, [&](const std::string& d) {
    WindowLine w = WindowOfKind(d, kMixerKind);
    return w.visible && w.bottom - w.top > expanded;
  });
  ASSERT_GT(WindowOfKind(shown, kMixerKind).bottom - WindowOfKind(shown, kMixerKind).top, expanded)
      << "no plug-in was inserted" << shown << errors();

  std::pair<int64_t, int64_t> after = PreparationsOverIdlePasses(before.second, &shown);
  EXPECT_EQ(after.first, before.second + 1) << "the engine was not prepared once for the insert" << shown;
  EXPECT_EQ(after.second, after.first) << "the engine was prepared again while nothing changed" << shown;

  // Play from the main editor: long after the synthesiser's notes (the first 600 ticks) the
  // oscillator's tone is what sounds.
  x.Drag(editor.left + 150, editor.top - 8, editor.left + 150, editor.top - 8);
  x.Chord({}, "space");
  std::vector<float> heard = CaptureAfter(wav, 0, 4 * kNullCaptureRate, 30);
  x.Chord({}, "space");
  QuitDiscardingChanges(program_, x, dumpFile);
  ASSERT_FALSE(heard.empty()) << errors();
  EXPECT_GE(Peak(std::vector<float>(heard.end() - 8192, heard.end())), kTone)
      << "the inserted oscillator was not heard" << errors();
}

// The oscillator taken out of the rack behind the synthesiser with its expanded row's Remove
// button while the song plays: its tone goes; Undo, still playing, puts it back behind the
// synthesiser and its tone is heard again (the engine, prepared for the synthesiser alone, is
// prepared again for the chain as it now is); Redo takes it out again.
TEST_F(MixerBypassPlay, UndoAndRedoOfRemovingTheSecondPlugInWhilePlayingAreHeard) {
  int32_t synth = IndexOf("Kars-vst.so"), oscillator = IndexOf("oscillator-mono.so");
  ASSERT_GE(synth, 0);
  ASSERT_GE(oscillator, 0);
  int16_t oscillatorRowTop = 0;
  SaveSongOnRack("undo.bysq", {synth, oscillator}, 400 * 480, [&](uint32_t head) {
    int16_t heights[1] = {MixerRowHeight(MixerRowShapeOf(GetChainPlugin(head, 0)), true)};
    oscillatorRowTop = MixerRowTop(heights, 1, true);
  });
  std::string wav = session_.File("heard.wav");
  ASSERT_TRUE(ExamineInFirstRun({PluginInfoAt(synth)->uniqueId, PluginInfoAt(oscillator)->uniqueId}))
      << "the plug-ins were never examined";
  env["ZARIN_NULL_CAPTURE"] = wav;
  ASSERT_TRUE(program_.Start({Path("undo.bysq")}, env, session_.File("errors.txt")));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  auto errors = [&] { return zarin_test::ReadWholeFile(session_.File("errors.txt")); };
  std::string shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return WindowOfKind(d, kEditorKind).visible; });
  const WindowLine editor = WindowOfKind(shown, kEditorKind);
  ASSERT_TRUE(editor.visible) << shown;
  WindowLine mixer;
  ASSERT_TRUE(OpenExpandedMixer(MenuItemHeight(shown), &mixer, &shown)) << "the mixer did not show or expand\n" << shown;
  ASSERT_TRUE(RaiseMixer(&mixer, &shown)) << "the mixer did not move up\n" << shown;

  x.Drag(editor.left + 150, editor.top - 8, editor.left + 150, editor.top - 8);
  x.Chord({}, "space");
  ASSERT_TRUE(zarin_test::WaitUntil([&] { return PeakFrom(wav, 0) >= kTone; }, 30, 50)) << "the oscillator's tone was never heard" << errors();
  ASSERT_TRUE(WaitHeard(wav, 1.5)) << "the synthesiser's notes die away";
  ASSERT_TRUE(ChooseWindowMenuItem(x, program_.Dump(dumpFile), kWindowMenuMixerItem));
  DumpUntil(program_, dumpFile, [](const std::string& d) { return HasLine(d, "front", std::to_string(kMixerKind)); });
  ASSERT_TRUE(RemoveFromMixer(mixer, oscillatorRowTop, &shown)) << "the oscillator was not removed\n" << shown << errors();
  const float removed = PeakHeardAfterAStep(wav);
  x.Chord({"Control_L"}, "z");
  const float undone = PeakHeardAfterAStep(wav);
  x.Chord({"Control_L", "Shift_L"}, "z");
  const float redone = PeakHeardAfterAStep(wav);
  x.Chord({}, "space");
  EXPECT_EQ(0, QuitDiscardingChanges(program_, x, dumpFile)) << "the program did not end cleanly" << errors();
  std::printf("oscillator: peak %.3f removed, %.3f undone, %.3f redone\n", removed, undone, redone);
  EXPECT_GE(removed, 0.0f) << "nothing captured after the removal";
  EXPECT_LT(removed, kQuiet) << "the removed oscillator is still heard";
  EXPECT_GE(undone, kTone) << "after Undo the oscillator's tone was not heard" << errors();
  EXPECT_GE(redone, 0.0f);
  EXPECT_LT(redone, kQuiet) << "after Redo the oscillator is still heard";
}

}  // namespace
