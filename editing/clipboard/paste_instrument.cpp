/*
 * Finds or adds, in the instrument table, the instruments a pasted clipboard track plays, and
 * points the current track's instrument words at them. Each clipboard record is read from the
 * clipboard's rack table and mapped through MapPastedInstrumentRecord. It is then compared with
 * every table entry by name, part mask and each used part's routing, and added only when no entry
 * matches. KeepTrackRouting must run before the paste changes the track, so that
 * GivePastedInstrumentsOrKeep can put the flag and instrument words back when any instrument
 * cannot be had.
 */
#include "editing/clipboard/paste_instrument.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "editing/clipboard/event_clipboard.h"
#include "editing/clipboard/paste_devices.h"
#include "platform/memory/memory.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/model/clipboard_record.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"

namespace {

// Names compare as length-prefixed strings with the length capped at kInstrumentNameMax. Bytes
// past the cap never decide a match, and two lengths above the cap count as equal.
bool SameName(const uint8_t* a, const uint8_t* b) {
  uint8_t length = std::min<uint8_t>(a[kInstName], kInstrumentNameMax);
  return length == std::min<uint8_t>(b[kInstName], kInstrumentNameMax) &&
         std::memcmp(a + kInstName + 1, b + kInstName + 1, length) == 0;
}

// Part p matches when its channel, port and device kind bytes and its big-endian 16-bit port value
// all agree.
bool SamePart(const uint8_t* a, const uint8_t* b, int32_t p) {
  return a[kInstChannels + p] == b[kInstChannels + p] && a[kInstPorts + p] == b[kInstPorts + p] &&
         a[kInstDeviceKinds + p] == b[kInstDeviceKinds + p] &&
         ReadU16BE(a + kInstPortValues + 2 * p) == ReadU16BE(b + kInstPortValues + 2 * p);
}

// The part masks must be equal first. Parts outside the mask are skipped, so whatever their slots
// hold never prevents a match.
bool SameInstrument(const uint8_t* a, const uint8_t* b) {
  if (!SameName(a, b) || a[kInstPartMask] != b[kInstPartMask]) return false;
  for (int32_t p = 0; p < kInstrumentParts; ++p)
    if ((a[kInstPartMask] & (1 << p)) && !SamePart(a, b, p)) return false;
  return true;
}

// A copy of instrument i of the clipboard's rack table; false when it has none.
bool ReadClipboardInstrument(int32_t i, uint8_t* record) {
  // With no clipboard record or a negative index there is nothing to read.
  uint8_t* header = GetClipboardRecord();
  if (!header || i < 0) return false;
  EventClipboardView clip(header);
  Handle table = clip.RackTable();
  // Index i must be below the clipboard's instrument count, and record i must lie wholly inside
  // the table handle. For example, i = 2 needs at least 3 * kInstrumentSize bytes.
  if (!table || !IsValidHandle(table) || i >= clip.InstrumentCount() ||
      Size(i + 1) * kInstrumentSize > GetHandleSize(table))
    return false;
  std::memcpy(record, reinterpret_cast<const uint8_t*>(HandleData(table)) + size_t(i) * kInstrumentSize,
              kInstrumentSize);
  MapPastedInstrumentRecord(record);  // a device the paste copied is the copy's here
  return true;
}

}  // namespace

// The comparison uses the mapped record, and the first equal entry in table order wins. Without a
// table, or when the record can't be read, the result is -1; otherwise, when nothing matches, it
// is whatever AddPastedInstrument returns.
int32_t MatchPastedInstrument(int32_t clipboardIndex) {
  uint8_t record[kInstrumentSize];
  if (!gInstruments || !ReadClipboardInstrument(clipboardIndex, record)) return -1;
  for (int32_t i = 0; i < gInstrumentCount; ++i)
    if (SameInstrument(GetInstrumentRecord(i), record)) return i;
  return AddPastedInstrument(record);
}

bool GivePastedInstruments(const uint8_t* clipboardTrack) {
  // The channel count is clamped to 1..kTrackInstrumentSlots, so a count of 0 still handles
  // channel 0.
  int32_t channels = std::clamp<int32_t>(clipboardTrack[kTrackChannelCount], 1, kTrackInstrumentSlots);
  // Each clipboard instrument is matched once, however many channels name it.
  int32_t matched[256];
  // -2 means not tried yet, apart from -1 (tried and failed), so a failed instrument is not
  // retried for later channels either.
  std::fill(std::begin(matched), std::end(matched), -2);
  bool all = true;
  for (int32_t ch = 0; ch < channels; ++ch) {
    // The high byte holds the clipboard instrument index, and the low byte is carried over
    // unchanged. For example, word 0x0305 whose instrument 3 matches table entry 7 becomes 0x0705.
    uint16_t word = ReadU16BE(clipboardTrack + kTrackInstruments + 2 * ch);
    int32_t& index = matched[word >> 8];
    if (index == -2) index = MatchPastedInstrument(word >> 8);
    // A channel whose instrument failed keeps the current track's own word and makes the result
    // false.
    if (index >= 0)
      WriteU16BE(gCurrentTrack + kTrackInstruments + 2 * ch, uint16_t(index << 8 | (word & 0xFF)));
    else
      all = false;
  }
  return all;
}

void KeepTrackRouting(TrackRouting* kept) {
  // Only the plays-instrument bit of the flags is kept, together with the raw instrument words.
  kept->playsInstrument = gCurrentTrack[kTrackFlags] & kTrackFlagPlaysInstrument;
  std::memcpy(kept->instruments, gCurrentTrack + kTrackInstruments, sizeof kept->instruments);
}

void RestoreTrackRouting(const TrackRouting& kept) {
  // The other flag bits keep their present values; only the plays-instrument bit is put back.
  gCurrentTrack[kTrackFlags] = uint8_t((gCurrentTrack[kTrackFlags] & ~kTrackFlagPlaysInstrument) | kept.playsInstrument);
  std::memcpy(gCurrentTrack + kTrackInstruments, kept.instruments, sizeof kept.instruments);
}

void GivePastedInstrumentsOrKeep(const uint8_t* clipboardTrack, const TrackRouting& kept) {
  // Instrument numbers of the clipboard's table name other entries here: a track whose
  // instrument cannot be had plays through what it played before the paste.
  if (!GivePastedInstruments(clipboardTrack)) RestoreTrackRouting(kept);
}
