// The QuickTime Music output kind: MIDI channel messages played by the built-in synth through
// sixteen output ports, port n taking the messages of MIDI channel n. Each port has a note
// allocator and one note channel of its own, open only while a track of the current song, the
// metronome or a live input (thru, a chosen program) uses it.
#pragma once

#include <cstdint>

#include "platform/coremidi/note_allocator.h"

struct QuickTimeMusicPort {
  NoteAllocator allocator = 0;  // 0 while the port is closed
  NoteChannel channel = 0;
  NoteRequestInfo request{};    // flags 0, polyphony 2, typical polyphony 1.0 once opened
  int32_t bank = 0;          // bank bits of the next instrument number (16384 on channel 10)
  uint8_t bendRange = 2;     // semitones
  ComponentResult result = 0;  // the last tone or channel call's error
  // The instrument the channel plays: a program change sets its instrument number, and the
  // rest is filled (NAStuffToneDescription) when the port opens or its name is asked for.
  ToneDescription tone{};
};

extern QuickTimeMusicPort gQuickTimeMusicPorts[16];
// Bit n: port n's note channel is open.
extern uint16_t gOpenQuickTimeMusicPorts;

// The ports the current song's tracks and the metronome use (bit n: port n); the current
// track and instrument are kept.
uint16_t CollectQuickTimeMusicPorts();
// Opens the ports whose bit is set and closes the others; nothing when mask is what is open.
void ApplyQuickTimeMusicPorts(uint16_t mask);
// Applies the ports in use, or none while the QuickTime Music output is switched off
// (gAppState word 4 bit 0x0010). After instrument, output-kind and audio device changes, a
// song switch and before playback.
void UpdateQuickTimeMusicChannels();
// Closes every port (the audio devices stop, the program quits).
void CloseAllQuickTimeMusicChannels();
// One port: 0 when it is open already; the allocator's or the channel's error, and the port
// stays closed, when either cannot be made.
ComponentResult OpenQuickTimeMusicPort(QuickTimeMusicPort* port);
void CloseQuickTimeMusicPort(QuickTimeMusicPort* port);
// A live input is about to play through the QuickTime Music output (a MIDI input's thru, a
// chosen program): every port opens. The next update narrows them to the song's again.
void PrepareQuickTimeMusicPorts();
// The sound picker plays its choices on the port of one channel: that port opens beside the
// open ones. The next update narrows them to the song's again.
void PrepareQuickTimeMusicPort(int32_t channel);
// The driver procedure: one MIDI message (a driver record) to the port of its channel.
int32_t QuickTimeMusicSend(uint8_t* record, int32_t port);
// The note allocator's pitch-bend controller value (8.8 semitones) of a 14-bit bend.
int32_t QuickTimeBendValue(uint8_t data1, uint8_t data2, uint8_t range);
