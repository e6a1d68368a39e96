// The document's resolution as the resolution change reads and writes it: song/documents,
// above this library, copies the header's resolution field (+8 of gSongFileHeader) here when
// it reads a document and stores the result back. Interim: the header's two remembered
// positions (ticks, rescaled with the songs) are kept here only; the song document header
// (song/documents) has no field for them yet and nothing reads them.
#pragma once

#include <cstdint>

extern uint16_t gDocumentResolution;
extern int32_t gDocumentRememberedPositions[2];
