// Volume and pan played into a track that keeps its mix as automation: when a take is merged
// into the current track while the song is in mode 1 (and not in step or record mode) and
// the track has an audio record, its controller 7 and 10 events become volume and pan points
// of that record instead of events. The recorder hands each merged take over through
// gRecorderHooks.takeMixControllers.
#pragma once

#include <cstdint>
#include <vector>

// The rate at which the current track's take keeps its volume and pan as points: the rate of
// the track's audio record in song mode 1 outside step and record mode; 0 when the take keeps
// them as events.
float GetTakeAutomationRate();
// Moves every controller 7 and 10 event of records (whole SeqEvent records, no end record)
// into the current track's automation at its tick's sample position at rate: controller 7 as
// a volume point of the volume curve's gain for the value, controller 10 as a pan point of
// the value. An event whose point cannot be added stays in records. Answers how many moved.
int32_t MoveMixControllersToPoints(std::vector<uint8_t>* records, float rate);
// Fills gRecorderHooks.takeMixControllers: the take's volume and pan move when
// GetTakeAutomationRate is above 0, and the engine's copy of the track's list is refreshed.
void InstallRecordedMixPointHooks();
