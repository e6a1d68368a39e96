/*
 * Turns the current song's marker records into the list's display text and changes their selection
 * and lock flags. A time comes either from the marker's time through the time code formatter, or
 * from its tick converted to bar, beat and tick and shown from 1; both end as a length-prefixed
 * string. Selection and lock are bits in each record's flags byte, and the setters leave
 * plain-kind markers alone, answering false.
 */
#include "editing/marker_list/marker_list_rows.h"

#include <cstdio>

#include "sequencer/clock/time_code_format.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/markers.h"

namespace {

// Copies s into a length-prefixed string: characters from index 1, the count in byte 0, stopping
// at 255 so the count fits in a byte.
void SetText(Str255 text, const char* s) {
  size_t n = 0;
  while (s[n] && n < 255) {
    text[n + 1] = uint8_t(s[n]);
    ++n;
  }
  text[0] = uint8_t(n);
}

// The marker's time code: hours in hoursWidth digits, sep before the frames.
void FormatTimeCode(int32_t n, int hoursWidth, char sep, char* out, size_t size) {
  TimeCodeFields f;
  FormatTimeFromStart(GetMarkerTime(n), &f);
  std::snprintf(out, size, "%0*d:%02d:%02d%c%02d", hoursWidth, f.hours, f.minutes, f.seconds, sep, f.frames);
}

void FormatBars(int32_t n, char* out, size_t size) {
  int32_t bar = 0, beat = 0, tick = 0;
  // The tick is capped at INT32_MAX before the signed cast so a large unsigned tick cannot turn
  // negative. Bar and beat come back from 0 and are shown from 1: bar 0, beat 2, tick 120 prints
  // "1:3:120".
  TickToBarBeatTick(int32_t(std::min<uint32_t>(MarkerTick(GetMarkerAt(n)), INT32_MAX)), &bar, &beat, &tick);
  std::snprintf(out, size, "%d:%d:%d", bar + 1, beat + 1, tick);
}

}  // namespace

void FormatMarkerTime(int32_t n, bool timeCode, Str255 text) {
  char s[64];
  if (timeCode) FormatTimeCode(n, 1, ':', s, sizeof s);
  else FormatBars(n, s, sizeof s);
  SetText(text, s);
}

std::string MakeMarkersText(bool timeCode) {
  std::string text;
  for (int32_t n = 0; n < CountMarkers(); ++n) {
    if (!IsMarkerSelectedAt(n)) continue;
    char s[64];
    if (timeCode) FormatTimeCode(n, 2, '.', s, sizeof s);
    else FormatBars(n, s, sizeof s);
    const uint8_t* name = GetMarkerName(GetMarkerAt(n));
    // The name is length-prefixed: name[0] is its length and the characters follow, so no
    // terminator is needed.
    text += std::string("[") + s + "]\r" + std::string(reinterpret_cast<const char*>(name + 1), name[0]) + "\r";
  }
  return text;
}

int32_t FindMarkerAtPosition(uint32_t tick) {
  int32_t found = -1;
  // Relies on markers being in tick order: the loop stops at the first marker after tick, so found
  // is the last at or before it, and -1 when there are no markers or the first lies after tick.
  for (int32_t n = 0; n < CountMarkers() && MarkerTick(GetMarkerAt(n)) <= tick; ++n) found = n;
  return found;
}

bool IsMarkerSelectedAt(int32_t n) { return (MarkerFlags(GetMarkerAt(n)) & kMarkerSelected) != 0; }

bool SetMarkerSelected(int32_t n, bool on) {
  uint8_t* r = GetMarkerAt(n);
  // Out-of-range indexes and plain markers are left unchanged and answer false.
  if (n < 0 || n >= CountMarkers() || MarkerKind(r) == kMarkerKindPlain) return false;
  if (on) r[kMarkerFlagsOffset] |= kMarkerSelected;
  else r[kMarkerFlagsOffset] &= uint8_t(~kMarkerSelected);
  return true;
}

void SelectLockedMarkers() {
  // Every marker is set to its lock state, so unlocked markers are deselected rather than left as
  // they were; plain markers are skipped by SetMarkerSelected.
  for (int32_t n = 0; n < CountMarkers(); ++n) SetMarkerSelected(n, IsMarkerLockedToTime(GetMarkerAt(n)));
}

bool ToggleMarkerLock(int32_t n) {
  uint8_t* r = GetMarkerAt(n);
  if (n < 0 || n >= CountMarkers() || MarkerKind(r) == kMarkerKindPlain) return false;
  // XOR flips only the lock bit; the marker's stored time and tick stay as they are.
  r[kMarkerFlagsOffset] ^= kMarkerLockedToTime;
  return true;
}
