// The instrument window's menus: the program and channel pop-ups of a strip and the window's
// contextual menu (what uses the strip, where it goes, showing strips, writing its values
// into the song, linking strips, a new entry).
#pragma once

#include <cstdint>

#include "platform/drag/drag_manager.h"
#include "platform/memory/mac_types.h"

// The first track of the current song that plays entry index (-1: none).
int32_t FindFirstTrackPlaying(int32_t index);
// Before a knob or fader of an instrument strip is dragged while moves are recorded: when no
// track plays the strip, a new track is made for it (its own channel, the strip's instrument,
// named after the column heading) and becomes the only selected track. False when no track
// could be made: the drag is not tracked then.
bool PrepareStripDrag();
// The program field of the current strip: with a send shown the pre/post pop-up; for a strip
// that plays through a plug-in, an aux bus or the master the plug-in menu of its rack's first
// slot; else a pop-up of the program numbers whose choice is sent as a program change.
void ClickStripProgram();
// A plug-in dragged from the chooser and dropped at window x h: a strip that plays through a
// plug-in takes it as its instrument (the first slot, an instrument only), an aux bus or the
// master as a further effect after its plug-ins; the strip's rack is made when it has none,
// and the strip becomes the current one. Any other strip, a plug-in of the wrong class, or a
// drag that is no chooser drag is refused (dragNotAcceptedErr, nothing changed).
OSErr DropChooserPluginOnStrip(DragRef drag, int16_t h);
// Plug-ins of another strip or track dragged from the mixer and dropped at window x h: the
// whole chain moves into the strip's rack (MoveRackChain, mixer/menus/plugin_moves.h) when the
// strip plays through a plug-in or is an aux bus or the master, and the strip becomes the
// current one. Any other strip is refused (kDropNotAcceptedErr, nothing changed).
OSErr DropRackChainOnStrip(DragRef drag, int16_t h);
// The settings dialog of the current strip; the window is redrawn afterwards.
void OpenStripSettings();
// The channel pop-up of the current strip (1..16); a choice becomes output part 0's channel.
void ClickStripChannel();
// The contextual menu at the window point.
void RunStripContextMenu(Point local);
// Contextual-menu items 7..10 of the current strip: its volume and pan written at the song
// start (items 7, 9) or the time selection's start (8, 10), as one undoable step.
void WriteCurrentStripValues(int16_t item);
// Contextual-menu item 12: the selected instrument strips leave their groups and are joined
// into one, the lowest free group number (none free: a beep); their alternate bits are
// cleared, or with the option key alternate in table order starting clear.
void LinkSelectedStrips();
