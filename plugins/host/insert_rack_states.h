// Saving a rack's chain as an insert rack state and re-creating a chain from one
// (song/instruments/insert_rack_state.h holds the block's layout): each plug-in's table
// entry, settings record fields, parameter values and opaque state (a VST chunk or a
// component's class information). Songs keep their racks this way; the states read with a
// song wait in their racks until the host instantiates them. Main thread only.
//
// SaveRackPluginStates: a rack without plug-ins saves the bare header (the song file keeps no
// state for it). Each record carries the file alias, a sound-bank alias, the 96-byte preset record
// when there is no opaque state, and the editor window's frame: the open window's content, else
// the frame the instance kept (editorPosition, editorSize, editorPage). A window shown when the
// state was made sets bit 0x80 of the record's flags word (kRackPluginEditorShown), and applying
// opens it again; a kept place beyond the screen's right or bottom edge comes back at 0, 0.
//
// ApplyRackPluginStates unlocks the rack and restores the settings, the MIDI filter, a component's
// channel counts, the sound bank (resolved from its alias), the program the record names (chosen
// before state and values; its factory slot then takes the values and the program's name), state
// and values, and registers each plug-in's patch names. Options: kRackApplyKeepEditorFrame leaves
// the frames alone; kRackApplyReceivesMidi brings back a VST plug-in's receives-MIDI byte (the
// pending states of songs and copies ask for it).
//
// A record's plug-in is found by its file (unless preference bit 2 asks for ids alone), else by
// its id, the ids equivalent to it and its kind, else by searching the table, plug-ins whose id
// is not known yet loaded once on trial (plugins/library/plugin_relinking.h); one not found is
// told once per id (alert 566). InstantiatePendingRackStates shows a progress line per plug-in;
// a state whose plug-ins the table does not hold stays pending and is written back (and its
// plug-ins are told missing), one without plug-ins is dropped. A plug-in not found (or not
// opened) beside found ones keeps its record with the chain (kept_rack_records.h) and is saved
// again in its place; when none of a state's plug-ins opens, the records stay waiting. The stream
// form and its older versions are read in song/instruments/insert_rack_state.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// A new state of the rack's live chain (a rack without plug-ins: the bare header), or null
// for no rack. Memory running out is reported: the records made so far are kept, or null
// when there are none.
Handle SaveRackPluginStates(Handle rack);
// Opens the state's plug-ins into the rack's chain (behind any it holds), each with its
// settings, opaque state and parameter values. A plug-in the table does not hold is passed
// over and its record kept for the next save; the others are still applied. options as for ApplyInsertRackState. 0, or the first
// error.
OSErr ApplyRackPluginStates(Handle rack, Handle state, int32_t options);
// The name of the table's entry whose id and kind are the record's; -43 when none.
OSErr FindPluginForRackRecord(const uint8_t* record, Str255 name);
// Applies the saved states waiting in the instruments' and every song's tracks' racks and
// drops them, with a progress line per plug-in when any is to be opened. A state whose
// plug-ins the table does not know stays waiting; a state without plug-ins is dropped. A
// plug-in the table lacks is searched for once in the pass, however many records name it, and
// before the progress line comes up.
void InstantiatePendingRackStates();
// Fills the save and apply entries of gInstrumentPluginHooks and the document hook
// instantiatePendingInsertRacks.
void InstallInsertRackStateHooks();
