// The document's resolution as the resolution change reads and writes it: song/documents,
// above this library, copies the header's resolution field (+8 of gSongFileHeader) here when
// it reads a document and stores the result back. The two remembered positions (ticks) that
// a resolution change rescales with the songs have no field in the stored header's layout, so
// they are the run's own: they start at 0, are rescaled here and are never saved.
#pragma once

#include <cstdint>

extern uint16_t gDocumentResolution;
extern int32_t gDocumentRememberedPositions[2];
