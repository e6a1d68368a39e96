// The output choice list that every output pop-up of the program shows: a flat, numbered list
// of (device kind, port) pairs built on demand from groups selected by a mask, in this order:
//   0x01 "no output" (kind 11); 0x08 the MIDI ports of the port table (kind 18; with 0x20 only
//   the ports present now); the sound-output globals (kind 4) when present; 0x02 QuickTime
//   Music (kind 5); 0x04 each output driver of the engine's device list, one entry per output
//   pair it reports; 0x10 the default output (kind 127); 0x80 the plug-in devices (kind 20,
//   port = device id) and the port channels of the ReWire event device (kind 21, port = the
//   port channel, named as the device names its bus channel); then every extra choice.
// The current choice is (gOutputChoiceKind, gOutputChoicePort). Main thread only.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"
#include "platform/windows/windows.h"

constexpr uint8_t kChoiceNoOutput = 0x01;
constexpr uint8_t kChoiceQuickTime = 0x02;
constexpr uint8_t kChoiceDrivers = 0x04;
constexpr uint8_t kChoiceMidiPorts = 0x08;
constexpr uint8_t kChoiceDefaultOutput = 0x10;
constexpr uint8_t kChoicePresentPortsOnly = 0x20;
constexpr uint8_t kChoiceExtrasFirst = 0x40;
constexpr uint8_t kChoicePlugins = 0x80;
// The masks of the program's pop-ups: an instrument, an aux bus or the master, and a track
// whose output is audio.
constexpr uint8_t kInstrumentOutputMask = 0x8E;
constexpr uint8_t kBusOutputMask = 0x04;
constexpr uint8_t kAudioTrackOutputMask = 0x9E;

extern uint8_t gOutputChoiceMask;
extern uint8_t gOutputChoiceKind;
extern uint8_t gOutputChoicePort;
// The extra choices: a u32 count, then per entry a 64-byte length-prefixed name (at most 63
// characters), the device kind and the port.
extern Handle gExtraOutputChoices;

int32_t CountOutputChoices(uint8_t mask);
// Entry index (0-based) of the list of gOutputChoiceMask. Past the end: kind 0, port 0 and
// the list's "none" text.
void GetOutputChoice(int32_t index, Str255 name, uint8_t* kind, uint8_t* port);
// The position of a pair in the list of mask, -1 when it is not there.
int32_t FindOutputChoiceIndex(uint8_t mask, uint8_t kind, uint8_t port);
// Appends an extra choice; on a memory error the list is unchanged and the error returned.
OSErr AddExtraOutputChoice(uint8_t kind, uint8_t port, ConstStr255Param name);
// The name of the first extra choice of that pair in gStringBuffer, or null.
StringPtr FindExtraOutputName(uint8_t kind, uint8_t port);
void DisposeExtraOutputChoices();

// Fills the pop-up control id of a nib window with the list of mask (gOutputChoiceMask
// becomes mask): the control's maximum is the item count and its value the current choice's
// position + 1, 0 when the current choice is not listed. The control's menu is made on first
// use; DisposeOutputPopupMenu frees it.
void FillOutputPopup(WindowRef window, int32_t id, uint8_t mask);
void DisposeOutputPopupMenu(WindowRef window, int32_t id);
// The pop-up's chosen entry becomes the current choice; false when it shows none.
bool TakeOutputPopupChoice(WindowRef window, int32_t id);
// A drawn pop-up of the list of gOutputChoiceMask at (top, left), marked at the current
// choice: a chosen row becomes the current choice and 1 is returned. An empty list beeps
// (unless section mode is on) and returns 0, as does a dismissed pop-up.
int32_t RunOutputPopupMenu(int16_t top, int16_t left);
// RunOutputPopupMenu at the top left of item n of the current classic dialog; the item is
// invalidated afterwards (its label is drawn again with the choice).
int32_t RunOutputPopupForItem(int16_t n);
// Draws the current choice's output name centred in item n of the current classic dialog, in
// the small font inside a frame; a selected item is drawn inverted.
void DrawOutputChoiceLabel(int16_t n, bool selected);
