// A headless screen with the program's resources, a document window to put fields in, the
// pop-up port window, and a scripted mouse (input_script.h).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/events/carbon_events.h"
#include "tests/shell/fields/input_script.h"
#include "platform/quickdraw/quickdraw_types.h"
#include "platform/windows/windows.h"

namespace fields_test {

class FieldsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The global point of a point local to window_.
  Point Global(Point local) const;

  WindowRef window_ = nullptr;
};

}  // namespace fields_test

namespace fields_test {
// RGB (0xRRGGBB) of the screen pixel at a global point.
UInt32 ScreenPixel(int h, int v);
}  // namespace fields_test
