// The labels of the program's nib dialogs as they are drawn in our fonts: every check box,
// radio button and static text shows its whole title inside its frame, and no two items of a
// window lie over each other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls/control_internal.h"
#include "platform/controls/control_parts.h"
#include "platform/nib/nib_windows.h"
#include "tests/platform/controls/ui_test_support.h"
#include "tests/test_support.h"

namespace {

using namespace ui_test;

std::string TitleOf(ControlRef c, ControlKind kind) {
  if (kind.kind != kControlKindStaticText) {
    Str255 title;
    GetControlTitle(c, title);
    return std::string(reinterpret_cast<const char*>(title + 1), title[0]);
  }
  char text[256];
  Size size = 0;
  if (GetControlData(c, kControlEntireControl, kControlStaticTextTextTag, sizeof text, text, &size) != noErr) return "";
  return std::string(text, size_t(std::min<Size>(size, sizeof text)));
}

// The room a control's title has: beside the mark of a check box or radio button, the whole
// frame of a static text; -1 for other kinds.
int TitleRoom(ControlRef c, ControlKind kind) {
  if (kind.kind == kControlKindCheckBox || kind.kind == kControlKindRadioButton) {
    Rect r = CheckTitleRect(c);
    return r.right - r.left;
  }
  if (kind.kind == kControlKindStaticText) {
    Rect r;
    GetControlBounds(c, &r);
    return r.right - r.left;
  }
  return -1;
}

struct Case {
  const char* source;
  const char* window;
};

class DialogLabels : public UiTest, public ::testing::WithParamInterface<Case> {};

TEST_P(DialogLabels, EveryTitleFitsItsFrameAndNoItemsOverlap) {
  ScopedResources resources(zarin_test::ReadWholeFile(GetParam().source));
  CFStringRef name = CFStringCreateWithCString(nullptr, GetParam().window, kCFStringEncodingMacRoman);
  IBNibRef nib = nullptr;
  WindowRef window = nullptr;
  ASSERT_EQ(CreateNibReference(name, &nib), noErr);
  ASSERT_EQ(CreateWindowFromNib(nib, name, &window), noErr);
  CFRelease(name);
  ControlRef root = nullptr;
  ASSERT_EQ(GetRootControl(window, &root), noErr);
  UInt16 count = 0;
  CountSubControls(root, &count);
  std::vector<Rect> frames;
  for (UInt16 k = 1; k <= count; ++k) {
    ControlRef c = nullptr;
    GetIndexedSubControl(root, k, &c);
    ControlKind kind{};
    GetControlKind(c, &kind);
    Rect frame;
    GetControlBounds(c, &frame);
    std::string title = TitleOf(c, kind);
    int room = TitleRoom(c, kind);
    if (room >= 0) {
      EXPECT_LE(ControlTextWidth(c, title, title.size()), room) << "\"" << title << "\" is cut";
    }
    for (const Rect& other : frames) {
      Rect common;
      EXPECT_FALSE(SectRect(&frame, &other, &common))
          << "\"" << title << "\" at " << frame.left << "," << frame.top << " lies over the item at "
          << other.left << "," << other.top;
    }
    frames.push_back(frame);
  }
  DisposeWindow(window);
  DisposeNibReference(nib);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogLabels,
                         ::testing::Values(Case{ZARIN_QUANTIZE_DIALOG_SOURCE, "sequan"}));

}  // namespace
