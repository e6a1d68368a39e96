/*
 * Turns the computer keyboard into a MIDI source. PollKeyboardKeys compares the key map with
 * gCapturedKeyMap four bytes at a time and passes each changed typing key to TypingKeyChanged.
 * That function sends a note-on or note-off, or moves the octave kept in the current arpeggiator
 * slot's octave byte. Notes, mod wheel and pitch bend all reach MIDI input through
 * InjectMidiMessage. FilterCapturedKey consumes key events that the poll or the arrow keys already
 * handle.
 */
#include "performance/keyboard/keyboard_play.h"

#include <algorithm>
#include <cstring>

#include "base/app_state.h"
#include "editors/key_commands.h"
#include "editors/note_entry/note_pencil.h"
#include "performance/keyboard/arp_panel.h"
#include "performance/keyboard/arp_patterns.h"
#include "performance/keyboard/keyboard_keys.h"
#include "performance/performance_tools.h"
#include "platform/events/key_codes.h"
#include "sequencer/clock/clock_engine_services.h"
#include "sequencer/clock/note_off_queue.h"
#include "sequencer/midi/arpeggiator/arp_slots.h"
#include "sequencer/midi/midi_input.h"
#include "sequencer/midi/realtime_processors.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/windows/app_windows.h"

uint8_t gKeyboardChannel = 0;
uint8_t gKeyboardVelocity = 75;
uint8_t gKeyboardVelocityRandom = 2;
uint8_t gVelocityFromBar = 0;
uint8_t gModWheelValue = 0;
int16_t gPitchBendValue = 0;
uint8_t gKeyboardOctaveCount = 4;
uint8_t gKeyboardOctaveChanged = 1;
// Per key code, the octave (high nibble) and channel (low nibble) that its note-on used.
uint8_t gTypingKeyNoteState[48] = {};
bool gKeyboardCapture = false;
// The last key map seen: bytes 0..7 for the typing keys, 12..15 for the arrow keys.
uint8_t gCapturedKeyMap[16] = {};

namespace {

// FilterCapturedKey's result for a key left to others; 0 means it was consumed.
constexpr int32_t kNotHandled = -9874;
// Bits 1..4 hold the octave plus one; 0 there means no octave was set yet.
constexpr uint8_t kOctaveBits = 0x1E;
constexpr int32_t kDefaultOctave = 4;

bool Bit(const uint8_t* map, int32_t code) { return map[code >> 3] >> (code & 7) & 1; }
// Word 0 holds codes 0..31, word 1 codes 32..63 and word 3 codes 96..127, which include the
// arrows.
bool WordChanged(const uint8_t* a, const uint8_t* b, int32_t word) { return std::memcmp(a + 4 * word, b + 4 * word, 4) != 0; }

uint8_t* OctaveByte() {
  uint8_t* slot = CurrentArpSlot();
  return slot ? slot + kArpOctaveByte : nullptr;
}

// The arrows rotate the current pattern's steps while the arpeggiator panel is shown.
void PollArrowKeys(const uint8_t* keys) {
  if (!IsArpPanelShown() || !WordChanged(keys, gCapturedKeyMap, 3)) return;
  for (int32_t code : {int32_t(kVK_LeftArrow), int32_t(kVK_RightArrow)})
    if (Bit(keys, code) && !Bit(gCapturedKeyMap, code)) RotateArpSteps(CurrentArpPattern(), code == kVK_LeftArrow ? -1 : 1);
  // Only word 3 is stored here, so the typing keys' bytes still show their changes to the loop
  // below.
  std::memcpy(gCapturedKeyMap + 12, keys + 12, 4);
}

// One typing key went down or up; true when it played or moved the octave.
bool TypingKeyChanged(int32_t code, bool down) {
  uint8_t role = TypingKeyRole(code);
  // Octave keys act when pressed; a release is not taken.
  if (role == kTypingOctaveUp || role == kTypingOctaveDown) {
    if (down) SetKeyboardOctave(GetKeyboardOctave() + (role == kTypingOctaveUp ? 1 : -1));
    return down;
  }
  if (role == 0) return false;
  int32_t semitone = role - 1;
  if (down) {
    if (IsAppInBackground()) return false;
    int32_t octave = GetKeyboardOctave();
    // Octave 4 on channel 2 stores 0x42, so the release sends its off to the same note even if the
    // octave changes meanwhile.
    gTypingKeyNoteState[code] = uint8_t(octave << 4 | gKeyboardChannel);
    InjectMidiMessage(uint8_t(0x90 | gKeyboardChannel), uint8_t(octave * 12 + semitone), uint16_t(GetKeyboardVelocity()));
  } else {
    uint8_t state = gTypingKeyNoteState[code];
    // A note-on with velocity 0 ends the note.
    InjectMidiMessage(uint8_t(0x90 | (state & 0x0F)), uint8_t((state >> 4) * 12 + semitone), 0);
  }
  return true;
}

}  // namespace

void InjectMidiMessage(uint8_t status, uint8_t data1, uint16_t data2) {
  uint8_t bytes[3] = {status, data1, uint8_t(data2)};
  // A data2 above 127 sends a two-byte message of status and data1 only.
  MidiInputDispatch(bytes, data2 > 127 ? 2 : 3, nullptr, GetCurrentSongPosition(), 0);
}

int32_t GetKeyboardVelocity() {
  int32_t r = gKeyboardVelocityRandom;
  if (gVelocityFromBar || r == 0) return gKeyboardVelocity;
  // The next value of the random table's row 2r - 1 (0..2r - 1) less r: -r..r - 1.
  return std::clamp(gKeyboardVelocity + int32_t(PickRandomVelocity(uint32_t(2 * r - 1))) - r, 1, 127);
}

int32_t GetKeyboardOctave() {
  uint8_t* byte = OctaveByte();
  int32_t stored = byte ? (*byte & kOctaveBits) >> 1 : 0;
  // Byte bits 0x0A give stored 5 and octave 4; no slot or stored 0 gives 4.
  return stored == 0 ? kDefaultOctave : stored - 1;
}

void SetKeyboardOctave(int32_t octave) {
  octave = std::clamp(octave, 0, 7);
  // Octaves 0..7 are stored as 1..8 in bits 1..4; the other bits of the byte are kept.
  if (uint8_t* byte = OctaveByte()) *byte = uint8_t((*byte & ~kOctaveBits) | (octave + 1) << 1);
  gKeyboardOctaveChanged = 1;
}

void InjectModWheel(int32_t value) {
  gModWheelValue = uint8_t(std::clamp(value, 0, 127));
  InjectMidiMessage(uint8_t(0xB0 | gKeyboardChannel), 1, gModWheelValue);
}

void InjectPitchBend(int32_t value) {
  gPitchBendValue = int16_t(std::clamp(value, -8192, 8191));
  int32_t v = gPitchBendValue + 8192;
  // 0 becomes 8192, sent as 0x00 then 0x40: low seven bits first.
  InjectMidiMessage(uint8_t(0xE0 | gKeyboardChannel), uint8_t(v & 0x7F), uint16_t(v >> 7));
}

bool PollKeyboardKeys() {
  if (gModalKeyHook.active || gDialogBusy) return false;
  uint8_t keys[16] = {};
  GetKeys(keys);
  PollArrowKeys(keys);
  bool low = WordChanged(keys, gCapturedKeyMap, 0), high = WordChanged(keys, gCapturedKeyMap, 1);
  if (!low && !high) return false;
  // Command, Option or Control blocks presses only; releases still pass, so held notes get their
  // off.
  const bool suppressed = Bit(keys, kVK_Command) || Bit(keys, kVK_Option) || Bit(keys, kVK_Control);
  bool took = false;
  // Only changed words are scanned: codes 0..31 and/or 32..47.
  for (int32_t code = low ? 0 : 32; code <= (high ? kTypingKeyCount - 1 : 31); ++code) {
    bool down = Bit(keys, code);
    if (down == Bit(gCapturedKeyMap, code) || (down && suppressed)) continue;
    took |= TypingKeyChanged(code, down);
  }
  // Skipped presses are recorded too, so releasing the modifier does not play them.
  std::memcpy(gCapturedKeyMap, keys, 8);
  return took;
}

int32_t FilterCapturedKey(uint8_t character, const EventRecord* event) {
  const uint16_t held = event ? event->modifiers : 0;
  if (gKeyboardWindowRecord.kind != kKeyboardWindowKind || (held & (cmdKey | optionKey | controlKey)) ||
      !gKeyboardCapture || gDialogBusy)
    return kNotHandled;
  if (gModalKeyHook.active) return kNotHandled;
  int32_t code = event ? int32_t((event->message & keyCodeMask) >> 8) : -1;
  // Typing keys are consumed because the poll already plays them.
  if (code >= 0 && code < kTypingKeyCount && TypingKeyRole(code)) return 0;
  bool digit = character >= '0' && character <= '9';
  if (digit && code >= kTypingKeyCount) SetVelocityFromDigit(int16_t(character - '0'));
  // This clears the keypad decimal point's character, so it is not taken as '.' below.
  if (code == kVK_ANSI_KeypadDecimal) character = 0;
  // Characters 28 and 29 are the left and right arrows, which PollArrowKeys turns into step
  // rotation.
  bool arrow = IsArpPanelShown() && (character == 28 || character == 29);
  // 'A'..'z' also covers the six signs between 'Z' and 'a'.
  if ((character >= 'A' && character <= 'z') || digit || character == '.' || character == '\t' || arrow) return 0;
  return kNotHandled;
}

void InstallKeyboardPollHooks() { gKeyboardPollHooks.pollKeys = PollKeyboardKeys; }
