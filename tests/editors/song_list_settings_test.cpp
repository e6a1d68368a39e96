// The song list's settings dialog and the small name editor, driven by posted input: OK
// stores what was typed and chosen (the pause held within 0..200), Cancel changes nothing; the
// name editor takes the name also when the user clicks outside it.
#include <gtest/gtest.h>

#include <string>

#include "editors/song_list_settings.h"
#include "toolkit/dialogs/dialog_toolkit.h"
#include "toolkit/dialogs/name_dialog.h"
#include "song/model/song_context.h"
#include "tests/shell/dialogs/dialog_test_support.h"

namespace {

using namespace classic_dialog_test;

// Item numbers in the song list settings dialog: the pause field, the show-total checkbox, and the
// first of the time-mode radio buttons, which follow it in order.
constexpr DialogItemIndex kPauseItem = 3, kTotalItem = 11, kFirstModeItem = 12;

class SongListDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Headless mode is set before InitWindows so windows open without a display.
    setenv("ZARIN_HEADLESS", "1", 1);
    InitWindows();
    ui_test::ResetInput();
    ResetDialogState();
    // The dialog resources are read from the song list source file and stay alive until TearDown
    // resets them.
    resources_ = std::make_unique<ui_test::ScopedResources>(zarin_test::ReadWholeFile(ZARIN_SONG_LIST_SOURCE));
    // Each test starts from pause 12, no flags and durations mode, which is what the settings test
    // expects the dialog to show first.
    gSongListSettings = SongListSettings{kSongListSingle, 12, 0, kSongListDurations};
    gSongModified = 0;
  }
  void TearDown() override {
    resources_.reset();
    ui_test::ResetInput();
    gSongListSettings = SongListSettings();
  }
  template <typename Fn>
  bool Run(Fn dialog, std::vector<WhenDialogUp::Step> input) {
    WhenDialogUp up(std::move(input));
    ui_test::ModalGuard guard;
    bool ok = dialog();
    EXPECT_TRUE(up.ran());
    EXPECT_EQ(nullptr, gCurrentDialog);
    return ok;
  }
  std::unique_ptr<ui_test::ScopedResources> resources_;
};

TEST_F(SongListDialogs, TheSettingsDialogShowsTheSettingsAndOKStoresTheChoices) {
  std::string pause;
  int16_t total = -1, durations = -1;
  struct Case {
    const char* typed;
    DialogItemIndex button;
    uint8_t pause, flags, mode;
  };
  // "250" comes back as 200. The Cancel case (button 2) keeps pause 12, no flags and durations,
  // even though the total and mode items were clicked.
  const Case kCases[] = {{"45", 1, 45, kSongListShowTotal, kSongListRemaining},
                         {"250", 1, 200, kSongListShowTotal, kSongListRemaining},
                         {"45", 2, 12, 0, kSongListDurations}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.typed) + " " + std::to_string(c.button));
    gSongListSettings = SongListSettings{kSongListSingle, 12, 0, kSongListDurations};
    gSongModified = 0;
    bool ok = Run(EditSongListSettings,
                  {[&](DialogRef d) {
                     // These are read before anything is typed, so they capture the dialog's
                     // starting state: "12", total unchecked, durations selected.
                     pause = ItemText(d, kPauseItem);
                     total = GetDialogControlValue(kTotalItem);
                     // The second mode button is the durations mode the fixture starts in, so its
                     // value should be 1.
                     durations = GetDialogControlValue(kFirstModeItem + 1);
                     TypeInto(d, kPauseItem, c.typed);
                   },
                   [](DialogRef d) { ClickItem(d, kTotalItem); },
                   [](DialogRef d) { ClickItem(d, kFirstModeItem + 2); },
                   [&](DialogRef d) { ClickItem(d, c.button); }});
    EXPECT_EQ(pause, "12");
    EXPECT_EQ(total, 0);
    EXPECT_EQ(durations, 1);
    EXPECT_EQ(ok, c.button == 1);
    EXPECT_EQ(gSongListSettings.pause, c.pause);
    EXPECT_EQ(gSongListSettings.flags, c.flags);
    EXPECT_EQ(gSongListSettings.timeMode, c.mode);
    EXPECT_EQ(gSongModified != 0, c.button == 1) << "only OK marks the document modified";
  }
}

TEST_F(SongListDialogs, TheHeaderButtonsToggleThePlayModeAndTheModeAreaCyclesTheTimes) {
  struct Step {
    bool modeArea;
    int16_t button;
    uint8_t playMode, timeMode;
  };
  // Pressing a button's mode again returns playMode to 0, and pressing the other one switches to
  // it. Traced from the start: 0→1, 1→0, 1→2, 0→1, 1→2, 1→0. The time mode stays 1 through these,
  // then the mode area cycles it 1→2→0→1.
  const Step kSteps[] = {{false, 0, 1, 1}, {false, 0, 0, 1}, {false, 1, 2, 1}, {false, 0, 1, 1},
                         {false, 1, 2, 1}, {false, 1, 0, 1}, {true, 0, 0, 2},  {true, 0, 0, 0}, {true, 0, 0, 1}};
  for (const Step& s : kSteps) {
    if (s.modeArea) CycleSongListTimeMode();
    else ToggleSongListPlayMode(s.button);
    EXPECT_EQ(gSongListSettings.playMode, s.playMode);
    EXPECT_EQ(gSongListSettings.timeMode, s.timeMode);
  }
}

TEST_F(SongListDialogs, TheNameEditorTakesTheTypedNameCutToItsLengthOnlyOnOK) {
  struct Case {
    const char* typed;
    DialogItemIndex button;
    const char* result;
  };
  // The limit of 31 cuts the long name to its first 31 characters. Button 3 cancels, so "Intro" is
  // kept.
  const Case kCases[] = {{"Verse", 2, "Verse"},
                         {"A name much longer than thirty-one letters", 2, "A name much longer than thirty-"},
                         {"Chorus", 3, "Intro"}};
  for (const Case& c : kCases) {
    // A Pascal string, so the first byte is the length (5), followed by the characters.
    Str255 name = "\005Intro";
    std::string shown;
    bool ok = Run([&] { return EditNameInDialog(Point{100, 100}, name, 31); },
                  {[&](DialogRef d) {
                     shown = ItemText(d, 1);
                     TypeInto(d, 1, c.typed);
                   },
                   [&](DialogRef d) { ClickItem(d, c.button); }});
    EXPECT_EQ(shown, "Intro");
    EXPECT_EQ(ok, c.button == 2);
    // Rebuilds the text from the length byte and the bytes after it.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), c.result);
  }
}

// A click outside the editor accepts the name as typed, as Return does; Escape leaves it.
TEST_F(SongListDialogs, AClickOutsideTheNameEditorAcceptsTheNameAndEscapeLeavesIt) {
  struct Case {
    bool outside;
    bool accepted;
    const char* result;
  } const kCases[] = {{true, true, "Bridge"}, {false, false, "Intro"}};
  for (const Case& c : kCases) {
    Str255 name = "\005Intro";
    bool ok = Run([&] { return EditNameInDialog(Point{100, 100}, name, 31); },
                  {[](DialogRef d) { TypeInto(d, 1, "Bridge"); },
                   [&](DialogRef) {
                     // The point (400,600) is far from the editor opened at (100,100).
                     if (c.outside) ui_test::PostClick(Point{400, 600});
                     else ui_test::PostKey(kVK_Escape, kEscapeCharCode);
                   }});
    EXPECT_EQ(ok, c.accepted) << c.outside;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), c.result);
  }
}

// Return accepts the name where it is (the field is item 1, OK item 2).
TEST_F(SongListDialogs, TabAndShiftTabAcceptTheNameAndSayWhichWayToGoOnReturnAcceptsIt) {
  struct Case {
    uint16_t key;
    char character;
    uint32_t modifiers;
    // A Tab answers with a direction constant and Return answers 1; 0 means the edit was
    // cancelled, which is why Run's result is answer != 0.
    int16_t answer;
  } const kCases[] = {{kVK_Tab, '\t', 0, kNameTabbedForward},
                      {kVK_Tab, '\t', shiftKey, kNameTabbedBackward},
                      {kVK_Return, '\r', 0, 1}};
  for (const Case& c : kCases) {
    Str255 name = "\005Intro";
    int16_t answer = -1;
    Run([&] {
          // The length limit here is 32, but "Verse" is short enough either way.
          answer = EditNameInDialogWithTabs(Point{100, 100}, name, 32);
          return answer != 0;
        },
        {[&](DialogRef d) { TypeInto(d, 1, "Verse"); },
         [&](DialogRef) { ui_test::PostKey(c.key, c.character, c.modifiers); }});
    EXPECT_EQ(c.answer, answer);
    EXPECT_EQ("Verse", std::string(reinterpret_cast<char*>(name + 1), name[0]));
  }
  Str255 kept = "\005Intro";
  // Clicking item 3 cancels, so the call answers 0 and the typed "Other" is discarded.
  EXPECT_FALSE(Run([&] { return EditNameInDialogWithTabs(Point{100, 100}, kept, 32) != 0; },
                   {[](DialogRef d) { TypeInto(d, 1, "Other"); }, [](DialogRef d) { ClickItem(d, 3); }}));
  EXPECT_EQ("Intro", std::string(reinterpret_cast<char*>(kept + 1), kept[0]));
}

}  // namespace
