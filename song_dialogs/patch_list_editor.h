// The patch list editor (DLOG 212): the 128 names of an instrument assignment's patch list,
// each row its number and its name ("--" for none), sorted by number or by name (without regard
// to case); a double-click opens the small name editor over the row and the name typed replaces
// the list's entry at once. Close ends it.
// Its callers open it on the patch names; none asks for an assignment's controller-name list.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/memory/mac_types.h"

// The row order of a list: its entry numbers by number, or by name (case ignored, equal names
// by number).
std::vector<int32_t> SortPatchRows(Handle list, bool byName);
void RunPatchListEditor(int32_t entry);
