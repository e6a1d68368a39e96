// Key codes shown in and read from a nib dialog's text field.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/app_strings.h"
#include "performance/key_name_fields.h"
#include "performance/scales/scale_walker.h"
#include "song/conductor/conductor_map.h"
#include "song/model/key_codes.h"
#include "toolkit/dialogs/dialog_toolkit.h"
#include "tests/test_support.h"
#include "tests/shell/nib_dialogs/nib_dialog_fixture.h"

namespace {

class KeyNameFields : public nib_test::NibDialogTest {
 protected:
  // Saves the three globals the cases change, so that TearDown can restore them for later tests.
  void SetUp() override {
    NibDialogTest::SetUp();
    Create(&d);
    savedKey_ = gConductorState.key;
    savedFlags_ = gScalePrefFlags;
    savedPreset_ = gScale.currentPreset;
  }
  void TearDown() override {
    DisposeNibDialog(&d.base);
    gConductorState.key = savedKey_;
    gScalePrefFlags = savedFlags_;
    gScale.currentPreset = savedPreset_;
    NibDialogTest::TearDown();
  }
  // Writes key into item 3, then reads the field back; GetDialogText leaves the text as a Pascal
  // string in gStringBuffer.
  std::string Shown(uint8_t key) {
    ShowKeyInNoteField(&d.base, key, 3);
    GetDialogText(d.base.window, 3);
    return std::string(reinterpret_cast<const char*>(gStringBuffer + 1), gStringBuffer[0]);
  }
  uint8_t Read(const char* text) {
    SetDialogText(d.base.window, ui_test::PStr(text), 3);
    // Starts at 0xFF, so a read that leaves key untouched matches no expected code.
    uint8_t key = 0xFF;
    ReadKeyFromNoteField(&d.base, &key, 3);
    return key;
  }
  nib_test::TestDialog d;
  uint8_t savedKey_ = 0, savedFlags_ = 0;
  uint32_t savedPreset_ = 1;
};

// The low bits give the root's place round the circle of fifths (0 is C, 3 is A). The minor flag
// does not change the root shown, and kKeyFlats picks a flat spelling, so 10 shows as A# but as Bb
// with flats.
TEST_F(KeyNameFields, TheRootOfAKeyCodeIsShownAsANoteName) {
  struct Case {
    uint8_t key;
    const char* name;
  } cases[] = {{3, "A"}, {3 | kKeyMinor, "A"}, {0, "C"}, {10 | kKeyFlats, "Bb"}, {10, "A#"}, {6, "F#"}, {11 | kKeyFlats, "F"}};
  for (const Case& c : cases) EXPECT_EQ(c.name, Shown(c.key)) << int(c.key);
}

// Showing a key writes it into gConductorState.key and sets kScalePrefIgnoreKey; only
// RestoreKeyFieldState, given the state saved beforehand, puts both back.
TEST_F(KeyNameFields, ShowingAKeyLeavesItInTheConductorStateUntilRestored) {
  gConductorState.key = 5;
  gScalePrefFlags = 0;
  KeyFieldState saved = SaveKeyFieldState();
  Shown(3 | kKeyMinor);
  EXPECT_EQ(3 | kKeyMinor, gConductorState.key);
  EXPECT_TRUE(gScalePrefFlags & kScalePrefIgnoreKey);
  RestoreKeyFieldState(saved);
  EXPECT_EQ(5, gConductorState.key);
  EXPECT_FALSE(gScalePrefFlags & kScalePrefIgnoreKey);
}

// Either a note name or a MIDI number is read: 69 gives place 3, just as "A" does. A current
// preset of kMinorKeyPreset adds kKeyMinor, and a flat spelling adds kKeyFlats.
TEST_F(KeyNameFields, ATypedNoteBecomesAKeyCode) {
  struct Case {
    const char* text;
    uint32_t preset;
    uint8_t key;
  } cases[] = {{"A", 1, 3}, {"A", kMinorKeyPreset, 3 | kKeyMinor}, {"Bb", 1, 10 | kKeyFlats}, {"A#", 1, 10},
               {"69", 1, 3}, {"Ab", 1, 8 | kKeyFlats}, {"G#", 1, 8}};
  for (const Case& c : cases) {
    gScale.currentPreset = c.preset;
    EXPECT_EQ(c.key, Read(c.text)) << c.text << " preset " << c.preset;
  }
}

}  // namespace

namespace {

// The time signature dialog (DLOG 1180 of the program's classic dialogs), its field 3.
constexpr int16_t kSignatureDialog = 1180, kFromBarField = 3;

class EditableItem : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    InstallErrorReportHooks();
    ResetDialogState();
    resources = std::make_unique<ui_test::ScopedResources>(zarin_test::ReadWholeFile(ZARIN_DIALOGS_SOURCE));
  }
  void TearDown() override {
    // A dialog still open is closed before the resources it was opened from are released.
    if (gCurrentDialog) CloseCurrentDialog();
    resources.reset();
    UiTest::TearDown();
  }
  std::unique_ptr<ui_test::ScopedResources> resources;
};

// Switching field 3 between disabled static text and edit text keeps its handle and the left and
// bottom of its box. Where the item has a control, that control is active only while the item is
// editable.
TEST_F(EditableItem, AnItemSwitchesBetweenFixedAndEditableText) {
  ASSERT_TRUE(OpenDialogById(kSignatureDialog));
  ASSERT_TRUE(GetCurrentDialogItem(kFromBarField));
  const DialogItemHandle handle = gDialogItemHandle;
  const Rect box = gDialogItemRect;
  for (bool fixed : {true, false, true}) {
    SetDialogItemEditable(kFromBarField, fixed);
    ASSERT_TRUE(GetCurrentDialogItem(kFromBarField));
    EXPECT_EQ(fixed ? DialogItemType(kStaticTextDialogItem | kItemDisableBit) : DialogItemType(kEditTextDialogItem),
              gDialogItemType)
        << fixed;
    EXPECT_EQ(handle, gDialogItemHandle) << "the handle stays";
    EXPECT_EQ(box.left, gDialogItemRect.left);
    EXPECT_EQ(box.bottom, gDialogItemRect.bottom);
    if (ControlRef c = GetCurrentDialogControl(kFromBarField)) { EXPECT_EQ(!fixed, bool(IsControlActive(c))) << fixed; }
  }
}

}  // namespace
