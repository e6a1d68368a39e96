// Scale time: the time selection of the selected tracks stretched or compressed by a ratio,
// every event moving proportionally from the selection's start, lengths scaling with it, and
// on request the material after the selection moving, the audio of the tracks time-stretched
// and the tempo map of the range refitted so that the range keeps its length in seconds.
// FitSelectionToTime is the tempo dialog's request; ScaleCurrentTrackToResolution is the
// resolution change's scale of a whole track.
#pragma once

#include <cstdint>

// Stretches the time selection of the selected tracks so that it lasts newTime subframes
// instead of currentTime: the events by newTime / currentTime with the tempo changes of the
// range moving along (their values kept), so the range's real time scales by the same ratio.
// Nothing for a time of 0.
void FitSelectionToTime(uint32_t currentTime, uint32_t newTime);

// The editors' scale time over a whole track for a change of resolution (the song's editor
// hooks' RescaleCurrentTrackEventTimes; the song model scales the conductor, the markers and
// the positions itself). It has a walk of its own because a resolution change must round
// every time and keep tick 1 where it is, where ScaleTrackTime truncates from a selection's
// start: every event time of the current track goes from oldResolution to newResolution
// (tick' = round((tick - 1) x new / old) + 1), note lengths and long-event lengths scale with
// it (at least 1), and so does the track's length. A damaged record ends the walk.
void ScaleCurrentTrackToResolution(int32_t oldResolution, int32_t newResolution);

// The remembered settings of scale time: the ratio and the flags word. Bit 0 clear: numerator
// and denominator change places (the ratio is read as old length : new length); bit 1: the
// tempo map of the range is refitted (the dialog's mode); bit 2: the tracks' audio is
// time-stretched; bit 3: the material after the selection moves (time is inserted or removed
// behind it); bit 4: the stretched audio keeps its pitch (else it is resampled, its pitch
// following the speed).
constexpr uint16_t kScaleKeepsRatioOrder = 0x01;
constexpr uint16_t kScaleRefitsTempo = 0x02;
constexpr uint16_t kScaleStretchesAudio = 0x04;
constexpr uint16_t kScaleMovesLaterMaterial = 0x08;
constexpr uint16_t kScaleAudioKeepsPitch = 0x10;
struct ScaleTimeSettings {
  int32_t numerator = 1;
  int32_t denominator = 2;
  uint16_t flags = 0x16;
};
extern ScaleTimeSettings gScaleTimeSettings;
// Mode bits: any bit set also refits the tempo map of the range so that it keeps its length
// in seconds; bit 1 then recomputes every track's end (else the markers are re-timed).
constexpr int16_t kScaleTempoMap = 0x01;
constexpr int16_t kScaleRetimesTracks = 0x02;

// One per-track step: a time t of [start, end) becomes start + (t - start) x numerator /
// denominator, truncated; newEnd is end scaled (at least start + 1). flags are the settings'
// bits; stretchesAudio is false where the audio keeps its time (the tempo map refitted).
struct ScaleTrackStep {
  uint32_t start;
  uint32_t end;
  int64_t numerator;
  int64_t denominator;
  uint32_t newEnd = 0;
  uint16_t flags = 0;
  bool stretchesAudio = false;
};
// On the current track, inside its track edit: with flags bit 3 and a longer range, the
// difference inserted as time at the old end; with bit 2 and stretchesAudio, the track's
// audio of the range (in an audio-area context) time-stretched to the scaled range's length
// in samples, a failure reported; the events inside the range that the copy filter takes
// (every kind, not only notes): times scaled, note lengths (not 0) held in 1..65535,
// sequence-block lengths in 1..0xFFFFFF; the list re-sorted; with bit 3 and a shorter range,
// the difference removed behind the scaled range; the track's end scaled when it lies in the
// range, else recomputed; the sections that start in the range scaled.
void ScaleTrackTime(const ScaleTrackStep& step);
// Scales the time selection of the selected tracks by numerator / denominator (swapped unless
// flags bit 0); nothing when either is 0 or below. The selection's end follows; with bit 3 the
// conductor records and markers behind the selection move with the tracks' material; with a
// non-zero mode the tempo map of the range is refitted so that the scaled range lasts, to the
// sample, as long as the old one did, every tempo change of the range keeping its time.
// Runs inside the caller's undoable step.
void ScaleTimeSelection(int16_t mode, int32_t numerator, int32_t denominator, uint16_t flags);
// The dialog's confirm: ScaleTimeSelection with gScaleTimeSettings (mode kScaleTempoMap with
// flags bit 1) as one undoable step of kind 10; false when the step could not be opened.
bool ApplyScaleTimeSettings();
// The "scal" dialog (Transform menu): the ratio and the options, applied to the time
// selection as one undoable step; nothing without a time selection.
void OpenScaleTimeDialog();
