// Undo and Redo of the mixer's edits in the real zarin program while the song plays: a song of
// two tracks, the first on a rack of a synthesiser (Kars), an oscillator and a delay (LSP
// plug-ins), opened with the null audio device. With the mixer in front and the song playing:
// the delay dragged onto the oscillator's row (a move inside the rack); the delay, selected,
// cleared by the Backspace key, by Edit > Clear and by its contextual menu's Remove;
// the rack's chain dragged onto the second track's row in the track window (a move to another
// channel). Each is one step the Edit menu names ("Undo Move", "Undo Clear"); Undo puts the
// rack back as it was and Redo takes the edit again, the song playing on, and the program
// quits cleanly. Last, the delay dropped on the synthesiser's row is refused in words and
// makes no step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mixer/window/mixer_layout.h"
#include "mixer/window/mixer_rows.h"
#include "plugins/host/insert_chains.h"
#include "plugins/library/plugin_table.h"
#include "tests/shell/program/plugin_song_program.h"
#include "tests/shell/program/program_session.h"
#include "tests/test_support.h"

namespace {

using namespace program_test;

constexpr const char* kSynth = "/usr/lib/vst/Kars-vst.so";
constexpr const char* kOscillator = "/usr/lib/vst/lsp-plugins/oscillator-mono.so";
constexpr const char* kDelay = "/usr/lib/vst/lsp-plugins/comp-delay-mono.so";
constexpr int kEditMenu = 429, kClearItem = 8;
constexpr int kListTop = 31, kRowHeight = 16, kNameCellX = 100;  // the track list's rows

// The text of the Edit menu's item as the dump lists it (after its rectangle).
std::string EditItem(const std::string& dump, int item) {
  const std::string start = std::to_string(kEditMenu) + " " + std::to_string(item) + " ";
  for (const std::string& line : DumpLines(dump, "item")) {
    if (line.rfind(start, 0) != 0) continue;
    size_t at = start.size();
    for (int k = 0; k < 4; ++k) at = line.find(' ', at) + 1;
    return line.substr(at);
  }
  return "?";
}

class MixerUndoPaths : public PluginSongProgramTest {
 protected:
  void SetUp() override { SetUpPlugins({kSynth, kOscillator, kDelay}); }
  std::string Errors() { return zarin_test::ReadWholeFile(session_.File("errors.txt")); }
  static int Height(const std::string& d) {
    WindowLine w = WindowOfKind(d, kMixerKind);
    return w.visible ? w.bottom - w.top : -1;
  }
  // Waits until the Edit menu's items read so and the mixer is `height` high (the rows it
  // shows); undo "" : whatever the Undo item reads.
  void Expect(const std::string& step, const std::string& undo, const std::string& redo, int height) {
    std::string d = DumpUntil(program_, dumpFile, [&](const std::string& s) {
      return (undo.empty() || EditItem(s, 1) == undo) && EditItem(s, 2) == redo && Height(s) == height;
    });
    if (!undo.empty()) {
      EXPECT_EQ(undo, EditItem(d, 1)) << "after " << step;
    }
    EXPECT_EQ(redo, EditItem(d, 2)) << "after " << step;
    EXPECT_EQ(height, Height(d)) << "after " << step;
  }
  void ChooseEditItem(int item) {
    const std::string d = program_.Dump(dumpFile);
    ASSERT_TRUE(ChooseMenuItem(x, d, kEditMenu, item)) << d;
  }
};

TEST_F(MixerUndoPaths, EachRackEditWhilePlayingIsOneNamedStep) {
  const int32_t synth = IndexOf("Kars-vst.so"), oscillator = IndexOf("oscillator-mono.so"), delay = IndexOf("comp-delay-mono.so");
  ASSERT_GE(synth, 0);
  ASSERT_GE(oscillator, 0);
  ASSERT_GE(delay, 0);
  int16_t rowTop[3] = {};
  SaveSongOnRack("undo.bysq", {synth, oscillator, delay}, 400 * 480, 2, [&] {
    FillTrack(0, 60, 0);
    FillTrack(1, 60, 1);
  }, [&](uint32_t head) {
    int16_t heights[2] = {MixerRowHeight(MixerRowShapeOf(GetChainPlugin(head, 0)), false),
                          MixerRowHeight(MixerRowShapeOf(GetChainPlugin(head, 1)), false)};
    for (int row = 0; row < 3; ++row) rowTop[row] = MixerRowTop(heights, row, false);
  });
  ASSERT_TRUE(ExamineInFirstRun({PluginInfoAt(synth)->uniqueId, PluginInfoAt(oscillator)->uniqueId,
                                 PluginInfoAt(delay)->uniqueId}))
      << "the plug-ins were never examined";
  ASSERT_TRUE(program_.Start({Path("undo.bysq")}, env, session_.File("errors.txt")));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  std::string shown = DumpUntil(program_, dumpFile, [](const std::string& d) {
    return WindowOfKind(d, kMainEditorKind).visible && WindowOfKind(d, kTrackWindowKind).visible;
  });
  const WindowLine editor = WindowOfKind(shown, kMainEditorKind), list = WindowOfKind(shown, kTrackWindowKind);
  ASSERT_TRUE(editor.visible && list.visible) << shown;
  const int itemHeight = MenuItemHeight(shown);
  ASSERT_GT(itemHeight, 0) << shown;
  // The mixer shows the first track's rack, its window as high as its rows (and moved to fit
  // the screen) once an idle pass followed it: where it stands in two dumps in a row.
  ASSERT_TRUE(ChooseWindowMenuItem(x, program_.Dump(dumpFile), kWindowMenuMixerItem));
  const int wanted = rowTop[2] + 20;
  WindowLine last;
  shown = DumpUntil(program_, dumpFile, [&](const std::string& d) {
    const WindowLine w = WindowOfKind(d, kMixerKind);
    const bool same = w.left == last.left && w.top == last.top && w.bottom == last.bottom;
    last = w;
    return same && Height(d) >= wanted;
  });
  WindowLine mixer = WindowOfKind(shown, kMixerKind);
  const int full = Height(shown);
  ASSERT_GE(full, wanted) << shown;
  const int secondRow = list.top + kListTop + kRowHeight + kRowHeight / 2;
  ASSERT_TRUE(list.left + kNameCellX < mixer.left || secondRow < mixer.top - 20)
      << "the mixer hides the second track's row\n" << shown;

  x.Drag(editor.left + 150, editor.top - 8, editor.left + 150, editor.top - 8);
  x.Chord({}, "space");
  shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return HasLine(d, "transport", "1 "); });
  ASSERT_TRUE(HasLine(shown, "transport", "1 ")) << "the song does not play\n" << shown;
  ASSERT_TRUE(ChooseWindowMenuItem(x, program_.Dump(dumpFile), kWindowMenuMixerItem));
  // In front again, the window is kept on the screen: where it stands then.
  shown = DumpUntil(program_, dumpFile, [&](const std::string& d) {
    const WindowLine w = WindowOfKind(d, kMixerKind);
    const bool same = w.left == last.left && w.top == last.top && w.bottom == last.bottom;
    last = w;
    return same && HasLine(d, "front", std::to_string(kMixerKind)) && w.bottom <= kScreenHeight;
  });
  mixer = WindowOfKind(shown, kMixerKind);
  ASSERT_LE(mixer.bottom, kScreenHeight) << shown;

  // A point of each row's name.
  auto nameY = [&](int row) {
    const Rect name = MixerNameRect(false, rowTop[row]);
    return mixer.top + (name.top + name.bottom) / 2;
  };
  const int nameX = mixer.left + MixerNameRect(false, rowTop[0]).left + 30;

  {
    SCOPED_TRACE("the delay moved above the oscillator");
    x.Drag(nameX, nameY(2), nameX, nameY(1));
    Expect("the move", "Undo Move", "Redo ", full);
    x.Chord({"Control_L"}, "z");
    Expect("its Undo", "", "Redo Move", full);
    x.Chord({"Control_L", "Shift_L"}, "z");
    Expect("its Redo", "Undo Move", "Redo ", full);
    x.Chord({"Control_L"}, "z");
    Expect("a second Undo", "", "Redo Move", full);
  }

  // The delay selected by a click on its name, then cleared.
  const struct {
    const char* path;
    int how;  // 0 the key, 1 the Edit menu, 2 the contextual menu
  } clears[] = {{"the Backspace key", 0}, {"Edit > Clear", 1}, {"the contextual menu's Remove", 2}};
  int shrunk = -1;
  for (const auto& c : clears) {
    SCOPED_TRACE(c.path);
    if (c.how == 2) {
      x.Drag(nameX, nameY(2), nameX, nameY(2), {}, 1.0, 3);
      x.Click(nameX + 20, MenuItemMiddle(itemHeight, nameY(2), 0, 0));
    } else {
      x.Click(nameX, nameY(2));
      if (c.how == 0) x.Chord({}, "BackSpace");
      else ChooseEditItem(kClearItem);
    }
    shown = DumpUntil(program_, dumpFile, [&](const std::string& d) { return Height(d) > 0 && Height(d) < full; });
    ASSERT_LT(Height(shown), full) << "the delay was not removed\n" << shown << Errors();
    if (shrunk < 0) shrunk = Height(shown);
    Expect("the clear", "Undo Clear", "Redo ", shrunk);
    x.Chord({"Control_L"}, "z");
    Expect("its Undo", "", "Redo Clear", full);
    x.Chord({"Control_L", "Shift_L"}, "z");
    Expect("its Redo", "Undo Clear", "Redo ", shrunk);
    x.Chord({"Control_L"}, "z");
    Expect("a second Undo", "", "Redo Clear", full);
  }

  {
    SCOPED_TRACE("the rack's chain moved to the second track");
    x.Drag(nameX, nameY(0), list.left + kNameCellX, secondRow);
    shown = DumpUntil(program_, dumpFile, [&](const std::string& d) { return Height(d) > 0 && Height(d) < shrunk; });
    const int emptied = Height(shown);
    ASSERT_LT(emptied, shrunk) << "the chain did not leave the first track's rack\n" << shown << Errors();
    Expect("the move", "Undo Move", "Redo ", emptied);
    x.Chord({"Control_L"}, "z");
    Expect("its Undo", "", "Redo Move", full);
    x.Chord({"Control_L", "Shift_L"}, "z");
    Expect("its Redo", "Undo Move", "Redo ", emptied);
    x.Chord({"Control_L"}, "z");
    Expect("a second Undo", "", "Redo Move", full);
  }
  EXPECT_TRUE(HasLine(program_.Dump(dumpFile), "transport", "1 ")) << "the song stopped";
  EXPECT_EQ(0, AlertsShown(program_.Dump(dumpFile))) << "an alert was shown" << Errors();

  {
    SCOPED_TRACE("the delay dropped on the synthesiser's row");
    x.Drag(nameX, nameY(2), nameX, nameY(0));
    shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return AlertsShown(d) > 0; });
    ASSERT_EQ(1, AlertsShown(shown)) << "the refusal was not told\n" << shown << Errors();
    x.Chord({}, "Return");
    // Refused before anything changed: no step, so Redo still offers the chain's move.
    Expect("the refused move", "", "Redo Move", full);
    EXPECT_TRUE(HasLine(program_.Dump(dumpFile), "transport", "1 ")) << "the song stopped";
  }
  x.Chord({}, "space");
  EXPECT_EQ(0, QuitDiscardingChanges(program_, x, dumpFile)) << "the program did not end cleanly" << Errors();
}

}  // namespace
