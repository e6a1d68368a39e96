// The plug-in chooser's Rescan Plug-ins as a user meets it: the program started with one LV2
// bundle in the folder LV2_PATH names (below a fresh home: Debian's swh-lv2 amplifier); a second
// bundle of the package (its decay) linked into that folder while the program runs; the
// chooser's row's contextual menu, its last item; the chooser then lists the two, and only
// them (nothing else the machine has installed), and a search finds the new one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/acceptance/user_session.h"

namespace acceptance {
namespace {

const std::string kAmplifier = "/usr/lib/lv2/amp-swh.lv2", kDecay = "/usr/lib/lv2/decay-swh.lv2";
constexpr int kFirstRowY = kChooserFirstRow + kChooserRowHeight / 2;
// A contextual menu's first item below the click, and its Rescan Plug-ins: 24 items 21 pixels
// high and 3 separators 9 high above it.
constexpr int kRescanItemBelow = 12 + 24 * 21 + 3 * 9;
constexpr int kSearchX = 60, kSearchY = 17;  // the chooser's search field

TEST(PluginRescan, ABundleLinkedInAfterStartIsListedAfterRescan) {
  UserSession session;
  session.KeepHomeBare();  // the first start examines the amplifier itself
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  if (access(kDecay.c_str(), R_OK) != 0 || !session.UsePlugins({kAmplifier}))
    GTEST_SKIP() << "swh-lv2 is not installed";
  const std::string error = StartOnOneTrackSong(session);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_TRUE(session.WaitUntilPluginsExamined()) << session.Errors();
  program_test::XServer& x = session.x();
  ASSERT_TRUE(OpenPluginChooser(session)) << "the plug-in chooser did not open\n" << session.Errors();
  ASSERT_EQ(1, ShownChooserRows(x)) << "the amplifier alone";

  std::error_code linked;
  std::filesystem::create_directory_symlink(kDecay, session.Lv2Folder() + "/decay-swh.lv2", linked);
  ASSERT_FALSE(linked) << linked.message();

  // The row chosen first, so that what the menu's press changes is the menu alone; then its
  // Rescan Plug-ins.
  const int h = kChooserLeft + 60, v = kChooserTop + kFirstRowY;
  x.Click(h, v);
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::string failed = ChooseContextualItem(session, h, v, kRescanItemBelow);
  ASSERT_EQ("", failed) << "the row's menu: " << session.Errors();

  ASSERT_TRUE(session.WaitUntilPluginsExamined()) << session.Errors();
  EXPECT_TRUE(WaitUntil([&] { return ShownChooserRows(x) == 2; }))
      << ShownChooserRows(x) << " rows: the amplifier and the decay, nothing else installed\n" << session.Errors();
  x.Click(kChooserLeft + kSearchX, kChooserTop + kSearchY);
  session.Type("decay");
  EXPECT_TRUE(WaitUntil([&] { return ShownChooserRows(x) == 1; }) && session.WaitUntilSettled())
      << "the search finds the decay\n" << session.Errors();
}

}  // namespace
}  // namespace acceptance
