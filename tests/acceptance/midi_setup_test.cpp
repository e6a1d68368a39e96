// The MIDI set-up dialog as a user meets it (Options > MIDI Set-up…, where a first start draws
// the menu and the dialog): its menus list the JACK MIDI ports of the test's own clients; the
// keyboard a first start took as an input, chosen in the Inputs menu, is one no more (the set-up
// saved in the preferences file without it); chosen and cancelled, nothing changes; chosen again
// with the synth as a sync output, both are kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/mac_types.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/jack_midi_clients.h"

namespace acceptance {
namespace {

// Options > MIDI Set-up… and the dialog's bevel buttons, where a first start draws them; a
// button's menu opens below it, its items 17 pixels apart.
constexpr int kMidiSetupY = 67;
constexpr int kBevelX = 275, kInputsY = 164, kSyncOutputsY = 228, kFirstItemDy = 22, kItemHeight = 17;

bool OpenMidiSetup(UserSession& session) {
  if (!session.WaitUntilSettled()) return false;
  std::vector<uint32_t> before = session.Screen();
  session.x().Drag(kOptionsX, kMenuBarY, kOptionsItemX, kMidiSetupY);
  return WaitUntil([&] { return session.ChangedPixels(before) > 20000; }) && session.WaitUntilSettled();
}

// Item n (from 1) of the menu of the bevel button at y.
void Choose(UserSession& session, int y, int item) {
  session.x().Drag(kBevelX, y, kBevelX, y + kFirstItemDy + (item - 1) * kItemHeight);
  ASSERT_TRUE(session.WaitUntilSettled());
}

// The saved set-up ('BMID' 135): the inputs' names and the sync outputs' unique IDs.
std::string SavedSetup(UserSession& session) {
  return PreferencesResource(session.home().path(), FourCC("BMID"), 135);
}
bool SavedInputNamed(UserSession& session, const std::string& name) {
  const std::string image = SavedSetup(session);
  for (size_t i = 0; i < 8 && 186 + (i + 1) * 32 <= image.size(); ++i) {
    const size_t at = 186 + i * 32;
    if (image.substr(at + 1, uint8_t(image[at])).find(name) != std::string::npos) return true;
  }
  return false;
}
uint32_t SavedSyncOutput(UserSession& session, int n) {
  const std::string image = SavedSetup(session);
  const size_t at = 132 + size_t(n) * 12;
  if (image.size() < at + 4) return 0;
  uint32_t id = 0;
  for (int k = 0; k < 4; ++k) id = (id << 8) | uint8_t(image[at + size_t(k)]);
  return id;
}

// Opens the dialog and presses OK: the set-up as the program holds it is saved.
void SaveAsItIs(UserSession& session) {
  ASSERT_TRUE(OpenMidiSetup(session)) << "no MIDI set-up dialog\n" << session.Errors();
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
}

TEST(MidiSetup, InputsAndSyncOutputsAreChosenAmongTheJackPorts) {
  program_test::MidiKeyboard keyboard;
  if (!keyboard.Open("setkeys-")) GTEST_SKIP() << "no JACK server runs";
  program_test::MidiCapture synth;
  ASSERT_TRUE(synth.Open("setsynth-"));
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.StartProgram({}));
  ASSERT_TRUE(WaitUntil([&] { return keyboard.FeedsProcess(session.pid()); })) << "the program took no MIDI port";
  // A first start takes the sources it finds as its inputs.
  ASSERT_NO_FATAL_FAILURE(SaveAsItIs(session));
  EXPECT_TRUE(SavedInputNamed(session, keyboard.Name()));
  EXPECT_EQ(0u, SavedSyncOutput(session, 0));

  // The keyboard, the one source, is the Inputs menu's first item: chosen, it is an input no
  // more.
  ASSERT_TRUE(OpenMidiSetup(session));
  ASSERT_NO_FATAL_FAILURE(Choose(session, kInputsY, 1));
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_FALSE(SavedInputNamed(session, keyboard.Name()));

  // Chosen again but cancelled: the program's set-up stays without it.
  ASSERT_TRUE(OpenMidiSetup(session));
  ASSERT_NO_FATAL_FAILURE(Choose(session, kInputsY, 1));
  session.Key("Escape");
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_NO_FATAL_FAILURE(SaveAsItIs(session));
  EXPECT_FALSE(SavedInputNamed(session, keyboard.Name()));

  // Chosen again with the synth (the second destination, after the built-in synth) as a sync
  // output, and OK: both are kept.
  ASSERT_TRUE(OpenMidiSetup(session));
  ASSERT_NO_FATAL_FAILURE(Choose(session, kInputsY, 1));
  ASSERT_NO_FATAL_FAILURE(Choose(session, kSyncOutputsY, 2));
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_TRUE(SavedInputNamed(session, keyboard.Name()));
  EXPECT_NE(0u, SavedSyncOutput(session, 0));
}

}  // namespace
}  // namespace acceptance
