/*
 * Tests help tags over a document window whose content callback supplies a title and a long text
 * only for the left half of the content. The tests drive the mouse and a manual event clock to
 * check when the tag appears, where and how it is drawn, and what hides it. SetUp stops the real
 * clock, sets the tag delay and installs the callback. Time then moves only through Rest, which
 * advances the clock, fires due timers and dispatches queued events in 0.1-second steps.
 * Provider::asked counts content requests and is reset in each SetUp, so tests can check how often
 * the callback was asked.
 */
#include "platform/windows/help_tags.h"

#include <cstring>
#include <string>

#include "tests/platform/windows/windows_test_support.h"

namespace {

using namespace windows_test;

// Reads a Pascal string: the first byte is the length and the characters follow, so
// {3,'a','b','c'} gives "abc".
std::string Text(const Str255 s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

void SetPString(Str255 out, const char* text) {
  // The length byte holds strlen of the text; the texts passed here are all shorter than 256
  // characters.
  out[0] = UInt8(std::strlen(text));
  std::memcpy(out + 1, text, out[0]);
}

// The left half of the window's content has a tag; the right half has none.
struct Provider {
  static inline int asked = 0;
  // Only a supply request is counted and answered; the answer is marked not provided before the
  // half test, so the right half returns with nothing.
  static OSStatus Content(Point mouse, WindowRef window, SInt16 request, SInt16* provided, HMHelpContentPtr rec) {
    if (request != kHMSupplyContent) return noErr;
    ++asked;
    Rect content;
    GetWindowBounds(window, kWindowContentRgn, &content);
    *provided = kHMContentNotProvided;
    // With content left 100 and right 500 the split is at 300, so h 150 gets the tag and h 400
    // gets none.
    if (mouse.h >= (content.left + content.right) / 2) return noErr;
    // The hot rect is the whole content rect, not only the left half.
    rec->absHotRect = content;
    rec->content[0].contentType = kHMPascalStrContent;
    SetPString(rec->content[0].u.tagString, "Pencil");
    rec->content[1].contentType = kHMPascalStrContent;
    SetPString(rec->content[1].u.tagString, "Draws notes where you click; hold the option key to draw a line of notes");
    *provided = kHMContentProvided;
    return noErr;
  }
};

class HelpTagTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // From here on, time advances only through AdvanceManualEventClock, so the delay checks do not
    // depend on real time.
    SetManualEventClock(true, GetCurrentEventTime());
    // With this delay, a 0.5-second rest is too short and a 1.0-second rest is enough, as the
    // first test checks.
    HMSetTagDelay(750);
    HMSetHelpTagsDisplayed(true);
    Provider::asked = 0;
    window_ = NewDocument(Rect{100, 100, 300, 500});
    ShowWindow(window_);
    DispatchQueuedEvents();
    ASSERT_EQ(HMInstallWindowContentCallback(window_, NewHMWindowContentUPP(Provider::Content)), noErr);
  }
  // Lets time pass in watch steps, dispatching what the loop would.
  static void Rest(double seconds) {
    // The 1e-6 keeps accumulated float error from adding a step: Rest(0.5) runs t = 0 to 0.4,
    // which is five steps, even if t sums to 0.4999999; Rest(0) runs none.
    for (double t = 0; t < seconds - 1e-6; t += 0.1) {
      AdvanceManualEventClock(0.1);
      FireDueEventLoopTimers();
      DispatchQueuedEvents();
    }
  }
  // Passes null for the title and text, so only whether a tag is shown, and optionally its box, is
  // read.
  static bool Shown(Rect* box = nullptr) { return HMGetShownTag(box, nullptr, nullptr); }
  WindowRef window_ = nullptr;
};

TEST_F(HelpTagTest, ARestingMouseShowsTheTagInAFramedBoxBelowItAndAMoveHidesIt) {
  PostMouse(kEventMouseMoved, 150, 200);
  DispatchQueuedEvents();
  Rest(0.5);
  EXPECT_FALSE(Shown()) << "not before the delay";
  Rest(0.5);
  Rect box;
  Str255 title, text;
  ASSERT_TRUE(HMGetShownTag(&box, title, text));
  EXPECT_EQ(Text(title), "Pencil");
  EXPECT_EQ(Text(text).substr(0, 11), "Draws notes");
  // The pointer rests at v 200, so the box's top must lie below that row.
  EXPECT_GT(box.top, 200) << "below the pointer";
  EXPECT_LE(box.right - box.left, 260 + 2 * 4) << "long text wraps";
  EXPECT_GT(box.bottom - box.top, 3 * 12) << "a title and at least two lines";
  EXPECT_EQ(ScreenPixel(SInt16(box.left + 2), SInt16(box.bottom - 2)), 0xFFFFC8u) << "the tag's paper";
  EXPECT_EQ(ScreenPixel(box.left, SInt16(box.top + 3)), 0x666666u) << "the frame";
  // Asked exactly once by the time the tag shows; a further second of rest must not ask again.
  EXPECT_EQ(Provider::asked, 1);
  Rest(1.0);
  EXPECT_EQ(Provider::asked, 1) << "one rest, one question";

  // A two-pixel move is enough to hide the tag and start a new rest.
  PostMouse(kEventMouseMoved, 152, 200);
  DispatchQueuedEvents();
  Rest(0.1);
  EXPECT_FALSE(Shown()) << "a move hides the tag";
  EXPECT_NE(ScreenPixel(SInt16(box.left + 2), SInt16(box.bottom - 2)), 0xFFFFC8u) << "and the window behind shows again";
  Rest(1.0);
  EXPECT_TRUE(Shown()) << "the next rest shows it again";
}

TEST_F(HelpTagTest, AClickOrAKeyHidesTheTagUntilTheMouseMoves) {
  for (int round = 0; round < 2; ++round) {
    // Each round moves one pixel further than the last, so every round starts a fresh rest.
    PostMouse(kEventMouseMoved, SInt16(150 + round), 200);
    DispatchQueuedEvents();
    Rest(1.0);
    ASSERT_TRUE(Shown());
    if (round == 0) {
      // Point is {v, h}, so this clicks at h 150, v 200, where the tag was shown.
      PostClickPath({Point{200, SInt16(150 + round)}});
    } else {
      PostHostKeyEvent(kEventRawKeyDown, 0, 0, 'a');
    }
    DispatchQueuedEvents();
    EXPECT_FALSE(Shown()) << "round " << round;
    // A rest longer than the delay still shows nothing, because the click or key ended this rest
    // for good.
    Rest(1.5);
    EXPECT_FALSE(Shown()) << "the same rest does not ask again, round " << round;
  }
}

TEST_F(HelpTagTest, NoTagWithoutContentOffContentOrWhileTurnedOff) {
  PostMouse(kEventMouseMoved, 400, 200);  // the right half supplies nothing
  DispatchQueuedEvents();
  Rest(1.0);
  EXPECT_FALSE(Shown());
  // The right half is still asked once, even though it provides nothing.
  EXPECT_EQ(Provider::asked, 1);

  // v 90 lies above the content top of 100, in the title bar.
  PostMouse(kEventMouseMoved, 150, 90);  // the title bar
  DispatchQueuedEvents();
  Rest(1.0);
  EXPECT_EQ(Provider::asked, 1) << "only the content asks";

  HMSetHelpTagsDisplayed(false);
  PostMouse(kEventMouseMoved, 150, 200);
  DispatchQueuedEvents();
  Rest(1.0);
  EXPECT_FALSE(Shown());
  // Removing the callback is done while tags are off; once tags are on again, the next rest must
  // find no callback to ask.
  HMInstallWindowContentCallback(window_, nullptr);
  HMSetHelpTagsDisplayed(true);
  PostMouse(kEventMouseMoved, 151, 200);
  DispatchQueuedEvents();
  Rest(1.0);
  EXPECT_FALSE(Shown()) << "a removed callback is not asked";
}

}  // namespace
