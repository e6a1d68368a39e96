/*
 * Draws and edits the arpeggiator's step grid in the keyboard window. Four rows (interval,
 * velocity, duration, tones) run across step columns, and each cell is a field of a step of the
 * current pattern. InstallArpGrid sets user-pane procedures on the grid and chain-start marker
 * views. Drawing reads the pattern and the playing step. A press opens a pop-up built by
 * BuildArpGridPopUp whose items come in the order values, dialog item, extras, and TrackGrid,
 * ArpGridValueItems and ArpGridDialogItems all count on that order. ArpGridIdle redraws when the
 * playing step moves or a change is flagged.
 */
#include "performance/keyboard/arp_grid.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "performance/keyboard/arp_panel.h"
#include "performance/keyboard/arp_patterns.h"
#include "performance/keyboard/arp_runs.h"
#include "performance/keyboard/arp_step_dialogs.h"
#include "performance/keyboard/arp_value_drag.h"
#include "performance/keyboard/keyboard_window.h"
#include "platform/controls/controls.h"
#include "platform/events/classic_events.h"
#include "platform/events/key_codes.h"
#include "platform/memory/byte_order.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/help_tag_strings.h"
#include "song/model/song_context.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/dialogs/note_names.h"
#include "toolkit/dialogs/nib_dialog_views.h"

namespace {

constexpr int32_t kRows = 4;
// Row numbers map to step fields in this order; every switch on row below (0 interval, 1 velocity,
// 2 duration, 3 tones) follows it.
constexpr int32_t kRowFields[kRows] = {kArpStepTranspose, kArpStepVelocity, kArpStepLengthCode, kArpStepChoice};
// The tone choices: codes 0..5, then the held-note combinations "1" .. "3+4".
constexpr int32_t kToneCodes[16] = {0, 1, 2, 3, 4, 5, 17, 18, 20, 24, 19, 21, 25, 22, 26, 28};
// Runs parallel to kToneCodes: item i shows kToneTexts[i] and stores kToneCodes[i].
constexpr const char* kToneTexts[16] = {"Normal", "Chord", "Low Note", "High Note", "Random", "Random (No Chords)",
                                        "1", "2", "3", "4", "1+2", "1+3", "1+4", "2+3", "2+4", "3+4"};
constexpr int32_t kVelocityItems = 9;  // 0 (as played), then 16 apart up to 127
// The velocity row's items after its values: the drag, the loop marker, then the velocity
// modes 0..2 (the step's velocity mixed with the played one, the step's own, the played one).
constexpr const char* kVelocityRowItems[] = {"--", "Drag Velocity", "Loop Velocities from Here", "--",
                                             "Mix with Played Velocity", "Step Velocity", "Played Velocity"};
// Offsets among the velocity row's extras, counted from the first entry of kVelocityRowItems; the
// three mode items sit at 4..6.
constexpr int32_t kDragItem = 1, kLoopMarkerItem = 2, kVelocityModeItem = 4;
// The interval row's items after its values and its step-run editor: the drag (the step then
// plays an absolute note).
constexpr const char* kIntervalRowItems[] = {"Drag Interval"};
// The tones row's items after its choices: the note orders 0..3.
constexpr const char* kNoteOrderItems[] = {"--", "As Played", "As Played (Fill)", "Up", "Up + Down"};
// kNoteOrderItems[1..4] are note orders 0..3, after a separator.
constexpr int32_t kNoteOrderItem = 1;

// The playing step last drawn, -1 for none; ArpGridIdle compares against it.
int32_t gShownStep = -1;
// Columns drawn, 16 up to kArpMaxSteps, set through SetArpGridColumns.
int32_t gArpGridColumns = 16;

void ToText(const char* text, Str255 out) {
  // Cut to 255 bytes so the length fits the Pascal string's length byte.
  size_t n = std::min<size_t>(std::strlen(text), 255);
  out[0] = uint8_t(n);
  std::memcpy(out + 1, text, n);
}

// The degree an interval names in the pattern's own scale (the chromatic scale without one).
void DegreeText(const uint8_t* pattern, int32_t v, char* text, int32_t size) {
  uint8_t scale[kArpScaleBytes];
  bool has = ReadArpPatternScale(pattern, scale);
  // scale[0] is the degree count, and the degrees follow it.
  FormatScaleDegree(v, text, size, has ? scale + 1 : nullptr, has ? scale[0] : 0);
}

// An interval: the note it names when the step holds an absolute note, else its degree in the
// pattern's scale, marked when the step plays a run.
void IntervalText(const uint8_t* pattern, int32_t column, int32_t v, char* text, int32_t size) {
  const uint8_t* step = ArpStep(const_cast<uint8_t*>(pattern), column);
  if (step[kArpStepFlags] & kArpStepFixedKey) {
    Str255 name;
    MakeNoteName(name, v, 0);
    // Copied as a C string, cut to size - 1 to leave room for the terminator.
    int32_t n = std::min<int32_t>(name[0], size - 1);
    std::memcpy(text, name + 1, size_t(n));
    text[n] = 0;
    return;
  }
  DegreeText(pattern, v, text, size);
  uint8_t* slot = CurrentArpSlot();
  int32_t length = int32_t(std::strlen(text));
  // The run mark is appended only when it and the terminator both fit.
  if (slot && ArpStepHasRun(ArpSlotIndex(slot), slot[kArpCurrentPattern], column) && length + 1 < size) {
    text[length] = char(0xA1);
    text[length + 1] = 0;
  }
}

void CellText(uint8_t* pattern, int32_t step, int32_t row, char* text) {
  int32_t v = ArpStepField(ArpStep(pattern, step), kRowFields[row]);
  text[0] = 0;
  // Each row's text gets 8 bytes. Velocity 0 shows as k. Duration codes above 20 show as R (21), T
  // (22) or L.
  if (row == 0) IntervalText(pattern, step, v, text, 8);
  else if (row == 1) std::snprintf(text, 8, v == 0 ? "k" : "%d", v);
  else if (row == 2) std::snprintf(text, 8, v > 20 ? (v == 21 ? "R" : v == 22 ? "T" : "L") : "%d", v);
  else FormatArpTones(v, text, false, 4);
}

int32_t PlayingStep() {
  uint8_t* slot = CurrentArpSlot();
  ArpState* st = slot ? ArpStateOf(slot) : nullptr;
  // Nothing is lit while the slot's chain plays a pattern other than the one shown.
  if (!st || st->chainPattern != slot[kArpCurrentPattern]) return -1;
  int32_t steps = std::max(ArpActiveSteps(ArpPattern(slot, st->chainPattern)), 1);
  // The slot's step index minus one, wrapped within the active steps: index 0 with 8 steps gives
  // 7.
  return (slot[kArpStepIndex] + steps - 1) % steps;
}

// One cell of the grid, columns first..last of a row, in its colours with its text.
void DrawCell(const Rect& r, int32_t rowHeight, int32_t row, int32_t first, int32_t last, bool lit, bool beat,
              bool grey, const char* text) {
  // The rectangle spans columns first through last, so a tie run draws as one wide cell.
  Rect cell{int16_t(r.top + row * rowHeight), int16_t(r.left + kArpGridLeft + first * kArpGridColumnWidth),
            int16_t(r.top + (row + 1) * rowHeight), int16_t(r.left + kArpGridLeft + (last + 1) * kArpGridColumnWidth)};
  RGBColor back{0xA000, 0xA000, 0xFFFF};
  // A lit cell is darkest and gets white text; beat cells are a shade darker than plain ones.
  if (lit) back = RGBColor{0x2000, 0x3000, 0xFFFF};
  else if (beat) back = RGBColor{0x9000, 0x9000, 0xFFFF};
  RGBForeColor(&back);
  PaintRect(&cell);
  RGBColor ink{0, 0, 0};
  if (lit) ink = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
  else if (grey) ink = RGBColor{0x5000, 0x5000, 0x5000};
  RGBForeColor(&ink);
  MoveTo(int16_t(cell.left + 4), int16_t(cell.bottom - 5));
  DrawText(text, 0, int16_t(std::strlen(text)));
}

// The marker (view 100) beside the pattern button where the slot's chain starts: moved
// there when the start changed since the last drawing, shown the first time.
void PlaceChainStartMarker() {
  static ControlRef shown = nullptr;  // the marker shown once (a window made again has a new one)
  WindowRef w = KeyboardWindow();
  ControlRef marker = nullptr, button = nullptr;
  int32_t start = CurrentArpSlot()[kArpChainStart] & (kArpMaxPatterns - 1);
  if (!w || FindDialogView(w, kArpChainMarker, &marker) != noErr || !marker ||
      FindDialogView(w, kArpFirstPatternButton + start, &button) != noErr || !button)
    return;
  Rect b, at;
  GetControlBounds(button, &b);
  GetControlBounds(marker, &at);
  // Moved only when the start changed: a move redraws, and this runs while drawing.
  if (at.left != b.left - 6 || at.top != b.top + 1) MoveControl(marker, int16_t(b.left - 6), int16_t(b.top + 1));
  // Shown once per marker control, so a window made again shows its new marker.
  if (shown != marker) {
    shown = marker;
    ShowControl(marker);
  }
}

// A small triangle pointing at the button.
void DrawChainStartMarker(ControlRef control, SInt16) {
  Rect r;
  GetControlBounds(control, &r);
  RGBColor black{0, 0, 0};
  RGBForeColor(&black);
  PolyHandle poly = OpenPoly();
  MoveTo(r.left, int16_t(r.top + 4));
  LineTo(int16_t(r.right - 1), int16_t((r.top + r.bottom) / 2));
  LineTo(r.left, int16_t(r.bottom - 4));
  LineTo(r.left, int16_t(r.top + 4));
  ClosePoly();
  if (poly) {
    PaintPoly(poly);
    KillPoly(poly);
  }
}

void DrawGrid(ControlRef control, SInt16) {
  Rect r;
  GetControlBounds(control, &r);
  uint8_t* pattern = CurrentArpPattern();
  if (!pattern) return;
  const int32_t steps = pattern[kArpStepCount], playing = PlayingStep();
  const int32_t rowHeight = (r.bottom - r.top) / kRows;
  // No more columns than the setting, the pane's width and the step maximum all allow.
  const int32_t columns = std::min({gArpGridColumns, (r.right - r.left - kArpGridLeft) / kArpGridColumnWidth, kArpMaxSteps});
  // Beats are shaded every 3 steps when the count divides by 3, else every 2: 12 steps shade 0, 3,
  // 6 and 9.
  const int32_t group = steps % 3 == 0 ? 3 : 2;
  TextSize(9);
  for (int32_t row = 0; row < kRows; ++row) {
    for (int32_t c = 0; c < columns;) {
      // A run of ties is one wide cell; its length row says how many steps it holds on.
      int32_t last = ArpTieRunLast(pattern, c, std::min(columns, steps));
      char text[16];
      // Only a tie at column c starts a merged cell; otherwise last is just c.
      if (c < steps && ArpStepField(ArpStep(pattern, c), kArpStepLengthCode) == kArpLengthTie) {
        // The duration row shows the run's span: ties at 3..5 show ->3. The cell is lit when the
        // playing step is anywhere in the run.
        if (row == 2) std::snprintf(text, sizeof text, "->%d", last - c + 1);
        else text[0] = 0;
        DrawCell(r, rowHeight, row, c, last, playing >= c && playing <= last, false, false, text);
        c = last + 1;
        continue;
      }
      CellText(pattern, c, row, text);
      // Columns past the step count, and rests, are drawn grey.
      bool grey = c >= steps || ArpStepField(ArpStep(pattern, c), kArpStepLengthCode) == kArpLengthRest;
      DrawCell(r, rowHeight, row, c, c, c == playing, c < steps && c % group == 0, grey, text);
      ++c;
    }
  }
  RGBColor black{0, 0, 0};
  RGBForeColor(&black);
  FrameRect(&r);
  // Placed while drawing, so the marker follows changes of the chain start.
  PlaceChainStartMarker();
}

}  // namespace

bool ArpGridHelpTag(Point local, HMHelpContentRec* tag) {
  static const char* const kRowLabels[kRows] = {"Interval", "Velocity", "Duration", "Tones:"};
  WindowRef w = KeyboardWindow();
  ControlRef grid = nullptr;
  if (!w || !IsArpPanelShown() || FindDialogView(w, kArpGrid, &grid) != noErr || !grid) return false;
  Rect r;
  GetControlBounds(grid, &r);
  int32_t column = 0, row = 0;
  // Uses the same cell test as a press, so the tag matches the cell that a click would edit.
  if (!PtInRect(local, &r) || !ArpGridCell(local.h - r.left, local.v - r.top, r.bottom - r.top, &column, &row)) return false;
  uint8_t* pattern = CurrentArpPattern();
  // Columns past the step count get no tag.
  if (!pattern || column >= pattern[kArpStepCount]) return false;
  char tones[32] = "";
  // Only the tones row adds its choice's text.
  if (row == 3) FormatArpTones(ArpStepField(ArpStep(pattern, column), kArpStepChoice), tones, false, sizeof tones);
  char text[64];
  std::snprintf(text, sizeof text, "Step:%d %s %s", column + 1, kRowLabels[row], tones);
  const int32_t rowHeight = (r.bottom - r.top) / kRows;
  // The cell's rectangle, worked out as in DrawCell, goes into gScratchRect before the tag is
  // filled.
  gScratchRect = Rect{int16_t(r.top + row * rowHeight), int16_t(r.left + kArpGridLeft + column * kArpGridColumnWidth),
                      int16_t(r.top + (row + 1) * rowHeight), int16_t(r.left + kArpGridLeft + (column + 1) * kArpGridColumnWidth)};
  Str255 title;
  ToText(text, title);
  FillHelpTagFromText(tag, title);
  return true;
}

// Extends from column while it and each next step are ties, stopping before limit. Ties at 3, 4
// and 5 give 5; a column that is not a tie gives itself.
int32_t ArpTieRunLast(uint8_t* pattern, int32_t column, int32_t limit) {
  int32_t last = column;
  while (last + 1 < limit && column < limit &&
         ArpStepField(ArpStep(pattern, column), kArpStepLengthCode) == kArpLengthTie &&
         ArpStepField(ArpStep(pattern, last + 1), kArpStepLengthCode) == kArpLengthTie)
    ++last;
  return last;
}

namespace {

ControlPartCode HitGrid(ControlRef control, Point where) {
  Rect r;
  GetControlBounds(control, &r);
  // Any press inside the bounds counts as the button part, so the tracking procedure runs.
  return PtInRect(where, &r) ? kControlButtonPart : kControlNoPart;
}

void AddText(const char* text) {
  Str255 item;
  ToText(text, item);
  AddPopUpItem(item);
}

}  // namespace

// Items go in the order row values, then the dialog item (interval and tones rows only), then the
// row's extras. Choice indices in TrackGrid depend on this order.
void BuildArpGridPopUp(const uint8_t* pattern, int32_t row, int32_t current) {
  BeginPopUpMenu();
  char buffer[32];
  const int32_t size = ArpGridScaleSize(pattern);
  for (int32_t item = 0; item < ArpGridValueItems(row, size); ++item) {
    int32_t value = ArpGridItemValue(row, item, size);
    if (row == 0) DegreeText(pattern, value, buffer, sizeof buffer);
    else if (row == 3) std::snprintf(buffer, sizeof buffer, "%s", kToneTexts[item]);
    else if (row == 2 && value > 20) std::snprintf(buffer, sizeof buffer, "%s", value == 21 ? "R" : value == 22 ? "T" : "L");
    else if (row == 1 && value == 0) std::snprintf(buffer, sizeof buffer, "k");
    else std::snprintf(buffer, sizeof buffer, "%d", value);
    AddText(buffer);
    // Only an exact value match is checked.
    if (value == current) MarkPopUpItem(item);
  }
  int32_t marked = -1;
  if (row == 0) {
    AddText("Step Run...");
    for (const char* text : kIntervalRowItems) AddText(text);
  } else if (row == 1) {
    for (const char* text : kVelocityRowItems) AddText(text);
    // Velocity modes 0..2 mark their items after the drag and loop entries.
    marked = kVelocityModeItem + pattern[kArpVelocityMode];
  } else if (row == 3) {
    // A combination the items do not offer is the dialog's.
    AddText(pattern[kArpMode] == kArpFixedKeyMode ? "Fixed Notes..." : "Other...");
    // A tone code of 16 or more that no item offers marks the dialog item, which follows the 16
    // values.
    if (current >= 16 && ArpGridValueItem(row, current) < 0) MarkPopUpItem(ArpGridValueItems(row));
    for (const char* text : kNoteOrderItems) AddText(text);
    // The note order is held in bits 2-3 of the walk byte.
    marked = kNoteOrderItem + (pattern[kArpWalkByte] >> 2 & 3);
  }
  // Extras are indexed after the values and the dialog item.
  if (marked >= 0) MarkPopUpItem(ArpGridValueItems(row, size) + ArpGridDialogItems(row) + marked);
}

namespace {

// The row's dialog: the interval row's step-run editor; the tones row's fixed notes in mode 6,
// else the held-note combination.
bool RunRowDialog(uint8_t* pattern, int32_t step, int32_t row) {
  uint8_t* slot = CurrentArpSlot();
  if (row == 0) return RunArpStepRunDialog(slot, slot[kArpCurrentPattern], step);
  if (pattern[kArpMode] == kArpFixedKeyMode) return RunArpFixedNotesDialog(slot, slot[kArpCurrentPattern], step);
  return RunArpKeyComboDialog(pattern, step);
}

ControlPartCode TrackGrid(ControlRef control, Point start, ControlActionUPP) {
  Rect r;
  GetControlBounds(control, &r);
  uint8_t* pattern = CurrentArpPattern();
  int32_t column = 0, row = 0;
  // Only a press on a cell of a step within the count opens the pop-up.
  if (!pattern || !ArpGridCell(start.h - r.left, start.v - r.top, r.bottom - r.top, &column, &row)) return kControlNoPart;
  if (column >= pattern[kArpStepCount]) return kControlNoPart;
  // Shift applies a chosen value to every step of the count.
  const bool all = (GetCurrentKeyModifiers() & shiftKey) != 0;
  int32_t current = ArpStepField(ArpStep(pattern, column), kRowFields[row]);
  BuildArpGridPopUp(pattern, row, current);
  // The pop-up opens where the cell was pressed, wherever the pointer went since.
  Point global = start;
  QDLocalToGlobalPoint(GetWindowPort(GetControlOwner(control)), &global);
  const int32_t size = ArpGridScaleSize(pattern);
  // The pop-up opens on the current value's item, or item 0 when the value is not listed. Closing
  // without a choice leaves the song unmodified.
  if (PopUpMenuAtPoint(global.v, global.h, std::max(ArpGridValueItem(row, current, size), 0)) == 0 || gPopUpChoice < 0)
    return kControlButtonPart;
  const int32_t values = ArpGridValueItems(row, size), dialogs = ArpGridDialogItems(row);
  // Choices past values + dialogs are extras; the drag is the interval row's first extra and the
  // velocity row's second.
  if (IsArpGridDragItem(row, gPopUpChoice - values - dialogs)) {
    if (!DragArpStepValue(control, pattern, column, row, all)) return kControlButtonPart;  // cancelled
  } else if (gPopUpChoice >= values + dialogs) {
    RunArpGridRowItem(pattern, column, row, gPopUpChoice - values - dialogs);
  } else if (gPopUpChoice >= values) {
    if (!RunRowDialog(pattern, column, row)) return kControlButtonPart;  // cancelled: nothing changed
  } else {
    SetArpGridValue(pattern, column, row, ArpGridItemValue(row, gPopUpChoice, size), all);
    uint8_t* slot = CurrentArpSlot();
    // An interval change rebuilds the step runs: every step's when all steps changed, else this
    // step's alone.
    if (row == 0 && all) RebuildArpSlotRuns(slot);
    else if (row == 0) BuildStepRun(slot, slot[kArpCurrentPattern], column);
  }
  // Every completed edit marks the song modified and redraws the grid.
  SetSongModified();
  RedrawDialogView(GetControlOwner(control), kArpGrid);
  return kControlButtonPart;
}

}  // namespace

// Columns start at kArpGridLeft, each kArpGridColumnWidth wide, and rows split the height in four.
// Points left of or above the grid, or a height under 4, are no cell. The column is checked
// against the step maximum only, not the count.
bool ArpGridCell(int32_t h, int32_t v, int32_t height, int32_t* column, int32_t* row) {
  int32_t rowHeight = height / kRows;
  if (h < kArpGridLeft || v < 0 || rowHeight <= 0) return false;
  *column = (h - kArpGridLeft) / kArpGridColumnWidth;
  *row = v / rowHeight;
  return *row < kRows && *column < kArpMaxSteps;
}

int32_t ArpGridScaleSize(const uint8_t* pattern) {
  uint8_t scale[kArpScaleBytes];
  // Chromatic 12 when the pattern has no scale or an empty one.
  return ReadArpPatternScale(pattern, scale) && scale[0] > 0 ? scale[0] : 12;
}

int32_t ArpGridItemValue(int32_t row, int32_t item, int32_t scaleSize) {
  switch (row) {
    // Intervals run from two octaves of the scale below to two above: 12 degrees give 49 items for
    // -24..24.
    case 0: return item - 2 * scaleSize;
    // Item 0 is 0 (as played), then 16, 32 up to 112; item 8 gives 128, capped to 127.
    case 1: return item == 0 ? 0 : std::min(item * 16, 127);
    case 2: return item;
    // Items out of range clamp to the table's ends.
    default: return kToneCodes[std::clamp(item, 0, 15)];
  }
}

int32_t ArpGridDialogItems(int32_t row) { return row == 0 || row == 3 ? 1 : 0; }

int32_t ArpGridValueItems(int32_t row, int32_t scaleSize) {
  return row == 0 ? 4 * scaleSize + 1 : row == 1 ? kVelocityItems : row == 2 ? 24 : 16;
}

int32_t ArpGridValueItem(int32_t row, int32_t value, int32_t scaleSize) {
  for (int32_t item = 0; item < ArpGridValueItems(row, scaleSize); ++item)
    if (ArpGridItemValue(row, item, scaleSize) == value) return item;
  return -1;
}

void SetArpGridValue(uint8_t* pattern, int32_t step, int32_t row, int32_t value, bool all) {
  if (row < 0 || row >= kRows) return;
  // With all, every step from 0 to count - 1 is written; a count of 0 writes nothing.
  int32_t first = all ? 0 : step, last = all ? pattern[kArpStepCount] - 1 : step;
  for (int32_t s = first; s <= last; ++s) {
    WriteU16BE(ArpStep(pattern, s) + kRowFields[row], uint16_t(int16_t(value)));
    // A degree chosen: the interval is relative to the chord again, and a run starts there.
    if (row == 0) {
      ArpStep(pattern, s)[kArpStepFlags] &= uint8_t(~kArpStepFixedKey);
      // The run start is a signed byte, so the value is clamped to -127..127.
      ArpStep(pattern, s)[kArpStepRunStart] = uint8_t(int8_t(std::clamp(value, -127, 127)));
    }
  }
}

bool IsArpGridDragItem(int32_t row, int32_t item) { return (row == 0 && item == 0) || (row == 1 && item == kDragItem); }

void RunArpGridRowItem(uint8_t* pattern, int32_t step, int32_t row, int32_t item) {
  if (row == 1 && item == kLoopMarkerItem) {
    // The velocities loop from this step; on the last step of the count the loop is cleared.
    pattern[kArpSecondaryCycle] = uint8_t(step + 1 >= pattern[kArpStepCount] ? 0 : step + 1);
  } else if (row == 1 && item >= kVelocityModeItem && item < kVelocityModeItem + 3) {
    pattern[kArpVelocityMode] = uint8_t(item - kVelocityModeItem);
  } else if (row == 3 && item >= kNoteOrderItem && item < kNoteOrderItem + 4) {
    // Bits 2-3 are cleared, and the order 0..3 is stored there.
    pattern[kArpWalkByte] = uint8_t((pattern[kArpWalkByte] & ~0x0C) | (item - kNoteOrderItem) << 2);
  }
}

void SetArpGridColumns(int32_t columns) {
  gArpGridColumns = std::clamp(columns, 16, kArpMaxSteps);
  WindowRef w = KeyboardWindow();
  ControlRef view = nullptr;
  if (!w || FindDialogView(w, kArpGrid, &view) != noErr || !view) return;
  Rect r;
  GetControlBounds(view, &r);
  // 16 columns keep a width of 372; more columns widen the pane to hold them all plus 4.
  int32_t width = gArpGridColumns > 16 ? kArpGridColumnWidth * gArpGridColumns + 4 : 372;
  SizeControl(view, int16_t(width), int16_t(r.bottom - r.top));
}

void InstallArpGrid(WindowRef window) {
  ControlRef view = nullptr;
  // Each view is hooked only when it is found, so a window without one still gets the other.
  if (FindDialogView(window, kArpGrid, &view) == noErr && view) SetUserPaneProcs(view, DrawGrid, HitGrid, TrackGrid);
  ControlRef marker = nullptr;
  if (FindDialogView(window, kArpChainMarker, &marker) == noErr && marker)
    SetUserPaneProcs(marker, DrawChainStartMarker, nullptr, nullptr);
}

void ArpGridIdle() {
  int32_t step = IsArpPanelShown() ? PlayingStep() : -1;
  // No redraw unless the playing step moved or a change was taken; TakeArpShownChange is only
  // asked when the step is unchanged.
  if (step == gShownStep && !TakeArpShownChange()) return;
  gShownStep = step;
  if (WindowRef w = KeyboardWindow()) RedrawDialogView(w, kArpGrid);
}
