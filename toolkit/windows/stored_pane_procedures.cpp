/*
 * Runs a procedure once for each editor pane that is marked in the visit mask. Before each call,
 * the pane and its track are made current. ForEachEditorPane keeps the current pane, the track
 * index, the track number and the caller's abort flag, and restores them when the visit ends, so
 * the procedures may change any of these. The two stored procedures go through it.
 */
#include "toolkit/windows/stored_pane_procedures.h"

#include "base/iteration_abort.h"
#include "toolkit/windows/editor_panes.h"
#include "song/model/song_context.h"
#include "song/model/track_numbers.h"
#include "song/model/utility_track_access.h"

PaneProcedure gStoredPaneProcedure = nullptr;
PaneProcedure gSecondStoredPaneProcedure = nullptr;

namespace {

constexpr int16_t kMaskedPanes = 32;  // the visit mask has a bit for each of these

}  // namespace

void ForEachEditorPane(PaneProcedure procedure) {
  if (!procedure || gEditorPaneCount <= 0) return;
  // The flag is cleared for the visit, so an abort left over from the caller does not cut it
  // short, and the caller's value is put back afterwards.
  uint8_t aborted = gIterationAbort;  // the caller's: the visit stops on a flag of its own
  gIterationAbort = 0;
  int16_t keptPane = gCurrentPaneIndex;
  int32_t keptTrack = GetCurrentTrackIndex();
  int32_t keptNumber = gCurrentTrackNumber;
  // Panes beyond the 32nd are never visited, because the mask has no bits for them.
  for (int16_t k = 0; k < gEditorPaneCount && k < kMaskedPanes && !gIterationAbort; ++k) {
    if (!((gPaneVisitMask >> k) & 1)) continue;
    SelectEditorPaneIndex(k);
    SelectCurrentPaneTrack();
    procedure();
  }
  SelectEditorPaneIndex(keptPane);
  // The track is restored after the pane, so it ends up as the kept track even if selecting the
  // pane moved it.
  SetCurrentTrackIndex(keptTrack);
  gCurrentTrackNumber = keptNumber;
  gIterationAbort = aborted;
}

void ApplyStoredCallback() { ForEachEditorPane(gStoredPaneProcedure); }

void ApplySecondStoredCallback() { ForEachEditorPane(gSecondStoredPaneProcedure); }
