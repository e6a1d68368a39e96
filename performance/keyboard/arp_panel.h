// The arpeggiator panel below the keys of the keyboard window: the eight slots that the
// sequencer's arpeggiator engine plays (sequencer/midi/arpeggiator/arp_slots.h), the patterns of the slot
// chosen, their rhythm and behaviour, and the commands of the slot pop-up. Showing the panel
// is the arpeggiator's switch: while it is shown the engine plays the slots of the tracks'
// processors (TrackEntry +170). Every change goes straight into the slot; changes of timing
// realign the slots to the song position with the engine held off. Main thread.
#pragma once

#include <cstdint>

#include "platform/windows/windows.h"

// View ids of the panel (a control's command is its id).
enum : int32_t {
  kArpPanelView = 22, kArpShowBox = 23, kArpGridArea = 24, kArpModePopup = 25, kArpChoicePopup = 26,
  kArpNoteValuePopup = 27, kArpStepCountPopup = 28, kArpGrid = 29, kArpHoldBox = 30, kArpSlotPopup = 31,
  kArpSwingArrows = 32, kArpSwingField = 33, kArpFirstPatternButton = 34, kArpNextPatternPopup = 42,
  kArpFlagBox0 = 50, kArpOffsetArrows = 51, kArpOffsetField = 52, kArpRangeModePopup = 53,
  kArpFlagBox3 = 54, kArpLearnButton = 55, kArpFlagBox4 = 59, kArpChainMarker = 100,
};
// Commands of the slot pop-up 31 besides the slots 1..8.
enum : int32_t {
  kArpImportPreset = 10, kArpSavePreset = 11, kArpClearPattern = 13, kArpRandomizeAll = 14,
  kArpRandomizeRows = 15, kArpShuffle = 16, kArpFill = 17, kArpRandomizeNoTones = 18, kArpCopyPattern = 19,
  kArpPastePattern = 20, kArpRotateBack = 22, kArpRotateForward = 23, kArpTransposeUp = 25,
  kArpTransposeDown = 26, kArpCaptureTrack = 28, kArpCaptureSelection = 29,
};
constexpr int32_t kArpPanelHeight = 170;

// The slot the panel edits and its current pattern.
uint8_t* CurrentArpSlot();
uint8_t* CurrentArpPattern();
int32_t SelectedArpSlot();
bool IsArpPanelShown();

// The window's commands 8..59 (value: a control's value; sub: the command of pop-up 31).
// -9874 for a command it does not take.
int32_t HandleKeyboardWindowCommand(WindowRef window, int32_t command, int32_t value);
// Selects slot 0..7 (made when missing), optionally bringing the window to the front.
void SelectArpSlot(int32_t slot, bool bringToFront);
// Makes pattern 0..7 of slot 0..7 the one it plays (and, for the current slot, the one the
// panel edits); nothing for a slot that does not exist.
void SelectArpPattern(int32_t slot, int32_t pattern);
// Shows or hides the panel, which switches the arpeggiator on or off.
void ShowArpPanel(bool on);
// The remote control's entry points: each sets its control and runs its command.
void SetArpPanelShown(bool on);
void SetArpModeControl(int32_t mode);
void SetArpNoteValueControl(int32_t index);
void SetArpStepCountControl(int32_t count);
// Swing (50 straight) and offset (percent of a step) of a pattern, shown in their fields.
void SetArpSwing(int32_t pattern, int32_t value);
void SetArpOffset(int32_t pattern, int32_t value);
// Controller 64 on or off on the keyboard's channel to every processor that plays the slot.
void SendArpHold(int32_t slot, bool on);
// All controls of the panel from the current pattern.
void ShowArpPatternInPanel();
// Realigns every slot to the song position with the engine held off.
void RestartArpSlots();
// The workspace of a new song: slot 0 alone, its first pattern cleared and given random rows.
void ResetArpSlots();
// The engine showed another pattern or step since the last call (the idle pass redraws).
bool TakeArpShownChange();
// The remote control learns the next controller message for a control of the panel: the
// box (kArpShowBox) toggles the panel, a pattern button selects its pattern in the selected
// slot. A control-click on them offers it (menu 195).
void ArmArpControlLearn(int32_t control);
// A control-click (global point) on a control of the keyboard window: true when the control is
// one the remote control can learn (its menu was offered), false for any other control.
bool ArpControlContextClick(ControlRef control, Point global);
// The panel's own control actions (the swing and offset arrows), at the window's making.
void InstallArpPanelControls(WindowRef window);
// Fills the hooks the engine and the track menu call.
void InstallArpPanelHooks();
