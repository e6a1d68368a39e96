#include "media/jukebox/jukebox_instrument.h"

#include <cstring>

#include "audio/engine/instrument_binding.h"
#include "media/jukebox/jukebox_list.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"

namespace {

// The walk's answer: the index plus one of the first instrument of that name, 0 none.
int32_t MatchName(void* name, uint8_t* record) {
  const auto* wanted = static_cast<const unsigned char*>(name);
  const unsigned char* own = record + kInstName;
  return (own[0] == wanted[0] && std::memcmp(own + 1, wanted + 1, own[0]) == 0) ? gCurrentInstrument + 1 : 0;
}

}  // namespace

int32_t FindJukeboxInstrument(JukeboxState* state) {
  const uint8_t* keys = state->instrumentKeys;
  // The third key is the output's channel; the matcher takes channels as a mask.
  state->instrumentNumber = FindMatchingInstrument(keys[0], keys[1], uint16_t(1u << (keys[2] & 15)), false);
  return state->instrumentNumber;
}

int32_t FindInstrumentByName(ConstStr255Param name) { return FindInstrument(MatchName, const_cast<unsigned char*>(name)) - 1; }
