// A plug-in's presets kept in folders, as a user meets them (user_session.h): Debian's
// swh-lv2 amplifier (one control, its gain from -70 to +70 dB) beside another of its plug-ins;
// preset files written before the start into the user's preset folder for it, one at its top
// and others in two sub-folders; the plug-in dragged from the chooser onto the song's first
// track; in the mixer (Window > Mixer) a press on its row's program line opens the pop-up, the
// pointer goes down to the second folder and from there straight to its submenu's second
// preset, and the song saved under a typed name holds the gain that preset gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/text/property_list_xml.h"
#include "tests/acceptance/amplifier_track.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/saved_notes.h"

namespace acceptance {
namespace {

constexpr const char* kAmpUri = "http://plugin.org.uk/swh-plugins/amp";
// The user's preset folder of the plug-in: "Presets/<maker>/<plug-in>" in the user's audio
// folder, the maker and name as its description gives them.
constexpr const char* kPresetFolder = ".local/share/Zarin/Audio/Presets/Steve Harris/Simple amplifier";
constexpr float kLowestGain = -70.0f, kHighestGain = 70.0f;

// Where a first start places what the test clicks (the program's resources place them so):
// the first row's program line: below its name, from the left of its knobs.
constexpr int kProgramLineX = kMixerLeft + 125 + 40, kProgramLineY = kMixerTop + 33 + 18 + 5;
constexpr int kMenuItemHeight = 21, kMenuEdge = 5;  // a text item, and the menu's edge above and below it
constexpr size_t kMenuPixels = 2000;

// A preset file as a host writes one for an LV2 plug-in: a property list whose "data" is the
// plug-in's state in Turtle, here its one control's value.
void WritePreset(const std::string& path, float gain) {
  const std::string state = std::string("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n") +
                            "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                            "<urn:test:preset> a pset:Preset ;\n  lv2:appliesTo <" + kAmpUri + "> ;\n"
                            "  lv2:port [ lv2:symbol \"gain\" ; pset:value " + std::to_string(gain) + " ] .\n";
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  const std::string name = std::filesystem::path(path).stem();
  ASSERT_TRUE(zarin_test::WriteWholeFile(path, WritePropertyListXML({{"name", true, name, 0}, {"data", true, state, 0}})));
}

// What changed right of a column: a submenu beside its menu, whose item's highlight changed too.
Box ChangedBoxRightOf(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width, int column) {
  std::vector<uint32_t> left = b;
  for (size_t i = 0; i < left.size() && i < a.size(); ++i)
    if (int(i % size_t(width)) < column) left[i] = a[i];
  return ChangedBox(a, left, width);
}


TEST(PresetFolders, APresetChosenInAFoldersSubmenuGivesThePluginItsValues) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  if (std::string missing; !session.UsePlugins({kAmplifierBundle, kDecayBundle}, &missing))
    GTEST_SKIP() << missing << " is not installed";
  // The top: Bright, then the folders Echoes and Rooms (sorted by name), each a submenu.
  const std::string folder = session.home().File(kPresetFolder);
  struct Preset {
    const char* file;
    float gain;
  } const presets[] = {{"Bright.aupreset", 3.0f},
                       {"Echoes/Slap.aupreset", -30.0f},
                       {"Rooms/Hall.aupreset", -12.0f},
                       {"Rooms/Loud.aupreset", 9.5f}};
  for (const Preset& p : presets) ASSERT_NO_FATAL_FAILURE(WritePreset(folder + "/" + p.file, p.gain));
  const float wanted = (9.5f - kLowestGain) / (kHighestGain - kLowestGain);  // Rooms > Loud

  std::vector<program_test::SavedPlugin> before;
  const std::string failed = StartWithAmplifierOnFirstTrack(session, &before);
  ASSERT_TRUE(failed.empty()) << failed;
  program_test::XServer& x = session.x();
  ASSERT_EQ(1u, before[0].values.size());
  ASSERT_NE(wanted, before[0].values[0]);

  ASSERT_TRUE(OpenMixer(session)) << "Window > Mixer" << session.Errors();
  // The pop-up opened once to see where it lies: its last item is Rooms, the one before it
  // Echoes. Released where it was pressed, it chooses nothing.
  Box menu;
  ASSERT_TRUE(x.PopUpDragTo(kProgramLineX, kProgramLineY, [&](const std::vector<uint32_t>& shown,
                                                              const std::vector<uint32_t>& drawn, int*, int*) {
    menu = ChangedBox(shown, drawn, x.windowWidth());
    return false;
  })) << "no pop-up on the program line\n" << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_GT(menu.bottom - menu.top, 6 * kMenuItemHeight) << "the pop-up's box " << menu.left << "," << menu.top << " "
                                                         << menu.right << "," << menu.bottom;
  const int roomsY = menu.bottom - kMenuEdge - kMenuItemHeight / 2;
  const int itemX = (menu.left + menu.right) / 2;
  // Into Rooms' submenu: from the middle of Rooms straight down and right onto its second item,
  // Loud, crossing the pop-up's edge below Rooms on the way.
  Box submenu;
  ASSERT_TRUE(x.PopUpDragThroughSubmenu(kProgramLineX, kProgramLineY, itemX, roomsY,
                                        [&](const std::vector<uint32_t>& shown, const std::vector<uint32_t>& drawn,
                                            int* toX, int* toY) {
                                          submenu = ChangedBoxRightOf(shown, drawn, x.windowWidth(), menu.right);
                                          if (submenu.right - submenu.left < 20) return false;
                                          *toX = (submenu.left + submenu.right) / 2;
                                          *toY = submenu.top + kMenuEdge + kMenuItemHeight + kMenuItemHeight / 2;
                                          return true;
                                        }))
      << "Rooms' submenu did not open\n" << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_GE(submenu.bottom - submenu.top, 2 * kMenuItemHeight) << "the submenu's box " << submenu.left << ","
                                                               << submenu.top << " " << submenu.right << ","
                                                               << submenu.bottom;

  std::vector<program_test::SavedPlugin> after = SavedFirstTrack(session, "chosen");
  ASSERT_EQ(1u, after.size()) << session.Errors();
  ASSERT_EQ(1u, after[0].values.size());
  EXPECT_NEAR(wanted, after[0].values[0], 1e-4) << "Rooms > Loud's gain of 9.5 dB, not "
                                                << kLowestGain + after[0].values[0] * (kHighestGain - kLowestGain);
}

}  // namespace
}  // namespace acceptance
