// The MIDI a plug-in sends (its MIDI output, switched on from the plug-in's contextual menu in
// the mixer): the render hands each message over through a bounded lock-free queue, and the
// idle pass gives it to the MIDI input as a message from a source of its own, the plug-in's
// output-routing word. So the default input records it and plays it through like a played
// note, and the remote control, whose input source menu lists the plug-in, can listen to it
// alone. A note the plug-in sends with a length sounds for that length: its note-off, which
// carries the tick where the length ends, is held by the idle pass until it is due, and goes
// out at once at Stop, at a locate and when its plug-in closes; a note not begun by then
// never begins.
#pragma once

#include <cstdint>

// Any thread, the render's included: never blocks and never allocates. A message with
// routing word 0 (an output nobody chose) is dropped, as is one that finds the queue full; a
// message lost so is said at the end of the record pass (the next delivery marks the inputs
// that record as having lost a message, as a full input ring does).
// afterSeconds: how long after now the message is due (0 at once).
void RecordPluginMidiOutput(uint8_t status, uint8_t data1, int32_t data2, int32_t tick, uint32_t routing,
                            double afterSeconds = 0.0);
// Main thread (the idle pass): the waiting messages that are due go to the MIDI input, the held
// ones first, oldest first; no more than the rings of the inputs that record have room for
// (the rest waits for the next pass). Answers how many went.
int32_t DeliverPluginMidiOutput();
// Main thread: every waiting message goes to the MIDI input now, whether due or not, those
// held first (the one due first first), then the queue's in order; with a routing word only
// that plug-in's are hurried: of the others' those due go too, in their order, the rest wait
// as before. The rings' room is not waited for,
// and the tick stays the note's own: the note ends now and keeps its length in the take. A
// note-on of those hurried that was not due yet does not go at all, nor does the note-off of
// its key that follows it: the note had not begun, and would be one of no length. At Stop and at a
// locate (0, every plug-in: gTransportStopHooks) and before a plug-in closes (its own: the
// host's forgetPluginInstance). Answers how many went.
int32_t ReleasePluginMidiOutput(uint32_t routing);
// How many messages the queue holds at most, and how many the idle pass holds for later.
constexpr int32_t kPluginMidiOutputQueueSize = 1024;
constexpr int32_t kPluginMidiHeldSize = 1024;
// The longest a message is held (a plug-in's note length is not trusted).
constexpr double kPluginMidiLongestHold = 600.0;

// Installs RecordPluginMidiOutput as the plug-in host's MIDI output routine, the release at Stop
// and at a locate, and the release of a closing plug-in's messages, which then has the remote
// control forget the plug-in (ForgetRemotePluginInstance): install after the remote control.
void InstallPluginMidiOutput();
