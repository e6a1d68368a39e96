// Insert racks: the record through which a mixer channel (an instrument-table entry or an
// audio track) owns its insert chain. A rack is the channel's 158-byte plug-in record
// (song/instruments/plugin_records.h), big-endian, stored in song documents:
//   +0 u8 flags: 0x02 changed, 0x08 the chain holds an instrument plug-in, 0x10 inserts
//      off, 0x20 shared (the chain cell holds a chain snapshot instead of a live chain)
//   +4 u32 chain cell: the id of the chain's first instance (0 none), or with 0x20 the
//      handle of a chain snapshot
//   +32 f32 the rate of the automation times, +142 the engine channel, +150 the automation
//      point list (song/instruments/rack_automation_fields.h)
// A block shorter than the record (at least 8 bytes) is still a rack without automation.
//
// RestoreChainSnapshot moves a chain with its parameter points renumbered.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

constexpr uint8_t kRackFlagInstrument = 0x08;
constexpr uint8_t kRackFlagInsertsOff = 0x10;

uint8_t GetRackFlags(Handle rack);
void SetRackFlags(Handle rack, uint8_t flags);
// The first instance of the rack's live chain; 0 for a shared rack or none.
uint32_t GetRackChainHead(Handle rack);
void SetRackChainHead(Handle rack, uint32_t head);
// The chain position of the rack's first plug-in of table entry `tableIndex`; -1 when the
// rack's live chain holds none (or there is no rack). The slot pop-up asks it: a plug-in the
// rack holds is not put in a second time from there, its editor opens.
int32_t FindRackPlugin(Handle rack, int32_t tableIndex);
// The current track's live chain head, 0 when its inserts are off or it has none.
uint32_t GetCurrentTrackChainHead();

// Appends the snapshot's instances to the end of toRack's chain (positions from the old
// end), marks the rack when the chain now holds an instrument, connects output 0 when the
// head's first output is not connected, and merges fromRack's automation points of the
// moved plug-ins (renumbered) into toRack's list.
OSErr RestoreChainSnapshot(Handle snapshot, Handle fromRack, Handle toRack, int32_t keep);

// Removes the plug-in at chain position `position` from the rack's chain (released as
// RemoveChainPlugin does) with its parameter points: the rack's points of kind 3 that name it
// go, and those of the plug-ins after it name their plug-in's new position. The rack's output
// routing (the head's bus bytes) passes to the chain left (and, when the head was removed, its
// bus layout to the new head); a rack that plays as a device has its device follow the chain
// (relinked to the chain's instrument, or pending without one, the rack then no instrument's),
// and an instrument whose rack is left empty takes its default name back (its output kind's
// name with its channel). When the rack stops being an instrument's, the instruments its head's
// further outputs were routed to (made for a multi-output instrument) stay, playing the
// waiting device, and take their default names back too; those outputs then route nowhere.
// Nothing for a position outside the chain. Main thread, with playback reset.
void RemoveRackPlugin(Handle rack, int32_t position);
// After the rack's first plug-in was put in place of another and took its routing: a bus
// layout that asks for more channels than the new plug-in renders is laid out again as stereo
// buses over its own channels, and the instruments of the outputs it no longer has (made for
// the old one's further outputs) take their default names back, those outputs routed nowhere.
// The kept buses keep their routing.
void FitHeadOutputLayout(Handle rack);

// The plug-in hooks of the instrument table: dispose a rack with its plug-ins, a rack of
// its own for a copy (its plug-ins listed as shared), and whether it runs a chain.
void DisposeRack(Handle rack);
Handle DuplicateRack(Handle rack);
bool RackRunsPluginChain(Handle rack);
// The transport's reset at Stop: every plug-in of the racks of the active instruments is
// reset (ResetPlugin); nothing while the audio engine plays, whose render would meet it.
void ResetActiveInstrumentRacks();
