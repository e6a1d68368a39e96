// Where a chosen plug-in goes (PlacePluginInTarget): an instrument of its own, the current
// track's strip, a new track playing a new instrument, or, for mode 4, the plug-ins looked for
// again. A plug-in placed as an instrument of its own (the chooser's New Instrument): it goes into the
// first instrument slot free for it, an instrument that plays through a plug-in and whose rack
// holds none (format converters aside), else into a new such instrument named after the plug-in
// with a name no other instrument has. Main thread.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// Lets the insert menu of a track place a plug-in as an instrument of its own.
void InstallPluginPlacing();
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
};
// Places plug-in `index` by mode; with front the window that shows it comes to front. noErr,
// the load's error, or paramErr for an index beyond the table or an unknown mode.
OSErr PlacePluginInTarget(int32_t mode, int32_t index, bool front);
