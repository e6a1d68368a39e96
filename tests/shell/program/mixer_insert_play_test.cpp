// Inserting a plug-in into a track of the real zarin program as a user does, on a MIDI file's
// song whose current track has no inserts yet: from the mixer (a right-click on its header
// opens its menu, whose last item expands the view; a press below the rows opens the insert
// menu) and from the plug-in chooser (Window > Plug-in Chooser lists the plug-ins; a row's
// contextual menu puts one into the current track). The synthesiser (Kars, the only plug-in
// of the VST folder) becomes the track's instrument, and Play is heard in the null device's
// capture.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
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
constexpr int kChooserKind = 13;
constexpr int kChooserFirstRow = 56;
constexpr int kChooserRowHeight = 16;
constexpr float kHeard = 0.01f;

class InsertPlay : public PluginSongProgramTest {
 protected:
  void SetUp() override {
    if (access(kSong, R_OK) != 0) GTEST_SKIP() << "no " << kSong;
    SetUpPlugins({kSynth});
  }
  // The program on the song, once it knows the synthesiser; the dump with the editor shown.
  std::string StartOnSong() {
    int32_t synth = IndexOf("Kars-vst.so");
    EXPECT_GE(synth, 0);
    if (synth < 0 || !ExamineInFirstRun({PluginInfoAt(synth)->uniqueId})) return "";
    env["ZARIN_NULL_CAPTURE"] = wav_;
    if (!program_.Start({kSong}, env, session_.File("errors.txt")) || !x.FindProgramWindow(kScreenWidth, kScreenHeight))
      return "";
    std::string shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return WindowOfKind(d, kEditorKind).visible; });
    editor_ = WindowOfKind(shown, kEditorKind);
    item_ = MenuItemHeight(shown);
    return editor_.visible && item_ > 0 ? shown : "";
  }
  // The middle of a pop-up's item when the menu's top stands at top, after `items` text items
  // and `separators` separators.
  int ItemMiddle(int top, int items, int separators) const {
    return MenuItemMiddle(item_, top, items, separators);
  }
  // The contextual menu of the chooser's row at (h, v), left open: the row chosen first, so
  // that what the menu's press changes is the menu alone.
  void OpenRowMenu(int h, int v) {
    x.Click(h, v);
    ASSERT_TRUE(x.PopUpDrag(h, v, h, v, kProgramWait, kMenuPixels, 3)) << "the row's menu was not drawn";
  }
  // Play from the main editor until the synthesiser is heard (or 20 s passed), then quit; the
  // peak of what was captured.
  float PlayAndListen() {
    x.Drag(editor_.left + 150, editor_.top - 8, editor_.left + 150, editor_.top - 8);
    x.Chord({}, "space");
    zarin_test::WaitUntil([&] { return Peak(NullCaptureSoFar(wav_)) >= kHeard; }, 20, 100);
    x.Chord({}, "space");
    QuitDiscardingChanges(program_, x, dumpFile);
    return Peak(WavSamples(zarin_test::ReadWholeFile(wav_)));
  }
  std::string Errors() { return zarin_test::ReadWholeFile(session_.File("errors.txt")); }

  std::string wav_ = session_.File("heard.wav");
  WindowLine editor_;
  int item_ = 0;
};

TEST_F(InsertPlay, ASynthesiserInsertedFromTheMixerIsHeard) {
  ASSERT_FALSE(StartOnSong().empty());
  std::string shown;
  WindowLine mixer;
  ASSERT_TRUE(OpenExpandedMixer(item_, &mixer, &shown)) << "the mixer did not show or expand\n" << shown;
  // Below the rows: the insert menu, held open; its first category (the only one) follows five
  // commands and a separator, and the plug-in is its submenu's first item.
  const int h = mixer.left + 300, v = mixer.top + 70;
  ASSERT_TRUE(x.ChooseFirstInSubmenu(h, v, h + 20, ItemMiddle(v, 5, 1))) << "the pop-up was not drawn";
  // The track's rows grow by the synthesiser's.
  int expandedHeight = mixer.bottom - mixer.top;
  shown = DumpUntil(program_, dumpFile, [&](const std::string& d) {
    WindowLine w = WindowOfKind(d, kMixerKind);
    return w.visible && w.bottom - w.top > expandedHeight;
  });
  mixer = WindowOfKind(shown, kMixerKind);
  ASSERT_GT(mixer.bottom - mixer.top, expandedHeight) << "no plug-in was inserted\n" << shown << Errors();
  EXPECT_GT(PlayAndListen(), kHeard) << "the inserted synthesiser was not heard\n" << Errors();
}

TEST_F(InsertPlay, ASynthesiserInsertedFromTheChooserIsHeard) {
  std::string shown = StartOnSong();
  ASSERT_FALSE(shown.empty());
  // Window > Plug-in Chooser: the menu's title pressed, released on its 17th item.
  std::vector<int> title = Rectangle(shown, "menu 435 "), chooserItem = Rectangle(shown, "item 435 17 ");
  ASSERT_EQ(4u, title.size()) << shown;
  ASSERT_EQ(4u, chooserItem.size()) << shown;
  ASSERT_TRUE(x.PopUpDrag((title[0] + title[2]) / 2, (title[1] + title[3]) / 2, (chooserItem[0] + chooserItem[2]) / 2,
                          (chooserItem[1] + chooserItem[3]) / 2, kProgramWait, kMenuPixels))
      << "the Window menu was not drawn";
  shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return WindowOfKind(d, kChooserKind).visible; });
  WindowLine chooser = WindowOfKind(shown, kChooserKind);
  ASSERT_TRUE(chooser.visible) << shown;
  // The synthesiser's row (the folder's only plug-in, the first row): its contextual menu's
  // second item puts it into the current track.
  int h = chooser.left + 60, v = chooser.top + kChooserFirstRow + kChooserRowHeight / 2;
  OpenRowMenu(h, v);
  if (HasFatalFailure()) return;
  x.Drag(h + 20, ItemMiddle(v, 1, 0), h + 20, ItemMiddle(v, 1, 0));
  EXPECT_GT(PlayAndListen(), kHeard) << "the synthesiser from the chooser was not heard\n" << Errors();
}

// LV2 plug-ins that crash or hang when they are made or when they process, or lack their code
// file, and VST plug-ins that open well and crash (an instrument once it is given a note) or
// hang when they process: the program examines each in a process of its own before it may
// start one, lists them as failed with the reason, refuses to put them into a track from the
// chooser, and plays on.
class UnsafeComponents : public InsertPlay {
 protected:
  void SetUp() override {
    if (access(kSong, R_OK) != 0) GTEST_SKIP() << "no " << kSong;
    SetUpPlugins({});
    std::filesystem::create_directories(session_.File("lv2"));
    for (const char* bundle : {"zarin-unsafe.lv2", "zarin-missing.lv2"})
      std::filesystem::copy(std::filesystem::path(ZARIN_TEST_LV2_UNSAFE) / bundle, std::filesystem::path(session_.File("lv2")) / bundle,
                            std::filesystem::copy_options::recursive);
    // Into the VST folder after the test's own scan: the program examines them itself.
    for (const char* file : {"fixture_crash_process.so", "fixture_crash_note.so", "fixture_hang_process.so"})
      std::filesystem::copy_file(std::filesystem::path(ZARIN_TEST_FIXTURE_PLUGINS) / file, plugins_.File(file));
  }
  // The program on the song with the plug-ins in its LV2 folder; false when it did not come.
  bool Start() {
    env = SessionEnvironment(x, session_, dumpFile);
    env.insert_or_assign("VST_PATH", plugins_.path());
    env.insert_or_assign("ZARIN_AUDIO_DEVICE", std::string("Null Output"));
    env["ZARIN_NULL_CAPTURE"] = wav_;
    if (!program_.Start({kSong}, env, session_.File("errors.txt")) || !x.FindProgramWindow(kScreenWidth, kScreenHeight))
      return false;
    std::string shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return WindowOfKind(d, kEditorKind).visible; });
    editor_ = WindowOfKind(shown, kEditorKind);
    item_ = MenuItemHeight(shown);
    return editor_.visible && item_ > 0;
  }
};

TEST_F(UnsafeComponents, AreListedAsFailedAndNeverStartedWhileTheProgramPlaysOn) {
  ASSERT_TRUE(Start()) << Errors();
  // Each examination's answer, in words on standard error.
  const char* kReasons[] = {"(http://zarin.invalid/lv2/missing) cannot be used: its code file",
                            "(http://zarin.invalid/lv2/unsafe/crash) cannot be used: it crashed",
                            "(http://zarin.invalid/lv2/unsafe/hang) cannot be used: it did not answer in time",
                            "(http://zarin.invalid/lv2/unsafe/crash-run) cannot be used: it crashed",
                            "(http://zarin.invalid/lv2/unsafe/hang-run) cannot be used: it did not answer in time",
                            "fixture_crash_process.so) cannot be used: it crashed",
                            "fixture_crash_note.so) cannot be used: it crashed",
                            "fixture_hang_process.so) cannot be used: it did not answer in time"};
  auto answered = [&] {
    std::string said = Errors();
    for (const char* reason : kReasons)
      if (said.find(reason) == std::string::npos) return false;
    return true;
  };
  zarin_test::WaitUntil([&] { return answered(); }, 120, 100);
  ASSERT_TRUE(answered()) << Errors();
  for (const char* run : {"crash-run)", "hang-run)", "crash_process.so)", "crash_note.so)", "hang_process.so)"}) {
    const std::string said = Errors();
    const size_t at = said.find(run);
    const std::string line = at == std::string::npos ? "" : said.substr(at, said.find('\n', at) - at);
    EXPECT_NE(std::string::npos, line.find("while it processed sound")) << run << "\n" << said;
  }

  // Window > Plug-in Chooser. Its rows follow the plug-ins' URIs: missing, crash, hang first.
  std::string shown = program_.Dump(dumpFile);
  std::vector<int> title = Rectangle(shown, "menu 435 "), chooserItem = Rectangle(shown, "item 435 17 ");
  ASSERT_EQ(4u, title.size()) << shown;
  ASSERT_EQ(4u, chooserItem.size()) << shown;
  ASSERT_TRUE(x.PopUpDrag((title[0] + title[2]) / 2, (title[1] + title[3]) / 2, (chooserItem[0] + chooserItem[2]) / 2,
                          (chooserItem[1] + chooserItem[3]) / 2, kProgramWait, kMenuPixels))
      << "the Window menu was not drawn";
  shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return WindowOfKind(d, kChooserKind).visible; });
  WindowLine chooser = WindowOfKind(shown, kChooserKind);
  ASSERT_TRUE(chooser.visible) << shown;
  for (int row = 0; row < 3; ++row) {
    // The row's contextual menu, its second item: into the current track.
    int h = chooser.left + 60, v = chooser.top + kChooserFirstRow + row * kChooserRowHeight + kChooserRowHeight / 2;
    OpenRowMenu(h, v);
    if (HasFatalFailure()) return;
    x.Drag(h + 20, ItemMiddle(v, 1, 0), h + 20, ItemMiddle(v, 1, 0));
    ASSERT_FALSE(program_.Dump(dumpFile).empty()) << "the program stopped answering\n" << Errors();
  }
  EXPECT_EQ(std::string::npos, Errors().find("could not be instantiated")) << Errors();
  EXPECT_GT(PlayAndListen(), kHeard) << "the song was not heard\n" << Errors();
}

}  // namespace
