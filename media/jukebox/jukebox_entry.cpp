/*
 * Moves an entry's file reference, duration and text fields between their typed forms and the
 * entry's fixed byte layout.
 */
#include "media/jukebox/jukebox_entry.h"

#include <cstring>

void JukeboxEntryView::GetSpec(FSSpec* spec) const {
  spec->vRefNum = I16(kJukeboxSpecAt);
  spec->parID = I32(kJukeboxSpecAt + 2);
  std::memcpy(spec->name, bytes() + kJukeboxSpecAt + 6, sizeof(Str63));
  // A stored length byte above 63 is cut to 63, so the name never claims more than a Str63 holds.
  if (spec->name[0] > 63) spec->name[0] = 63;
}

void JukeboxEntryView::SetSpec(const FSSpec* spec) {
  SetI16(kJukeboxSpecAt, spec->vRefNum);
  SetI32(kJukeboxSpecAt + 2, spec->parID);
  std::memcpy(bytes() + kJukeboxSpecAt + 6, spec->name, sizeof(Str63));
}

void StoreJukeboxDuration(JukeboxEntryView entry, double seconds) {
  // The negated test also rejects NaN.
  if (!(seconds > 0)) return;
  if (seconds > kJukeboxMaxSeconds) seconds = kJukeboxMaxSeconds;
  int32_t minutes = int32_t(seconds / 60);
  // Seconds are the truncated remainder after whole minutes: 125.9 s gives 2 minutes and 5
  // seconds.
  int32_t rest = int32_t(seconds - minutes * 60.0);
  entry.SetMinutesSeconds(uint8_t(minutes), uint8_t(rest));
}

void SetJukeboxText(unsigned char* field, const unsigned char* text) {
  // Longer texts are cut to 63 bytes; the field must hold 64 bytes.
  uint8_t length = text[0] > 63 ? 63 : text[0];
  field[0] = length;
  std::memcpy(field + 1, text + 1, length);
}
