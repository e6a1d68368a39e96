// The arpeggiator pattern captured from the current track's note-ons (arp_presets.h).
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/arithmetic.h"
#include "performance/keyboard/arp_panel.h"
#include "performance/keyboard/arp_patterns.h"
#include "performance/keyboard/arp_presets.h"
#include "performance/zodaruzi/rhythm_events.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "sequencer/midi/arpeggiator/arp_slots.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/timebase.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/model/key_codes.h"
#include "song/model/song_context.h"
#include "song/model/utility_track_access.h"

namespace {

// One captured note-on: its tick, its key and velocity masked to 7 bits, and its duration in
// ticks.
struct CapturedNote {
  int32_t time, key, velocity, length;
};

// The note-ons of the list from..to (ticks), in list order.
std::vector<CapturedNote> NotesIn(Handle list, int32_t from, int32_t to) {
  std::vector<CapturedNote> notes;
  uint8_t* p = reinterpret_cast<uint8_t*>(HandleData(list));
  uint32_t left = uint32_t(GetHandleSize(list));
  // The walk stops when fewer than an end record's bytes remain or at an event with time 0.
  while (left >= kEndRecordSize && SeqEventTime(p) != 0) {
    uint32_t n = SeqEventLengthWithin(p, left);
    // A length of 0 means the event does not fit in what is left, so the walk stops instead of
    // looping.
    if (n == 0) break;
    int32_t t = int32_t(SeqEventTime(p));
    // The first event past `to` ends the walk, relying on list order by time.
    if (t > to) break;
    // Note events with velocity 0 are skipped.
    if (t >= from && SeqEventKind(p) == kKindNote && p[kEventData2] != 0)
      notes.push_back({t, p[kEventData1] & 0x7F, p[kEventData2] & 0x7F, int32_t(GetEventLongDuration(p))});
    p += n;
    left -= n;
  }
  return notes;
}

// Note-value codes counted as triplets; they cap the pattern at 12 steps below.
bool IsTripletValue(int32_t code) { return code == 2 || code == 5 || code == 8 || code == 11 || code == 14; }

}  // namespace

int16_t CaptureArpPattern(bool selectionOnly) {
  Handle list = GetCurrentTrackEventList();
  if (!list) return kArpNoTrackEvents;
  // One tick before the selection start, so that a note on the start tick lands on step 0 through
  // time - 1 - from.
  const int32_t from = selectionOnly ? std::max(int32_t(gTimeSelection.start.tick) - 1, 0) : 0;
  const int32_t to = selectionOnly ? int32_t(gTimeSelection.end.tick) : 0x7FFFFFFF;
  std::vector<CapturedNote> notes = NotesIn(list, from, to);
  uint8_t* slot = CurrentArpSlot();
  const int32_t index = slot[kArpCurrentPattern] & (kArpMaxPatterns - 1);
  uint8_t* pattern = ArpPattern(slot, index);
  const bool drums = IsDrumViewMode(gCurrentViewMode);
  ClearArpPattern(slot, index);
  if (drums) {
    pattern[kArpMode] = kArpFixedKeyMode;
    pattern[kArpWalkByte] |= kArpFixedNotesFilled;
  }
  // Every step starts as a rest, so steps that no note reaches stay rests.
  for (int32_t s = 0; s < kArpMaxSteps; ++s) WriteU16BE(ArpStep(pattern, s) + kArpStepLengthCode, kArpLengthRest);
  // First pass: the smallest gap, the lowest note and, for drums, the fixed notes.
  int32_t gap = 4 * gTicksPerQuarter, lowest = 127, fixed = 0;
  // Gaps shorter than a sixteenth of a quarter (at least 1 tick) count as one chord, not as steps:
  // with 480 ticks per quarter, 30 ticks.
  const int32_t shortest = std::max(gTicksPerQuarter / 16, 1);
  for (size_t i = 0; i < notes.size(); ++i) {
    // Only notes within 32 of the current smallest gaps from the start feed the first pass.
    if (notes[i].time - 1 - from > 32 * gap) break;
    if (i > 0 && notes[i].time - notes[i - 1].time >= shortest) gap = std::min(gap, notes[i].time - notes[i - 1].time);
    lowest = std::min(lowest, notes[i].key);
    if (!drums || fixed >= 12) continue;
    // Up to 12 distinct keys, in order of first appearance, become the fixed notes.
    if (!std::memchr(pattern + kArpFixedKeys, notes[i].key, size_t(fixed))) pattern[kArpFixedKeys + fixed++] = uint8_t(notes[i].key);
  }
  if (drums) std::memset(pattern + kArpFixedKeys + fixed, 0, size_t(12 - fixed));
  ConductorState meter;
  GetConductorStateAtInSong(std::max(from, 1), gCurrentSong, &meter);
  // Transpose base: the lowest note rounded to an octave, plus the key's tonic. For example,
  // lowest 62 gives DivRound(62, 12) = 5, so 60 + tonic.
  const int32_t base = DivRound(lowest, 12) * 12 + KeyTonic(meter.key);
  SetArpNoteValue(pattern, NearestNoteValue(gap));
  // The step length in ticks of the chosen note value, at least 1 so the divisions below never
  // divide by zero.
  const int32_t length = std::max<int32_t>(ReadU16BE(pattern + kArpStepLength), 1);
  const int32_t limit = IsTripletValue(pattern[kArpNoteValue]) ? 12 : kArpMaxSteps;
  // Second pass: each note into its step.
  int32_t used = 0, displacement = 0, oddSteps = 0;
  for (const CapturedNote& n : notes) {
    int32_t step = DivRound(n.time - 1 - from, length);
    if (step >= limit) break;
    uint8_t* s = ArpStep(pattern, step);
    WriteU16BE(s + kArpStepVelocity, uint16_t(n.velocity));
    // The duration in sixteenths of a step: a length of 120 and a duration of 60 give 8. Codes
    // above 20 become a hold.
    int32_t code = MulDivRound(n.length, 16, length);
    WriteU16BE(s + kArpStepLengthCode, uint16_t(code > 20 ? kArpLengthHold : code));
    if (drums) {
      const void* at = std::memchr(pattern + kArpFixedKeys, n.key, 12);
      // A key that is not among the fixed notes maps to fixed note 0.
      int32_t k = at ? int32_t(static_cast<const uint8_t*>(at) - (pattern + kArpFixedKeys)) : 0;
      // tones = 16 + the mask of the fixed notes the step plays; notes of one step add up.
      int32_t tones = ArpStepField(s, kArpStepChoice);
      int32_t mask = tones >= 16 ? tones - 16 : 0;
      // This key's bit is ORed into the mask, so several notes on one step combine.
      WriteU16BE(s + kArpStepChoice, uint16_t(16 + (mask | (1 << k))));
    } else {
      WriteU16BE(s + kArpStepTranspose, uint16_t(int16_t(n.key - base)));
    }
    // Odd steps measure swing as the average offset from the straight grid.
    if (step & 1) {
      displacement += (n.time - 1 - from) - step * length;
      ++oddSteps;
    }
    used = std::max(used, step + 1);
  }
  // At least the steps used and one bar's worth of steps; with a selection, also the selection's
  // length.
  int32_t count = std::max(used, DivRound(meter.ticksPerBar, length));
  if (selectionOnly) count = std::max(count, DivRound(to - from, length));
  pattern[kArpStepCount] = uint8_t(std::clamp(count, 1, limit));
  // Swing 50 is straight. An average offset of 24 ticks on 120-tick steps gives 50 + 10 = 60,
  // clamped to 1..99.
  if (oddSteps > 0) pattern[kArpSwing] = uint8_t(std::clamp(50 + MulDivRound(displacement / oddSteps, 50, length), 1, 99));
  // The panel shows the new pattern, then the arpeggiator slots restart with it.
  ShowArpPatternInPanel();
  RestartArpSlots();
  return 0;
}
