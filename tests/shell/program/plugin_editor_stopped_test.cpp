// The real zarin program on a song whose track plays a real plug-in with an editor of its own
// (the 3-band equaliser of Debian's dpf-plugins-vst, in the test's own VST folder): the song
// played and stopped, wheel turns over the editor's knobs change the plug-in's parameters as a
// user's turns do (the plug-in tells the program through its automate call), and the song is
// saved; Play, Stop and Save As then keep the values the user set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mixer/window/mixer_layout.h"
#include "plugins/library/plugin_table.h"
#include "tests/shell/program/plugin_song_program.h"
#include "tests/shell/program/program_session.h"
#include "tests/shell/program/saved_notes.h"
#include "tests/shell/program/wav_capture_reading.h"
#include "tests/test_support.h"

namespace {

using namespace program_test;

constexpr const char* kEqualiser = "/usr/lib/vst/3BandEQ-vst.so";
constexpr int kEditorKind = 4;
constexpr int kPluginWindowKind = 15;

class PluginEditorStopped : public PluginSongProgramTest {
 protected:
  void SetUp() override { SetUpPlugins({kEqualiser}); }
  // The values of the first track's first plug-in as the document keeps them.
  static std::vector<float> SavedValues(const std::string& path) {
    std::vector<SavedPlugin> plugins = FirstTrackPluginsAsSaved(path);
    return plugins.empty() ? std::vector<float>() : plugins[0].values;
  }
  // Space, then waits until the device wrote `seconds` more of the playing song, and Space
  // again; true when the song played and stopped.
  bool PlayFor(const std::string& wav, double seconds) {
    x.Chord({}, "space");
    if (!TransportPlaying(DumpUntil(program_, dumpFile, TransportPlaying))) return false;
    bool heard = !CaptureAfter(wav, 0, size_t(seconds * kNullCaptureRate)).empty();
    x.Chord({}, "space");
    return heard &&
           !TransportPlaying(DumpUntil(program_, dumpFile, [](const std::string& d) { return !TransportPlaying(d); }));
  }
};

// A value the user set in the editor while the song stood is the value the song plays with.
TEST_F(PluginEditorStopped, ValuesSetInTheEditorWhileStoppedStandAtPlay) {
  int32_t equaliser = IndexOf("3BandEQ-vst.so");
  ASSERT_GE(equaliser, 0);
  SaveSongOnRack("rack.bysq", {equaliser}, 400 * 480);
  const std::vector<float> first = SavedValues(Path("rack.bysq"));
  std::string wav = session_.File("heard.wav");
  ASSERT_TRUE(ExamineInFirstRun({PluginInfoAt(equaliser)->uniqueId})) << "the plug-in was never examined";
  env["ZARIN_NULL_CAPTURE"] = wav;
  const std::string errors = session_.File("errors.txt");
  ASSERT_TRUE(program_.Start({Path("rack.bysq")}, env, errors));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  std::string shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return WindowOfKind(d, kEditorKind).visible; });
  const WindowLine editor = WindowOfKind(shown, kEditorKind);
  ASSERT_TRUE(editor.visible) << shown;

  // The song played a while and stopped: it stands past its start.
  x.Drag(editor.left + 150, editor.top - 8, editor.left + 150, editor.top - 8);
  ASSERT_TRUE(PlayFor(wav, 1.0)) << "the song did not play and stop\n" << program_.Dump(dumpFile)
                                 << zarin_test::ReadWholeFile(errors);

  // The mixer's row of the plug-in, its editor button.
  ASSERT_TRUE(ChooseWindowMenuItem(x, program_.Dump(dumpFile), kWindowMenuMixerItem));
  shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return WindowOfKind(d, kMixerKind).visible; });
  WindowLine mixer = WindowOfKind(shown, kMixerKind);
  ASSERT_TRUE(mixer.visible) << shown;
  Rect button = MixerEditorButtonRect(false, MixerRowTop(nullptr, 0, false));
  int h = mixer.left + (button.left + button.right) / 2, v = mixer.top + (button.top + button.bottom) / 2;
  x.Drag(h, v, h, v);
  shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return WindowOfKind(d, kPluginWindowKind).visible; });
  WindowLine window = WindowOfKind(shown, kPluginWindowKind);
  ASSERT_TRUE(window.visible) << "no editor window\n" << shown << zarin_test::ReadWholeFile(errors);
  ASSERT_TRUE(x.Settle(kProgramWait, true));
  // The plug-in draws its editor on its own, in a window of its own: the turns go there.
  PluginEditorPlace drawn;
  ASSERT_TRUE(x.WaitUntilPluginEditorDrawn(&drawn)) << "the plug-in did not draw its editor\n"
                                                   << zarin_test::ReadWholeFile(errors);

  // Wheel turns across the editor, the song standing.
  const int width = window.right - window.left, height = window.bottom - window.top;
  for (int row = 1; row < 4; ++row)
    for (int i = 1; i < 8; ++i) x.Wheel(window.left + width * i / 8, window.top + height * row / 4, true, 4);
  shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return HasLine(d, "modified", "1"); });
  ASSERT_TRUE(HasLine(shown, "modified", "1")) << "the editor's turns changed nothing\n" << shown;
  x.Chord({"Control_L"}, "s");
  shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return HasLine(d, "modified", "0"); });
  ASSERT_TRUE(HasLine(shown, "modified", "0")) << "not saved\n" << shown;
  const std::vector<float> set = SavedValues(Path("rack.bysq"));
  ASSERT_FALSE(set.empty());
  ASSERT_NE(first, set) << "the editor's turns changed no parameter";

  // Play, then the song saved under another name.
  ASSERT_TRUE(PlayFor(wav, 1.0)) << "the song did not play and stop again\n" << zarin_test::ReadWholeFile(errors);
  ASSERT_TRUE(AnswerFileDialog(x, {"Control_L", "Shift_L"}, "s", session_.File("after.bysq")))
      << zarin_test::ReadWholeFile(errors);
  shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return HasLine(d, "document", "after"); });
  ASSERT_TRUE(HasLine(shown, "document", "after")) << shown << zarin_test::ReadWholeFile(errors);
  EXPECT_EQ(set, SavedValues(session_.File("after.bysq"))) << "Play took the plug-in back to earlier values";
  QuitDiscardingChanges(program_, x, dumpFile);
}

}  // namespace
