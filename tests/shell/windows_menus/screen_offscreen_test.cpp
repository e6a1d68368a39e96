// The choice of screen for a rectangle, and pictures and drawing that go through offscreen
// worlds arriving with the same pixels as when drawn straight into a window.
#include <gtest/gtest.h>

#include "platform/quickdraw/quickdraw.h"
#include "platform/windows/windows.h"
#include "base/app_state.h"
#include "toolkit/drawing/offscreen_images.h"
#include "toolkit/drawing/screen_bounds.h"
#include "tests/platform/quickdraw/pict_builder.h"
#include "tests/platform/quickdraw/qd_test_support.h"
#include "tests/platform/windows/windows_test_support.h"
#include "tests/shell/files_errors/resource_fixture.h"

namespace {

using namespace qd_test;

TEST(ScreenChoice, TheScreenHoldingMostOfARectangleWins) {
  const Rect screens[2] = {{20, 0, 800, 1280}, {0, 1280, 1024, 2560}};
  struct Case { const char* what; Rect r; int32_t best; };
  const Case cases[] = {
      {"all on the left screen", {100, 100, 300, 400}, 0},
      {"mostly on the right screen", {100, 1200, 300, 1600}, 1},
      {"mostly on the left screen", {100, 1000, 300, 1400}, 0},
      {"below the left screen, on the right one", {900, 1100, 1000, 1500}, 1},
      {"off every screen", {-500, -500, -100, -100}, -1},
      {"empty", {100, 100, 100, 400}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.best, FindBestRectIndex(screens, 2, c.r)) << c.what;
  EXPECT_EQ(-1, FindBestRectIndex(screens, 0, cases[0].r));
}

TEST(ScreenChoice, TheRealScreenIsFoundAndGivesTheDesktopBounds) {
  Rect available{};
  Rect far{-900, -900, -800, -800};
  EXPECT_EQ(GetMainDevice(), FindBestScreenForRect(&far, &available));
  EXPECT_EQ(1024, available.right - available.left);
  EXPECT_EQ(GetMBarHeight(), available.top);
  RefreshDisplaySettings();
  EXPECT_EQ(available.top + 1, gDesktopBounds.top);
  EXPECT_EQ(1024, GetScreenWidth());
  EXPECT_GT(gScreenDepthIndex, 2);
  Size size = 0;
  ASSERT_NE(nullptr, GetScreenRowScratch(&size));
  EXPECT_EQ(Size(GetScreenHeight()) * 6 + 1, size);
}

// A square red frame and a blue diagonal band: shapes whose pixels show any shift.
void DrawMarks(Rect* r) {
  SetFore(kRed);
  FrameRect(r);
  SetFore(kBlue);
  MoveTo(short(r->left + 2), short(r->top + 2));
  LineTo(short(r->right - 3), short(r->bottom - 3));
  Rect inner = *r;
  InsetRect(&inner, 10, 12);
  PaintOval(&inner);
  SetFore(kBlack);
}

std::vector<uint32_t> Pixels(const Rect& r) {
  std::vector<uint32_t> out;
  for (short v = r.top; v < r.bottom; ++v)
    for (short h = r.left; h < r.right; ++h) out.push_back(PixelAt(h, v));
  return out;
}

class Offscreen : public ResourceFixture {
 protected:
  void TearDown() override {
    DisposePictureCache();
    ResourceFixture::TearDown();
  }
  void AddPicture(int16_t id, Rect frame, uint32_t rgb) {
    PictBuilder pict(frame);
    RGBColor c = Rgb(rgb);
    pict.Op(0x1A).U16(c.red).U16(c.green).U16(c.blue);
    pict.Op(0x31).R(frame.top, frame.left, frame.bottom, frame.right);
    AddBytes(FourCC("PICT"), id, pict.Finish());
  }
};

TEST_F(Offscreen, DrawingThroughAnOffscreenWorldGivesTheSamePixels) {
  ScopedGWorld world(Rect{0, 0, 200, 200});
  Rect direct{10, 10, 70, 90};
  DrawMarks(&direct);
  Rect through{10, 100, 70, 180};
  GWorldPtr kept = DrawThroughOffscreen(DrawMarks, &through, nullptr, false);
  ASSERT_NE(nullptr, kept);
  EXPECT_EQ((Rect{10, 100, 70, 180}), through) << "the caller's rectangle comes back";
  EXPECT_EQ(Pixels(direct), Pixels(through));
  EXPECT_GT(CountColor(through, kRed), 0);

  // The kept world holds the same image at (0, 0).
  Rect local{0, 0, 60, 80};
  Rect again{100, 10, 160, 90};
  EraseRect(&again);
  CopyOffscreenToPort(kept, &again, &local);
  DisposeGWorld(kept);
  EXPECT_EQ(Pixels(direct), Pixels(again));
}

// A shown document window, its port current; null when it cannot be made.
WindowRef ShownWindowPort() {
  WindowRef window = nullptr;
  Rect bounds{100, 100, 300, 400};
  if (CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window) != noErr) return nullptr;
  ShowWindow(window);
  SetPortWindowPort(window);
  return window;
}

TEST_F(Offscreen, ThroughAnOffscreenWorldAWindowShowsWhatDirectDrawingShows) {
  WindowRef window = ShownWindowPort();
  ASSERT_NE(nullptr, window);
  Rect direct{10, 10, 70, 90};
  DrawMarks(&direct);
  Rect through{10, 150, 70, 230};
  EXPECT_EQ(nullptr, DrawThroughOffscreen(DrawMarks, &through, nullptr, true));
  EXPECT_EQ(Pixels(direct), Pixels(through));
  EXPECT_GT(CountColor(through, kBlue), 10);
  DisposeWindow(window);
}

// A drag's picture holds the window's pixels under the region, from its top left corner; clipped
// to the region, the pixels outside it stay erased (white).
TEST_F(Offscreen, ADragImageHoldsTheWindowsPixelsUnderTheRegion) {
  WindowRef window = ShownWindowPort();
  ASSERT_NE(nullptr, window);
  Rect marks{10, 10, 70, 90};
  DrawMarks(&marks);
  Point corner{0, 0};
  QDLocalToGlobalPoint(GetWindowPort(window), &corner);
  // An L of two rectangles over the marks (window coordinates 10..70 x 10..90), made global.
  RgnHandle region = NewRgn(), arm = NewRgn();
  SetRectRgn(region, 10, 10, 90, 40);  // (left, top, right, bottom)
  SetRectRgn(arm, 10, 40, 40, 70);
  UnionRgn(region, arm, region);
  OffsetRgn(region, corner.h, corner.v);
  struct Case {
    bool clip;
    Point inside, outside;  // window coordinates
  } cases[] = {{false, {12, 12}, {60, 80}}, {true, {12, 12}, {60, 80}}};
  for (const Case& c : cases) {
    GWorldPtr image = MakeDragImage(window, region, c.clip);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ((Rect{0, 0, 60, 80}), image->portRect);
    const std::vector<uint32_t> shown = Pixels(marks);
    CGrafPtr saved = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&saved, &device);
    SetGWorld(image, nullptr);
    const std::vector<uint32_t> held = Pixels(Rect{0, 0, 60, 80});
    SetGWorld(saved, device);
    DisposeGWorld(image);
    const size_t in = size_t(c.inside.v - 10) * 80 + size_t(c.inside.h - 10);
    const size_t out = size_t(c.outside.v - 10) * 80 + size_t(c.outside.h - 10);
    EXPECT_EQ(shown[in], held[in]) << "clip " << c.clip;
    if (c.clip) EXPECT_EQ(0xFFFFFFu, held[out] & 0xFFFFFF) << "outside the region";
    else EXPECT_EQ(shown, held);
  }
  EXPECT_EQ(nullptr, MakeDragImage(nullptr, region, false));
  SetEmptyRgn(region);
  EXPECT_EQ(nullptr, MakeDragImage(window, region, false));
  DisposeRgn(arm);
  DisposeRgn(region);
  DisposeWindow(window);
}

TEST_F(Offscreen, PicturesAreCachedOnceAndCopiedToTheCorner) {
  AddPicture(200, Rect{0, 0, 20, 30}, kGreen);
  ScopedGWorld world(Rect{0, 0, 100, 100});
  Rect all{0, 0, 100, 100};
  EXPECT_EQ(paramErr, CopyCachedPicture(&all));
  ASSERT_EQ(noErr, CachePictureOffscreen(200));
  GWorldPtr first = gPictureCache;
  ASSERT_EQ(noErr, CachePictureOffscreen(200));
  EXPECT_EQ(first, gPictureCache) << "the same frame keeps the world";

  Rect target{40, 40, 90, 95};
  ASSERT_EQ(noErr, CopyCachedPicture(&target));
  EXPECT_EQ(kGreen, PixelAt(94, 89));
  EXPECT_EQ(kGreen, PixelAt(65, 70));
  EXPECT_EQ(kWhite, PixelAt(64, 70));
  EXPECT_EQ(kWhite, PixelAt(65, 69));
  EXPECT_EQ(20 * 30, CountColor(all, kGreen));
}

TEST_F(Offscreen, AMissingPictureLeavesTheWorldAlone) {
  AddPicture(201, Rect{0, 0, 10, 10}, kBlue);
  GWorldPtr world = nullptr;
  Rect bounds{};
  ASSERT_EQ(noErr, RenderPictureOffscreen(&world, &bounds, 201, false));
  GWorldPtr made = world;
  EXPECT_EQ(-192, RenderPictureOffscreen(&world, &bounds, 999, false));
  EXPECT_EQ(made, world);
  EXPECT_EQ((Rect{0, 0, 10, 10}), bounds);
  DisposeGWorld(world);

  EXPECT_EQ(-192, CachePictureOffscreen(999));
  EXPECT_EQ(nullptr, gPictureCache);
}

// What a draw procedure saw of the colour state each time it ran.
struct SeenState {
  int32_t calls = 0;
  int32_t depthIndex = -1;
  bool colourBit = false;
};
void NoteColourState(void* arg) {
  SeenState* seen = static_cast<SeenState*>(arg);
  seen->calls += 1;
  seen->depthIndex = gScreenDepthIndex;
  seen->colourBit = (gAppState[0] & kAppWord0HighlightColour) != 0;
}

TEST(DeviceLoopDrawing, EachScreenDrawsWithItsOwnDepthAndTheStateComesBack) {
  WindowRef window = ShownWindowPort();
  ASSERT_NE(nullptr, window);
  const uint16_t savedWord = gAppState[0];
  const int32_t savedIndex = gScreenDepthIndex;
  struct Case {
    const char* what;
    bool colourDrawing;
    int32_t indexBefore;
    bool bitBefore;
    int32_t indexSeen;  // the screen's (32 bits: 3) through the loop, else the one before
    bool bitSeen;
  };
  const Case cases[] = {
      {"colour drawing off: drawn directly, state untouched", false, 0, false, 0, false},
      {"colour drawing off keeps a set bit", false, 2, true, 2, true},
      {"through the loop a shallow state reads the screen's depth", true, 0, false, 3, true},
      {"through the loop a deep state stays deep", true, 3, true, 3, true},
  };
  for (const Case& c : cases) {
    gAppState[0] = uint16_t(c.colourDrawing ? kAppWord0ColourDrawing : 0) | (c.bitBefore ? kAppWord0HighlightColour : 0);
    gScreenDepthIndex = c.indexBefore;
    SeenState seen;
    DrawWithDeviceLoop(NoteColourState, &seen);
    EXPECT_EQ(1, seen.calls) << c.what;
    EXPECT_EQ(c.indexSeen, seen.depthIndex) << c.what;
    EXPECT_EQ(c.bitSeen, seen.colourBit) << c.what;
    EXPECT_EQ(c.indexBefore, gScreenDepthIndex) << c.what;
    EXPECT_EQ(c.bitBefore, (gAppState[0] & kAppWord0HighlightColour) != 0) << c.what;
  }
  // A port whose visible region lies on no screen draws nothing through the loop.
  gAppState[0] = kAppWord0ColourDrawing;
  MoveWindow(window, -5000, -5000, false);
  SeenState off;
  DrawWithDeviceLoop(NoteColourState, &off);
  EXPECT_EQ(0, off.calls);
  gAppState[0] = savedWord;
  gScreenDepthIndex = savedIndex;
  DisposeWindow(window);
}

}  // namespace
