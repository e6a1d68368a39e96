/*
 * Tests reading a 'BYBM' image resource and drawing it. Bybm builds the big-endian resource bytes,
 * AddBytes from ResourceFixture installs them under an id, and DrawBitmapResource draws that id at
 * a point with a transfer mode, answering 10 for the 10-pixel-wide image and 0 when it draws
 * nothing. Each test first paints the 60 by 60 offscreen red, so every pixel the drawing touched
 * shows up as black or white against it. The cases cover mask mode 0, copy mode -1, xor, drawing
 * into a window through a record, and malformed images that BitmapFromResource refuses.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/memory/byte_order.h"
#include "toolkit/drawing/bitmap_resources.h"
#include "toolkit/windows/app_windows.h"
#include "tests/platform/windows/windows_test_support.h"
#include "tests/shell/drawing/drawing_test_support.h"
#include "tests/shell/files_errors/resource_fixture.h"

namespace {

using namespace drawing_test;

// A 'BYBM' image: header, then the rows as given.
std::string Bybm(int16_t rowBytes, Rect bounds, const std::string& bits) {
  // The header is 14 bytes: a 32-bit field set to 14 (the header's own size), then rowBytes and
  // the bounds as top, left, bottom, right, each a big-endian 16-bit value; the rows follow
  // directly.
  std::string bytes(14, '\0');
  WriteU32BE(&bytes[0], 14);
  WriteI16BE(&bytes[4], rowBytes);
  WriteI16BE(&bytes[6], bounds.top);
  WriteI16BE(&bytes[8], bounds.left);
  WriteI16BE(&bytes[10], bounds.bottom);
  WriteI16BE(&bytes[12], bounds.right);
  return bytes + bits;
}

// 10 x 3: a full row, the two end columns, and every other column.
const std::string kRows("\xFF\xC0\x80\x40\xAA\x80", 6);

// PaintRed sets the foreground back to black afterwards, because the draws below ink their set
// bits in the current foreground colour.
class BitmapResources : public ResourceFixture {
 protected:
  void PaintRed() {
    SetFore(kRed);
    PaintRect(&all_);
    SetFore(kBlack);
  }
  // world_ is the current port while a test runs (the window test checks GetPort against
  // world_.get()), and PixelAt and CountColor read it.
  ScopedGWorld world_{Rect{0, 0, 60, 60}};
  Rect all_{0, 0, 60, 60};
};

// In mode 0 set bits ink black and clear bits leave the red alone. The image's top-left lands at h
// 20, v 30, so the full first row covers h 20..29, the second row only its ends and the third row
// five pixels: 10 + 2 + 5 black and no white.
TEST_F(BitmapResources, MaskModePaintsOnlyTheSetBits) {
  AddBytes(kBitmapResType, 300, Bybm(2, Rect{0, 0, 3, 10}, kRows));
  PaintRed();
  EXPECT_EQ(DrawBitmapResource(nullptr, 20, 30, 0, 300), 10);
  for (short h = 20; h < 30; ++h) EXPECT_EQ(PixelAt(h, 30), kBlack) << h;
  EXPECT_EQ(PixelAt(20, 31), kBlack);
  EXPECT_EQ(PixelAt(29, 31), kBlack);
  EXPECT_EQ(PixelAt(21, 31), kRed);
  EXPECT_EQ(PixelAt(20, 32), kBlack);
  EXPECT_EQ(PixelAt(21, 32), kRed);
  EXPECT_EQ(PixelAt(30, 30), kRed);  // one past the width
  EXPECT_EQ(CountColor(all_, kBlack), 10 + 2 + 5);
  EXPECT_EQ(CountColor(all_, kWhite), 0);

  // The resource itself is left as it was (no address is written into it).
  Handle h = GetResource(kBitmapResType, 300);
  // 20 bytes is the 14-byte header plus 3 rows of 2 bytes; the handle must keep both its size and
  // its first field after a draw.
  ASSERT_TRUE(h);
  EXPECT_EQ(ReadU32BE(*h), 14u);
  EXPECT_EQ(GetHandleSize(h), 14 + 6);
}

// The bounds' top-left is added to the point: with bounds {5, 2, 8, 12} and the point at 0, 0, the
// image's first pixel lands at h 2, v 5. Copy mode writes all 10 by 3 = 30 pixels, black or white.
TEST_F(BitmapResources, CopyModeAndBoundsOrigin) {
  AddBytes(kBitmapResType, 301, Bybm(2, Rect{5, 2, 8, 12}, kRows));
  PaintRed();
  EXPECT_EQ(DrawBitmapResource(nullptr, 0, 0, -1, 301), 10);
  EXPECT_EQ(PixelAt(2, 5), kBlack);
  EXPECT_EQ(PixelAt(3, 6), kWhite);  // clear bits are copied as white
  EXPECT_EQ(PixelAt(1, 5), kRed);
  EXPECT_EQ(CountColor(all_, kBlack) + CountColor(all_, kWhite), 30);

  PaintRed();
  EXPECT_EQ(DrawBitmapResource(nullptr, 0, 0, srcXor, 301), 10);
  EXPECT_EQ(PixelAt(3, 6), kRed);  // xor of a clear bit changes nothing
  EXPECT_NE(PixelAt(2, 5), kRed);
}

// Drawing into a window must not draw into, or leave switched, the port that was current before
// the call; the window's own port is read afterwards and the old port set back each time.
TEST_F(BitmapResources, DrawsIntoAWindowAndKeepsTheCurrentPort) {
  ASSERT_TRUE(windows_test::kHeadlessScreen);
  AddBytes(kBitmapResType, 302, Bybm(2, Rect{0, 0, 3, 10}, kRows));
  WindowRef window = nullptr;
  Rect bounds{100, 100, 200, 300};
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window), noErr);
  ShowWindow(window);
  PaintRed();
  EXPECT_EQ(DrawBitmapResource(window, 5, 6, -1, 302), 10);
  GrafPtr port = nullptr;
  GetPort(&port);
  EXPECT_EQ(port, world_.get());
  EXPECT_EQ(CountColor(all_, kRed), 3600);  // nothing in the current port
  SetPortWindowPort(window);
  EXPECT_EQ(PixelAt(5, 6), kBlack);
  EXPECT_EQ(PixelAt(6, 7), kWhite);
  SetPort(port);

  // Through an AppWindow record.
  AppWindow record;
  record.window = window;
  EXPECT_EQ(DrawBitmapResourceInWindow(&record, 20, 6, 0, 302), 10);
  SetPortWindowPort(window);
  EXPECT_EQ(PixelAt(20, 6), kBlack);
  SetPort(port);
  // A null record draws nothing and answers 0.
  EXPECT_EQ(DrawBitmapResourceInWindow(nullptr, 20, 6, 0, 302), 0);
  DisposeWindow(window);
}

// Each malformed image must leave all 3600 red pixels and make BitmapFromResource answer
// kBadBitmapResourceErr. The cases: header cut to 12 bytes, 5 bytes where 3 rows of 2 are needed,
// rowBytes 0, the high bit set in rowBytes, 1 row byte (8 bits) for a 10-pixel width, zero height,
// bounds reversed, and a height of 64000 rows.
TEST_F(BitmapResources, MalformedOrMissingImagesDrawNothing) {
  struct Row {
    const char* name;
    std::string bytes;
  } rows[] = {
      {"shorter than the header", Bybm(2, Rect{0, 0, 3, 10}, kRows).substr(0, 12)},
      {"bits cut short", Bybm(2, Rect{0, 0, 3, 10}, kRows.substr(0, 5))},
      {"zero row bytes", Bybm(0, Rect{0, 0, 3, 10}, kRows)},
      {"pixel-map flag in row bytes", Bybm(int16_t(0x8002), Rect{0, 0, 3, 10}, kRows)},
      {"rows narrower than the width", Bybm(1, Rect{0, 0, 3, 10}, kRows)},
      {"empty bounds", Bybm(2, Rect{0, 0, 0, 10}, kRows)},
      {"reversed bounds", Bybm(2, Rect{3, 10, 0, 0}, kRows)},
      {"huge height", Bybm(2, Rect{-32000, 0, 32000, 10}, kRows)},
  };
  // A fresh id per case, starting at 400, so no case reads a resource an earlier case added.
  int16_t id = 400;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AddBytes(kBitmapResType, id, row.bytes);
    PaintRed();
    EXPECT_EQ(DrawBitmapResource(nullptr, 10, 10, -1, id), 0);
    EXPECT_EQ(CountColor(all_, kRed), 3600);
    BitMap bits;
    EXPECT_EQ(BitmapFromResource(GetResource(kBitmapResType, id), &bits), kBadBitmapResourceErr);
    ++id;
  }
  // A missing id draws nothing, and a null handle is refused with paramErr rather than the
  // bad-image error.
  EXPECT_EQ(DrawBitmapResource(nullptr, 10, 10, -1, 999), 0);
  BitMap bits;
  EXPECT_EQ(BitmapFromResource(Handle(), &bits), paramErr);
}

}  // namespace
