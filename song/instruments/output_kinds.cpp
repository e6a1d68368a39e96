/*
 * Puts (device kind, port) pairs into normal form, maps kinds to driver procedure ids and builds
 * their display names. RefreshCurrentTrackDriver chains normalisation and the procedure lookup for
 * the current track, then resets the node list. BuildOutputKindName writes into the shared
 * gStringBuffer. It prefers the device's own port-channel name for kind 21, then an audio driver's
 * name, then the fixed table, and appends port + 1 for kinds 18, 20 and 21.
 */
#include "song/instruments/output_kinds.h"

#include "platform/memory/byte_order.h"
#include "platform/text/pascal_strings.h"
#include "base/app_strings.h"
#include "base/audio_driver_lookup.h"
#include "base/audio_driver_table.h"
#include "song/instruments/driver_procs.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/plugin_hooks.h"
#include "song/instruments/processor_chain_hooks.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"

namespace {

// Kind 21 keeps its port too: it names the ReWire port channel the track plays to.
bool KeepsBoth(uint8_t kind) { return kind >= 18 && kind <= 24; }

// Only consulted after kinds 7-10 have been folded to 0-3, so kinds 9 and 10 keep their ports as
// kinds 2 and 3.
bool KeepsPortAfterMapping(uint8_t kind) { return kind == 2 || kind == 3 || kind == 6 || kind == 14; }

// The fixed names of the output kinds 0-24.
const char* const kKindNames[25] = {
    "MIDI Out 1",  "MIDI Out 2",    "MIDI Out 3",  "MIDI Out 4",  "Serial",
    "GM Synth",    "MIDI Network",  "MIDI Out 1",  "MIDI Out 2",  "MIDI Out 3",
    "MIDI Out 4",  "None",          "Sound",       "Audio",       "MIDI Manager",
    "Speaker",     "Sampler",       "Direct",      "MIDI",        "Audio",
    "Instrument",  "ReWire",        "Device",      "Device",      "Device",
};

void AppendCString(const char* text) {
  Str255 item;
  CopyCStringToPascal(text, item);
  AppendPString(gStringBuffer, item);
}

// The audio driver's name for kinds 19, 23 and 24; null when there is no such driver.
const char* AudioDriverName(uint8_t kind) {
  if (kind != 19 && kind != 23 && kind != 24) return nullptr;
  const AudioDriverRecord* driver = FindAudioDriverById(kind);
  return driver ? driver->name : nullptr;
}

}  // namespace

// Worked cases: (9, 5) becomes (2, 5), (8, 5) becomes (1, 0), (13, 5) becomes (19, 5) and (21, 3)
// stays as it is.
void NormalizeKindPair(uint8_t* kind, uint8_t* port) {
  uint8_t k = *kind;
  if (k == 4 || k == 5 || k == 11 || k == 127) {
    *port = 0;
    return;
  }
  if (k == 13) {
    *kind = 19;
    return;
  }
  if (KeepsBoth(k)) return;
  if (k >= 7 && k <= 10) k = uint8_t(k - 7);
  *kind = k;
  if (!KeepsPortAfterMapping(k)) *port = 0;
}

void NormalizeKindPairDefault(uint8_t* kind, uint8_t* port, int32_t) { NormalizeKindPair(kind, port); }

uint32_t GetDriverProcForKind(uint8_t kind) {
  switch (kind) {
    case 5: return kQuickTimeMusicDriverProc;
    case 18: return kMidiPortDriverProc;
    case 20: return kPluginInstrumentDriverProc;
    case 21: return kReWireDriverProc;
    default: break;
  }
  const AudioDriverRecord* driver = FindAudioDriverById(kind);
  // Any kind without a fixed case goes through the audio driver table, offset from
  // kAudioDriverProcBase by the driver's id. Unknown kinds fall back to the default procedure.
  return driver ? uint32_t(kAudioDriverProcBase + driver->id) : uint32_t(kDefaultDriverProc);
}

bool IsUnservedOutputKind(uint8_t kind) { return kind <= 10 && kind != kDeviceKindQuickTimeMusic; }

void RefreshCurrentTrackDriver() {
  if (!gCurrentTrack) return;
  uint8_t kind = gCurrentTrack[kTrackType];
  uint8_t port = gCurrentTrack[kTrackMidiOutput];
  NormalizeKindPair(&kind, &port);
  gCurrentTrack[kTrackType] = kind;
  gCurrentTrack[kTrackMidiOutput] = port;
  // The procedure word is derived from the normalised kind, so it matches the kind just stored.
  WriteU32BE(gCurrentTrack + kTrackSetting208, GetDriverProcForKind(kind));
  ResetNodeList();
}

StringPtr BuildOutputKindName(uint8_t kind, uint8_t port) {
  // The result lives in gStringBuffer, so each call overwrites the previous name; callers copy it
  // before asking for another.
  gStringBuffer[0] = 0;
  if (kind == 127) {
    AppendCString("Default");
    return gStringBuffer;
  }
  // Kinds 25-126 and 128 and up give an empty name, which keeps the kKindNames index in bounds.
  if (kind >= 25) return gStringBuffer;
  Str255 portName;
  if (kind == kDeviceKindReWire && GetReWirePortChannelName(port, portName)) {
    AppendPString(gStringBuffer, portName);  // the device's own name of its bus channel
    return gStringBuffer;
  }
  const char* driverName = AudioDriverName(kind);
  AppendCString(driverName ? driverName : kKindNames[kind]);
  if (kind == 18 || kind == 20 || kind == 21) {
    Str255 number;
    // Ports are shown counting from 1, so kind 18 with port 0 reads "MIDI 1".
    NumToString(port + 1, number);
    AppendPChar(gStringBuffer, ' ');
    AppendPString(gStringBuffer, number);
  }
  return gStringBuffer;
}

StringPtr GetOutputKindName(uint8_t kind, uint8_t port) { return BuildOutputKindName(kind, port); }
