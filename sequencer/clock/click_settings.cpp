/*
 * Holds the global click settings and converts them to and from the 24-byte big-endian preferences
 * image. Writing maps each accent's beat to the stored beat-less-one plus an off bit. Reading
 * checks every field into a copy and commits only when all of them pass. Loading and saving move
 * that image through the preferences resource file, and loading makes the application's resource
 * file current again on every path.
 */
#include "sequencer/clock/click_settings.h"

#include <cstdio>
#include <cstring>

#include "base/bmid_resources.h"
#include "base/resource_files.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"

ClickSettings gClickSettings;

namespace {

constexpr int32_t kBarAt = 0, kBeatAt = 6, kAccentsAt = 12, kDeviceKindAt = 18, kDeviceIdAt = 19;
constexpr uint8_t kAccentOffBit = 0x80;
constexpr uint8_t kAccentBeatMask = 0x3F;
const unsigned char kClickResName[] = "\005Click";

void WriteNote(const ClickNote& n, uint8_t* at) {
  at[0] = n.status;
  at[1] = n.note;
  at[2] = n.velocity;
  at[3] = 0;
  WriteU16BE(at + 4, n.length);
}

bool ReadNote(const uint8_t* at, ClickNote* n) {
  uint16_t length = ReadU16BE(at + 4);
  // Any note-on channel passes (0x90 to 0x9F); one bad field, such as a length of 300 ticks,
  // rejects the whole image.
  if ((at[0] & 0xF0) != 0x90 || at[1] > 127 || at[2] > 127 || length > kClickMaxLength) return false;
  *n = ClickNote{at[0], at[1], at[2], length};
  return true;
}

}  // namespace

bool ClickAccentApplies(const ClickAccent& a, int32_t beat) { return !a.off && a.beat != 0 && a.beat == beat; }

uint8_t ClickVelocityOnBeat(const ClickNote& click, int32_t beat) {
  for (const ClickAccent& a : gClickSettings.accents)
    if (ClickAccentApplies(a, beat)) return a.velocity;
  return click.velocity;
}

void WriteClickSettingsImage(const ClickSettings& s, uint8_t image[kClickImageSize]) {
  std::memset(image, 0, kClickImageSize);
  WriteNote(s.bar, image + kBarAt);
  WriteNote(s.beat, image + kBeatAt);
  for (int32_t k = 0; k < kClickAccentSlots; ++k) {
    const ClickAccent& a = s.accents[k];
    // An unused slot is stored with the off bit set. For example, beat 5 stores 4 while on and
    // 0x84 while off. Beats above 64 wrap through the six-bit mask: beat 65 stores 0.
    uint8_t beat = uint8_t(a.beat == 0 ? 0 : (a.beat - 1) & kAccentBeatMask);
    image[kAccentsAt + 2 * k] = uint8_t(beat | ((a.off || a.beat == 0) ? kAccentOffBit : 0));
    image[kAccentsAt + 2 * k + 1] = a.velocity;
  }
  image[kDeviceKindAt] = s.deviceKind;
  image[kDeviceIdAt] = s.deviceId;
}

bool ReadClickSettingsImage(const uint8_t* image, int32_t size, ClickSettings* s) {
  if (!image || size != kClickImageSize) return false;
  // Working on a copy leaves *s untouched when a later field fails; flags, which the image does
  // not hold, carry over from *s.
  ClickSettings read = *s;
  if (!ReadNote(image + kBarAt, &read.bar) || !ReadNote(image + kBeatAt, &read.beat)) return false;
  for (int32_t k = 0; k < kClickAccentSlots; ++k) {
    uint8_t a = image[kAccentsAt + 2 * k], velocity = image[kAccentsAt + 2 * k + 1];
    if ((a & ~(kAccentOffBit | kAccentBeatMask)) != 0 || velocity > 127) return false;
    // Reading adds one back, so an unused slot written as 0x80 returns as beat 1 with off set
    // rather than beat 0. ClickAccentApplies still skips it through off.
    read.accents[k] = ClickAccent{uint8_t((a & kAccentBeatMask) + 1), velocity, (a & kAccentOffBit) != 0};
  }
  read.deviceKind = image[kDeviceKindAt];
  read.deviceId = image[kDeviceIdAt];
  *s = read;
  return true;
}

void LoadClickSettings() {
  if (UsePrefsResFile() != noErr || gPrefsResFile == -1) {
    UseAppResFile();
    return;
  }
  if (Handle h = Get1Resource(kSettingsResType, kClickSettingsResId); h && *h) {
    if (!ReadClickSettingsImage(reinterpret_cast<const uint8_t*>(*h), int32_t(GetHandleSize(h)), &gClickSettings)) {
      std::fprintf(stderr, "Zarin: the click settings in the preferences are damaged and are not used.\n");
      std::fflush(stderr);
    }
    ReleaseResource(h);
  }
  UseAppResFile();
}

OSErr SaveClickSettings() {
  Handle h = NewHandleClear(kClickImageSize);
  if (!h) return memFullErr;
  WriteClickSettingsImage(gClickSettings, reinterpret_cast<uint8_t*>(*h));
  OSErr err = WriteBMIDResource(&h, kClickSettingsResId, kClickResName, true);
  // The handle is disposed here whatever the write returned.
  DisposeHandle(h);
  return err;
}
