// Running a per-track step over a range other than the time selection: the selection is set
// to the range and the copy filter to every event or to the selected ones while the step runs,
// then both come back. The Edit menu's own operations use it for the ranges they work out
// themselves. Main thread only.
#pragma once

#include <cstdint>

struct EditRangeRecord {
  void* argument = nullptr;   // handed to the step
  bool selectedOnly = false;  // the copy filter: the selected events only, else every event
};

// Runs step (argument) with the time selection start .. end; answers what the step answers.
int32_t RunWithEditRange(int32_t (*step)(void*), const EditRangeRecord& record, uint32_t start,
                         uint32_t end);
