// The remote control's actions, run on the main thread: the MIDI input matcher
// (remote_matching.h) queues each as a ring message of status 0xFD, and the main thread's
// reader of the ring hands it here (gRecorderHooks.dispatchRemoteAction). The message:
// data 1 the action code, data 2 the incoming value, byte 7 the track number of track actions,
// word 8 the record's reference (MakeRemoteRecordRef), word 12 the scaled value.
//
// Main thread.
#pragma once

#include <cstdint>

struct RingMessage;

void RunRemoteAction(const RingMessage& message);

// The selected insert of the current track's chain that actions 67 to 69 use (-1 none).
extern int16_t gRemoteInsertIndex;

// The plug-in instance a plug-in parameter record drives: the instance at the record's slot
// of its chain when it is the plug-in the record names (its id cached at +108), else null.
struct PluginInstance;
PluginInstance* ResolveRemotePlugin(uint8_t* record);
// The plug-in at gRemoteInsertIndex of the current track's chain, or null.
PluginInstance* GetRemoteSelectedPlugin();
// The four-character id of an instance's plug-in (its entry in the plug-in table), 0 for none.
uint32_t GetRemotePluginId(const PluginInstance* instance);

// Installs RunRemoteAction into the recorder's hook.
void InstallRemoteActions();
