// The plug-in devices of pasted tracks. A clipboard track whose rack plays a plug-in
// instrument (the rack counts as a plug-in device, flag 0x08) arrives with a device of its
// own: the destination channel takes the rack's saved state (its plug-ins open with the
// others at the end of the paste), the flag, and a device registered anew in the song the
// paste goes into, whatever song the copy came from. The device id the copy played (the
// clipboard rack's id byte) is mapped to the new one for the rest of the paste: the
// destination tracks of the paste that played it directly (output kind 20) play the new
// device, and the clipboard's instrument records read for the paste name it, so that a track
// that routes its own channel plays an instrument of the new device. The source's device,
// its tracks and the instrument table's entries are left as they are; the clipboard itself is
// not changed, so that a second paste gets devices of its own again. Main thread, inside the
// paste.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// The map of the paste that runs is emptied (PasteTracks, at its start and end).
void ForgetPastedDevices();
// The current (destination) track took its routing from the clipboard track (an empty
// destination, or one replaced whole): MatchPastedDevice may change it.
void NoteClipboardRouting();
// The id the paste gave the device the copy played as `id`; `id` itself when it gave none.
uint8_t PastedDeviceId(uint8_t id);
// The clipboard's instrument record as the paste reads it: each part on a plug-in device
// (kind 20) the paste gave a new id names that id.
void MapPastedInstrumentRecord(uint8_t* record);
// The current (destination) track's channel takes the clipboard rack's saved state when it
// has no plug-ins of its own; a rack that plays an instrument carries its flag and registers
// (RegisterPastedRack). 0 or the error (the events stay pasted without the rack).
OSErr ApplyPastedRack(Handle clipboardRack, bool ownChannel);
// The rack of the current (destination) track, which took a copy of a rack that played
// device oldId, is registered as a device of its own in the current song; the paste maps
// oldId to it and the track plays it (MatchPastedDevice). A rack that cannot be registered
// keeps no id, so that it never takes over the source's device.
OSErr RegisterPastedRack(Handle rack, bool ownChannel, uint8_t oldId);
// The current track, when its routing came from the clipboard (NoteClipboardRouting) and it
// plays a plug-in device directly (output kind 20) that the paste gave a new id, plays the
// new one. A destination that kept its own routing is left alone.
void MatchPastedDevice();
// MatchPastedDevice over the destination tracks of the clipboard's tracks (each number +
// gPasteTrackOffset), for those pasted before the device they play was registered.
void MatchPastedDevicesOfDestinations();
