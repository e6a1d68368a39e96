// Choosing one of an output's instrument assignments (its patch lists) from a pop-up: used by
// the instrument strip's patch-list menu and by the editor's patch name field, which makes the
// chosen list the current track's.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/memory/mac_types.h"
#include "sequencer/midi/assignment_table.h"

constexpr uint32_t kAssignmentRowsPerColumn = 25;
// What the pop-up answers for its "--" item (no list).
constexpr int32_t kNoAssignmentChosen = -1;

// Adds the output's entries in use (with channel 0..15, those whose mask holds it; negative:
// all) to the pop-up being built, after a "--" item when withNone; an entry whose own port is
// absent now shows its name in brackets; current is marked. Answers the entries in item
// order (the "--" item not counted).
std::vector<int32_t> AddAssignmentMenuItems(const AssignmentOutput& output, int32_t channel, int32_t current,
                                            bool withNone);
// The pop-up of those items at the global point where, 25 rows a column. True when an item
// was chosen: *choice is the entry, which takes output as its own (so that it follows a port
// that moved), or kNoAssignmentChosen for "--". False when nothing was chosen or the output
// has no entry.
bool ChooseAssignmentMenu(const AssignmentOutput& output, int32_t channel, int32_t current, bool withNone,
                          Point where, int32_t* choice);
