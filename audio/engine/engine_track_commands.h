// The audio engine's busy byte (set by the engine thread while its plug-in track walk works on
// a track's data) and the track commands it takes. The song model reaches both through its
// audio engine hooks (song/model/audio_engine_hooks.h). The engine has no step of its own for
// a track command (the track-edit brackets' 3 and 9; the busy byte keeps an edit clear of its
// track walk): each is noted and agreed to.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<uint8_t> gEngineBusyByte;
// The last command posted (command, argument), for the tests of the brackets.
extern int32_t gLastEngineTrackCommand[2];

// Posts a command for the current track to the engine; 0 when the engine agrees.
int32_t PostEngineTrackCommand(int32_t command, int32_t argument);
// Waits, at most timeoutNanos, while the engine is busy with a track; false when it did not
// leave it in time. Main thread.
bool WaitWhileEngineBusy(uint64_t timeoutNanos);
