// The patch names of a plug-in instrument: the instrument assignments a MIDI-receiving
// instance makes for itself (list kind 'A', output kind 20 on its device, output id its
// instance id), so that a track playing it lists the plug-in's own names. Kept in the
// program-names file, such a list is bound on reading to the instance then playing its device
// (RefreshPluginAssignments).
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// Replaces the instance's own assignments: a component's instrument names bank by bank; a
// plug-in that names none that way gives the names of its programs (a VST plug-in's programs
// by number, a component's factory presets), 128 a bank, when it has more than one and names
// them. An instance that receives no MIDI, or is gone, keeps none. Answers the number of assignments made.
int32_t RegisterInstancePatchNames(uint32_t instance);
// Disposes the assignments the instance made for itself, and those of its device that no
// instance was playing when they were read.
void ForgetInstancePatchNames(uint32_t instance);
// The chain's first MIDI-receiving plug-in registers its names (the racks' entry).
void RegisterChainPatchNames(Handle rack, uint32_t head, int32_t flag);
