// Processing audio through a plug-in as a user does it: alsa-utils' Front_Center.wav named on
// the command line (the import writes an AIFF copy beside it), Select All, then Edit > Audio
// Processing > Plug-ins > the first plug-in the menu lists (3BandEQ, of the session's ten). The dialog shows the
// plug-in's rack below its buttons as the mixer does: a drag on its first knob raises the low
// band. Preview plays the selection through the plug-in on the program's JACK outputs; OK
// writes the processed selection, no longer the imported samples, into a new file beside the
// song's audio, and the imported file stays as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <set>

#include "tests/acceptance/jack_audio_recorder.h"
#include "tests/acceptance/sound_checks.h"
#include "tests/acceptance/user_session.h"

namespace acceptance {
namespace {

const std::string kWave = "/usr/share/sounds/alsa/Front_Center.wav";  // Debian's alsa-utils

// Where a first start draws them on the 1280 x 800 screen: the Edit menu's title, its Audio
// Processing item, that submenu's Plug-ins item, and the Plug-ins submenu's first plug-in
// (the session's effects by name, 3BandEQ first, below the Repeat item and a separator).
constexpr int kEditX = 129, kAudioItemX = 180, kAudioItemY = 220;
constexpr int kSubmenuX = 360, kPluginsItemY = 436;
constexpr int kPluginsMenuX = 530, kFirstPluginY = 466;
constexpr size_t kMenuPixels = 2000;
// The dialog's content, which opens to the right of the plug-in's editor window: its Preview
// and OK buttons, and in the rack below them the knob of the plug-in's first parameter.
constexpr int kDialogLeft = 422, kDialogTop = 120;
constexpr int kPreviewX = kDialogLeft + 137, kPreviewY = kDialogTop + 90;
constexpr int kOkX = kDialogLeft + 620, kOkY = kDialogTop + 90;
constexpr int kPaneTop = kDialogTop + 112;
constexpr int kKnobX = kDialogLeft + 152, kKnobY = kPaneTop + 91;
constexpr size_t kKnobPixels = 20;

TEST(PluginProcessing, TheDialogShowsThePluginsRackPreviewsThroughItAndWritesTheProcessedAudio) {
  JackAudioRecorder recorder;
  if (!recorder.Open()) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  session.KeepHomeBare();  // the Plug-ins submenu in the order a first start's scan leaves it
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  if (std::string missing; !session.UsePlugins(kRealPlugins, &missing)) GTEST_SKIP() << missing << " is not installed";
  const std::string copy = session.home().File("Front_Center.wav");
  if (!zarin_test::WriteWholeFile(copy, zarin_test::ReadWholeFile(kWave))) GTEST_SKIP() << kWave << " is not installed";
  ASSERT_TRUE(session.StartProgram({copy}));
  ASSERT_TRUE(recorder.ConnectToProgram(session.pid(), kStepWait)) << recorder.Seen() << "\n" << session.Errors();
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  ASSERT_TRUE(WaitUntil([&] { return AiffFiles(session.home().path()).size() == 1; })) << "no import\n" << session.Errors();
  const std::string imported = *AiffFiles(session.home().path()).begin();
  ASSERT_TRUE(session.WaitUntilPluginsExamined()) << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::string importedBytes = zarin_test::ReadWholeFile(session.home().File(imported));

  session.Key("a", {"Control_L"});  // Select All
  program_test::XServer& x = session.x();
  ASSERT_TRUE(session.WaitUntilSettled());
  std::vector<uint32_t> before = session.Screen();
  x.Click(kEditX, 10);
  ASSERT_TRUE(WaitUntil([&] { return session.ChangedPixels(before) > kMenuPixels; })) << "no Edit menu";
  session.WaitUntilSettled();
  x.Wheel(kAudioItemX, kAudioItemY, false, 0);
  session.WaitUntilSettled();
  x.Wheel((kAudioItemX + kSubmenuX) / 2, kAudioItemY, false, 0);
  x.Wheel(kSubmenuX, kAudioItemY, false, 0);
  x.Wheel(kSubmenuX, kPluginsItemY, false, 0);
  session.WaitUntilSettled();
  x.Wheel(kPluginsMenuX, kPluginsItemY, false, 0);
  x.Wheel(kPluginsMenuX, kFirstPluginY, false, 0);
  session.WaitUntilSettled();
  x.Drag(kPluginsMenuX, kFirstPluginY, kPluginsMenuX, kFirstPluginY);
  ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no dialog\n" << session.Errors();

  // The rack below the buttons is the mixer's: a drag on the knob turns the parameter, and the
  // knob and its value are drawn anew.
  auto knob = [&] { return x.Grab(kKnobX - 22, kKnobY - 16, kKnobX + 22, kKnobY + 32); };
  const std::vector<uint32_t> knobBefore = knob();
  ASSERT_TRUE(session.WaitUntilSettled());
  x.Drag(kKnobX, kKnobY, kKnobX + 14, kKnobY - 10, {}, 0.3);
  // The pointer comes to the knob from the plug-in's editor window, where the menu item it
  // chose lay: the press is where the pointer is, not where it was before the editor opened.
  EXPECT_TRUE(WaitUntil([&] { return Differing(knob(), knobBefore) > kKnobPixels; })) << "the knob did not turn";
  ASSERT_TRUE(session.WaitUntilSettled());

  // Preview plays the selection through the plug-in; its button then stops it. A server that
  // overran meanwhile may have held the audio start past its deadline: the pass then ends
  // unheard, as it does for the user on a machine too busy to play. The recording starts here:
  // a first start's examinations on a loaded machine outlast its length.
  ASSERT_TRUE(recorder.ListenFromNow(kStepWait));
  const size_t atPreview = recorder.FrameCount();
  const int overrunsAtPreview = recorder.Overruns();
  EXPECT_FALSE(HasSound(recorder.Frames(), 0.01f, atPreview)) << "sound before Preview";
  x.Click(kPreviewX, kPreviewY);
  session.WaitUntilSettled();
  const bool heard = WaitUntil([&] { return HasSound(recorder.Frames(), 0.01f, atPreview); });
  if (!heard && recorder.Overruns() > overrunsAtPreview)
    std::cout << "Preview not heard: the server overran " << recorder.Overruns() - overrunsAtPreview << " times\n";
  else
    EXPECT_TRUE(heard) << "nothing heard from Preview\n" << session.Errors();
  x.Click(kPreviewX, kPreviewY);
  ASSERT_TRUE(session.WaitUntilSettled());

  // OK: the processed selection in a file of its own; the imported file stays.
  x.Click(kOkX, kOkY);
  EXPECT_TRUE(WaitUntil([&] { return AiffFiles(session.home().path()).size() == 2; }))
      << "no processed file\n" << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_EQ(importedBytes, zarin_test::ReadWholeFile(session.home().File(imported))) << "the imported file changed";
  for (const std::string& name : AiffFiles(session.home().path())) {
    if (name != imported) {
      EXPECT_NE(importedBytes, zarin_test::ReadWholeFile(session.home().File(name))) << "not processed";
    }
  }
}

}  // namespace
}  // namespace acceptance
