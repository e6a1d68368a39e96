// Moving plug-ins by drag and drop: the drag carries the 'DPlU' flavour (20 bytes of in-process
// references, meaningful only inside the running program). A drop on another row of the mixer
// moves the plug-in there as one undoable step; a drop on another track or strip moves the
// whole chain of its rack there (ReceivePluginDrag).
#pragma once

#include <cstdint>

#include "platform/drag/drag_manager.h"
#include "platform/memory/mac_types.h"

constexpr uint32_t kPluginDragFlavor = 0x44506C55;  // 'DPlU'
constexpr int32_t kPluginDragFlavorBytes = 20;
constexpr OSErr kDropNotAcceptedErr = -1857;

// The flavour: +0 rack handle, +4 row of the dragged plug-in, +8 rows of the rack, +12 the
// chain head at the start, +16 the process id (a flavour of another run is refused).
void FillPluginDragFlavor(uint8_t flavor[kPluginDragFlavorBytes], Handle rack, int32_t row,
                          int32_t rows);
// Accepts a dropped flavour for `rack`: its source row, or -1 when it is not exactly 20
// bytes, of another process or of another rack.
int32_t ReadPluginDragFlavor(const uint8_t* flavor, int32_t length, Handle rack);

// Moves the plug-in at row `from` of the rack to row `to` as one undoable step: the playback
// state is reset, the rack's automation points of kind 3 follow their plug-ins, the rack's
// bus bytes are kept and the song is marked modified. A drop on its own row answers
// kDropNotAcceptedErr and changes nothing; a move that would leave an instrument behind
// another insert is told to the user and answers 103, nothing changed.
OSErr MoveRackPlugin(Handle rack, int32_t from, int32_t to);

// Cuts the automation points (kind 3) of the plug-in at `row` from the rack's list, over the
// whole time range, as one undoable step; the track windows are redrawn and the song marked
// modified. paramErr for a row outside the chain.
OSErr ClearRackPluginAutomation(Handle rack, int32_t row);

// Drags row `row` of the rack (its outline `rowBounds`, global coordinates) with the 'DPlU'
// flavour from the mouse-down `event`; the drop is handed to the receive handler of the window
// under the release. Answers TrackDrag's result.
OSErr StartRackPluginDrag(Handle rack, int32_t row, int32_t rows, Rect rowBounds,
                          const EventRecord* event);
// The mixer's receive handler calls this with the rack it shows and the row under the drop
// point: a drag that carries no 'DPlU' flavour of exactly 20 bytes for that rack is not
// accepted (kDropNotAcceptedErr); otherwise MoveRackPlugin.
OSErr ReceiveRackPluginDrop(DragRef drag, Handle rack, int32_t targetRow);

// The rack a 'DPlU' drag of this run carries when a strip of the instrument table or a track
// of the current song still owns it and its chain is the one the drag began with; else null.
Handle GetPluginDragSourceRack(DragRef drag);
// Who owns the rack a chain moves into.
enum : int32_t { kRackOwnerTrack = 1, kRackOwnerStrip = 2, kRackOwnerInstrument = 4 };
// Moves the whole chain of `source` into the rack in `targetCell` (made when the cell holds
// none): a track's rack cell, an aux bus's or the master's (kRackOwnerStrip), or the rack of
// instrument `instrument` (kRackOwnerInstrument).
// Refused with kDropNotAcceptedErr, nothing changed, when source is null or the target rack,
// or when the target rack holds plug-ins already (they would be lost). Otherwise the playback
// state is reset, the chain head moves, the rack's instrument flag follows the chain, an
// instrument target is set up for it (volume 127, played through the plug-in's device), a track
// that takes an instrument's chain plays it (its output kind the plug-in device's), and the
// song is marked modified.
OSErr MoveRackChain(Handle source, uint8_t* targetCell, int32_t owner, int32_t instrument);
// The drop of a plug-in dragged from another strip or track: MoveRackChain from the drag's
// source rack (kDropNotAcceptedErr for a drag that carries none).
OSErr ReceivePluginDrag(DragRef drag, uint8_t* targetCell, int32_t owner, int32_t instrument);
