/*
 * Maps a 0..127 volume onto a squared gain curve and keeps each record's volume word and curve
 * value in step. Setting the master volume also sets two global gains scaled so 4096 is full. Send
 * helpers reach a send's bus number in the low nibble of its fourth byte. RebuildLinkGroups turns
 * the link group numbers of the instruments into chains: each member stores its previous and next
 * member as index + 1, with 0 for none.
 */
#include "song/instruments/instrument_volumes.h"

#include <algorithm>

#include "platform/memory/byte_order.h"
#include "base/arithmetic.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/model/window_redraw.h"

int32_t gMasterGain = 4096;
int32_t gMasterCurveGain = 4096;

namespace {

constexpr std::array<uint16_t, kVolumeCurveSize> MakeVolumeCurve() {
  std::array<uint16_t, kVolumeCurveSize> curve{};
  // Gain rises with the square of the volume, from 0 at v 0 to 32768 at v 127, so every value fits
  // 16 bits; v 64 gives 64·64·32768 / 16129 = 8321.
  for (uint32_t v = 0; v < kVolumeCurveSize; ++v) curve[v] = uint16_t(v * v * 32768u / (127u * 127u));
  return curve;
}

}  // namespace

const std::array<uint16_t, kVolumeCurveSize> gVolumeCurve = MakeVolumeCurve();

uint32_t VolumeCurveValue(int32_t volume) {
  if (volume < 0) volume = 0;
  if (volume > 127) volume = 127;
  return gVolumeCurve[size_t(volume)];
}

// Finds the lowest volume whose gain is at least level, so level 8321 gives 64; a level above
// every gain gives 127.
int32_t LookupVolumeCurveIndex(int32_t level) {
  if (level < 1) return 0;
  auto at = std::lower_bound(gVolumeCurve.begin(), gVolumeCurve.end(), uint32_t(level),
                             [](uint16_t gain, uint32_t l) { return gain < l; });
  return at == gVolumeCurve.end() ? kVolumeCurveSize - 1 : int32_t(at - gVolumeCurve.begin());
}

int16_t GetInstrumentVolume(const uint8_t* record) { return ReadI16BE(record + kInstVolume); }

int16_t SetInstrumentVolume(uint8_t* record, int32_t value) {
  if (value < 0) value = 0;
  if (value > 127) value = 127;
  WriteI16BE(record + kInstVolume, int16_t(value));
  WriteU32BE(record + kInstVolumeCurve, VolumeCurveValue(value));
  return int16_t(value);
}

// The clamp is repeated here because without a master entry v reaches the gains unclamped. v 64
// gives gMasterGain 2064 (64·4096/127, rounded) and gMasterCurveGain 1040 (8321·4096 >> 15).
void SetMasterVolume(int32_t v) {
  uint8_t* master = GetMasterEntry();
  if (master) v = SetInstrumentVolume(master, v);
  if (v < 0) v = 0;
  if (v > 127) v = 127;
  gMasterGain = MulDivRound32(v, 4096, 127);
  gMasterCurveGain = int32_t((VolumeCurveValue(v) * 4096u) >> 15);
}

uint8_t GetSendBus(const uint8_t* record, int32_t s) {
  return record[kInstSends + kInstSendSize * s + 3] & 0x0F;
}

void SetSendBus(uint8_t* record, int32_t s, uint8_t bus) {
  uint8_t* flags = record + kInstSends + kInstSendSize * s + 3;
  *flags = uint8_t((*flags & 0xF0) | (bus & 0x0F));
}

// The mixer and the instrument window show the group: both are redrawn when it changes.
void SetInstrumentLinkGroup(uint8_t* record, uint8_t group) {
  if (record[kInstLinkGroup] == group) return;
  InvalidateMixerWindow();
  InvalidateInstrumentWindow();
  record[kInstLinkGroup] = group;
}

// The first pass clears every chain and linked flag, so in the second pass a non-zero previous
// link marks a record already joined to an earlier head. Only instruments are chained; aux buses
// and the master are skipped. Example: instruments 1 and 4 in group 3 give record 1 next 5 and
// record 4 previous 2, with both flagged; a group of one member stays unflagged.
void RebuildLinkGroups() {
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    uint8_t* r = GetInstrumentRecord(i);
    r[kInstLinkPrevious] = 0;
    r[kInstLinkNext] = 0;
    r[kInstOptions] &= uint8_t(~kInstOptionLinked);
  }
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    uint8_t* r = GetInstrumentRecord(i);
    uint8_t group = r[kInstLinkGroup];
    if (group == 0 || r[kInstLinkPrevious] != 0) continue;
    int32_t last = i;
    for (int32_t j = i + 1; j < gInstrumentCount; ++j) {
      uint8_t* other = GetInstrumentRecord(j);
      if (other[kInstLinkGroup] != group) continue;
      GetInstrumentRecord(last)[kInstLinkNext] = uint8_t(j + 1);
      other[kInstLinkPrevious] = uint8_t(last + 1);
      other[kInstOptions] |= kInstOptionLinked;
      last = j;
    }
    if (last != i) r[kInstOptions] |= kInstOptionLinked;
  }
}
