// The Preferences dialog of the real zarin program on a private X server, opened from the
// application menu with the mouse: a radio button changed and confirmed with OK is in force at
// once and again after quitting and starting the program; the same radio changed back, the
// next page chosen with the page pop-up (the change kept while the dialog runs) and the dialog
// left with Cancel changes nothing, neither in the running program nor after a restart. A
// number typed out of its range is held at the range's nearer end on OK, without a message,
// and is what the page shows after a restart.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/shell/program/program_session.h"
#include "tests/test_support.h"

namespace {

using namespace program_test;

constexpr int kCommonItems = 4;              // OK, Cancel, Apply Clock, the page pop-up
constexpr int kMiddleC3 = kCommonItems + 6;  // the first page's radio pair for middle C
constexpr int kMiddleC4 = kCommonItems + 7;
constexpr int kOk = 1, kCancel = 2;
constexpr int kMiddleCOctave4Bit = 0x4;      // of the MIDI preference word

// Field n (0 the MIDI preference word, 3 the page shown last) of the dump's "prefs" line; -1
// without one.
int PrefsField(const std::string& dump, int n) {
  std::vector<std::string> lines = DumpLines(dump, "prefs");
  if (lines.empty()) return -1;
  std::istringstream in(lines[0]);
  int value = -1;
  for (int i = 0; i <= n; ++i) in >> value;
  return in ? value : -1;
}
int MidiPrefs(const std::string& dump) { return PrefsField(dump, 0); }

// The item's rectangle and control value from the dump's "ditem" lines (empty when absent).
std::vector<int> DialogItem(const std::string& dump, int item) {
  for (const std::string& line : DumpLines(dump, "ditem")) {
    std::istringstream in(line);
    int n = 0;
    std::vector<int> v(5);
    in >> n >> v[0] >> v[1] >> v[2] >> v[3] >> v[4];
    if (in && n == item) return v;
  }
  return {};
}

bool DialogShown(const std::string& dump) { return HasLine(dump, "dialog", "Preferences"); }

class PreferencesSession {
 public:
  PreferencesSession(XServer& x, zarin_test::TempFolder& home) : x_(x), home_(home) {
    dumpFile_ = home.File("state.txt");
    errors_ = home.File("errors.txt");
  }
  // Starts the program; the first dump.
  std::string Start() {
    program_ = std::make_unique<Program>();
    EXPECT_TRUE(program_->Start({}, SessionEnvironment(x_, home_, dumpFile_), errors_));
    std::string dump = DumpUntil(*program_, dumpFile_, [](const std::string& d) {
      return MidiPrefs(d) >= 0 && !Rectangle(d, "item 427 3 ").empty();
    });
    EXPECT_TRUE(x_.FindProgramWindow(kScreenWidth, kScreenHeight));
    return dump;
  }
  // The application menu's Preferences item chosen with the mouse; the dump with the dialog.
  std::string OpenPreferences(const std::string& dump) {
    std::vector<int> title = Rectangle(dump, "menu 427 "), item = Rectangle(dump, "item 427 3 ");
    EXPECT_EQ(4u, title.size()) << dump;
    EXPECT_EQ(4u, item.size()) << dump;
    if (title.size() != 4 || item.size() != 4) return dump;
    x_.Drag((title[0] + title[2]) / 2, (title[1] + title[3]) / 2, (item[0] + item[2]) / 2, (item[1] + item[3]) / 2);
    return DumpUntil(*program_, dumpFile_, DialogShown);
  }
  // A click in the middle of a dialog item; the dump once pred holds.
  template <typename Pred>
  std::string ClickItem(const std::string& dump, int item, Pred pred) {
    std::vector<int> r = DialogItem(dump, item);
    EXPECT_EQ(5u, r.size()) << "no item " << item << "\n" << dump;
    if (r.size() != 5) return dump;
    x_.Click((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    return DumpUntil(*program_, dumpFile_, pred);
  }
  // The page pop-up (item 4) pressed and the next page chosen: its menu opens with the
  // current page under the mouse, so the next one lies an item's height (as the application
  // menu's items have it) lower.
  std::string NextPage(const std::string& dump, int page) {
    std::vector<int> popUp = DialogItem(dump, kCommonItems), first = Rectangle(dump, "item 427 1 ");
    EXPECT_EQ(5u, popUp.size()) << dump;
    EXPECT_EQ(4u, first.size()) << dump;
    if (popUp.size() != 5 || first.size() != 4) return dump;
    int x = (popUp[0] + popUp[2]) / 2, y = (popUp[1] + popUp[3]) / 2;
    constexpr size_t kMenuPixels = 1000;  // the page menu drawn, more than the field's highlight
    EXPECT_TRUE(x_.PopUpDrag(x, y, x, y + (first[3] - first[1]), kProgramWait, kMenuPixels)) << "no page menu";
    return DumpUntil(*program_, dumpFile_, [page](const std::string& d) { return PrefsField(d, 3) == page; });
  }
  void Type(const std::string& text) { x_.Type(text); }
  void Return() { x_.Chord({}, "Return"); }
  template <typename Pred>
  std::string DumpWhen(Pred pred) {
    return DumpUntil(*program_, dumpFile_, pred);
  }
  void Quit() {
    x_.Chord({"Control_L"}, "q");
    EXPECT_EQ(program_->Wait(kProgramWait), 0) << zarin_test::ReadWholeFile(errors_);
  }
  std::string Errors() { return zarin_test::ReadWholeFile(errors_); }

 private:
  XServer& x_;
  zarin_test::TempFolder& home_;
  std::string dumpFile_, errors_;
  std::unique_ptr<Program> program_;
};

TEST(PreferencesProgram, OkKeepsAChangeAfterARestartAndCancelChangesNothing) {
  XServer x;
  std::string why;
  if (!x.Start(&why)) GTEST_SKIP() << why;
  zarin_test::TempFolder home;
  PreferencesSession session(x, home);

  // A fresh start writes middle C in octave 3; the dialog's radio for octave 4, then OK.
  std::string dump = session.Start();
  ASSERT_GE(MidiPrefs(dump), 0) << session.Errors();
  ASSERT_EQ(MidiPrefs(dump) & kMiddleCOctave4Bit, 0) << dump;
  dump = session.OpenPreferences(dump);
  ASSERT_TRUE(DialogShown(dump)) << "no Preferences dialog\n" << dump << session.Errors();
  ASSERT_EQ(DialogItem(dump, kMiddleC4).size(), 5u) << "the first page is not shown\n" << dump;
  dump = session.ClickItem(dump, kMiddleC4, [](const std::string& d) {
    std::vector<int> item = DialogItem(d, kMiddleC4);
    return item.size() == 5 && item[4] == 1;
  });
  ASSERT_EQ(DialogItem(dump, kMiddleC4)[4], 1) << dump;
  dump = session.ClickItem(dump, kOk, [](const std::string& d) { return !DialogShown(d); });
  ASSERT_FALSE(DialogShown(dump)) << "OK did not close the dialog\n" << dump;
  EXPECT_NE(MidiPrefs(dump) & kMiddleCOctave4Bit, 0) << "OK did not apply the change\n" << dump;
  session.Quit();

  // After a restart the change is there; changed back and cancelled, it stays.
  dump = session.Start();
  EXPECT_NE(MidiPrefs(dump) & kMiddleCOctave4Bit, 0) << "the change was not kept\n" << dump;
  dump = session.OpenPreferences(dump);
  ASSERT_TRUE(DialogShown(dump)) << dump;
  std::vector<int> shown = DialogItem(dump, kMiddleC4);
  ASSERT_EQ(shown.size(), 5u) << dump;
  EXPECT_EQ(shown[4], 1) << "the dialog does not show the kept setting\n" << dump;
  dump = session.ClickItem(dump, kMiddleC3, [](const std::string& d) {
    std::vector<int> item = DialogItem(d, kMiddleC3);
    return item.size() == 5 && item[4] == 1;
  });
  ASSERT_EQ(DialogItem(dump, kMiddleC3)[4], 1) << dump;
  dump = session.NextPage(dump, 1);
  ASSERT_EQ(PrefsField(dump, 3), 1) << "the page pop-up did not show the next page\n" << dump;
  EXPECT_EQ(MidiPrefs(dump) & kMiddleCOctave4Bit, 0) << "the page left did not keep its edit\n" << dump;
  dump = session.ClickItem(dump, kCancel, [](const std::string& d) { return !DialogShown(d); });
  ASSERT_FALSE(DialogShown(dump)) << "Cancel did not close the dialog\n" << dump;
  EXPECT_NE(MidiPrefs(dump) & kMiddleCOctave4Bit, 0) << "Cancel changed the setting\n" << dump;
  session.Quit();

  dump = session.Start();
  EXPECT_NE(MidiPrefs(dump) & kMiddleCOctave4Bit, 0) << "Cancel changed the saved setting\n" << dump;
  session.Quit();
}

TEST(PreferencesProgram, ANumberOutOfRangeIsHeldAtItsNearerEndAndKeptAfterARestart) {
  XServer x;
  std::string why;
  if (!x.Start(&why)) GTEST_SKIP() << why;
  zarin_test::TempFolder home;
  PreferencesSession session(x, home);
  constexpr int kEventBuffer = kCommonItems + 4;  // the memory page's first field, in K (0..2048)
  auto openMemoryPage = [&session](std::string dump) {
    dump = session.OpenPreferences(dump);
    if (!DialogShown(dump)) return dump;
    dump = session.NextPage(dump, 1);
    return session.NextPage(dump, 2);
  };

  std::string dump = openMemoryPage(session.Start());
  ASSERT_TRUE(DialogShown(dump)) << dump << session.Errors();
  ASSERT_EQ(PrefsField(dump, 3), 2) << "the memory page is not shown\n" << dump;
  ASSERT_EQ(DialogItemText(dump, kEventBuffer), "64") << dump;
  const int alerts = AlertsShown(dump);
  ASSERT_GE(alerts, 0) << dump;

  // The first field has the focus with its text selected: typed over, then OK.
  session.Type("5000");
  dump = session.DumpWhen([](const std::string& d) { return DialogItemText(d, kEventBuffer) == "5000"; });
  ASSERT_EQ(DialogItemText(dump, kEventBuffer), "5000") << dump;
  dump = session.ClickItem(dump, kOk, [](const std::string& d) { return !DialogShown(d); });
  ASSERT_FALSE(DialogShown(dump)) << "OK did not close the dialog\n" << dump;
  EXPECT_EQ(AlertsShown(dump), alerts) << "a message came for the number out of range\n" << dump;
  session.Quit();

  dump = openMemoryPage(session.Start());
  ASSERT_TRUE(DialogShown(dump)) << dump << session.Errors();
  EXPECT_EQ(DialogItemText(dump, kEventBuffer), "2048") << "the number is not held at its range's end\n" << dump;
  dump = session.ClickItem(dump, kCancel, [](const std::string& d) { return !DialogShown(d); });
  EXPECT_FALSE(DialogShown(dump)) << dump;
  session.Quit();
}

}  // namespace
