// The plug-in pop-up of an insert slot (a mixer rack, an instrument, a track): the slot's
// commands, then every plug-in of the slot's class from the table of plug-ins; choosing one
// places it in the slot's rack.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"
#include "platform/menus/menus.h"
#include "plugins/library/plugin_table.h"

enum : int16_t {
  kInsertMenuId = 31924,
  kInsertGroupingMenuId = 31925,
  kInsertRecentMenuId = 31926,
  kInsertFirstCategoryMenuId = 23671,  // the category or maker submenus, in name order
  kInsertCommandList = 214,   // the command items' texts
  kInsertItemEdit = 2,        // opens the slot plug-in's editor
  kInsertItemRemove = 3,      // removes the slot's plug-in
  kInsertItemRecent = 4,      // the recent plug-ins (submenu 31926)
  kInsertItemGrouping = 5,    // the plug-ins by category, by maker or in one list (submenu 31925)
  kInsertFirstPluginItem = 7, // after the commands and a separator
};

// Plug-in classes of the menus: 0 instruments, 1 effects, 2 all.
enum : int32_t { kPluginClassInstrument = 0, kPluginClassEffect = 1, kPluginClassAll = 2 };
// Class 2 takes all; an entry without an id yet that needs its code loaded is taken by every
// class; class 0 takes instruments (entry flag 0x20), class 1 effects and instruments with
// audio inputs.
bool IsPluginOfClass(int32_t pluginClass, const PluginInfo* entry);

// The pop-up for insert slot `slot` (from 0; at or past the chain's end: a new slot) of the
// rack: items 1..3 the commands (edit and remove enabled when the slot holds a plug-in), 4
// the recent plug-ins, 5 the grouping (the chooser's, checked; choosing one keeps it in the
// chooser settings), a separator, then the plug-ins of the class in the chooser's order: by
// category, one submenu per category and those without one; by maker, one submenu per maker
// (its category's for a plug-in without one); or all in the menu. Each plug-in item (its
// name as PluginMenuNames gives it, " V1" for kind 5, and "...") has its table index as its
// reference value, the one in the slot checked.
MenuRef BuildInsertMenu(Handle rack, int32_t slot, int32_t pluginClass);
// Disposes the menu with its submenus.
void DisposeInsertMenu(MenuRef menu);
// What the insert menu asks of the windows above it; installed at start-up. Not installed: a
// plug-in that wants an instrument of its own goes into the track's rack, and a loaded plug-in
// sets nothing up beyond its rack.
struct InsertMenuHooks {
  // Main thread: places plug-in `index` (table index) as an instrument of its own (a free
  // plug-in instrument, else a new one); noErr with the instrument's index in *instrument.
  OSErr (*placeAsInstrument)(int32_t index, int32_t* instrument);
  // Main thread: the owner of a rack a plug-in was just loaded into is set up to play it
  // (AssignPluginToTarget).
  void (*assignToTarget)(Handle rack);
  // Main thread: places plug-in `index` (table index) into insert slot `slot` of strip
  // `strip`'s rack (an instrument, an aux bus or the master, counting the aux busses), the rack
  // made when the strip has none.
  OSErr (*placeInStrip)(int32_t index, int32_t strip, int32_t slot);
};
extern InsertMenuHooks gInsertMenuHooks;

// Acts on item `item` of the built menu or of one of its submenus (the menu chosen in):
// open the slot plug-in's editor window (also when a plug-in the rack holds is chosen: the
// editor of the first that is it opens, and none is put in a second time),
// remove the slot's plug-in, or place the chosen plug-in in the slot (a plug-in in a slot is
// replaced, a new slot appends): the playback state is reset first, a changed chain marks
// the song modified (not the metronome's), and a placed plug-in heads the recent plug-ins.
// With trackSlot (the rack is the current track's), a plug-in with plug-in flag 0x04 goes
// into an instrument of its own instead (the slot's plug-in removed) and the track plays that
// instrument, unless the track has audio regions and the plug-in takes audio inputs; the
// track's view mode stays. With strip (the instrument-table index of the strip whose rack it
// is, counting the aux busses; -1 for none) the chosen plug-in is placed in that strip's slot
// through gInsertMenuHooks.placeInStrip, and the rack may be null (a strip without a rack gets
// one). noErr, the load's error, or paramErr for an item outside the menu.
OSErr HandleInsertMenuChoice(MenuRef menu, Handle rack, int32_t slot, int16_t item, bool trackSlot = false,
                             int32_t strip = -1);
// Loads a chosen plug-in (table index) into the rack's slot, as above; once it is there the
// rack's owner is set up to play it (gInsertMenuHooks.assignToTarget). A plug-in the rack
// holds already is put in again, a second instance: the chooser's paths (a drag onto a rack,
// its menu's Insert in Current Track and New Instrument, a double click) place so; only the
// pop-up above opens the held one's editor instead.
OSErr LoadPluginIntoRack(Handle rack, int32_t slot, int32_t index);
// The current track plays instrument `instrument` (its output, the instrument's first slot);
// its view mode is kept.
void PlayOnCurrentTrack(int32_t instrument);
// The placing of a chosen plug-in into an instrument of its own from the current track's
// slot, as above.
OSErr PlacePluginForTrack(Handle rack, int32_t slot, int32_t index);
// Builds the menu, runs it at the global point and acts on the choice (strip as above); noErr
// when nothing was chosen.
OSErr RunInsertMenu(Handle rack, int32_t slot, int32_t pluginClass, Point where, bool trackSlot = false,
                    int32_t strip = -1);
