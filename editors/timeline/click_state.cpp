/*
 * Holds the main editor's click state as plain globals, together with the drum-row part of the
 * pitch range. The clicked drum rows are stored with the note range they were set with. They are
 * reported only while gFilterLowNote and gFilterHighNote still equal that range, so any code that
 * rewrites the note range retires them without calling back here.
 */
#include "editors/timeline/click_state.h"

int16_t gClickX = 0;
uint8_t gClickInRuler = 0;
uint8_t gBarLabelHit = 0;
uint8_t gFilterLowNote = 0;
uint8_t gFilterHighNote = 127;
int16_t gNoteTool = 0;
// The pointer mode and the note tool share one storage word.
int16_t& gPointerMode = gNoteTool;
int32_t gSelectionAnchorTick = 1;

namespace {

struct ClickDrumRows {
  int16_t first = 0, last = 0;  // 0: none
  uint8_t low = 0, high = 127;  // the note range they were set with
};
ClickDrumRows gClickDrumRows;

}  // namespace

void ResetClickPitchRange() {
  gFilterLowNote = 0;
  gFilterHighNote = 127;
  gClickDrumRows = ClickDrumRows();
}

void SetClickDrumRows(int16_t first, int16_t last, uint8_t lowNote, uint8_t highNote) {
  // Rows with first below 1, or last before first, are cleared, but the note range is set either
  // way.
  gClickDrumRows = first > 0 && last >= first ? ClickDrumRows{first, last, lowNote, highNote} : ClickDrumRows();
  gFilterLowNote = lowNote;
  gFilterHighNote = highNote;
}

bool GetClickDrumRows(int16_t* first, int16_t* last) {
  const ClickDrumRows& r = gClickDrumRows;
  if (r.first <= 0 || gFilterLowNote != r.low || gFilterHighNote != r.high) return false;
  if (first) *first = r.first;
  if (last) *last = r.last;
  return true;
}

int16_t TestClickDrumRow(int32_t row) {
  int16_t first = 0, last = 0;
  if (!GetClickDrumRows(&first, &last)) return -1;
  // With rows 3..5 standing, row 4 gives 1 and row 0 gives 0.
  return row >= first && row <= last ? 1 : 0;
}
