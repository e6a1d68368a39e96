/*
 * Applies gNoteMap to the selected notes as one undoable step, either as a plain transpose or as
 * inversion/retrograde. ApplyTranspose and RunInversionRetrograde first clear the refused flag,
 * the first changed note and g_applied. They then run their step inside RunWithNoteFollowTable,
 * and the step goes through RunUndoableEdit over each selected track with data and its child
 * sequences. Afterwards a refused track is reported and the windows are redrawn. gNoteMap must
 * already be built.
 */
#include "editing/transforms/transpose_apply.h"

#include "editing/chords/chord_markers.h"
#include "editing/event_cursor.h"
#include "editing/note_follow.h"
#include "editing/transforms/note_maps.h"
#include "editing/transforms/transform_frame.h"
#include "editing/transforms/transform_menu.h"
#include "editors/note_entry/note_readout.h"
#include "base/error_report.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"
#include "song/events/event_filter_slots.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/model/song_context.h"
#include "song/model/track_drum_map.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/track_iterators.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

ChangedNote gFirstChangedNote;

namespace {

// Masking with 0x7F keeps any value passed in within 0..127.
int32_t MapNote(int32_t note) { return gNoteMap[note & 0x7F]; }

// One event of the selection: a note through the map, poly pressure following its note.
int32_t MapEvent(uint8_t* e, void*) {
  uint32_t tick = SeqEventTime(e);
  if (gEventCommand != kKindNote) {
    FollowTransposedNote(MapNote, tick);
    return 0;
  }
  if (!EditFilterTakesEvent()) return 0;
  uint8_t old = e[kEventData1] & 0x7F;
  uint8_t mapped = uint8_t(FoldNoteToMidiRange(gNoteMap[old]));
  // Only the first change is kept, and tick 0 marks the slot as empty, so a note changed at tick 0
  // is never recorded.
  if (mapped != old && gFirstChangedNote.tick == 0) gFirstChangedNote = {tick, mapped, e[kEventData2] & 0x7F};
  RecordNoteMapping(tick, GetNoteDuration(e), old, mapped);
  e[kEventData1] = mapped;
  return 0;
}

int32_t MapTrackNotes(void*) { return WalkTransformRange(MapEvent, nullptr); }

// A track with data but no event list (audio alone) cannot take the map.
int32_t TransposeTrack(void*) {
  if (!GetCurrentTrackEventList()) {
    gRepeatTransposition.flags |= kTransposeRefused;
    return 0;
  }
  // The track's own selection is mapped first, then each child sequence with the same walker.
  MapTrackNotes(nullptr);
  ApplyToChildSequences(MapTrackNotes, nullptr);
  return 0;
}

// The semitones the chord markers in the time selection move with the notes (0: they stay).
int32_t g_chordInterval = 0;

int32_t TransposeSelectedTracks(void*) {
  SetCurrentUndoKind(kUndoKindTranspose);
  SetSongModified();
  ForEachSelectedTrackWithData(TransposeTrack, nullptr);
  // The chord markers move once per apply, after every track is done, not once per track.
  if (g_chordInterval != 0) TransposeChordMarkers(false, g_chordInterval);
  return 0;
}

int32_t g_applied = 0;

void RunTransposeStep(void*) { g_applied = RunUndoableEdit(TransposeSelectedTracks); }

void ReportAndRedraw() {
  if (gRepeatTransposition.flags & kTransposeRefused) ReportAppErrorText(kNothingMappedText);
  RedrawAll(0);
}

struct InversionStep {
  bool invert;
  bool retrograde;
};

int32_t InvertOrReverseTrack(void* context) {
  const auto* step = static_cast<const InversionStep*>(context);
  if (!GetCurrentTrackEventList()) {
    gRepeatTransposition.flags |= kTransposeRefused;
    return 0;
  }
  if (step->invert) MapTrackNotes(nullptr);
  // The reversal needs BeginTrackEdit to succeed; if it fails, this track keeps its order, though
  // any inversion already done stays.
  if (step->retrograde && BeginTrackEdit() == noErr) {
    RetrogradeRange(gTimeSelection.start.tick, gTimeSelection.end.tick);
    EndTrackEdit();
  }
  return 0;
}

int32_t InvertSelectedTracks(void* context) {
  SetCurrentUndoKind(kUndoKindInvertRetrograde);
  SetSongModified();
  ForEachSelectedTrackWithData(InvertOrReverseTrack, context);
  return 0;
}

void RunInversionStep(void* context) { g_applied = RunUndoableEdit(InvertSelectedTracks, context); }

}  // namespace

int32_t ApplyTranspose(int32_t chordInterval) {
  g_chordInterval = chordInterval;
  // Cleared first so that a refusal reported afterwards can only come from this apply.
  gRepeatTransposition.flags &= uint16_t(~kTransposeRefused);
  gFirstChangedNote = {};
  g_applied = 0;
  RunWithNoteFollowTable(RunTransposeStep, nullptr);
  ReportAndRedraw();
  return g_applied;
}

void ShiftNotesBySemitones(int32_t n) {
  const uint8_t* drumMap = gCurrentTrack ? GetTrackDrumMap(gCurrentTrack) : nullptr;
  if (drumMap && IsDrumViewMode(gCurrentViewMode)) BuildDrumRowShiftMap(gNoteMap, drumMap, n);
  else BuildSemitoneShiftMap(gNoteMap, n);
  // The chord markers move by -n, with the notes (n = 2: notes two semitones down, markers by -2).
  // With any drum map, even outside a drum view, the markers stay. The readout appears only when
  // the step ran and the first change was at a nonzero tick.
  if (ApplyTranspose(drumMap ? 0 : -n) && gFirstChangedNote.tick != 0)
    DrawNoteReadout(int32_t(gFirstChangedNote.tick), gFirstChangedNote.note, kNoReadoutEnd,
                    gFirstChangedNote.velocity);
}

int32_t RunInversionRetrograde() {
  uint16_t kept = gRepeatTransposition.flags;
  // Snap to scale is forced on and the refused bit cleared for this step only. The caller's flags
  // are put back after the report, so neither change outlasts the call.
  gRepeatTransposition.flags = uint16_t((kept | kTransposeSnapToScale) & ~kTransposeRefused);
  // stepKey is 1-based, as the pop-up gives it, so stepKey 1 gives key 0.
  ScaleSteps scale = LoadScaleSteps(gTransposeChoices.stepScale, gTransposeChoices.stepKey - 1);
  BuildInversionMap(gNoteMap, gRepeatTransposition.sourceNote, (kept & kTransposeChromatic) != 0, scale);
  InversionStep step{(gInversionChoice & kInversionInvert) != 0, (gInversionChoice & kInversionRetrograde) != 0};
  gFirstChangedNote = {};
  g_applied = 0;
  RunWithNoteFollowTable(RunInversionStep, &step);
  ReportAndRedraw();
  gRepeatTransposition.flags = kept;
  return g_applied;
}
