// The Fade dialog as the user meets it, on a headless screen with the program's own nib: a
// click on a kind (in, out, custom) then OK fades the selection with the percentages that kind
// stands for; fade in and fade out come out as sox's linear fade of the same file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "editing/audio_processing/level_dialogs.h"
#include "media/processing/gain_processing.h"
#include "platform/events/key_codes.h"
#include "song/undo/undo_exchange.h"
#include "tests/media/ogg_files.h"
#include "tests/media/processing/processing_fixture.h"
#include "tests/platform/controls/ui_test_support.h"

namespace {

using namespace ui_test;

// Where the nib places the dialog (content at 200, 120) and its kind buttons in it.
constexpr int16_t kLeft = 200, kTop = 120;
Point KindButton(int32_t row) { return Point{int16_t(kTop + 76 + 22 * row + 9), int16_t(kLeft + 190 + 20)}; }

class FadeDialogTest : public ProcessingFixture {
 protected:
  void SetUp() override {
    ProcessingFixture::SetUp();
    setenv("ZARIN_HEADLESS", "1", 1);
    InitWindows();
    ResetInput();
    resources_ = std::make_unique<ScopedResources>(zarin_test::ReadWholeFile(ZARIN_NIB_DIALOGS_SOURCE));
  }
  void TearDown() override {
    resources_.reset();
    ResetInput();
    ProcessingFixture::TearDown();
  }
  std::unique_ptr<ScopedResources> resources_;
};

// What sox makes of the file with its linear fade over all of it: in, or out.
std::vector<int16_t> SoxFade(const std::string& in, const std::string& out, bool fadeIn, int64_t frames) {
  const std::string length = std::to_string(frames) + "s";
  const std::string fade = fadeIn ? "fade t " + length : "fade t 0 " + length + " " + length;
  if (!zarin_test::RunCommand("sox -D '" + in + "' -b 16 '" + out + "' " + fade)) return {};
  SF_INFO info;
  return ReadWithSndfile(out, &info);
}

TEST_F(FadeDialogTest, EachKindFadesWithItsPercentagesAsSoxDoes) {
  constexpr int64_t kFrames = 4800;
  struct Case {
    const char* name;
    uint32_t shownKind;  // the kind the dialog opens with
    int32_t row;         // the kind button clicked
    const char* typed;   // typed into the start field first (it has the focus)
    uint32_t kind;
    float start, end;
  };
  const Case cases[] = {
      {"in", 1, 0, "", 0, 0.0f, 100.0f},
      {"out", 0, 1, "", 1, 100.0f, 0.0f},
      {"custom", 0, 2, "25", 2, 25.0f, 100.0f},
  };
  const std::string ramp = WriteRamp("ramp.aif", 1, kFrames, 7);
  Import(ramp);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int16_t> before = Samples(0, kFrames);
    gFadeKind = c.shownKind;
    gFadeStartPercent = c.shownKind == 0 ? 0.0f : 100.0f;
    gFadeEndPercent = 100.0f - gFadeStartPercent;
    gFadeCurve = kCurveLinear;
    SelectFrames(0, kFrames);
    int64_t a = 0, b = 0;
    SelectionFrames(&a, &b);  // the frames the program fades, as it converts the selection
    ASSERT_EQ(0, a);
    ASSERT_GT(b, kFrames / 2);
    PostText(c.typed);
    PostClick(KindButton(c.row));
    PostKey(kVK_Return, 13);
    int32_t answer = 0;
    {
      ModalGuard guard;
      answer = FadeDialog();
    }
    ASSERT_EQ(1, answer);
    EXPECT_EQ(c.kind, gFadeKind);
    EXPECT_EQ(c.start, gFadeStartPercent);
    EXPECT_EQ(c.end, gFadeEndPercent);
    const std::vector<int16_t> faded = Samples(0, kFrames);
    ASSERT_EQ(before.size(), faded.size());
    // The selection's first and last frames carry the start and end levels.
    EXPECT_NEAR(before[1] * c.start / 100.0, faded[1], 2.0);
    EXPECT_NEAR(before[size_t(b - 1)] * c.end / 100.0, faded[size_t(b - 1)], 32768.0 / double(b) + 2);
    if (c.kind != 2) {
      const std::vector<int16_t> sox = SoxFade(ramp, folder_.File(std::string(c.name) + ".wav"), c.kind == 0, b);
      ASSERT_GE(sox.size(), size_t(b)) << "sox made no file";
      int32_t worst = 0;
      for (size_t i = 0; i < size_t(b); ++i) worst = std::max(worst, std::abs(int32_t(faded[i]) - int32_t(sox[i])));
      // One frame's step of the gain over the ramp's largest value, and rounding.
      EXPECT_LE(worst, 32768 / b + 2) << "the fade differs from sox's";
    }
    ASSERT_EQ(noErr, UndoLastEdit());
    ASSERT_EQ(before, Samples(0, kFrames));
  }
}

}  // namespace
