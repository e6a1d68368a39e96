// The step grid of the arpeggiator panel (view 29): four rows (interval, velocity, length,
// tones) of one 23-unit column per step; a click opens the row's pop-up and the choice goes
// into that step (with Shift into every step of the count). The step the slot plays is lit
// while the shown pattern is the chain's start.
#pragma once

#include "platform/windows/help_tags.h"

#include <cstdint>

#include "platform/windows/windows.h"

constexpr int32_t kArpGridColumnWidth = 23;
constexpr int32_t kArpGridLeft = 2;

// The help tag of a grid cell within the step count: "Step:n", the row's label and, in the
// tones row, the step's tone text; false elsewhere.
bool ArpGridHelpTag(Point local, HMHelpContentRec* tag);
// The last column of the run of tied steps (length code 22) that starts at column, within
// the first limit columns; column itself when it is no tie or the run is one step.
int32_t ArpTieRunLast(uint8_t* pattern, int32_t column, int32_t limit);
// The user pane's procedures.
void InstallArpGrid(WindowRef window);
// The step columns the grid shows (16..32): the pane grows for more than 16.
void SetArpGridColumns(int32_t columns);
// Redraws the grid when the playing step moved.
void ArpGridIdle();
// The grid's column and row under a point of the pane (its top-left 0, 0); false outside.
bool ArpGridCell(int32_t h, int32_t v, int32_t height, int32_t* column, int32_t* row);
// The row's value items (its pop-up's first items), the value an item 0.. gives, and the item
// of a value; the interval row's are the degrees of a scale of scaleSize steps from two octaves
// below the root to two above.
int32_t ArpGridValueItems(int32_t row, int32_t scaleSize = 12);
int32_t ArpGridItemValue(int32_t row, int32_t item, int32_t scaleSize = 12);
int32_t ArpGridValueItem(int32_t row, int32_t value, int32_t scaleSize = 12);
// The steps of the pattern's own scale (12 without one).
int32_t ArpGridScaleSize(const uint8_t* pattern);
// The items after the values that open a dialog: the interval row's step-run editor ("Step
// Run..."), the tones row's one ("Other...", in mode 6 "Fixed Notes..."); the row's further
// items follow them.
int32_t ArpGridDialogItems(int32_t row);
// The row's pop-up: its values (the current one marked), the dialog item of the tones row
// ("Other...", in mode 6 "Fixed Notes...", marked for a combination the values do not offer),
// then the drag items of the interval and velocity rows, the velocity row's loop marker and
// modes or the tones row's note orders (the pattern's own marked).
void BuildArpGridPopUp(const uint8_t* pattern, int32_t row, int32_t current);
// Writes value into the row's field of step (every step of the count with all).
void SetArpGridValue(uint8_t* pattern, int32_t step, int32_t row, int32_t value, bool all);
// Whether the row's item after its values and dialog (item 0 the first after them) is its
// drag: the interval row's item 0 and the velocity row's item 1 (arp_value_drag.h).
bool IsArpGridDragItem(int32_t row, int32_t item);
// The row's pop-up item that follows its values (item 0 the first after them): the velocity
// row's loop marker (this step, none on the last step of the count) and velocity modes 0..2,
// the tones row's note orders 0..3 (bits 2..3 of the walk byte).
void RunArpGridRowItem(uint8_t* pattern, int32_t step, int32_t row, int32_t item);
