// A movie entry whose sound is compressed in its file at a fixed ratio (a WAVE file of mu-law
// or A-law samples) plays in slot state 3: the slot holds the file's fork and describes the
// compressed data (its format code, one byte per sample, the frames), and the engine's Sound
// Converter decodes it block by block as it plays (audio/streams/sound_converter_decode). A
// frame lies at a fixed byte offset in such data, so a pause resumes at its exact frame.
// Main thread.
#pragma once

#include <cstdint>

#include "platform/files/file_types.h"

struct JukeboxPlayer;

constexpr OSType kMuLawFormat = FourCC("ulaw");
constexpr OSType kALawFormat = FourCC("alaw");

// The compressed format of a WAVE format tag (6 A-law, 7 mu-law); 0 for any other.
OSType DecodedWaveFormat(uint16_t formatTag);
// Opens the file into the slot for decoding: true (state 3, its fork open) when its sound is
// compressed data the engine's converter decodes; false with nothing kept otherwise (the
// file is not such a WAVE file, or its chunks do not fit the file).
bool OpenJukeboxDecoding(JukeboxPlayer& p, const FSSpec& file);
