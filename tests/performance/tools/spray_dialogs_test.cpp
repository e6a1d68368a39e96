// The spray dialogs on a headless screen with the program's own nib of them: what OK stores,
// that Cancel stores nothing and that the key and the scale's following it come back either
// way, and the length range shown only for the single mode.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "editors/note_entry/note_painting.h"
#include "performance/scales/scale_walker.h"
#include "performance/spray_dialogs.h"
#include "performance/spray_settings.h"
#include "platform/controls/controls.h"
#include "base/app_state.h"
#include "platform/events/key_codes.h"
#include "song/conductor/conductor_map.h"
#include "tests/shell/nib_dialogs/nib_dialog_fixture.h"
#include "sequencer/midi/coremidi_driver.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/windows/app_windows.h"
#include "tests/shell/dialogs/nib_dialog_script.h"
#include "tests/test_support.h"

namespace {

using namespace ui_test;

// The "Run" radio of the mode box, where the nib places it (the window's content at 180, 120;
// the box at 16, 10 in it, the radio at 122, 22 in the box).
const Point kRunRadio{short(120 + 10 + 22 + 9), short(180 + 16 + 122 + 20)};

class SprayDialog : public nib_test::NibDialogTest {
 protected:
  void SetUp() override {
    NibDialogTest::SetUp();
    resources = std::make_unique<ScopedResources>(zarin_test::ReadWholeFile(ZARIN_SPRAY_DIALOGS_SOURCE));
    settings_ = gNotePaintSettings;
    key_ = gConductorState.key;
    flags_ = gScalePrefFlags;
    gNotePaintSettings = NotePaintSettings();
    gNotePaintSettings.conductorByte = 3;  // A
    gConductorState.key = 5;
    gScalePrefFlags = 0;
  }
  void TearDown() override {
    gNotePaintSettings = settings_;
    gConductorState.key = key_;
    gScalePrefFlags = flags_;
    NibDialogTest::TearDown();
  }
  void Run() {
    ModalGuard guard;
    RunSprayDialog();
  }
  NotePaintSettings settings_;
  uint8_t key_ = 0, flags_ = 0;
};

TEST_F(SprayDialog, OkStoresTheModeAndTheRootAndPutsTheKeyBack) {
  PostClick(kRunRadio);
  PostText("D");  // the root field has the focus with its text selected
  PostKey(kVK_Return, 13);
  Run();
  EXPECT_EQ(kSprayRun, GetSprayMode());
  EXPECT_EQ(2, gNotePaintSettings.conductorByte) << "D: two places round the circle of fifths";
  EXPECT_EQ(5, gConductorState.key) << "the song's key";
  EXPECT_EQ(0, gScalePrefFlags & kScalePrefIgnoreKey) << "the scale follows the key again";
  EXPECT_EQ(NotePaintSettings().velocityMinimum, gNotePaintSettings.velocityMinimum) << "the numbers as shown";
  EXPECT_EQ(NotePaintSettings().lengthMaximum, gNotePaintSettings.lengthMaximum);
}

TEST_F(SprayDialog, CancelStoresNothing) {
  PostClick(kRunRadio);
  PostText("E");
  PostKey(kVK_Escape, 27);
  Run();
  EXPECT_EQ(kSprayBrush, GetSprayMode());
  EXPECT_EQ(3, gNotePaintSettings.conductorByte);
  EXPECT_EQ(5, gConductorState.key);
  EXPECT_EQ(0, gScalePrefFlags & kScalePrefIgnoreKey);
}

// OK takes each number field into its setting truncated to the setting's width (the pitch
// spread a byte, the velocities, lengths and jitter 16 bits, the time scatter 32); a text that
// is no number gives 0.
TEST_F(SprayDialog, OkTakesTheNumbersTruncatedToTheirWidths) {
  const NotePaintSettings& p = gNotePaintSettings;
  struct Case {
    int32_t field;
    const char* typed;
    std::function<uint32_t()> stored;
    uint32_t want;
  };
  const Case cases[] = {
      {kSpraySpreadField, "abc", [&p] { return uint32_t(p.maximumStep); }, 0},
      {kSpraySpreadField, "300", [&p] { return uint32_t(p.maximumStep); }, 44},
      {kSprayVelocityLowField, "70000", [&p] { return uint32_t(p.velocityMinimum); }, 4464},
      {kSprayLengthHighField, "40000", [&p] { return uint32_t(uint16_t(p.lengthMaximum)); }, 40000},
      {kSprayJitterField, "65537", [&p] { return uint32_t(p.timeJitter); }, 1},
      {kSprayScatterField, "70000", [&p] { return uint32_t(p.startSpread); }, 70000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    SCOPED_TRACE(c.field);
    gNotePaintSettings = NotePaintSettings();
    nib_steps::RunWithSteps({nib_steps::Type(c.field, c.typed), nib_steps::Press(nib_steps::kOk)}, [] { RunSprayDialog(); });
    EXPECT_EQ(c.want, c.stored());
  }
}

OSStatus IgnoreEvents(EventHandlerCallRef, EventRef, void*) { return eventNotHandledErr; }

TEST_F(SprayDialog, OnlyTheSingleModeShowsTheLengthRange) {
  NibDialog d;
  ASSERT_EQ(noErr, CreateNibDialog("spray", &d, IgnoreEvents, 0));
  auto title = [&] {
    ControlRef c = nullptr;
    FindDialogView(d.window, kSprayRangeRadio, &c);
    Str255 t;
    GetControlTitle(c, t);
    return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
  };
  auto visible = [&](int32_t id) {
    ControlRef c = nullptr;
    return FindDialogView(d.window, id, &c) == noErr && IsControlVisible(c);
  };
  for (int32_t mode = 0; mode < 4; ++mode) {
    SetDialogRadioGroup(d.window, kSprayFirstModeRadio, kSprayLastModeRadio, kSprayFirstModeRadio + mode);
    UpdateSprayRangeControls(d.window);
    EXPECT_EQ(mode == 0 ? "Range from" : "Fit To Drag", title()) << mode;
    for (int32_t id : {kSprayLengthLowField, kSprayLengthHighField, kSprayRangeLabel, kSprayRangeToLabel})
      EXPECT_EQ(mode == 0, visible(id)) << "mode " << mode << " control " << id;
  }
  DisposeNibDialog(&d);
}

// The note-length mix dialog's first note-value button (the window's content at 220, 160, the
// button at 110, 59, 40 x 26 in it).
const Point kFirstMixButton{short(160 + 59 + 13), short(220 + 110 + 20)};

// What a note-value button shows: the frame's colour at its corner and the dark pixels of the
// symbol inside, row by row.
struct ButtonLook {
  uint32_t frame = 0;
  std::vector<int> darkRows;
};

ButtonLook LookAtMixButton(WindowRef w, int32_t entry) {
  ControlRef c = nullptr;
  FindDialogView(w, kSprayMixFirstButton + 2 * entry, &c);
  Rect r{};
  GetControlBounds(c, &r);
  ButtonLook look;
  look.frame = PortPixel(w, Point{r.top, r.left});
  for (short v = short(r.top + 1); v < r.bottom - 1; ++v)
    look.darkRows.push_back(CountDark(w, Rect{v, short(r.left + 1), short(v + 1), short(r.right - 1)}));
  return look;
}

// A hand on the note-length mix dialog. With an item, once the note-value pop-up is up it
// moves onto the cell of that item and lets go there. Once no pop-up is up (or was, with an
// item) and everything posted has been taken, it looks at the four buttons and presses
// Return, which ends the dialog with OK.
class MixDialogHand {
 public:
  // It acts from the host input pump, which the pop-up's tracking loop runs as well.
  explicit MixDialogHand(int32_t item) : item_(item) {
    gHand = this;
    SetHostEventPump(Pump);
  }
  ~MixDialogHand() {
    SetHostEventPump(nullptr);
    gHand = nullptr;
  }
  bool sawPopUp = false;
  std::vector<ButtonLook> looks;

 private:
  static void Pump(EventTime) {
    MixDialogHand* self = gHand;
    if (!self) return;
    bool up = (gAppState[4] & kAppWord4PopUpUp) != 0;
    if (!PostedMouseTaken()) return;
    if (up && !self->sawPopUp) {
      self->sawPopUp = true;
      int32_t rows = int32_t(gPopUp.rowsPerColumn);
      Point cell{short(gPopUp.window.top + gPopUp.margin + (self->item_ % rows) * gPopUp.lineHeight +
                       gPopUp.lineHeight / 2),
                 short(gPopUp.window.left + gPopUp.margin + (self->item_ / rows) * gPopUp.columnWidth +
                       gPopUp.columnWidth / 2)};
      PostMouse(kEventMouseMoved, cell);
      PostMouse(kEventMouseUp, cell);
      return;
    }
    WindowRef w = GetAppModalLoopWindow();
    if (up || !w || (self->item_ >= 0 && !self->sawPopUp) || !self->looks.empty() || !PostedInputHandled()) return;
    for (int32_t k = 0; k < 4; ++k) self->looks.push_back(LookAtMixButton(w, k));
    PostKey(kVK_Return, 13);
  }
  int32_t item_;
  static inline MixDialogHand* gHand = nullptr;
};

// The mix dialog with the program's drawn pop-ups: their port window, and no standard menus.
class SprayMixDialog : public SprayDialog {
 protected:
  void SetUp() override {
    SprayDialog::SetUp();
    appWord_ = gAppState[0];
    midiPrefs_ = gMidiPrefs;
    gAppState[0] |= kAppWord0FloatingWindows;
    gMidiPrefs &= uint16_t(~kPrefStandardPopUps);
    CreateAppWindow(&gPopUpPortWindow, 300, &gPopUpPortRecord, kPopUpPortKind, 0, 2);
    ASSERT_NE(gPopUpPortWindow, nullptr);
  }
  void TearDown() override {
    DisposeAllAppWindows();
    gAppState[0] = appWord_;
    gMidiPrefs = midiPrefs_;
    SprayDialog::TearDown();
  }
  uint16_t appWord_ = 0, midiPrefs_ = 0;
};

// A press on a note-value button opens the note-value pop-up while the button is held; the
// value let go on is stored into its entry at once, whatever the entry held before, the other
// entries and the byte beside the value keep theirs, and the button shows the new symbol.
TEST_F(SprayMixDialog, ANoteValueButtonStoresTheValueChosenFromItsPopUp) {
  const struct {
    uint16_t before;  // the entry's value and kept byte
    int32_t item;     // the value chosen
  } kCases[] = {{0x0180, 12}, {0x0C80, 0}, {0x1E01, 17}, {0x0580, 5}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.item);
    gNotePaintSettings.lengths[0].code = c.before;
    gNotePaintSettings.lengths[1].code = uint16_t(c.item << 8);
    MixDialogHand hand(c.item);
    PostMouse(kEventMouseDown, kFirstMixButton);
    {
      ModalGuard guard;
      RunSprayLengthsDialog();
    }
    EXPECT_TRUE(hand.sawPopUp);
    EXPECT_EQ(c.item, gNotePaintSettings.lengths[0].code >> 8);
    EXPECT_EQ(c.before & 0xFF, gNotePaintSettings.lengths[0].code & 0xFF);
    EXPECT_EQ(c.item << 8, gNotePaintSettings.lengths[1].code);
    ASSERT_EQ(4u, hand.looks.size());
    EXPECT_EQ(hand.looks[1].darkRows, hand.looks[0].darkRows) << "the first button shows the chosen value";
  }
}

// Each note-value button shows its entry's symbol on white in its grey-blue frame, different
// values different symbols; values the dialog does not offer (a rest, or one out of range as a
// preferences file may hold) still draw one.
TEST_F(SprayMixDialog, TheNoteValueButtonsDrawTheirEntriesSymbols) {
  const uint8_t kValues[] = {0, 17, 20, 30};
  for (int32_t k = 0; k < 4; ++k) gNotePaintSettings.lengths[k].code = uint16_t(kValues[k] << 8);
  MixDialogHand hand(-1);
  {
    ModalGuard guard;
    RunSprayLengthsDialog();
  }
  ASSERT_EQ(4u, hand.looks.size());
  for (int32_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(0x606070u, hand.looks[k].frame);
    int dark = 0;
    for (int n : hand.looks[k].darkRows) dark += n;
    EXPECT_GT(dark, 0);
    for (int32_t j = 0; j < k; ++j) EXPECT_NE(hand.looks[j].darkRows, hand.looks[k].darkRows) << j;
  }
}

// A value beyond the last symbol, as a preferences file may hold one, is drawn as the last
// symbol (24): 30 and 255 look as 24 does, and 23 beside them looks otherwise.
TEST_F(SprayMixDialog, AValueBeyondTheSymbolsIsDrawnAsTheLastSymbol) {
  const uint8_t kValues[] = {24, 30, 255, 23};
  for (int32_t k = 0; k < 4; ++k) gNotePaintSettings.lengths[k].code = uint16_t(kValues[k] << 8 | 0x80);
  MixDialogHand hand(-1);
  {
    ModalGuard guard;
    RunSprayLengthsDialog();
  }
  ASSERT_EQ(4u, hand.looks.size());
  EXPECT_EQ(hand.looks[0].darkRows, hand.looks[1].darkRows) << "30 is not drawn as 24";
  EXPECT_EQ(hand.looks[0].darkRows, hand.looks[2].darkRows) << "255 is not drawn as 24";
  EXPECT_NE(hand.looks[0].darkRows, hand.looks[3].darkRows) << "23 and 24 look alike: the case shows nothing";
  for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(kValues[k], gNotePaintSettings.lengths[k].code >> 8) << "drawing changed it";
}

}  // namespace

namespace {

// The settings as the preferences keep them: the fields at their places, big-endian, and read
// back as they were; the mode and the scale preset are not kept.
TEST(SprayPrefs, TheSettingsGoAndComeBackInTheirOrder) {
  NotePaintSettings saved = gNotePaintSettings;
  uint8_t savedFlags = gScalePrefFlags;
  NotePaintSettings& p = gNotePaintSettings;
  p.flags = 0x35;
  gScalePrefFlags = 0x80;
  p.conductorByte = 0x43;
  p.maximumStep = 9;
  p.velocityMinimum = 20;
  p.velocityMaximum = 110;
  p.lengthMinimum = 0x0102;
  p.lengthMaximum = 0x0304;
  p.timeJitter = 7;
  p.lengths[0] = {60, 0x0280};
  p.lengths[3] = {40, 0x0580};
  p.startSpread = 70000;
  p.state = 0x08;  // the run mode
  p.scalePreset = 4;
  uint8_t block[kSprayPrefsSize] = {};
  StoreSprayPrefs(block);
  const std::vector<uint8_t> head(block, block + 13);
  EXPECT_EQ((std::vector<uint8_t>{0xB5, 0x43, 9, 0, 20, 0, 110, 1, 2, 3, 4, 0, 7}), head);
  EXPECT_EQ((std::vector<uint8_t>{0, 60, 2, 0x80}), std::vector<uint8_t>(block + 13, block + 17));
  EXPECT_EQ((std::vector<uint8_t>{0, 40, 5, 0x80}), std::vector<uint8_t>(block + 25, block + 29));
  EXPECT_EQ((std::vector<uint8_t>{0, 1, 0x11, 0x70}), std::vector<uint8_t>(block + 29, block + 33));

  gNotePaintSettings = NotePaintSettings();
  gScalePrefFlags = 0;
  TakeSprayPrefs(block);
  EXPECT_EQ(0x35, p.flags);
  EXPECT_EQ(0x80, gScalePrefFlags);
  EXPECT_EQ(0x43, p.conductorByte);
  EXPECT_EQ(9, p.maximumStep);
  EXPECT_EQ(20, p.velocityMinimum);
  EXPECT_EQ(110, p.velocityMaximum);
  EXPECT_EQ(0x0102, p.lengthMinimum);
  EXPECT_EQ(0x0304, p.lengthMaximum);
  EXPECT_EQ(7, p.timeJitter);
  EXPECT_EQ(60, p.lengths[0].weight);
  EXPECT_EQ(0x0580, p.lengths[3].code);
  EXPECT_EQ(70000, p.startSpread);
  EXPECT_EQ(NotePaintSettings().state, p.state) << "the mode starts at its default";
  EXPECT_EQ(NotePaintSettings().scalePreset, p.scalePreset);
  gNotePaintSettings = saved;
  gScalePrefFlags = savedFlags;
}

}  // namespace
