// The routing of a track to its outputs: a track goes to the MIDI destination it names
// (TrackEntry +144, chosen in the track list's channel column) while the port table has that
// destination present; otherwise a track that plays an entry of the instrument table goes to
// the output slots of that instrument (port, device kind and channel per slot), and any other
// track to its own output (driver procedure +208, port +17, device kind +58). A track that
// plays an instrument and names a destination plays there on the instrument's channels. And what played or chased
// controllers leave in the instrument they reach (volume, pan and bank select). Main thread
// but where marked.
#pragma once

#include <cstdint>

#include "song/instruments/driver_procs.h"

// Bit 0: controllers of the song are tracked into the instruments (a preference).
extern uint8_t gControllerTracking;

// True when the track plays through an entry of the instrument table (flags 0x20).
bool TrackUsesInstrumentSlots(const uint8_t* track);
// Where a track that does not play through the instrument table sends its events.
struct TrackOutput {
  DriverProcId send = kNoDriverProc;
  uint8_t port = 0;
  uint8_t device = 0;
};
// The port-table entry of the destination the track names, -1 when it names none or the
// destination is gone.
int32_t GetTrackEndpointPort(const uint8_t* track);
// The track's output with its destination resolved to endpointPort (-1: its own output).
// Real-time safe: reads the track only.
TrackOutput TrackOutputThrough(const uint8_t* track, int32_t endpointPort);
// TrackOutputThrough with the destination the track names now.
TrackOutput GetTrackOwnOutput(const uint8_t* track);
// The output of part slot of an instrument record: the part's own, or the destination at
// endpointPort (>= 0) that the track playing it names. Real-time safe.
TrackOutput InstrumentSlotOutput(const uint8_t* record, int32_t slot, int32_t endpointPort);
// The routing of slot of the track's first instrument, or of the track's own output; the
// channel of a plain track is its first channel's (its instrument's slot 0). Answers true for
// an instrument slot.
bool GetTrackRouting(const uint8_t* track, int32_t slot, uint8_t* port, uint8_t* device,
                     uint8_t* channel);
// The same for the current track; the slot becomes the current instrument part, the current
// instrument is kept.
bool GetInstrumentRouting(int32_t slot, uint8_t* port, uint8_t* device, uint8_t* channel);
void GetInstrumentOutput(int32_t slot, uint8_t* port, uint8_t* device);
// The identity by which the drum sets know the device a track plays (slot 0 of its routing):
// the device key holds the device kind in its top byte and, in its low half, the low half of
// the MIDI destination's unique ID for a port of the port table (which stays the same from run
// to run), else the port + 1; the unique id is the destination's ID for a MIDI port and the
// plug-in device's id for a plug-in. Both 0 without a track.
void GetTrackOutputIdentity(const uint8_t* track, uint32_t* deviceKey, uint32_t* uniqueId);
// The same identity for an output given by its device kind and port.
void GetOutputIdentity(uint8_t device, uint8_t port, uint32_t* deviceKey, uint32_t* uniqueId);
// A control change that reaches an instrument: with controller tracking on, its volume
// controller sets the fixed volume and its pan controller the remembered pan value; bank
// select MSB (0) and LSB (32) go into the bank word.
void TrackInstrumentController(int32_t instrument, uint8_t controller, uint8_t value);
// The bank word a track stores with a program change its instrument holds for it. A
// program number names no bank: the track's bank word names the assignment whose patch list
// the track uses (track_bank_program.cpp), and a program taken from the instrument is a
// program of that same list, so the old bank word is kept.
uint16_t GetBankWordForProgram(int32_t program, uint16_t oldBank);
