// The remote control's actions, run on the main thread: the MIDI input matcher
// (remote_matching.h) queues each as a ring message of status 0xFD, and the main thread's
// reader of the ring hands it here (gRecorderHooks.dispatchRemoteAction). The message:
// data 1 the action code, data 2 the incoming value, byte 7 the track number of track actions,
// word 8 the record's reference (MakeRemoteRecordRef), word 12 the scaled value.
//
// Main thread.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

struct RingMessage;
struct RealtimeProcessor;

void RunRemoteAction(const RingMessage& message);

// The selected insert of the current track's chain that actions 67 to 69 use (-1 none).
extern int16_t gRemoteInsertIndex;
// The jog state of actions 26, 27 and 75: ticks still to move, the next step's time
// (TickCount), the last step, the interval between steps and the mode (1: steps speed up while
// they repeat; 0: one step); RunRemoteIdle moves the song position by it.
struct RemoteJog {
  int32_t accumulated;
  uint32_t nextStep;
  int32_t lastStep;
  int32_t interval;
  int32_t mode;
};
extern RemoteJog gRemoteJog;
// The last absolute position value of actions 62 and 75 (kNoRemotePosition: none).
constexpr int32_t kNoRemotePosition = 0x10000;
extern int32_t gRemoteLastPosition;
// The ticks one jog message moves for r = value - 64: none within -3..3, r x |r| x (ticks per
// bar) / 8192 below 62, a bar at 62, two above; with r's sign.
int32_t RemoteJogStep(int32_t r, int32_t ticksPerBar);
// The idle pass's jog step: while ticks are left and the step's time came, the song position
// moves by them (held to 1..the song's end, where the jog stops). Mode 1 halves the interval
// while equal steps repeat, mode 0 clears the ticks after its step.
void StepRemoteJog();
// Posts the send-key action's key (the record's key code and modifiers) as a raw key-down to
// the main event queue, once per message (its byte 7 counts the posts). The error of the event
// calls, else 0.
OSStatus PostRemoteKeyEvent(const uint8_t* record, uint8_t* postedCount);
// The timer's look at the rings ahead of their reader: in every processor from first on, each
// waiting send-key action's key is posted now (its count keeps the reader from posting it
// again), so keys reach the event queue while the reader has not run. Nothing while no
// assignment list holds a record. Main thread.
void PollRemoteKeyActions(RealtimeProcessor* first);

// The plug-in instance a plug-in parameter record drives: the instance at the record's slot
// of its chain when it is the plug-in the record names (its id cached at +108), else null.
struct PluginInstance;
PluginInstance* ResolveRemotePlugin(uint8_t* record);
// The plug-in at gRemoteInsertIndex of the current track's chain, or null.
PluginInstance* GetRemoteSelectedPlugin();
// The four-character id of an instance's plug-in (its entry in the plug-in table), 0 for none.
uint32_t GetRemotePluginId(const PluginInstance* instance);

// An instance about to close: every record that names it (+108) forgets it.
void ForgetRemotePluginInstance(uint32_t instance);
// Installs RunRemoteAction into the recorder's hook and ForgetRemotePluginInstance into the
// plug-in host's (which InstallPluginMidiOutput, installed after, replaces with a procedure that
// calls it).
void InstallRemoteActions();
