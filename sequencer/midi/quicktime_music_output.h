// The QuickTime Music output kind: MIDI channel messages played on sixteen note channels of
// the built-in synth through the note allocator, one note channel per MIDI channel.
#pragma once

#include <cstdint>

#include "platform/coremidi/note_allocator.h"

struct QuickTimeMusicPort {
  NoteAllocator allocator = 0;
  NoteChannel channel = 0;
  int32_t bank = 0;          // bank bits of the next instrument number (16384 on channel 10)
  uint8_t bendRange = 2;     // semitones
  ComponentResult result = 0;
  // The instrument the channel plays: a program change sets its instrument number, and the
  // rest is filled (NAStuffToneDescription) when its name is asked for.
  ToneDescription tone{};
};

extern QuickTimeMusicPort gQuickTimeMusicPorts[16];

// Opens the allocator and its sixteen note channels and installs the output's driver
// procedure; the first error.
ComponentResult OpenQuickTimeMusicPorts();
void CloseQuickTimeMusicPorts();
// After a song switch and before playback: opens the ports when a track of the current song
// plays through the QuickTime Music output (its own kind, or its instrument's). Interim: the
// sixteen ports open together and stay open (the metronome may play through them too) until
// the QuickTime Music note channels of media open and close them by port.
void UpdateQuickTimeMusicChannels();
// An output of the QuickTime Music kind is about to be used (a MIDI input's thru, a chosen
// program): its ports open when they are not.
void PrepareQuickTimeMusicPorts();
// The driver procedure: one MIDI message (a driver record) to the port of its channel.
int32_t QuickTimeMusicSend(uint8_t* record, int32_t port);
// The note allocator's pitch-bend controller value (8.8 semitones) of a 14-bit bend.
int32_t QuickTimeBendValue(uint8_t data1, uint8_t data2, uint8_t range);
