// Audio to MIDI: the hits (attacks) of the selected audio tracks inside the time selection
// become short notes 60 on a new track, each note's velocity following its hit's level. Hits
// are found on the first channel; the strip-silence threshold is the noise gate. No audio is
// written.
#pragma once

#include <cstdint>

#include "media/processing/process_frame.h"

constexpr int32_t kUndoAudioToMidi = 9;
constexpr uint8_t kHitNoteKey = 60;

struct HitDetector {
  int32_t targetTrack = -1;     // the index of the track that receives the notes
  float recentPeaks[4] = {};
  uint32_t peakCount = 0;
  float lastSample = 0.0f;
  int64_t lastPeakPosition = 0;
  int32_t lastNoteEvent = -1;   // byte offset of the last note in the target's list
  uint32_t lastNoteTick = 0;
  int32_t noteState = 0;        // 0 idle, 1 a note was placed, 2 the last note was strengthened
  int32_t quietCount = 0;
  int32_t lowCount = 0;
  int32_t averageVelocity = 0;
  int32_t minHitDistance = 150;
  float runningMaximum = 0.0f;
};

struct HitOperation : ProcessOperation {
  HitDetector* detector = nullptr;
  uint8_t currentLevel = 0;
  double lastPeakLevel = 0.0;
};

void DetectHitSample(ProcessOperation* op);
// Detects the current track's hits into op's detector (its target track set).
OSErr DetectHitsInTrack(HitOperation* op);
// Audio menu: a new track with the notes of the selected tracks' hits, one undoable step.
void AudioToMidiCommand();
