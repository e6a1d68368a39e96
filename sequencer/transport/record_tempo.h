// The tempo take of a record pass: with tempo recording on (kInputRecordTempo), the tempo a
// followed MIDI clock measured while the pass ran goes into the recorded song's tempo map at
// the pass's end.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// At the start of a pass, with tempo recording on: the tempo record buffer made (once; it is
// locked and never freed, since the MIDI input thread writes it) and emptied, so that only
// what the pass measures is taken. Without the memory the pass records no tempo.
void PrepareTempoTake();
// At the end of a pass, with the recorded song current: when tempo recording is on and the
// pass measured tempos, the tempo changes between from and to are deleted, the tempo in force
// at from is set there again, and the measured ones follow in order (one equal to the last
// set, or outside the tempo range, is left out); the buffer is emptied. The change goes
// through the pass's undo step. Answers the map's error (noErr when nothing was measured).
OSErr ApplyTempoTake(uint32_t from, uint32_t to);
