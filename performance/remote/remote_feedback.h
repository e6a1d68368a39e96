// The remote control's feedback to the controller: output records (status high nibble 0x50)
// watch a program state and send a note, controller or pitch bend when it changes, or send the
// display's text as a system-exclusive message built from the record's bytes. The idle routine
// also keeps the song's list in step with the song, and ends temporary page showings.
//
// Output record fields: byte 0's low nibble the state it reports (0 off, 1 on; for event 18 a
// track offset), byte 1 the event, u16 at 4 the message kind (24 note-on, 20 controller, 60
// pitch bend, 48 display text), the low 7 bits of the parameter the note or controller number
// (for the text the message's byte count), byte 10 the channel (the text: the display's size),
// 11 the text's lines, 12 the value sent (the text: the check position), 13 the text position,
// 80 the output device's name, by which its port is found.
//
// Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Events an output record watches (byte 1).
enum : uint8_t {
  kRemoteEventArmed = 7,
  kRemoteEventAudible = 8,
  kRemoteEventSolo = 9,
  kRemoteEventSoloCount = 10,
  kRemoteEventCycleOption = 11,  // bit 1 of the transport's option byte (action 50 flips it)
  kRemoteEventTriplet = 12,      // the editors' note value is a triplet (action 13 flips it)
  kRemoteEventRecording = 13,  // recording or about to (the record and record-block requests)
  kRemoteEventPageOrSwitch = 14,
  kRemoteEventText = 16,
  kRemoteEventVolume = 18,
  kRemoteEventJukeboxRepeat = 19,    // the jukebox repeats its list
  kRemoteEventJukeboxListFile = 20,  // the jukebox's list comes from a settings file
};

// One idle pass: the song list followed, feedback and the display's text sent.
void RunRemoteIdle();
// The state an output record reports now: -1 none (nothing is sent), else 0 or more.
int32_t ReadRemoteEventState(const uint8_t* record);
// The display's text: size characters, lines of lineLength.
std::string BuildRemoteDisplayText(int32_t size, int32_t lineLength);
// The message a text output record sends for the display's text: the record's message made a
// data event (MakeDataEventFromMessage), the text's characters put in at the text position
// (1-based; the message grows by their number) and the byte at the check position (1-based,
// in the grown message) set to 0. False (nothing to send) when the record holds no message or
// either position is missing.
bool BuildRemoteDisplayMessage(const uint8_t* record, const std::string& text, std::vector<uint8_t>* message);
// The port of the record's output device (by its name), -1 when it is not present or the
// record names none.
int32_t FindRemoteOutputPort(const uint8_t* record);
// From the last pass at quit on, the display shows "Exited".
void SetRemoteQuitting(bool quitting);
// Forgets what was sent, so that the next pass sends every state again.
void ResetRemoteFeedback();
// Item `item` of the 'STR#' list `list` (the feedback's and the window's texts), empty when
// either is missing.
std::string ResourceText(int16_t list, int16_t item);
