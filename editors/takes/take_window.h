// The take window: the takes of the last cycle record pass, one at a time. It shows which take
// is current ("Take 2 of 3" and the take's track name), steps to the previous and next take,
// mutes or plays the current take with its toggle button ("Mute" while the take plays, "Play"
// while it is muted), deletes it, switches the auto-select option (the newest take becomes
// the current one) and the keep option (a new take leaves the earlier ones playing). A
// floating nib window made on first use, opened from the Window menu; its close box hides it.
// Main thread.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// The window's kind: it has no slot of its own (the Window menu item opens it).
constexpr int16_t kTakeWindowKind = 26;

// The views of the window (HIViewID {0, n}).
enum : int32_t {
  kTakeToggleView = 1,    // command 1
  kTakeDeleteView = 2,    // command 2
  kTakePreviousView = 3,  // command 'prev'
  kTakeNextView = 4,      // command 'next'
  kTakeLabelView = 5,
  kTakeAutoSelectView = 6,  // command 6
  kTakeKeepView = 7,        // command 'keep'
};
constexpr uint32_t kTakePreviousCommand = FourCC("prev");
constexpr uint32_t kTakeNextCommand = FourCC("next");
constexpr uint32_t kTakeKeepCommand = FourCC("keep");

// Makes the window on first use and brings it to the front; the nib's error when it cannot
// be made.
OSStatus OpenTakeWindow();
void CloseTakeWindow();
bool IsTakeWindowVisible();
// The window's command handler: previous, next and keep here, the take commands through
// TakeWindowCommand; -9874 for the commands it does not handle.
OSStatus RunTakeWindowCommand(uint32_t command);
// The toggle's title by the current take's mute bit, the buttons enabled by the list, the
// label and the option buttons; with refresh the window is drawn again.
void UpdateTakeToggle(bool refresh);
// Fills gTakeWindowHooks.
void InstallTakeWindowHooks();
