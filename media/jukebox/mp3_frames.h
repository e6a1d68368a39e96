// The duration and bit rate of an MPEG audio file from its first frame header and, when the
// frame carries one, its "Xing" tag. An ID3v2 tag at the file's start is stepped over by its
// own size, and a header is taken only when the frame after it (when within the bytes read)
// is a header too, so picture bytes cannot pass for audio.
#pragma once

#include <cstdint>

#include "platform/files/file_types.h"

// Bytes read from the first frame's neighbourhood.
constexpr int32_t kMp3ScanBytes = 16384;

// The fields of a frame header word; true for a header that can start a frame.
bool IsValidMp3Header(uint32_t sync, uint32_t version, uint32_t layer, uint32_t bitRateIndex, uint32_t rateIndex,
                      uint32_t emphasis);

// Bit rate in kbit/s of a header word's fields (0 for a free or bad index), and its sample
// rate in Hz (0 for the reserved version or rate).
int32_t Mp3TableBitRate(uint32_t version, uint32_t layer, uint32_t bitRateIndex);
int32_t Mp3SampleRate(uint32_t version, uint32_t rateIndex);

// The duration in seconds of an MPEG audio stream whose bytes from fileOffset on are in
// bytes[0..count), in a file of fileSize bytes; 0.0 when no frame header is found. A bit rate
// above 0 is stored in *bitRate.
float Mp3DurationFromBytes(const uint8_t* bytes, int32_t count, int64_t fileOffset, int64_t fileSize,
                           uint32_t* bitRate);
// The size of an ID3v2 tag at the start of bytes (header, body and footer), 0 when none.
int64_t Id3v2TagBytes(const uint8_t* bytes, int32_t count);

// Reads the file: its duration (0.0 when it is no MPEG audio file) and bit rate.
float ReadMp3Duration(const FSSpec* file, uint32_t* bitRate);
