// The editors' steps of the idle pass: the main editor's two idle steps and the track
// window's. Preparing an output before playback (PrepareOutputForDeviceKind) is the
// transport's (sequencer/transport/transport_start_tasks.h).
#pragma once

#include <cstdint>

#include "sequencer/transport/transport_start_tasks.h"

void EditorIdle();
void EditorSecondIdle();
void TrackWindowIdle();
void TrackWindowPlaybackIdle();
