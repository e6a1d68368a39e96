// Inserting a plug-in from the mixer of the real zarin program: a MIDI file's song is open,
// the mixer shows its current track, which has no inserts yet. A right-click on the mixer's
// header opens its menu, whose last item expands the view; a press below the (no) rows opens
// the insert menu, and releasing on the synthesiser (Kars, the only plug-in of the VST folder)
// puts it into the track's rack, where it becomes the track's instrument: Play is then heard
// in the null device's capture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/library/plugin_table.h"
#include "tests/shell/program/plugin_song_program.h"
#include "tests/shell/program/program_session.h"
#include "tests/shell/program/wav_capture_reading.h"

namespace {

using namespace program_test;

constexpr const char* kSynth = "/usr/lib/vst/Kars-vst.so";
constexpr const char* kSong = "/usr/share/planetblupi/music/music000.mid";
constexpr int kEditorKind = 4;
constexpr int kMixerKind = 14;
constexpr int kSeparatorHeight = 9;  // a menu's separator line
constexpr int kMenuTop = 5;          // the first item's top below the menu's
constexpr float kHeard = 0.01f;

class MixerInsertPlay : public PluginSongProgramTest {
 protected:
  void SetUp() override {
    if (access(kSong, R_OK) != 0) GTEST_SKIP() << "no " << kSong;
    SetUpPlugins({kSynth});
  }
  // The height of a menu's text item, from the File menu's first two items in the dump.
  static int ItemHeight(const std::string& dump) {
    std::vector<int> first = Rectangle(dump, "item 428 1 "), second = Rectangle(dump, "item 428 2 ");
    return first.size() == 4 && second.size() == 4 ? second[1] - first[1] : 0;
  }
  // The centre of a pop-up's item whose top-left stands at (left, top), after `items` text
  // items and `separators` separators.
  static int ItemMiddle(int top, int items, int separators, int height) {
    return top + kMenuTop + items * height + separators * kSeparatorHeight + height / 2;
  }
};

TEST_F(MixerInsertPlay, ASynthesiserInsertedFromTheMixerIsHeard) {
  int32_t synth = IndexOf("Kars-vst.so");
  ASSERT_GE(synth, 0);
  ASSERT_TRUE(ExamineInFirstRun({PluginInfoAt(synth)->uniqueId})) << "the plug-in was never examined";
  std::string wav = session_.File("heard.wav");
  env["ZARIN_NULL_CAPTURE"] = wav;
  ASSERT_TRUE(program_.Start({kSong}, env, session_.File("errors.txt")));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  std::string shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return WindowOfKind(d, kEditorKind).visible; });
  WindowLine editor = WindowOfKind(shown, kEditorKind);
  ASSERT_TRUE(editor.visible) << shown;
  int item = ItemHeight(shown);
  ASSERT_GT(item, 0) << shown;
  x.Chord({"Control_L"}, "7");
  shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return WindowOfKind(d, kMixerKind).visible; });
  WindowLine mixer = WindowOfKind(shown, kMixerKind);
  ASSERT_TRUE(mixer.visible) << shown;
  int collapsedHeight = mixer.bottom - mixer.top;
  // The header's menu by the right-hand button; its sixth item (after three items and two
  // separators) switches the compact view off.
  int h = mixer.left + 300, v = mixer.top + 10;
  x.Drag(h, v, h, v, {}, 1.0, 3);
  x.Drag(h + 20, ItemMiddle(v, 3, 2, item), h + 20, ItemMiddle(v, 3, 2, item));
  shown = DumpUntil(program_, dumpFile, [&](const std::string& d) {
    WindowLine w = WindowOfKind(d, kMixerKind);
    return w.visible && w.bottom - w.top > collapsedHeight;
  });
  mixer = WindowOfKind(shown, kMixerKind);
  ASSERT_GT(mixer.bottom - mixer.top, collapsedHeight) << "the mixer did not expand\n" << shown;
  // Below the rows: the insert menu, held open; its first plug-in follows four commands and
  // a separator.
  v = mixer.top + 70;
  x.Drag(h, v, h + 20, ItemMiddle(v, 4, 1, item), {}, 1.0);
  // The track's rows grow by the synthesiser's.
  int expandedHeight = mixer.bottom - mixer.top;
  shown = DumpUntil(program_, dumpFile, [&](const std::string& d) {
    WindowLine w = WindowOfKind(d, kMixerKind);
    return w.visible && w.bottom - w.top > expandedHeight;
  });
  ASSERT_GT(WindowOfKind(shown, kMixerKind).bottom - WindowOfKind(shown, kMixerKind).top, expandedHeight)
      << "no plug-in was inserted\n" << shown << zarin_test::ReadWholeFile(session_.File("errors.txt"));
  // Play from the main editor: the track's notes sound through the synthesiser.
  x.Drag(editor.left + 150, editor.top - 8, editor.left + 150, editor.top - 8);
  x.Chord({}, "space");
  for (int i = 0; i < 200 && Peak(WavSamples(zarin_test::ReadWholeFile(wav + ".part"))) < kHeard; ++i) usleep(100000);
  x.Chord({}, "space");
  x.Chord({"Control_L"}, "q");
  if (program_.Wait(kProgramWait) < 0) program_.Terminate();
  std::vector<float> heard = WavSamples(zarin_test::ReadWholeFile(wav));
  EXPECT_GT(Peak(heard), kHeard) << "the inserted synthesiser was not heard\n"
                                 << zarin_test::ReadWholeFile(session_.File("errors.txt"));
}

}  // namespace
