// The time and key signature dialog and the tempo dialog driven by posted input: OK writes
// the typed meter, key and tempo into the conductor map, refuses a value out of its field's
// range with the range, Cancel changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "base/position_formats.h"
#include "platform/dialogs/param_text.h"
#include "toolkit/dialogs/dialog_alerts.h"
#include "toolkit/dialogs/dialog_arrows.h"
#include "toolkit/dialogs/dialog_toolkit.h"
#include "application/settings/meter_tempo_dialogs.h"
#include "song_dialogs/meter_key_dialog.h"
#include "song_dialogs/tempo_dialog.h"
#include "song/model/key_codes.h"
#include "song/undo/undo_exchange.h"
#include "song/undo/undo_ring.h"
#include "tests/shell/dialogs/dialog_test_support.h"
#include "tests/song/conductor/conductor_fixture.h"

namespace {

using namespace classic_dialog_test;

// Ten bars of 4/4 at 120 beats per minute, with the dialog resources and a headless screen.
class ConductorDialogs : public ConductorTest {
 protected:
  void SetUp() override {
    ConductorTest::SetUp();
    setenv("ZARIN_HEADLESS", "1", 1);
    InitWindows();
    ui_test::ResetInput();
    ResetDialogState();
    resources_ = std::make_unique<ui_test::ScopedResources>(zarin_test::ReadWholeFile(ZARIN_DIALOGS_SOURCE));
    WriteU32BE(Song() + kSongEndTick, 19201);
    gKeySpellingFlags = 0;
    gTypedAccidental = 0;
    gSignatureDialogOptions = SignatureDialogOptions();
    gTempoDialogOptions = 0;
  }
  void TearDown() override {
    DisposeUndoRing();
    resources_.reset();
    ui_test::ResetInput();
  }
  bool Run(bool (*dialog)(), std::vector<WhenDialogUp::Step> input) {
    WhenDialogUp up(std::move(input));
    ui_test::ModalGuard guard;
    bool ok = dialog();
    EXPECT_TRUE(up.ran());
    EXPECT_EQ(nullptr, gCurrentDialog);
    return ok;
  }
  ConductorState StateAt(int32_t tick) {
    GetConductorStateAt(tick);
    return gConductorState;
  }
  std::unique_ptr<ui_test::ScopedResources> resources_;
};

TEST_F(ConductorDialogs, TheSignatureDialogOpensWithTheMeterAndKeyInForce) {
  MeterAt(1, 3, 4);
  std::string numerator, denominator, key, from, to;
  Run(RunTimeSignatureDialog, {[&](DialogRef d) {
    numerator = ItemText(d, kSigNumeratorItem);
    denominator = ItemText(d, kSigDenominatorItem);
    key = ItemText(d, kSigKeyItem);
    from = ItemText(d, kSigFromBarItem);
    to = ItemText(d, kSigToBarItem);
    EXPECT_EQ(kSigKeyItem, GetDialogKeyboardFocusItem(d));
    ClickItem(d, 2);
  }});
  EXPECT_EQ("3", numerator);
  EXPECT_EQ("4", denominator);
  EXPECT_EQ("C", key);
  EXPECT_EQ("1", from);
  EXPECT_EQ("15", to);  // the whole song: 19200 ticks are 13 1/3 bars of 3/4
}

TEST_F(ConductorDialogs, OKWritesTheTypedMeterAndKeyCancelNothing) {
  int32_t records = Count();
  auto input = [](DialogItemIndex button) {
    return std::vector<WhenDialogUp::Step>{
        [](DialogRef d) { TypeInto(d, kSigNumeratorItem, "6"); },
        [](DialogRef d) { TypeInto(d, kSigDenominatorItem, "8"); },
        [](DialogRef d) { ClickItem(d, kSigKeyCheckItem); },
        [](DialogRef d) { TypeInto(d, kSigKeyItem, "Eb"); },
        [button](DialogRef d) { ClickItem(d, button); }};
  };
  EXPECT_FALSE(Run(RunTimeSignatureDialog, input(2)));
  EXPECT_EQ(records, Count());
  EXPECT_EQ(4, StateAt(1).beatsPerBar);
  EXPECT_EQ(0, StateAt(1).key);

  EXPECT_TRUE(Run(RunTimeSignatureDialog, input(1)));
  ConductorState s = StateAt(1);
  EXPECT_EQ(6, s.beatsPerBar);
  EXPECT_EQ(240, s.ticksPerBeat);
  EXPECT_EQ(1440, s.ticksPerBar);
  EXPECT_EQ(0x49, s.key);  // E flat major
  EXPECT_EQ(kSignatureChangeMeter | kSignatureChangeKey, gSignatureDialogOptions.optionByte);
  // Undo takes the change back.
  ASSERT_TRUE(CanUndo());
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(4, StateAt(1).beatsPerBar);
  EXPECT_EQ(0, StateAt(1).key);
}

TEST_F(ConductorDialogs, ABadKeyNameKeepsTheDialogOpen) {
  static int32_t before = 0;
  static DialogRef signature = nullptr;
  static std::string said;
  EXPECT_TRUE(Run(RunTimeSignatureDialog, {
      [](DialogRef d) {
        signature = d;
        before = CountAlertsShown();
        ClickItem(d, kSigKeyCheckItem);
      },
      [](DialogRef d) { TypeInto(d, kSigKeyItem, "X"); },
      [](DialogRef d) { ClickItem(d, 1); },  // refused: an alert, the key field selected again
      WhenDialogUp::When([](DialogRef) { return CountAlertsShown() > before; },
                         [](DialogRef d) {
                           said = ui_test::FromPString(GetParamText(0));
                           if (d != signature) PostReturn();
                         }),
      WhenDialogUp::When([](DialogRef d) { return d == signature; },
                         [](DialogRef d) {
                           EXPECT_EQ(kSigKeyItem, GetDialogKeyboardFocusItem(d));
                           ui_test::PostText("a");
                         }),
      [](DialogRef d) { ClickItem(d, kSigModeButtonItem); },  // minor
      [](DialogRef d) { ClickItem(d, 1); }}));
  EXPECT_EQ(1, CountAlertsShown() - before);
  EXPECT_NE(std::string::npos, said.find("name of a note")) << said;
  EXPECT_EQ(0x80, StateAt(1).key);  // A minor
}

// A numerator or denominator out of 1..64, or a text that is no number, is refused while the
// meter is to change: one alert names the range, the field keeps the focus, the dialog stays
// open and the conductor map is as it was. Both ends of the range are taken.
TEST_F(ConductorDialogs, TheSignatureDialogRefusesAMeterOutOfRange) {
  const int32_t records = Count();
  struct Case {
    int16_t item;
    const char* typed;
  } refused[] = {{kSigNumeratorItem, "0"},   {kSigNumeratorItem, "65"},  {kSigNumeratorItem, "three"},
                 {kSigNumeratorItem, ""},    {kSigDenominatorItem, "0"}, {kSigDenominatorItem, "128"},
                 {kSigDenominatorItem, "-4"}};
  for (const Case& c : refused) {
    SCOPED_TRACE(std::string("item ") + std::to_string(c.item) + " typed \"" + c.typed + "\"");
    Refusal refusal;
    EXPECT_FALSE(Run(RunTimeSignatureDialog, RefusalSteps(c.item, c.typed, &refusal)));
    EXPECT_EQ(1, refusal.alerts);
    EXPECT_NE(std::string::npos, refusal.said.find("from 1 to 64")) << refusal.said;
    EXPECT_TRUE(refusal.refocused) << "the field keeps the focus";
    EXPECT_EQ(records, Count());
    EXPECT_EQ(4, StateAt(1).beatsPerBar);
  }
  struct Taken {
    const char* numerator;
    const char* denominator;
    int32_t beatsPerBar, ticksPerBeat;
  } taken[] = {{"64", "64", 64, 4 * 480 / 64}, {"1", "1", 1, 4 * 480}};
  for (const Taken& t : taken) {
    SCOPED_TRACE(std::string(t.numerator) + "/" + t.denominator);
    static const Taken* now = nullptr;
    now = &t;
    EXPECT_TRUE(Run(RunTimeSignatureDialog, {[](DialogRef d) { TypeInto(d, kSigNumeratorItem, now->numerator); },
                                             [](DialogRef d) { TypeInto(d, kSigDenominatorItem, now->denominator); },
                                             [](DialogRef) { PostReturn(); }}));
    EXPECT_EQ(t.beatsPerBar, StateAt(1).beatsPerBar);
    EXPECT_EQ(t.ticksPerBeat, StateAt(1).ticksPerBeat);
  }
}

TEST_F(ConductorDialogs, TheMeterArrowStepsTheDenominatorByPowersOfTwo) {
  EXPECT_TRUE(Run(RunTimeSignatureDialog, {
      [](DialogRef d) { TypeInto(d, kSigDenominatorItem, "4"); },  // the arrow now steps it
      [](DialogRef d) {
        Rect r = ItemRect(d, kSigMeterArrowItem);
        ui_test::PostClick(ui_test::Global(GetDialogWindow(d), Point{int16_t(r.top + 2), int16_t(r.left + 4)}));
      },
      [](DialogRef d) { ClickItem(d, 1); }}));
  EXPECT_EQ(120 * 4 / 2, StateAt(1).ticksPerBeat);  // 4/8
}

TEST_F(ConductorDialogs, GroupedBeatsAreBalancedAndWrittenBarByBar) {
  std::string second;
  EXPECT_TRUE(Run(RunTimeSignatureDialog,
                  {[](DialogRef d) { ClickItem(d, kSigGroupCheckItem); },
                   [](DialogRef d) { TypeInto(d, kSigFirstGroupItem, "3"); },
                   [&second](DialogRef d) {
                     second = ItemText(d, kSigFirstGroupItem + 1);
                     ClickItem(d, 1);
                   }}));
  EXPECT_EQ("1", second);  // the rest of the 4 beats went to the first empty group
  EXPECT_EQ(3, StateAt(1).beatsPerBar);
  EXPECT_EQ(1, StateAt(1442).beatsPerBar);  // the change at 1441 is in force after it
  EXPECT_EQ(3, StateAt(1922).beatsPerBar);
  EXPECT_EQ(2, gSignatureDialogOptions.groupCount);
}

TEST_F(ConductorDialogs, WheelStepsMoveTheFocusedField) {
  EXPECT_TRUE(Run(RunTimeSignatureDialog, {[](DialogRef d) { TypeInto(d, kSigNumeratorItem, "4"); },
                                           [](DialogRef) { QueueWheelSteps(3); },
                                           [](DialogRef) { QueueWheelSteps(-1); },
                                           [](DialogRef d) { ClickItem(d, 1); }}));
  EXPECT_EQ(6, StateAt(1).beatsPerBar);
  EXPECT_EQ(0, gPendingWheelSteps);
}

TEST_F(ConductorDialogs, TheTempoDialogSetsTheTypedTempo) {
  SelectTicks(3841, 7681);
  EXPECT_FALSE(Run(RunTempoDialog, {[](DialogRef d) { TypeInto(d, kTempoItem, "90"); },
                                     [](DialogRef d) { ClickItem(d, 2); }}));
  EXPECT_EQ(1200, int32_t(StateAt(4000).tempo));

  EXPECT_TRUE(Run(RunTempoDialog, {[](DialogRef d) { TypeInto(d, kTempoItem, "90.5"); },
                                    [](DialogRef d) { ClickItem(d, 1); }}));
  EXPECT_EQ(905, int32_t(StateAt(4000).tempo));
  EXPECT_EQ(1200, int32_t(StateAt(7700).tempo));  // the tempo behind the range comes back
  EXPECT_EQ(1200, int32_t(StateAt(100).tempo));
  ASSERT_TRUE(CanUndo());
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(1200, int32_t(StateAt(4000).tempo));
}

TEST_F(ConductorDialogs, TypingAStartTempoChoosesTheGradualMode) {
  SelectTicks(3841, 7681);
  EXPECT_TRUE(Run(RunTempoDialog, {[](DialogRef d) { TypeInto(d, kTempoStartItem, "60"); },
                                    [](DialogRef d) { TypeInto(d, kTempoEndItem, "240"); },
                                    [](DialogRef d) { ClickItem(d, 1); }}));
  EXPECT_EQ(kTempoModeGradual, gTempoDialogOptions & kTempoOptionModeMask);
  EXPECT_EQ(600, int32_t(StateAt(3842).tempo));
  EXPECT_EQ(2400, int32_t(StateAt(7680).tempo));
}

// A value the chosen mode uses is refused when it is out of its range or no number: a tempo
// of the set or the gradual mode outside 12.0..450.0, a time field of the fit mode outside 0
// and its largest value. One alert names the range, the field keeps the focus, the dialog
// stays open and the tempo map is as it was. A tempo at either end is taken.
TEST_F(ConductorDialogs, TheTempoDialogRefusesAValueOutOfRange) {
  SelectTicks(3841, 7681);
  const auto savedRate = gSmpteRateCode;
  gSmpteRateCode = 3;  // 30 frames a second
  const int32_t records = Count();
  struct Case {
    int16_t item;
    const char* typed;
    const char* range;
  } refused[] = {{kTempoItem, "11.9", "from 12.0 to 450.0"},     {kTempoItem, "450.1", "from 12.0 to 450.0"},
                 {kTempoItem, "fast", "from 12.0 to 450.0"},     {kTempoStartItem, "0", "from 12.0 to 450.0"},
                 {kTempoEndItem, "9999", "from 12.0 to 450.0"},  {kTempoHoursItem, "100", "from 0 to 99"},
                 {kTempoHoursItem + 1, "60", "from 0 to 59"},    {kTempoHoursItem + 2, "-1", "from 0 to 59"},
                 {kTempoHoursItem + 3, "30", "from 0 to 29"},    {kTempoSubframesItem, "80", "from 0 to 79"},
                 {kTempoSubframesItem, "", "from 0 to 79"}};
  for (const Case& c : refused) {
    SCOPED_TRACE(std::string("item ") + std::to_string(c.item) + " typed \"" + c.typed + "\"");
    Refusal refusal;
    EXPECT_FALSE(Run(RunTempoDialog, RefusalSteps(c.item, c.typed, &refusal)));
    EXPECT_EQ(1, refusal.alerts);
    EXPECT_NE(std::string::npos, refusal.said.find(c.range)) << refusal.said;
    EXPECT_TRUE(refusal.refocused) << "the field keeps the focus";
    EXPECT_EQ(records, Count());
    EXPECT_EQ(1200, int32_t(StateAt(4000).tempo));
  }
  struct Taken {
    const char* typed;
    int32_t tempo;
  } taken[] = {{"12", 120}, {"450.0", 4500}};
  for (const Taken& t : taken) {
    SCOPED_TRACE(t.typed);
    static const char* typed = nullptr;
    typed = t.typed;
    EXPECT_TRUE(Run(RunTempoDialog, {[](DialogRef d) { TypeInto(d, kTempoItem, typed); }, [](DialogRef) { PostReturn(); }}));
    EXPECT_EQ(t.tempo, int32_t(StateAt(4000).tempo));
  }
  gSmpteRateCode = savedRate;
}

TEST(TempoTexts, TenthsAndTimeParts) {
  struct Case {
    int32_t tenths;
    const char* text;
  } cases[] = {{1200, "120.0"}, {45, "4.5"}, {0, "0.0"}, {-15, "-1.5"}};
  for (const Case& c : cases) {
    Str255 text;
    FormatTenths(c.tenths, text);
    EXPECT_EQ(c.text, ui_test::FromPString(text));
  }
  gSmpteRateCode = 3;  // 30 frames of 80 subframes
  int32_t parts[5];
  uint32_t t = ((3723u * 30u) + 29u) * 80u + 79u;  // 1:02:03, frame 29, subframe 79
  SplitSubframes(t, parts);
  EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 29, 79}), std::vector<int32_t>(parts, parts + 5));
  EXPECT_EQ(t, JoinSubframes(parts));
}

}  // namespace
