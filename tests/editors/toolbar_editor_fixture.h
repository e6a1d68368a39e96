// The main editor shown with its tool bar laid out over one note pane of a track holding a
// note, in 6/8 at resolution 97; the editor's hooks are installed and the window is the port.
#pragma once

#include "tests/editors/pane_fixture.h"

namespace editors_test {

class ToolbarEditorTest : public PaneDrawingTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace editors_test
