// The real zarin program playing a song whose track plays Debian's amsynth (its VST 2 plug-in,
// in the test's own VST folder) through the null audio device, which writes what it plays to a
// WAV file: the box left of the plug-in's name in the mixer's row, compact or expanded, bypasses the synthesiser,
// and what is heard falls silent while its notes go on; a second click brings them back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "mixer/window/mixer_layout.h"
#include "plugins/library/plugin_table.h"
#include "song/events/seq_event.h"
#include "tests/shell/program/plugin_song_program.h"
#include "tests/shell/program/program_session.h"
#include "tests/shell/program/wav_capture_reading.h"
#include "tests/test_support.h"

namespace {

using namespace program_test;

constexpr const char* kSynth = "/usr/lib/vst/amsynth_vst.so";
constexpr int kEditorKind = 4;
constexpr int kInfoPanelKind = 3;
constexpr float kHeard = 0.01f;
constexpr float kSilent = 0.0005f;

class InstrumentBypassPlay : public PluginSongProgramTest {
 protected:
  void SetUp() override { SetUpPlugins({kSynth}); }
  // The peak of what the device writes in the next `frames` frames once `skip` frames (the
  // engine's blocks in flight) passed; -1 when it never wrote them.
  static float PeakAfter(const std::string& wav, size_t skip, size_t frames) {
    std::vector<float> heard = CaptureAfter(wav, skip, frames);
    return heard.empty() ? -1.0f : Peak(heard);
  }
  void ClickTheBoxTwice(bool expanded, float* bypassed, float* back);
};

// Starts the program on the song, plays it, clicks the box in the mixer (compact or expanded),
// and again: the peaks heard after each click (-1 for nothing written).
void InstrumentBypassPlay::ClickTheBoxTwice(bool expanded, float* bypassed, float* back) {
  const std::string wav = session_.File(expanded ? "expanded.wav" : "compact.wav");
  env["ZARIN_NULL_CAPTURE"] = wav;
  const std::string errors = session_.File("errors.txt");
  ASSERT_TRUE(program_.Start({Path("synth.bysq")}, env, errors));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  std::string shown = DumpUntil(program_, dumpFile, [](const std::string& d) { return WindowOfKind(d, kEditorKind).visible; });
  WindowLine editor = WindowOfKind(shown, kEditorKind);
  ASSERT_TRUE(editor.visible) << shown;
  // The mixer shows the track's rack once it grew to its row.
  const int16_t rowTop = MixerRowTop(nullptr, 0, expanded);
  const Rect box = MixerBypassRect(expanded, rowTop);
  if (expanded) {
    WindowLine opened;
    ASSERT_TRUE(OpenExpandedMixer(MenuItemHeight(shown), &opened, &shown)) << "the mixer did not expand\n" << shown;
  } else {
    ASSERT_TRUE(ChooseWindowMenuItem(x, program_.Dump(dumpFile), kWindowMenuMixerItem));
    shown = DumpUntil(program_, dumpFile, [&](const std::string& d) {
      WindowLine w = WindowOfKind(d, kMixerKind);
      return w.visible && w.bottom - w.top >= box.bottom + 20;
    });
    ASSERT_TRUE(WindowOfKind(shown, kMixerKind).visible) << shown << zarin_test::ReadWholeFile(errors);
  }

  // Play from the main editor.
  x.Drag(editor.left + 150, editor.top - 8, editor.left + 150, editor.top - 8);
  x.Chord({}, "space");
  ASSERT_TRUE(zarin_test::WaitUntil([&] { return Peak(NullCaptureSoFar(wav)) >= kHeard; }, 60, 100))
      << "the synthesiser was never heard\n" << program_.Dump(dumpFile) << zarin_test::ReadWholeFile(errors);
  // The box, with the mixer in front again and moved up clear of the floating info panel.
  WindowLine mixer;
  ASSERT_TRUE(RaiseMixer(&mixer, &shown)) << "the mixer did not move up\n" << shown;
  ASSERT_LT(mixer.top + rowTop + 20, WindowOfKind(shown, kInfoPanelKind).top) << shown;
  const int h = mixer.left + (box.left + box.right) / 2, v = mixer.top + (box.top + box.bottom) / 2;
  x.Drag(h, v, h, v);
  *bypassed = PeakAfter(wav, kNullCaptureRate / 2, kNullCaptureRate);
  x.Drag(h, v, h, v);
  *back = PeakAfter(wav, kNullCaptureRate / 2, kNullCaptureRate);
  x.Chord({}, "space");
  QuitDiscardingChanges(program_, x, dumpFile);
}

TEST_F(InstrumentBypassPlay, TheBypassBoxSilencesTheSynthesiserAndBringsItBack) {
  int32_t synth = IndexOf("amsynth_vst.so");
  ASSERT_GE(synth, 0);
  // A note on every beat for 400 beats (longer than each run plays), each held for most of
  // its beat.
  SaveSongOnRack("synth.bysq", {synth}, 400 * 480, [](uint32_t) {
    std::vector<uint8_t> bytes(400 * kLongEventSize);
    for (int i = 0; i < 400; ++i)
      FillLongEvent(&bytes[size_t(i) * kLongEventSize], uint32_t(1 + i * 480), 0x90, uint8_t(48 + i % 12), 100, 400);
    ASSERT_EQ(noErr, doc_test::PutCurrentTrackEvents(std::move(bytes)));
  });
  ASSERT_TRUE(ExamineInFirstRun({PluginInfoAt(synth)->uniqueId})) << "the plug-in was never examined";
  for (bool expanded : {false, true}) {
    SCOPED_TRACE(expanded ? "expanded mixer" : "compact mixer");
    float bypassed = -1, back = -1;
    ClickTheBoxTwice(expanded, &bypassed, &back);
    if (HasFatalFailure()) return;
    EXPECT_GE(bypassed, 0.0f) << "nothing captured after the click";
    EXPECT_LT(bypassed, kSilent) << "the bypassed synthesiser is still heard";
    EXPECT_GE(back, kHeard) << "the synthesiser is not heard again once the box is clicked again";
  }
}

}  // namespace
