// The punch dialog ("punch", opened by a contextual click on the info panel's Punch
// indicator): the punch-in and punch-out points typed as bars, beats and ticks, whether a
// record pass takes them rather than the cycle's points, and whether it punches out at all.
// OK stores the points (SetPunchRange) and arms punching; Cancel changes nothing.
//
// Main thread only.
#pragma once

#include <cstdint>

// View ids of "punch".
enum : int32_t {
  kPunchInBar = 4,
  kPunchOutBar = 7,
  kPunchUsePointsBox = 10,
  kPunchInAndOutRadio = 11,
  kPunchInOnlyRadio = 12,
  kPunchArrows = 13,
};

// Punch in becomes max(in, 1), punch out out; the enable bit follows enable, and with it set
// the info panel's Punch indicator is armed.
void SetPunchRange(uint32_t in, uint32_t out, bool enable);
// Song activation: the current song's copy of the points becomes the punch range when it
// has one (a stored punch-in), and the song's enable bit the range's enable bit, whether or
// not it has points.
void TakePunchRangeFromSong();
// The points the dialog shows at opening: the remembered ones, or the time selection when it
// is not empty; an in after the out shows the song's length as the out.
void GetPunchDialogPoints(uint32_t* in, uint32_t* out);
// Runs the dialog; true when OK stored the points.
bool OpenPunchDialog();
