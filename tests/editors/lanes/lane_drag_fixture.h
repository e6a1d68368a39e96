// A lane pane of the main editor driven as the user drives it: a press in the lane, the mouse
// moved along a path by the host input, the release.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/editors/pane_fixture.h"

namespace editors_test {

class LaneDragTest : public PaneDrawingTest {
 protected:
  // Track 1 in one pane, an undo ring, 480 ticks a quarter in 6/8.
  void SetUp() override;
  void TearDown() override;
  // The pane shows viewMode (as a pane of kind when kind is not 0) and becomes current; its
  // lane rect is lane_, with one column per pixel holding no values yet.
  void ShowLanePane(uint8_t viewMode, int8_t kind = 0);
  // A press at from, moves along path, release at its end.
  void Drag(Point from, const std::vector<Point>& path, bool option = false);
  Point At(int16_t dx, int16_t fromBottom) const {
    return Point{int16_t(lane_.bottom - fromBottom), int16_t(lane_.left + dx)};
  }
  Rect lane_{};
  Rect savedDesktop_{};
};

}  // namespace editors_test
