// The pane procedures the editors keep for after a selection: the first applies a new time
// selection to the visited panes, the second clears their selection (after a paste, and on
// Escape). Each runs over the main editor's visited panes (gPaneVisitMask) with the pane and
// its track current. Main thread.
#pragma once

#include <cstdint>

using PaneProcedure = void (*)();

// Installed by the editors; null: nothing runs.
extern PaneProcedure gStoredPaneProcedure;
extern PaneProcedure gSecondStoredPaneProcedure;

// Every pane of the visit mask made current with its track, in turn, for procedure; stops
// when gIterationAbort is set. The current pane and track, and the caller's gIterationAbort,
// come back at the end.
void ForEachEditorPane(PaneProcedure procedure);
void ApplyStoredCallback();
void ApplySecondStoredCallback();
