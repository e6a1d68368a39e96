// The tap tempo dialog (DLOG 128, Options > Performance Tools…): the song's tempo from the
// rhythm of the user's taps: keys, clicks on the tap button (item 3, which shows the tempo) or
// notes from the MIDI input. While the transport runs each accepted tap sets the tempo at once;
// otherwise OK sets the last accepted one. Cancel puts back the tempo shown at the opening.
//
// Keys reach the dialog through the shared filter's capture mode (toolkit/dialogs): the first
// key after the opening starts a run and stamps gTapTime, each later one reports item 3. MIDI
// taps are measured on the MIDI input thread (sequencer/midi/midi_input) and report item 4.
// Taps are timed with the 64-bit microsecond counter. Main thread.
#pragma once

#include <cstdint>

constexpr int16_t kTapTempoDialogId = 128;
constexpr int16_t kTapTempoItem = 3;
constexpr int16_t kTapMidiItem = 4;

// tempo = value, or with value 0 and a divisor, the rounded quotient (tenths of a beat per
// minute). A tempo within 120..4500 is shown in item 3 of the current dialog (when one is
// open) and, while the transport runs, set at once. Answers the tempo, in range or not.
int32_t ApplyTappedTempo(int32_t value, int64_t dividend, int64_t divisor);
// The tempo of two key taps intervalMicros apart, through ApplyTappedTempo.
int32_t ApplyTapInterval(uint64_t intervalMicros);
void RunTapTempoDialog();
