// The plug-in chooser's Rescan Plug-ins as a user meets it: the program started with one LV2
// bundle in the folder LV2_PATH names (below a fresh home: Debian's swh-lv2 amplifier); a second
// bundle of the package (its decay) linked into that folder while the program runs; the
// chooser's row's contextual menu, its last item; the chooser then lists the two, and only
// them (nothing else the machine has installed); the amplifier's bundle taken away and put
// back, with a Rescan after each, greys its row and makes it choosable again; a search finds
// the new one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/acceptance/user_session.h"

namespace acceptance {
namespace {

const std::string kAmplifier = "/usr/lib/lv2/amp-swh.lv2", kDecay = "/usr/lib/lv2/decay-swh.lv2";
constexpr int kFirstRowY = kChooserFirstRow + kChooserRowHeight / 2;
// A contextual menu's first item below the click, and its Rescan Plug-ins: 24 items 21 pixels
// high and 3 separators 9 high above it.
constexpr int kRescanItemBelow = 12 + 24 * 21 + 3 * 9;
constexpr int kSearchX = 60, kSearchY = 17;  // the chooser's search field
// The chooser's colours: a selected row's band; the text of a row that can be chosen, and of
// one greyed (not usable).
constexpr uint32_t kSelectedRow = 0x2F6FD8, kBlackText = 0x000000, kGreyedText = 0x808080;

// Whether the row (from 0) shows the colour, and, for text colours, not the other one.
bool RowShowsColour(program_test::XServer& x, int row, uint32_t colour) {
  const std::vector<uint32_t> band = ChooserRowPixels(x, row);
  auto has = [&](uint32_t c) { return std::find(band.begin(), band.end(), c) != band.end(); };
  if (colour == kBlackText) return has(kBlackText) && !has(kGreyedText);
  if (colour == kGreyedText) return has(kGreyedText) && !has(kBlackText);
  return has(colour);
}

// The first of the two first rows that shows the colour, or -1.
int ChooserRowWithColour(program_test::XServer& x, uint32_t colour) {
  for (int row = 0; row < 2; ++row)
    if (RowShowsColour(x, row, colour)) return row;
  return -1;
}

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

  // The amplifier's bundle taken away and put back (its package removed and installed again),
  // a Rescan after each, chosen from the decay's row so that the amplifier's row is not the
  // selected one: greyed while it is gone, then choosable again, in the same row.
  const int ampRow = ChooserRowWithColour(x, kSelectedRow);
  ASSERT_GE(ampRow, 0) << "the amplifier's row is the selected one";
  const int decayRow = 1 - ampRow;
  const int decayV = kChooserTop + kChooserFirstRow + decayRow * kChooserRowHeight + kChooserRowHeight / 2;
  x.Click(h, decayV);
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::string ampLink = session.PluginLink(kAmplifier);
  ASSERT_TRUE(std::filesystem::is_symlink(ampLink)) << ampLink;
  struct Step { bool present; uint32_t textColour; const char* what; };
  for (const Step& step : {Step{false, kGreyedText, "taken away: greyed"}, Step{true, kBlackText, "put back: choosable"}}) {
    SCOPED_TRACE(step.what);
    std::error_code changed;
    if (step.present) std::filesystem::create_directory_symlink(kAmplifier, ampLink, changed);
    else std::filesystem::remove(ampLink, changed);
    ASSERT_FALSE(changed) << changed.message();
    ASSERT_EQ("", ChooseContextualItem(session, h, decayV, kRescanItemBelow)) << "the row's menu: " << session.Errors();
    ASSERT_TRUE(session.WaitUntilPluginsExamined()) << session.Errors();
    EXPECT_TRUE(WaitUntil([&] { return RowShowsColour(x, ampRow, step.textColour); }))
        << "the amplifier's row\n" << session.Errors();
    EXPECT_EQ(2, ShownChooserRows(x)) << "the amplifier keeps its row";
  }

  x.Click(kChooserLeft + kSearchX, kChooserTop + kSearchY);
  session.Type("decay");
  EXPECT_TRUE(WaitUntil([&] { return ShownChooserRows(x) == 1; }) && session.WaitUntilSettled())
      << "the search finds the decay\n" << session.Errors();
}

}  // namespace
}  // namespace acceptance
