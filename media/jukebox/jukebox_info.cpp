/*
 * Fills a JukeboxEntryInfo for one list entry. It resets the record and writes the file's HFS
 * path. An Ogg entry then has its rate, bits and channels read from the stream and returns. Any
 * other entry takes them from its file header when a direct entry has one, then from the file
 * opened as a movie, which also stores the sound's bit rate back into the list record. Last, the
 * entry's sample format can override the bits and picks the compression name.
 */
#include "media/jukebox/jukebox_info.h"

#include <cstring>
#include <string>

#include "audio/recording/audio_file_header.h"
#include "media/jukebox/jukebox_files.h"
#include "media/jukebox/jukebox_list.h"
#include "media/ogg_vorbis_file.h"
#include "platform/files/file_locations.h"
#include "platform/files/forks.h"
#include "platform/memory/byte_order.h"
#include "platform/text/pascal_strings.h"

namespace {

// One row of the format-to-display-name table; two codes may share one name.
struct CompressionName {
  OSType format;
  const char* name;
};

constexpr CompressionName kCompressionNames[] = {
    {FourCC("MPG3"), "MPEG Layer 3"},        {FourCC(".mp3"), "MPEG Layer 3"},
    {FourCC("sowt"), "16-bit Little Endian"}, {FourCC("fl32"), "32-bit Floating Point"},
    {FourCC("fl64"), "64-bit Floating Point"}, {FourCC("in32"), "32-bit Integer"},
    {FourCC("ima4"), "IMA 4:1"},              {FourCC("ulaw"), "\xB5Law 2:1"},
    {FourCC("alaw"), "ALaw 2:1"},             {FourCC("OggV"), "Ogg Vorbis Audio File"},
    {FourCC("mpg4"), "MPEG-4 Audio"},         {FourCC("flac"), "Free Lossless Audio Codec"},
};

// Truncates to 63 bytes so the text fits a Str63 (one length byte plus 63). For example, a
// 70-character name keeps its first 63. No terminator is written.
void SetText(StringPtr out, const char* text) {
  size_t length = std::strlen(text);
  out[0] = uint8_t(length > 63 ? 63 : length);
  std::memcpy(out + 1, text, out[0]);
}

// Keeps the last 255 characters. For example, a 300-character path loses its first 45, so the file
// name at the end survives.
void SetPath(const FSSpec& spec, JukeboxEntryInfo* info) {
  std::string path = SpecToHFSPath(&spec);
  if (path.size() > 255) path = path.substr(path.size() - 255);  // the end names the file
  info->path[0] = uint8_t(path.size());
  std::memcpy(info->path + 1, path.data(), path.size());
}

// Opens the data fork read-only. Only rate, sample size and channels are copied into info, and
// only on success. After an error the caller's record keeps its path, compression name and
// defaults.
OSErr ReadOggInfo(const FSSpec& spec, JukeboxEntryInfo* info) {
  int16_t fork = 0;
  if (OSErr err = FSpOpenDF(&spec, fsRdPerm, &fork); err != noErr) return err;
  OggVorbis_File stream;
  OggStreamInfo format;
  uint32_t length = 0, dataOffset = 0;
  float rate = 0;
  OSErr err = ReadOggStreamInfo(&stream, &fork, &format, &length, &dataOffset, &rate);
  // The Ogg stream is closed only for the two results tested here; the fork is closed whenever it
  // was opened.
  if (err == noErr || err == -80) CloseOggFile(&stream);
  if (fork) FSClose(fork);
  if (err != noErr) return err;
  info->rate = rate;
  info->bits = format.sampleSize;
  info->channels = format.channels;
  return noErr;
}

// What the file's header says (a directly read entry); false when it says nothing.
bool ReadHeaderInfo(JukeboxEntryView view, JukeboxEntryInfo* info) {
  // The description starts zeroed. Bits and channels are read big-endian at their fixed offsets in
  // it.
  uint8_t description[kSoundDescSize] = {0};
  uint64_t frames = 0;
  float rate = 0;
  if (ReadJukeboxFileHeader(view, description, &frames, &rate) != noErr) return false;
  info->rate = rate;
  info->bits = ReadI16BE(description + kSoundDescBits);
  info->channels = ReadI16BE(description + kSoundDescChannels);
  return true;
}

// If the movie cannot be opened, info keeps what it had. A header rate wins because the movie's
// time scale fills the rate only while it is still 0. Channels and bits come from the movie only
// when no header supplied them.
void ReadMovieInfo(int32_t entry, const FSSpec& spec, bool fromHeader, JukeboxEntryInfo* info) {
  float seconds = 0;
  Movie movie = OpenJukeboxMovie(&spec, &seconds);
  if (!movie) return;
  JukeboxEntryView view = JukeboxEntryAt(entry);
  if (info->rate == 0) info->rate = GetMovieTimeScale(movie);
  if (!fromHeader) {
    info->channels = GetMovieSoundChannels(movie);
    info->bits = GetMovieSoundSampleSize(movie);
  }
  // The bit rate is not part of JukeboxEntryInfo; it goes into the list record, only when nonzero
  // and the entry still exists.
  if (uint32_t kbits = GetSoundBitRate(&spec, movie); kbits != 0 && view) view.SetBitRate(kbits);
  DisposeMovie(movie);
}

}  // namespace

// Linear search of the table. A code not listed, including plain PCM, is named "Uncompressed".
void GetCompressionName(OSType format, StringPtr name) {
  for (const CompressionName& c : kCompressionNames)
    if (c.format == format) return SetText(name, c.name);
  SetText(name, "Uncompressed");
}

// Returns paramErr for an index outside the list. The reset gives rate 0, 16 bits and 2 channels,
// so values from an earlier call never carry over.
OSErr GetJukeboxEntryInfo(int32_t entry, JukeboxEntryInfo* info) {
  JukeboxEntryView view = JukeboxEntryAt(entry);
  if (!view) return paramErr;
  *info = JukeboxEntryInfo();
  FSSpec spec;
  view.GetSpec(&spec);
  SetPath(spec, info);
  // Ogg entries skip the header, the movie, the format override and the table lookup.
  if (view.Kind() == kJukeboxKindOgg) {
    SetText(info->compression, "Ogg Vorbis Audio File");
    return ReadOggInfo(spec, info);
  }
  // Short-circuit: ReadHeaderInfo runs only for direct entries.
  bool fromHeader = view.Kind() == kJukeboxKindDirect && ReadHeaderInfo(view, info);
  ReadMovieInfo(entry, spec, fromHeader, info);
  // The format is read from the list record after the movie was examined. For example, "in24"
  // forces 24 bits and "fl32" forces 32, whatever the header or movie said.
  OSType format = JukeboxEntryAt(entry).Format();
  if (format == FourCC("fl32") || format == FourCC("in32")) info->bits = 32;
  if (format == FourCC("in24")) info->bits = 24;
  GetCompressionName(format, info->compression);
  // Succeeds even when no movie could be opened; info then holds the header's values or the
  // defaults.
  return noErr;
}
