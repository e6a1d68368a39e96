// Sound sample descriptions, the big-endian records that describe a sound media's samples.
// Version 0 (36 bytes) describes linear integer samples of one or two channels at a rate a
// 16.16 number holds; version 1 (52 bytes) adds the packet fields of compressed sound (its
// compression id -1 for a fixed ratio, -2 for a variable one); version 2 (72 bytes) describes
// linear sound of any channel count, width and rate (a 64-bit rate). Main thread only.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// Fields of every version.
constexpr int32_t kSoundDescriptionVersion = 16;     // i16
constexpr int32_t kSoundDescriptionCompression = 28;  // i16, versions 0 and 1
// Version 1.
constexpr int32_t kSoundDescriptionV1Size = 52;
constexpr int32_t kSoundDescriptionSamplesPerPacket = 36;
constexpr int32_t kSoundDescriptionBytesPerPacket = 40;
constexpr int32_t kSoundDescriptionBytesPerFrame = 44;
constexpr int32_t kSoundDescriptionBytesPerSample = 48;
// Version 2.
constexpr int32_t kSoundDescriptionV2Size = 72;
constexpr int32_t kSoundDescriptionV2Rate = 40;        // f64
constexpr int32_t kSoundDescriptionV2Channels = 48;    // u32
constexpr int32_t kSoundDescriptionV2Bits = 56;        // u32
constexpr int32_t kSoundDescriptionV2Flags = 60;       // u32, the linear format's flags
constexpr int32_t kSoundDescriptionV2PacketBytes = 64; // u32
constexpr int32_t kSoundDescriptionV2PacketFrames = 68;// u32

constexpr int16_t kFixedCompression = -1;
constexpr int16_t kVariableCompression = -2;

// Kinds of QTSoundDescriptionConvert.
constexpr OSType kSoundDescriptionKindMovieAnyVersion = FourCC("mvny");
constexpr OSType kSoundDescriptionKindMovieVersion2 = FourCC("mvv2");
constexpr OSErr kSoundDescriptionNotConvertible = -50;

// Fills the handle with the description of a sound: the version the sound needs (0 for linear
// integers of up to 16 bits in one or two channels below 65536 Hz, 1 for compressed sound,
// 2 for any other linear sound). memFullErr when the handle cannot grow.
OSErr FillSoundDescription(Handle description, OSType format, int16_t compressionID, int16_t channels, int16_t bits,
                           int32_t rate);
// The description as a version 2 one, in a new handle: possible for linear sound (a version 0
// or 2 description); a compressed sound's description cannot be converted (-50, *converted
// untouched), nor can one too short for its version.
OSErr QTSoundDescriptionConvert(OSType fromKind, Handle from, OSType toKind, Handle* converted);
