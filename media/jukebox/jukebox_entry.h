// One file of the jukebox list (JukeboxEntry): 298 bytes, big-endian, stored back to back in
// gJukeboxList. The same bytes are the stored form in the jukebox's settings file and presets,
// so the layout is a file format:
//   +0   70 bytes  the file: volume (i16), parent folder id (i32), name (Str63)
//   +70  u8        kind: how the file plays (kJukeboxKindMovie, ...Direct, ...Ogg)
//   +71  u8        flags: 0x01 marked, 0x02 hidden, 0x04 disabled
//   +72  u8        whole minutes of the duration, +73 u8 the remaining seconds (0..59)
//   +74  Str63     title, +138 Str63 artist, +202 Str63 album
//   +266 i32       year, 0 when unknown
//   +270 u32       modification date (seconds since 1904), 0 until read
//   +274 u32       creation date, +278 u32 data fork length
//   +282 u32       bit rate in kbit/s, 0 when unknown
//   +286 OSType    format: file type or sample format ('AIFF', 'CAF ', 'MPG3', 'OggV', ...)
//   +290 handle    the file's alias, made when the entry is added
//   +294 u32       written 0 (older settings files kept the alias here)
#pragma once

#include <cstdint>

#include "platform/files/file_types.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/mac_types.h"

constexpr int32_t kJukeboxEntryBytes = 298;
constexpr int32_t kJukeboxSpecAt = 0;
constexpr int32_t kJukeboxKindAt = 70;
constexpr int32_t kJukeboxFlagsAt = 71;
constexpr int32_t kJukeboxMinutesAt = 72;
constexpr int32_t kJukeboxSecondsAt = 73;
constexpr int32_t kJukeboxTitleAt = 74;
constexpr int32_t kJukeboxArtistAt = 138;
constexpr int32_t kJukeboxAlbumAt = 202;
constexpr int32_t kJukeboxYearAt = 266;
constexpr int32_t kJukeboxModifiedAt = 270;
constexpr int32_t kJukeboxCreatedAt = 274;
constexpr int32_t kJukeboxSizeAt = 278;
constexpr int32_t kJukeboxBitRateAt = 282;
constexpr int32_t kJukeboxFormatAt = 286;
constexpr int32_t kJukeboxAliasAt = 290;
constexpr int32_t kJukeboxSpareAt = 294;

// How an entry plays.
constexpr uint8_t kJukeboxKindMovie = 1;   // through a movie of the file
constexpr uint8_t kJukeboxKindDirect = 2;  // an AIFF, AIFF-C or CAF file read directly
constexpr uint8_t kJukeboxKindOgg = 3;     // an Ogg Vorbis file

// Entry flag bits.
constexpr uint8_t kJukeboxMarked = 0x01;
constexpr uint8_t kJukeboxHidden = 0x02;
constexpr uint8_t kJukeboxDisabled = 0x04;

// The longest duration the two bytes hold: 255 minutes 59 seconds.
constexpr int32_t kJukeboxMaxSeconds = 255 * 60 + 59;

// A typed view over one entry's bytes (lives only while the list cannot move).
struct JukeboxEntryView : RecordView {
  using RecordView::RecordView;
  void GetSpec(FSSpec* spec) const;
  void SetSpec(const FSSpec* spec);
  uint8_t Kind() const { return U8(kJukeboxKindAt); }
  void SetKind(uint8_t kind) { SetU8(kJukeboxKindAt, kind); }
  uint8_t Flags() const { return U8(kJukeboxFlagsAt); }
  void SetFlags(uint8_t flags) { SetU8(kJukeboxFlagsAt, flags); }
  uint8_t Minutes() const { return U8(kJukeboxMinutesAt); }
  uint8_t Seconds() const { return U8(kJukeboxSecondsAt); }
  void SetMinutesSeconds(uint8_t m, uint8_t s) { SetU8(kJukeboxMinutesAt, m); SetU8(kJukeboxSecondsAt, s); }
  // minutes × 60 + seconds.
  uint32_t DurationSeconds() const { return uint32_t(Minutes()) * 60 + Seconds(); }
  unsigned char* Title() const { return bytes() + kJukeboxTitleAt; }
  unsigned char* Artist() const { return bytes() + kJukeboxArtistAt; }
  unsigned char* Album() const { return bytes() + kJukeboxAlbumAt; }
  int32_t Year() const { return I32(kJukeboxYearAt); }
  void SetYear(int32_t year) { SetI32(kJukeboxYearAt, year); }
  uint32_t Modified() const { return U32(kJukeboxModifiedAt); }
  void SetModified(uint32_t date) { SetU32(kJukeboxModifiedAt, date); }
  uint32_t Created() const { return U32(kJukeboxCreatedAt); }
  void SetCreated(uint32_t date) { SetU32(kJukeboxCreatedAt, date); }
  uint32_t Size() const { return U32(kJukeboxSizeAt); }
  void SetSize(uint32_t size) { SetU32(kJukeboxSizeAt, size); }
  uint32_t BitRate() const { return U32(kJukeboxBitRateAt); }
  void SetBitRate(uint32_t kbits) { SetU32(kJukeboxBitRateAt, kbits); }
  OSType Format() const { return U32(kJukeboxFormatAt); }
  void SetFormat(OSType format) { SetU32(kJukeboxFormatAt, format); }
  Handle Alias() const { return Handle(U32(kJukeboxAliasAt)); }
  void SetAlias(Handle alias) { SetU32(kJukeboxAliasAt, alias.id); SetU32(kJukeboxSpareAt, 0); }
};

// Stores a duration by truncation: minutes = trunc(s / 60), seconds = the rest. A duration of 0
// or less leaves both bytes as they are; one beyond 255:59 is kept as 255:59 (the minutes byte
// would otherwise wrap and show a long file as short).
void StoreJukeboxDuration(JukeboxEntryView entry, double seconds);

// Copies a text into a Str63 field, cut to 63 bytes.
void SetJukeboxText(unsigned char* field, const unsigned char* text);
