// The on-screen keyboard window (kind 23, nib "keys", Window menu "On-screen Keyboard"): the
// key area played with the mouse, the octave, velocity, channel and spread fields with their
// arrows, the modulation and pitch-bend wheels, and below them the arpeggiator panel
// (arp_panel.h). Made hidden at start-up and only shown and hidden afterwards.
#pragma once

#include <cstdint>

#include "platform/events/carbon_events.h"
#include "platform/windows/help_tags.h"
#include "platform/windows/windows.h"

// View ids of the keyboard part (a number field shares its id with the arrows' reference).
enum : int32_t {
  kKeysOctaveField = 3, kKeysOctaveArrows = 4,
  kKeysVelocityField = 6, kKeysVelocityArrows = 7,
  kKeysKeyArea = 8,
  kKeysChannelField = 9, kKeysChannelArrows = 10,
  kKeysSpreadField = 11, kKeysSpreadArrows = 12,
  kKeysModField = 13, kKeysBendTrack = 14, kKeysBendThumb = 15, kKeysModTrack = 16,
  kKeysBendField = 17, kKeysModThumb = 18, kKeysVelocityBar = 19, kKeysVelocitySource = 20,
};
// The window's width as the nib gives it; the resizing never goes below it.
constexpr int32_t kKeysNibWidth = 418;

// The help tag under a point of the window: a grid cell, the note of a key, or the control's
// pair of string list 194; false for none.
bool ShowKeyboardHelpTag(Point local, HMHelpContentRec* tag);
// The window when it was made; null otherwise.
WindowRef KeyboardWindow();
OSStatus CreateKeyboardWindow();
// Capture of the typing keys: on only while the window has the focus.
bool IsKeyboardWindowFocused(WindowRef window);
// The velocity field and the keyboard's velocity from the default velocity.
void SyncKeyboardVelocityControl();
// An opened document's keyboard velocity (above 0) becomes the default velocity the keyboard
// and the note entry play with, and the field shows it.
void ApplyDocumentKeyboardVelocity(int8_t velocity);
// Installs it as the document header's keyboard entry.
void InstallKeyboardDocumentHooks();
// A number field of the window shows n.
void ShowKeyboardNumber(int32_t id, int32_t n);
// The key area drawn again (held notes, the arpeggiator's chord).
void RedrawKeyArea();
// Positions a wheel's thumb for value of maximum (the maximum at the top).
void PositionWheelThumb(WindowRef window, int32_t trackId, int32_t thumbId, int32_t value, int32_t maximum);
// The wheels' sends: the value kept, sent, shown and the thumb placed.
void SendModWheel(WindowRef window, int32_t value);
void SendPitchBend(WindowRef window, int32_t value);
// The velocity from the field (source 1) or from the bar under the pointer (2).
void SetVelocitySource(int32_t value);
// The width a resize snaps to: whole octaves (at most 8), room for the grid's columns while
// the arpeggiator panel shows, never below the nib's width.
int32_t SnapKeyboardWidth(int32_t width, bool panelShown);
// The width that shows a pattern of that many steps in the grid while the panel shows: the
// width itself when its columns hold them, else the snapped width of one column a step.
int32_t KeyboardWidthForSteps(int32_t width, int32_t steps, bool panelShown);
// After a resize: the octaves shown, the key area's, the bar's and the grid's widths.
void LayOutKeyboardWindow();
// Laid out again for a pattern of that many steps: the window widened when its grid shows
// fewer columns, never narrowed.
void FitKeyboardWindowToSteps(int32_t steps);
// The modulation wheel stepped by a little-arrows part.
void StepKeyboardWheel(WindowRef window, int32_t part);
