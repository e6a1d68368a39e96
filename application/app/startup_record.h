// The start-up record ('BMID' 105, exactly 544 bytes), checked once at every start. Its second
// u32 is the launch marker: 1 once the program has started, 0 after a start with Shift held.
#pragma once

#include <cstdint>

constexpr int16_t kStartupRecordId = 105;
constexpr int32_t kStartupRecordSize = 544;
constexpr int32_t kLaunchMarkerOffset = 4;

// Reads the record from the preferences file, or (when the copy there is missing or not 544
// bytes long) from the application's; without a good one anywhere the program stops with the
// missing-resource text. With Shift held the marker is written back as 0 first; a marker that
// is not 1 is then written back as 1, always into the preferences file, which also takes the
// good record in place of a damaged copy of its own.
void CheckStartupRecord();
