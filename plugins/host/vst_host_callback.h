// The host's side of the VST 2 interface: the callback every VST plug-in is given when it is
// loaded (its only way to ask the host anything), the mapping of an AEffect back to the
// instance and the rack that hold it, and the few host words that the callback reads
// (the chain rendering now, the idle request of a plug-in still being opened, the record of
// opcodes nobody answers).
//
// HandleAudioMasterCall has one handler per published opcode; the rest are recorded in
// gUnansweredOpcodes. It answers the vendor and product strings, the canDo table, and for
// audioMasterGetDirectory the folder of the plug-in's own file. FindInstanceForEffect looks at
// this thread's current instance first (gOpeningPlugin, thread-local, vst_dispatch.h), then the
// instance table; FindRackForInstance walks the instruments and every song's tracks.
// audioMasterIdle only asks for idle work, which RunDeferredPluginIdle does from the idle pass,
// never inside a plug-in's call or while rendering.
//
// Many plug-ins call the host from a thread of their own (their editor's or a message
// thread). The calls that change what the main thread owns (a parameter change recorded into
// the song, a window's size, a display update, the mixer's redraw after an edit, idle
// requests, a new parameter count) are answered at once when made away from the main thread
// (or a cooperative thread holding the baton) and handled on the main thread by the next idle
// pass (RunDeferredPluginIdle), in their order, from a bounded queue that takes no lock and
// allocates nothing. A call kept carries its instance's id: the idle pass drops it when that
// instance has closed since, even with another plug-in at the same address. A call about a
// plug-in the host does not know is answered at once as on the main thread, changing nothing.
// A request whose answer is a state (a display update, a window size, idle time, the end of an
// edit, a parameter count refresh) waits in the queue once per plug-in: made again before the
// idle pass took it, it is answered and joins the one waiting (a size request brings its size),
// so that a plug-in repeating them on every round of its thread leaves the room to its
// parameter changes. A parameter change keeps the song tick it was made at: recorded while the
// song plays, its point goes where the song was then, however late the idle pass comes to it.
// Once half the queue's room is taken (an idle pass late, a plug-in automating thousands of
// times a second), a parameter's changes wait in one place: each later change of the same
// parameter replaces the value and the tick there, so that one parameter cannot fill the queue
// and the last value it moved to is recorded.
// A full queue drops the call, and the plug-in is answered as for a call that failed (a size
// request -1, a parameter count refresh 0); a size request the window cannot take answers -1
// at once. Inside a render a parameter change is not recorded and no idle work is asked for. The other answers (time, tempo, strings, canDo,
// pins) are given on the calling thread.
//
// The render channel of the calling thread (StorePluginRenderChannel, GetPluginRenderChannel) is
// thread-local. The time record (FillVstTimeInfo, vst_time_info.h): a known instance fills its own
// timeInfo, a caller that is no instance yet a record of its thread; the position comes from the
// render channel, else from the engine's sample clock plus the clock's offset read through the
// song's tempo map (SamplePositionToCallbackTick); bars and meter from the playing song's map.
//
//
// audioMasterProcessEvents sends a plug-in's events whatever its open flags (flag 0x10 decides the
// answer only); PlanPluginOutputNoteOff (plugin_midi_delivery.h) gives an outgoing note with a
// length its note-off (own channel, later tick, note-ons only). audioMasterSizeWindow keeps the
// requested size in the instance's editorBounds (the editor's rectangle) even when the entry keeps
// the window's size.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/memory/mac_types.h"
#include "platform/vst/vst_interface.h"

struct EngineChannel;
struct OpaqueWindowPtr;
struct PluginInstance;

// The vendor and product strings the host answers (terminating zero included).
constexpr int32_t kHostVendorStringBytes = 16;
constexpr int32_t kHostProductStringBytes = 9;
extern const char kHostVendorString[kHostVendorStringBytes];
extern const char kHostProductString[kHostProductStringBytes];

// The host capabilities a plug-in may ask about (audioMasterCanDo), in their fixed order.
constexpr int32_t kHostCanDoCount = 8;
extern const char* const kHostCanDo[kHostCanDoCount];
enum : int32_t { kCanDoSendVstMidiEvent = 1, kCanDoReceiveVstMidiEvent = 4 };

// Opcodes the callback does not answer: bit n of word 0 for opcodes 0..31, bit (n - 32) of
// word 1 for 32..63. Never cleared while the program runs (a diagnostic record).
extern uint32_t gUnansweredOpcodes[2];
// 1 when a plug-in asked for idle time before its instance existed; the instance code copies
// it into the new instance's needs-idle flag and clears it. A plug-in may ask from a thread of
// its own: every access is atomic.
extern std::atomic<uint32_t> gPendingNeedIdle;
// Set when a plug-in asked for idle time from inside one of its own calls; the idle pass runs
// the idle work afterwards (RunDeferredPluginIdle) instead of inside the plug-in's call.
extern uint32_t gDeferredPluginIdle;

// The audioMaster callback handed to every VST plug-in.
VstIntPtr HandleAudioMasterCall(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                VstIntPtr value, void* ptr, float opt);

// The instance that holds the effect, or null (also while the plug-in's entry point runs).
PluginInstance* FindInstanceForEffect(AEffect* effect);
// The insert rack whose chain holds the effect and the effect's position in it (from 0);
// null and -1 when no rack holds it.
// Main thread (it walks the songs).
Handle FindRackForEffect(AEffect* effect, int32_t* position);
Handle FindRackForInstance(const PluginInstance* instance, int32_t* position);

// Asks for the instance's display to be refreshed (kind 0: values, non-zero: the program)
// and for the main editor window to be redrawn; nothing while the instance's no-refresh flag
// is set, or for null. The Always form ignores the no-refresh flag.
void MarkPluginDisplayDirty(PluginInstance* instance, int32_t kind);
void MarkPluginDisplayDirtyAlways(PluginInstance* instance, int32_t kind);

// When the effect now reports another number of parameters: drops the instance's cached
// parameter tables and keeps the new count, bounded as at the open. Inside a render nothing
// is freed there: the next RunDeferredPluginIdle takes the count.
void RefreshVstParameterCount(PluginInstance* instance);

// The engine channel whose chain renders on this thread now, or null outside rendering.
// The engine reaches StorePluginRenderChannel through its hook entry setRenderChannel
// (SetPluginRenderChannel); the word is per thread, so a render on the engine thread never
// changes what the main thread sees.
void StorePluginRenderChannel(EngineChannel* channel);
EngineChannel* GetPluginRenderChannel();

// The instance's editor window becomes `window` (null: none), and what a size request from a
// plug-in's own thread is answered follows it. Main thread.
void SetPluginEditorWindow(PluginInstance* instance, OpaqueWindowPtr* window);

// Drops the calls kept for the idle pass that the effect made (its plug-in has closed).
// Main thread.
void ForgetDeferredPluginCalls(AEffect* effect);

// The calls plug-ins made away from the main thread are handled first. The idle work a
// plug-in asked for inside its own call (audioMasterIdle): when asked, each
// instance that wants idle time or has its editor open gets its idle call (PluginIdle); a
// parameter count changed inside a render is taken.
// Called from the application's idle pass, never from inside a plug-in or while rendering.
void RunDeferredPluginIdle();
