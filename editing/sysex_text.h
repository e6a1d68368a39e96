// A data event's bytes as hexadecimal text: the text the system-exclusive dialog shows and
// the user types over, the parser that checks it, and the write-back into the current track.
//
// The text is the whole message with its leading F0, each byte as two upper-case hex digits
// followed by a space ("F0 7E 7F 09 01 F7 "). It lives in one relocatable block shared with
// the dialog's text item (gSysExText). Reading accepts lower-case digits, any run of spaces
// between bytes and no trailing space; every byte must be exactly two digits, the first F0,
// the last F7 and every byte between them at most 7F. A text that breaks a rule is refused as
// a whole (message kBadSysExTextMessage) and changes nothing. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/memory/mac_types.h"

// The longest text shown as hex; a longer message shows kLongSysExText instead.
constexpr int32_t kMaxSysExTextChars = 32766;
// Messages of string list 505: a text that is not a valid message, a text too long to read.
constexpr int32_t kBadSysExTextMessage = 37;
constexpr int32_t kLongSysExTextMessage = 38;
// Item of string list 129 (GetAppString index) shown in place of a message too long for text.
constexpr int16_t kLongSysExText = 41;

// The shared text block (no block: 0).
extern Handle gSysExText;

// The hex text of a whole message (F0 first).
std::string FormatSysExBytes(const uint8_t* message, uint32_t length);
// Fills gSysExText from the data event (its F0 put back in front): 0, or 1 when the message
// is too long for text (the block then holds the replacement text) or the block could not be
// sized (the memory alert was shown). *count gets the event's data byte count.
int16_t FormatSysExAsHex(const uint8_t* event, uint32_t* count);

// Where the placeholder bytes "NN", "VV" and "SS" stood (byte indexes, F0 = 0; -1 none).
struct SysExPlaceholders {
  int32_t note = -1;
  int32_t velocity = -1;
  int32_t sum = -1;
};
// Reads a whole message from text: noErr with the bytes (F0 .. F7) in *message, or
// kBadSysExTextMessage / kLongSysExTextMessage and *message untouched. With places, the
// groups NN, VV and SS read as 00 and their indexes are returned.
int32_t ParseSysExText(const char* text, size_t length, std::vector<uint8_t>* message,
                       SysExPlaceholders* places = nullptr);

// Rewrites the data event at offset of the current track's list from the text of
// gSysExText, at tick and with the name (a Pascal string, at most 15 characters kept): one
// undoable track edit, the event resized in place, moved after the events of its new tick
// when the tick changed; the song marked modified and its end updated. Without a text block
// the event keeps its bytes and only moves. A bad text is reported and changes nothing.
// noErr, the parse error, or the memory error.
int32_t ApplySysExText(int32_t offset, uint32_t tick, ConstStr255Param name);
