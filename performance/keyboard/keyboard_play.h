// What the on-screen keyboard plays: every note, controller and pitch bend goes into the MIDI
// input path (MidiInputDispatch) as if it came from a port, stamped with the song position,
// so that it is echoed, recorded and arpeggiated like any input. The typing keys are polled
// by the sequencer clock's task (PollKeyboardKeys) while the keyboard captures them; the
// mouse and the wheels play from the main thread. The settings are plain bytes written whole.
// While the keyboard captures keys the modifier tests of the editors read the map the poll
// saw (editors/lanes/modifier_keys).
#pragma once

#include <cstdint>

#include "platform/events/classic_events.h"

extern uint8_t gKeyboardChannel;         // 0..15
extern uint8_t gKeyboardVelocity;        // the note-on velocity 0..127
extern uint8_t gKeyboardVelocityRandom;  // the spread r of the velocity
extern uint8_t gVelocityFromBar;         // 1: the velocity bar sets it, without spread
extern uint8_t gModWheelValue;
extern int16_t gPitchBendValue;          // -8192..8191
extern uint8_t gKeyboardOctaveCount;     // whole octaves the key area shows
extern uint8_t gKeyboardOctaveChanged;   // the typing keys changed the octave: the idle pass shows it
// Per typing key 0..47: (octave << 4) | channel of the note it started.
extern uint8_t gTypingKeyNoteState[48];

// One message into the MIDI input path from source -1 at the song position; a data2 above 127
// makes a two-byte message.
void InjectMidiMessage(uint8_t status, uint8_t data1, uint16_t data2);
// The velocity of the next note, 1..127 (the field's value exactly without spread).
int32_t GetKeyboardVelocity();
// The octave of the current arpeggiator slot (0..7; 4 when never set). The setter clamps.
int32_t GetKeyboardOctave();
void SetKeyboardOctave(int32_t octave);
// Controller 1 and pitch bend on the keyboard's channel; the values are kept.
void InjectModWheel(int32_t value);
void InjectPitchBend(int32_t value);

// The clock task's poll of the typing keys (see the file's comment); true when it played a
// note or changed the octave. Never blocks, never allocates.
bool PollKeyboardKeys();
// A key event about to be acted on: 0 when the keyboard takes it (the key poll plays it),
// -9874 when it goes on.
int32_t FilterCapturedKey(uint8_t character, const EventRecord* event);
// Fills the clock's key-poll hook.
void InstallKeyboardPollHooks();
