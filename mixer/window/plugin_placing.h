// Where a chosen plug-in goes (PlacePluginInTarget): an instrument of its own, the current
// track's strip, a new track playing a new instrument, the slot of an instrument or aux bus
// whose insert menu chose it, or, for mode 4, the plug-ins looked for again. A plug-in placed as an instrument of its own (the chooser's New Instrument): it goes into the
// first instrument slot free for it, an instrument that plays through a plug-in and whose rack
// holds none (format converters aside), else into a new such instrument named after the plug-in
// with a name no other instrument has. Whatever loaded a plug-in into a rack, its owner is then
// set up to play it (AssignPluginToTarget). Main thread.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// Lets the insert menu of a track place a plug-in as an instrument of its own, and sets up
// the owner of every rack a plug-in is loaded into (AssignPluginToTarget).
void InstallPluginPlacing();
// After a plug-in was loaded into the rack: an instrument that plays through a plug-in and
// whose rack now holds one (format converters aside) plays it through a device of its own (the
// rack marked as an instrument's, the plug-in devices registered again, the instrument's port
// the device's id); a track of the current song whose rack took its first instrument plug-in
// plays it (the rack marked so, the track's output that device, kind 20). Either way an
// instrument with more than one output (more than two channels, laid out as stereo buses) gets
// an instrument of the device for each output after the first, which that output is routed to
// (CreatePluginInstruments), unless its outputs are routed to instruments already. Other owners
// need nothing more.
void AssignPluginToTarget(Handle rack);
// Appends `count` instruments that play plug-in device `device` (device kind 20, port the
// device's id), the i-th on MIDI channel first + i (mod 16) and named after the device with
// its output's number (first + i + 1), made unique; stops when the table is full. The index of
// the first one made, -1 when none could be. AssignPluginToTarget gives each output bus after
// the first of a multi-output instrument one of them.
int32_t CreatePluginInstruments(int32_t count, int32_t device, int32_t first);
// The first free instrument slot, or -1.
int32_t FindFreeInstrumentSlot();
// Whether a plug-in can be placed as an instrument: a slot is free or the table has room.
bool CanPlaceAsInstrument();
// The name made unique among the instruments: one equal to an instrument's name gets "-2"
// appended, or its number after a trailing '-' raised by one, until no instrument has it. False
// (and name as given) when the result would not fit an instrument's name (16 characters).
bool MakeUniqueInstrumentName(Str255 name);
// Places plug-in `index` (table index) as an instrument: noErr with the instrument's index in
// *strip, or the error (a new instrument whose plug-in did not load is taken away again). The
// placed instrument plays through the plug-in's device: its port is the device's id.
OSErr PlacePluginAsInstrument(int32_t index, int32_t* strip);

// Placing modes.
enum : int32_t {
  kPlaceInFreeInstrument = 0,  // the first free instrument slot, else a new instrument
  kPlaceInCurrentTrack = 1,    // the current track's strip
  kPlaceInNewTrack = 2,        // a new track (the current one kept as the template) playing it
  kPlaceRescan = 4,            // the plug-ins looked for again (index unused)
  kPlaceInStrip = 99,          // strip `strip`'s rack, numbered counting the aux busses (target 6)
  kPlaceInCurrentInstrument = 100,  // the current instrument's rack (target 6)
};
// Places plug-in `index` by mode; with front the window that shows it comes to front. Modes 99
// and 100 load it into insert slot `slot` of the rack (made on the way; a plug-in there is
// replaced, a slot at the chain's end appends). noErr, the load's error, or paramErr for an
// index beyond the table, a strip that does not exist or an unknown mode.
OSErr PlacePluginInTarget(int32_t mode, int32_t index, bool front, int32_t strip = -1, int32_t slot = 0);
// The insert menu of a strip (an instrument's or an aux bus's, `strip` counting the aux busses)
// places its chosen plug-in: an instrument's through mode 100 (the instrument made current),
// an aux bus's or the master's through mode 99.
OSErr PlacePluginInStrip(int32_t index, int32_t strip, int32_t slot);

// Targets of GetTargetRack.
enum : int32_t {
  kTargetMixerOrBus = 4,       // the mixer selection's rack, or aux bus n - 1 for n > 0
  kTargetCurrentTrack = 5,     // the current track's rack
  kTargetInstrument = 6,       // instrument n (the current one for n < 0); from the instrument
                               // count on aux bus n - count (the master last), which the mixer selects
  kTargetMixerSelection = 14,  // the mixer selection's rack
};
// Kinds of a rack's owner.
enum : int32_t { kTargetOwnerTrack = 1, kTargetOwnerStrip = 2, kTargetOwnerInstrument = 4 };
// The key of a song's track: the song's id * 256 + the track number.
inline uint32_t MakeSongTrackKey(uint16_t songId, int32_t track) { return uint32_t(songId) * 256u + uint32_t(track & 0xFF); }
// The rack a plug-in goes into for a target, made on the way when missing (its gain the
// default), with its owner's kind and number (a track's MakeSongTrackKey, an instrument's or
// a strip's table index). Null with paramErr (-50) for a target that has no rack and cannot
// get one.
Handle GetTargetRack(int32_t target, int32_t n, int32_t* ownerKind, int32_t* ownerNumber, OSErr* err);
