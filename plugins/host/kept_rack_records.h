// The saved plug-ins of a rack that could not be found or opened when its state was applied
// (the plug-in is not installed here, or its file is gone): their records are kept with the
// chain's plug-ins beside which they stood, so that saving the rack (the song, a copy, an undo
// step) writes them again in their places and the song loses none of them. A record kept
// before the chain's first plug-in stays with that plug-in's keptBefore, any other with the
// keptAfter of the plug-in before it. A plug-in taken out of its chain hands its kept records
// to a neighbour. Main thread only.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

struct PluginInstance;

// Appends the records of the state in *from to the kept records in *into (*from is taken
// over: moved when *into is empty, else copied and disposed). A record that cannot be copied
// is reported (memory full) and lost.
void MergeKeptRecords(Handle* into, Handle* from);
// The records an instance keeps on the stated side, appended to the state being saved.
// The records that cannot be copied are reported and left out.
void AppendKeptRecords(Handle state, Handle kept);
// The kept records of a chain's member go to a neighbour: the one before it (after its own),
// else the one after it (before its own). Nothing when there is no neighbour.
void PassKeptRecords(PluginInstance* leaving, PluginInstance* before, PluginInstance* after);
// Disposes an instance's kept records (when it closes).
void DisposeKeptRecords(PluginInstance* instance);
