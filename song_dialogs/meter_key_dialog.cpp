/*
 * Turns the time and key signature dialog's fields into meter and key changes on the conductor.
 * GetSignatureDialogDefaults prefills from the conductor state at the first bar and from the
 * stored options. BalanceBeatGroups keeps the beat groups summing to the numerator.
 * ApplySignatureDialog converts the bars to ticks and records the meter and key in force just
 * after the range. WriteMeter and WriteKey then replace the changes inside gConductorRange and
 * restore those values at the range end, so the music beyond keeps its meter and key. The
 * conductor lock state is saved and restored around the whole edit.
 */
#include "song_dialogs/meter_key_dialog.h"

#include "platform/system/sys_beep.h"
#include "song/conductor/conductor_edits.h"
#include "song/conductor/conductor_lock_state.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/timebase.h"
#include "song/events/time_selection.h"
#include "song/events/utility_event_selection.h"
#include "song/model/key_codes.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"

SignatureDialogOptions gSignatureDialogOptions;

namespace {

constexpr int32_t kLastTick = kConductorEndTick - 1;

struct Meter {
  int32_t beatsPerBar;
  int32_t ticksPerBeat;
  int32_t ticksPerBar;
  bool operator==(const Meter&) const = default;
};

Meter StateMeter() {
  return {gConductorState.beatsPerBar, gConductorState.ticksPerBeat, gConductorState.ticksPerBar};
}

void SetStateMeter(const Meter& m) {
  gConductorState.beatsPerBar = m.beatsPerBar;
  gConductorState.ticksPerBeat = m.ticksPerBeat;
  gConductorState.ticksPerBar = m.ticksPerBar;
}

// Without a song, the end is taken as tick 1.
int32_t SongEndTick() { return gCurrentSong ? int32_t(ReadU32BE(gCurrentSong + kSongEndTick)) : 1; }

// Counts the groups up to the first empty one, so {3, 2, 0, 4} gives 2.
int32_t CountGroups(const int32_t* groups) {
  int32_t n = 0;
  while (n < kMaxBeatGroups && groups[n] > 0) ++n;
  return n;
}

// Writes the meter changes of the fields from start; end is the (adjusted) range end.
void WriteMeter(const SignatureDialogFields& f, int32_t start, int32_t* end, bool atSongEnd,
                Meter* behind) {
  ConductorEditBracket edits;  // the real-time threads' copy is published once, at the end
  SetTimeSignature(f.numerator, f.denominator);
  Meter meter = StateMeter();
  // Away from the song end, the range end is rounded up to whole bars of the new meter. For start
  // 0, end 1000 and 960 ticks per bar: (1000 + 959) / 960 = 2 bars, so the end moves to 1920,
  // capped at kLastTick. The meter behind is then re-read past the moved end, replacing the
  // caller's value.
  if (!atSongEnd && meter.ticksPerBar > 0) {
    int64_t bars = (int64_t(*end) - start + meter.ticksPerBar - 1) / meter.ticksPerBar;
    int64_t moved = start + bars * meter.ticksPerBar;
    *end = int32_t(moved > kLastTick ? kLastTick : moved);
    GetConductorStateAt(*end + 1);
    *behind = StateMeter();
  }
  // The moved end must be in the range before its meter changes are deleted.
  gConductorRange[1] = *end;
  DeleteMeterChangesInRange();
  GetConductorStateAt(start);
  Meter atStart = StateMeter();
  SetStateMeter(meter);
  // A change is written only when the new meter differs from the one already at start, or when
  // beat groups are on.
  if (meter != atStart || f.groupedBeats) {
    int32_t groups = f.groupedBeats ? CountGroups(f.groups) : 0;
    SignatureDialogOptions& o = gSignatureDialogOptions;
    o.groupCount = groups;
    for (int32_t i = 0; i < kMaxBeatGroups; ++i) o.groups[i] = i < groups ? f.groups[i] : 0;
    // Without groups, the grouped option is cleared and a single change is stored at start.
    if (groups == 0) {
      o.optionByte &= uint8_t(~kSignatureGroupedBeats);
      StoreMeterAt(start);
    } else {
      // Bar by bar, cycling through the groups; a range that runs to the song's end stops
      // at the song's end tick.
      int32_t stop = atSongEnd ? SongEndTick() : *end;
      int64_t bar = start;
      int32_t i = 0;
      // With groups {3, 2} over 8, the bars alternate 3/8, 2/8, 3/8… from start. The do-while
      // always writes at least the first bar.
      do {
        SetTimeSignature(f.groups[i], f.denominator);
        StoreMeterAt(int32_t(bar));
        bar += gConductorState.ticksPerBar > 0 ? gConductorState.ticksPerBar : 1;
        i = (i + 1) % groups;
      } while (bar < stop);
    }
  }
  // Only if the meter left at the end differs from the one that followed the range is the old
  // meter written back at end.
  if (!atSongEnd && StateMeter() != *behind) {
    SetStateMeter(*behind);
    StoreMeterAt(*end);
  }
  SnapMeterChangesToBars();
}

// Leaves a change at start only when the key differs from the one already there, and restores the
// key behind at end unless the range runs to the song end.
void WriteKey(const SignatureDialogFields& f, int32_t start, int32_t end, bool atSongEnd,
              uint8_t behind) {
  DeleteKeySignaturesInRange();
  uint8_t key = SpellPitchClass(f.keyPitch);
  GetConductorStateAt(start);
  if (gConductorState.key != key) {
    gConductorState.key = key;
    SetKeySignatureAt(start);
  }
  if (!atSongEnd && behind != key) {
    gConductorState.key = behind;
    SetKeySignatureAt(end);
  }
}

}  // namespace

SignatureDialogFields GetSignatureDialogDefaults() {
  SignatureDialogFields f;
  int32_t from = 0;
  // The bars are counted from 0 here and shown from 1. Without a time selection, the range is the
  // whole song, up to its end bar rounded up.
  int32_t to = TickToBarRoundedUp(SongEndTick());
  if (HasTimeSelection()) {
    from = TickToBar(int32_t(gTimeSelection.start.tick));
    to = TickToBarRoundedUp(int32_t(gTimeSelection.end.tick));
  }
  GetConductorStateAt(BarToTick(from) + 1);
  SetMinorFlagFromKey();
  const SignatureDialogOptions& o = gSignatureDialogOptions;
  f.fromBar = from + 1;
  f.toBar = to + 1;
  f.changeMeter = (o.optionByte & kSignatureChangeMeter) != 0;
  f.changeKey = (o.optionByte & kSignatureChangeKey) != 0;
  f.groupedBeats = (o.optionByte & kSignatureGroupedBeats) != 0 && o.groupCount > 0;
  f.numerator = gConductorState.beatsPerBar;
  // With groups, the numerator becomes their sum, so stored groups {3, 2, 2} give 7.
  if (f.groupedBeats) {
    f.numerator = 0;
    for (int32_t i = 0; i < o.groupCount; ++i) {
      f.groups[i] = o.groups[i];
      f.numerator += o.groups[i];
    }
  }
  // The zero guard keeps the division defined. For example, 1920 ticks per whole note over 480 per
  // beat gives 4.
  int32_t ticksPerBeat = gConductorState.ticksPerBeat > 0 ? gConductorState.ticksPerBeat : 1;
  f.denominator = gWholeNoteTicks / ticksPerBeat;
  f.keyPitch = KeyTonic(gConductorState.key);
  return f;
}

int32_t BalanceBeatGroups(SignatureDialogFields* f) {
  // The groups are left alone when grouped beats is off, and 0 is returned.
  if (!f->groupedBeats) return 0;
  int32_t sum = 0;
  for (int32_t g : f->groups) sum += g > 0 ? g : 0;
  if (sum > f->numerator) {
    SysBeep(5);
  } else if (sum < f->numerator) {
    int32_t i = 0;
    while (i < kMaxBeatGroups - 1 && f->groups[i] > 0) ++i;
    f->groups[i] = (f->groups[i] > 0 ? f->groups[i] : 0) + f->numerator - sum;
  }
  return sum;
}

bool ApplySignatureDialog(const SignatureDialogFields& f) {
  ConductorLockState lock;
  SaveConductorLockState(&lock);
  // Bar 1, and anything lower, maps to bar 0's tick.
  int32_t start = BarToTick(f.fromBar - 1 > 0 ? f.fromBar - 1 : 0);
  int32_t end = BarToTick(f.toBar - 1 > 0 ? f.toBar - 1 : 0);
  if (end < start) {
    RestoreConductorLockState(&lock);
    return false;
  }
  uint8_t& options = gSignatureDialogOptions.optionByte;
  options = uint8_t((f.changeMeter ? kSignatureChangeMeter : 0) |
                    (f.changeKey ? kSignatureChangeKey : 0) |
                    (f.groupedBeats ? kSignatureGroupedBeats : 0));
  // The meter and key behind the range are read before anything is changed.
  GetConductorStateAt(end + 1);
  Meter behindMeter = StateMeter();
  uint8_t behindKey = gConductorState.key;
  gConductorRange[0] = start;
  gConductorRange[1] = end;
  bool atSongEnd = IsRangeEndAtSongEnd();
  // A range at the song end is stretched to kLastTick, and WriteMeter and WriteKey then restore
  // nothing behind it.
  if (atSongEnd) end = kLastTick;
  gConductorRange[1] = end;
  if (f.changeMeter) WriteMeter(f, start, &end, atSongEnd, &behindMeter);
  gConductorRange[0] = start;
  gConductorRange[1] = end;
  if (f.changeKey) WriteKey(f, start, end, atSongEnd, behindKey);
  RestoreConductorLockState(&lock);
  // A range that ran to the song's end ends at the song's end, not at the far tick.
  if (options) ApplyMeterChange(atSongEnd ? SongEndTick() : end);
  return true;
}
