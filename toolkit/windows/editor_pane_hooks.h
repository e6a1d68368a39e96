// What the pane table asks of the editors when a pane becomes current. Installed by the
// editors at start-up (InstallEditorHooks in editors/editor_hooks.h); an entry not installed
// does nothing, or answers as its comment says.
#pragma once

#include <cstdint>

struct EditorPaneHooks {
  // The controller, parameter or bus the pane's lanes show (its lane number) becomes the
  // lane controller. Main thread.
  void (*selectLaneController)(int32_t lane);
  // The view mode an instrument or plug-in row may show for the mode asked; not installed:
  // the mode as it is. Main thread.
  int16_t (*allowedSlotViewMode)(int16_t mode);
  // The drum list of the current pane's track in a drum view, for a pane of height pixels: its
  // rows (with the row below the last that adds rows) and how many of them fit the pane; not
  // installed: no rows. Main thread.
  void (*drumListRows)(int16_t height, int16_t* rows, int16_t* fitting);
  // The panes took their views together (a song's stored table applied): the left column
  // takes the width those views ask for (the drum list's while one shows a drum view); not
  // installed: the column keeps its width. Main thread.
  void (*followPaneViews)();
};
extern EditorPaneHooks gEditorPaneHooks;
