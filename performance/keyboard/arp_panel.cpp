/*
 * Runs the arpeggiator panel of the keyboard window: it keeps the selected slot index, a
 * one-pattern clipboard and an atomic flag that the engine's hooks raise. Window commands enter
 * through HandleKeyboardWindowCommand, which snapshots the current slot's pattern area, runs
 * RunKeyboardWindowCommand, and marks the song modified only when those bytes changed within the
 * same slot. Most commands write the current pattern's bytes, then either ask the slot's state to
 * restart or realign every slot with the clock held, and end in ShowArpPatternInPanel, which
 * reloads every control, the title and the grid. Showing or hiding the panel also sets
 * gArpeggiatorSwitch and resizes the window.
 */
#include "performance/keyboard/arp_panel.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "editors/lanes/modifier_keys.h"
#include "editors/tracklist/track_menu_hooks.h"
#include "performance/keyboard/arp_grid.h"
#include "performance/keyboard/arp_patterns.h"
#include "performance/keyboard/arp_presets.h"
#include "performance/keyboard/arp_runs.h"
#include "performance/keyboard/keyboard_play.h"
#include "performance/keyboard/keyboard_window.h"
#include "performance/remote/remote_assignments.h"
#include "performance/remote/remote_files.h"
#include "performance/remote/remote_matching.h"
#include "platform/menus/menus.h"
#include "platform/controls/controls.h"
#include "platform/memory/byte_order.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/arpeggiator/arp_engine.h"
#include "sequencer/midi/arpeggiator/arp_input.h"
#include "sequencer/midi/arpeggiator/arp_slots.h"
#include "sequencer/midi/realtime_processors.h"
#include "song/model/song_context.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"

namespace {

// Returned for a command this panel does not take; the header documents the same -9874.
constexpr int32_t kNotHandled = -9874;
// Window height with the panel hidden; ShowArpPanel adds kArpPanelHeight when shown (140 + 170 =
// 310).
constexpr int32_t kKeysHeight = 140;
// Items 1..8 of pop-up 31 select slots 0..7; the pattern commands start above them.
constexpr int32_t kSlotItems = 8;

// Zero-based and may name a slot that does not exist; CurrentArpSlot then falls back to slot 0.
int32_t gCurrentSlotIndex = 0;
// Holds one whole pattern; gClipboardFull enables Paste Pattern and lets PasteClipboard run.
uint8_t gPatternClipboard[kArpPatternBytes] = {};
bool gClipboardFull = false;
// Atomic because the engine's hooks store into it while the idle pass clears it through
// TakeArpShownChange.
std::atomic<uint8_t> gArpShownChanged{0};

WindowRef Window() { return KeyboardWindow(); }
// Slot 0 also carries panel-wide bytes: whether the panel is shown and which slot is selected.
uint8_t* FirstSlot() { return gArpSlots[0]; }
ArpState* CurrentState() { return ArpStateOf(CurrentArpSlot()); }
int32_t CurrentPatternIndex() { return CurrentArpSlot()[kArpCurrentPattern] & (kArpMaxPatterns - 1); }

// No-op while the keyboard window does not exist, so the setters below can run without a window.
void SetValue(int32_t id, int32_t value) {
  if (Window()) SetDialogViewValue(Window(), id, value);
}

// The slot menu (pop-up 31): the selected slot checked; Paste Pattern offered once a pattern
// was copied.
void MarkSlotMenu(WindowRef w) {
  ControlRef popup = nullptr;
  if (FindDialogView(w, kArpSlotPopup, &popup) != noErr || !popup) return;
  MenuRef menu = GetControlPopupMenuHandle(popup);
  if (!menu) return;
  // Menu items are 1-based, so slot index 2 checks item 3.
  for (int32_t item = 1; item <= kSlotItems; ++item) CheckMenuItem(menu, MenuItemIndex(item), item == gCurrentSlotIndex + 1);
  if (gClipboardFull) EnableMenuItem(menu, MenuItemIndex(kArpPastePattern));
  else DisableMenuItem(menu, MenuItemIndex(kArpPastePattern));
}

// The key area is redrawn too, since it shows arpeggiator state beside the grid.
void RedrawGrid() {
  if (Window()) RedrawDialogView(Window(), kArpGrid);
  RedrawKeyArea();
}

// The title up to its first '-', then "-" and the pattern's name when it has one.
void RetitleWindow() {
  WindowRef w = Window();
  if (!w) return;
  Str255 title;
  GetWTitle(w, title);
  // Pascal string: title[0] is the length. The loop stops at the first '-', so "Keys-Old" keeps
  // "Keys" and a title without '-' is kept whole.
  uint8_t n = 0;
  while (n < title[0] && title[n + 1] != '-') ++n;
  title[0] = n;
  const char* name = reinterpret_cast<const char*>(CurrentArpPattern() + kArpPatternName);
  // strnlen caps the read at the name field, so a name that fills it without a terminator cannot
  // run past it.
  size_t length = strnlen(name, kArpPatternNameBytes - 1);
  // The name is appended only when "-" and the name still fit the 255-byte Pascal string;
  // otherwise the title stays cut at the '-'.
  if (length > 0 && title[0] + 1 + length <= 255) {
    title[++title[0]] = '-';
    std::memcpy(title + 1 + title[0], name, length);
    title[0] = uint8_t(title[0] + length);
  }
  SetWTitle(w, title);
}

// A change of the pattern's steps or timing: the engine takes it at its next step.
void RequestRestart(uint32_t level) { ArpRequest(CurrentState(), level); }

void SetFlagBit(uint8_t* pattern, uint8_t bit, bool on) {
  pattern[kArpFlags] = uint8_t(on ? pattern[kArpFlags] | bit : pattern[kArpFlags] & ~bit);
}

void SetHold(bool on) {
  uint8_t* slot = CurrentArpSlot();
  // The latch bit goes into every pattern of the slot, so whichever pattern plays keeps the hold;
  // the panel reads it from pattern 0.
  for (int32_t p = 0; p < kArpMaxPatterns; ++p) SetFlagBit(ArpPattern(slot, p), kArpLatch, on);
  SendArpHold(ArpSlotIndex(slot), on);
  RestartArpSlots();
}

void SelectSlotCommand(int32_t slotIndex) {
  uint8_t* slot = NewArpSlot(slotIndex);
  // NewArpSlot returns the slot at that index, making it when missing.
  if (!slot) return;  // no memory for a new slot: nothing changes
  gCurrentSlotIndex = slotIndex;
  // The selection is kept in slot 0's header so it is stored with the slots.
  FirstSlot()[kArpSelectedSlotByte] = uint8_t(slotIndex);
  EnsureArpPatterns(slot, CurrentPatternIndex());
  gKeyboardOctaveChanged = 1;
}

void PasteClipboard() {
  if (!gClipboardFull) return;
  // Overwrites every byte of the current pattern, its name included.
  std::memcpy(CurrentArpPattern(), gPatternClipboard, kArpPatternBytes);
  RestartArpSlots();
}

void TransposeCommand(int32_t direction) {
  int32_t by = IsOptionKeyDown() ? ArpGridScaleSize(CurrentArpPattern()) : 1;  // Option: an octave of its scale
  TransposeArpSteps(CurrentArpPattern(), direction * by);
}

// The commands of pop-up 31: slots 1..8 and the pattern commands.
void RunSlotCommand(int32_t command) {
  // Taken before the switch; the slot-selecting default case does not use it.
  uint8_t* pattern = CurrentArpPattern();
  switch (command) {
    case kArpImportPreset: ImportArpPresetFile(); break;
    case kArpSavePreset: SaveArpPreset(); break;
    case kArpClearPattern: ClearArpPattern(CurrentArpSlot(), CurrentPatternIndex()); RestartArpSlots(); break;
    // Only Randomize All realigns the slots; the row-only randomizations leave timing as it was.
    case kArpRandomizeAll: RandomizeArpPattern(pattern, command); RestartArpSlots(); break;
    case kArpRandomizeRows:
    case kArpRandomizeNoTones: RandomizeArpPattern(pattern, command); break;
    case kArpShuffle: ShuffleArpSteps(pattern); break;
    case kArpFill: FillArpSteps(pattern); break;
    case kArpCopyPattern:
      std::memcpy(gPatternClipboard, pattern, kArpPatternBytes);
      gClipboardFull = true;
      break;
    case kArpPastePattern: PasteClipboard(); break;
    case kArpRotateBack: RotateArpSteps(pattern, -1); break;
    case kArpRotateForward: RotateArpSteps(pattern, 1); break;
    case kArpTransposeUp: TransposeCommand(1); break;
    case kArpTransposeDown: TransposeCommand(-1); break;
    case kArpCaptureTrack: CaptureArpPattern(false); break;
    case kArpCaptureSelection: CaptureArpPattern(true); break;
    default:
      // Values 1..8 select slot index 0..7; any other unknown value is ignored.
      if (command >= 1 && command <= kSlotItems) SelectSlotCommand(command - 1);
      break;
  }
  RebuildArpSlotRuns(CurrentArpSlot());  // steps moved, cleared or read in take their runs along
  ShowArpPatternInPanel();
}

void NextPatternCommand(int32_t value) {
  uint8_t* slot = CurrentArpSlot();
  // The pop-up is 1-based; value 5 targets pattern index 4, clamped into the slot's patterns.
  int32_t target = std::clamp(value - 1, 0, kArpMaxPatterns - 1);
  int32_t current = CurrentPatternIndex();
  // Makes sure the patterns up to the higher of the two indices exist.
  EnsureArpPatterns(slot, std::max(target, current));
  // Zero means no next pattern: choosing the current pattern clears the chain, any other choice
  // stores the 1-based value.
  ArpPattern(slot, current)[kArpNextPattern] = uint8_t(target == current ? 0 : value);
  slot[kArpCurrentPattern] = uint8_t(current);
  RestartArpSlots();
}

void LearnCommand() {
  uint8_t* slot = CurrentArpSlot();
  ArpState* st = CurrentState();
  // A missing state counts as not learning, so the button then starts learning.
  bool learning = st && st->learning.load() != 0;
  ArpLearnKeyRange(slot, !learning);
  RedrawKeyArea();
}

// The arrows of the swing (32) and the offset (51) step their pattern's value; Option sets
// the neutral value.
void ArpArrowAction(ControlRef control, ControlPartCode part) {
  ControlID id{};
  GetControlID(control, &id);
  // Clicks outside the two arrow parts change nothing.
  int32_t step = part == kControlUpButtonPart ? 1 : part == kControlDownButtonPart ? -1 : 0;
  if (step == 0) return;
  uint8_t* pattern = CurrentArpPattern();
  bool neutral = IsOptionKeyDown();
  // SetArpSwing clamps to 0..99, so stepping past either end stays there.
  if (id.id == kArpSwingArrows) SetArpSwing(CurrentPatternIndex(), neutral ? kArpStraightSwing : pattern[kArpSwing] + step);
  // The gate byte holds the signed offset; it is read as int8_t before stepping and SetArpOffset
  // clamps to -50..50.
  if (id.id == kArpOffsetArrows) SetArpOffset(CurrentPatternIndex(), neutral ? 0 : int8_t(pattern[kArpGate]) + step);
}

// Menu 195, the contextual menu of the pattern buttons and the panel's box: its item lets the
// next controller message run the control (a new record of the live-play list).
constexpr int16_t kArpRemoteMenuId = 195;
constexpr unsigned char kLearnRemoteText[] = "\034Assign to Next MIDI Message";

bool ChooseRemoteLearn(Point global) {
  // The temporary menu is inserted as hierarchical so PopUpMenuSelect can show it, then deleted
  // and disposed before returning.
  MenuRef menu = NewMenu(kArpRemoteMenuId, reinterpret_cast<const unsigned char*>("\0"));
  if (!menu) return false;
  AppendMenuItemTextLiteral(menu, kLearnRemoteText);
  InsertMenu(menu, hierMenu);
  int32_t chosen = PopUpMenuSelect(menu, global.v, global.h, 0);
  DeleteMenu(kArpRemoteMenuId);
  DisposeMenu(menu);
  // PopUpMenuSelect packs the menu id in the high 16 bits and the item in the low; a dismissed
  // menu yields neither, so only item 1 of this menu counts.
  return (chosen >> 16) == kArpRemoteMenuId && (chosen & 0xFFFF) == 1;
}

void InstallArrowActions(WindowRef w) {
  for (int32_t id : {int32_t(kArpSwingArrows), int32_t(kArpOffsetArrows)}) {
    ControlRef arrows = nullptr;
    // ArpArrowAction then runs while the arrows are tracked, not only on release.
    if (FindDialogView(w, id, &arrows) == noErr && arrows) SetControlAction(arrows, ArpArrowAction);
  }
}

}  // namespace

// Falls back to slot 0 when the selected slot was never made or was disposed.
uint8_t* CurrentArpSlot() {
  uint8_t* slot = ArpSlotAt(gCurrentSlotIndex);
  return slot ? slot : FirstSlot();
}

uint8_t* CurrentArpPattern() {
  uint8_t* slot = CurrentArpSlot();
  return ArpPattern(slot, slot[kArpCurrentPattern]);
}

int32_t SelectedArpSlot() { return gCurrentSlotIndex; }

bool IsArpPanelShown() { return FirstSlot()[kArpPanelShownByte] != 0; }

void RestartArpSlots() {
  // The clock is held while every slot realigns to the current song tick, so the engine does not
  // step in between.
  HoldClock(true);
  ArpRestartAll(gTransportClock.songTick);
  HoldClock(false);
}

void SendArpHold(int32_t slot, bool on) {
  // Indices outside the slot range send nothing.
  if (slot < 0 || slot >= kArpSlotCount) return;
  // Controller 64 on the keyboard's channel, value 127 for on and 0 for off, stamped with the
  // current song tick.
  RingMessage pedal{gTransportClock.songTick, uint8_t(0xB0 | gKeyboardChannel), 64, uint8_t(on ? 127 : 0), 0, 0, 0};
  for (RealtimeProcessor* p = gRealtimeProcessors; p; p = p->next)
    if (StateOf(p)->arpSlot == slot && (StateOf(p)->flags & kProcessorLive)) ProcessLiveInput(p, &pedal);
}

void ShowArpPanel(bool on) {
  // The shown byte and the pattern set are updated before the engine is switched, whether or not a
  // window exists.
  FirstSlot()[kArpPanelShownByte] = on ? 1 : 0;
  EnsureArpPatterns(CurrentArpSlot(), CurrentPatternIndex());
  if (on) {
    RestartArpSlots();
    gArpeggiatorSwitch = 1;
    WakeIdleClock();
  } else {
    gArpeggiatorSwitch = 0;
    ArpStopAll();
    for (int32_t k = 0; k < kArpSlotCount; ++k)
      if (gArpSlots[k] && (ArpPattern(gArpSlots[k], 0)[kArpFlags] & kArpLatch)) SendArpHold(k, false);
  }
  WindowRef w = Window();
  if (!w) return;
  // The first argument names the views to show, the second those to hide.
  on ? ShowHideDialogViews(w, kArpPanelView, 0) : ShowHideDialogViews(w, 0, kArpPanelView);
  Rect bounds;
  GetWindowPortBounds(w, &bounds);
  SizeWindow(w, int16_t(bounds.right - bounds.left), int16_t(kKeysHeight + (on ? kArpPanelHeight : 0)), true);
  SetValue(kArpShowBox, on ? 1 : 0);
  ShowArpPatternInPanel();
}

void SetArpPanelShown(bool on) {
  // Does nothing without a window or when the panel is already in the requested state.
  if (!Window() || on == IsArpPanelShown()) return;
  ShowArpPanel(on);
}

void SetArpModeControl(int32_t mode) {
  // Each remote setter turns its 0-based value into the pop-up's 1-based one and goes through
  // HandleKeyboardWindowCommand, so the song is marked as for a click; out-of-range values are
  // ignored.
  if (Window() && mode >= 0 && mode <= 6) HandleKeyboardWindowCommand(Window(), kArpModePopup, mode + 1);
}

void SetArpNoteValueControl(int32_t index) {
  if (Window() && index >= 0 && index < kArpNoteValueItems) HandleKeyboardWindowCommand(Window(), kArpNoteValuePopup, index + 1);
}

void SetArpStepCountControl(int32_t count) {
  if (Window() && count >= 1 && count <= kArpMaxSteps) HandleKeyboardWindowCommand(Window(), kArpStepCountPopup, count);
}

void SetArpSwing(int32_t pattern, int32_t value) {
  uint8_t* p = ArpPattern(CurrentArpSlot(), pattern);
  const uint8_t swing = uint8_t(std::clamp(value, 0, 99));
  // The song is marked only when the byte changes, but the slots are realigned every time.
  if (p[kArpSwing] != swing) SetSongModified();
  p[kArpSwing] = swing;
  if (Window()) SetDialogNumber(Window(), p[kArpSwing], kArpSwingField);
  RestartArpSlots();
}

void SetArpOffset(int32_t pattern, int32_t value) {
  uint8_t* p = ArpPattern(CurrentArpSlot(), pattern);
  // The signed offset is stored in the unsigned byte: -10 becomes 246 and is read back as -10
  // through int8_t.
  const uint8_t offset = uint8_t(int8_t(std::clamp(value, -50, 50)));
  if (p[kArpGate] != offset) SetSongModified();
  p[kArpGate] = offset;
  if (Window()) SetDialogNumber(Window(), int8_t(p[kArpGate]), kArpOffsetField);
  RestartArpSlots();
}

void SelectArpPattern(int32_t slotIndex, int32_t pattern) {
  uint8_t* slot = ArpSlotAt(slotIndex);
  if (!slot) return;
  pattern = std::clamp(pattern, 0, kArpMaxPatterns - 1);
  EnsureArpPatterns(slot, pattern);
  slot[kArpCurrentPattern] = uint8_t(pattern);
  // The chain start is recomputed for the new pattern before the slots realign.
  slot[kArpChainStart] = uint8_t(GetArpChainStart(slot, pattern));
  RestartArpSlots();
  // Selecting in another slot changes only its playback, not the window.
  if (slot != CurrentArpSlot()) return;
  FitKeyboardWindowToSteps(ArpPattern(slot, pattern)[kArpStepCount]);
  ShowArpPatternInPanel();
}

void SelectArpSlot(int32_t slot, bool bringToFront) {
  WindowRef w = Window();
  if (!w || slot < 0 || slot >= kArpSlotCount) return;
  if (bringToFront) SelectWindow(w);
  // Goes through the slot pop-up's command, value slot + 1, which reaches SelectSlotCommand and
  // marks the song as a click would.
  HandleKeyboardWindowCommand(w, kArpSlotPopup, slot + 1);
  RestartArpSlots();
}

void ShowArpPatternInPanel() {
  WindowRef w = Window();
  if (!w) return;
  uint8_t* slot = CurrentArpSlot();
  uint8_t* p = CurrentArpPattern();
  SetValue(kArpShowBox, IsArpPanelShown() ? 1 : 0);
  SetValue(kArpSlotPopup, gCurrentSlotIndex + 1);
  MarkSlotMenu(w);
  SetValue(kArpModePopup, p[kArpMode] + 1);
  // Pop-up values are 1-based; the choice is capped at its third item.
  SetValue(kArpChoicePopup, std::min<int32_t>(p[kArpPopupChoice], 2) + 1);
  // An unknown note value code (item below 0) shows as the first item.
  SetValue(kArpNoteValuePopup, std::max(ArpNoteValueItem(p[kArpNoteValue]), 0) + 1);
  SetValue(kArpStepCountPopup, std::max<int32_t>(p[kArpStepCount], 1));
  // Hold is shown from pattern 0, where SetHold also writes it.
  SetValue(kArpHoldBox, ArpPattern(slot, 0)[kArpFlags] & kArpLatch ? 1 : 0);
  SetValue(kArpSwingArrows, p[kArpSwing]);
  SetDialogNumber(w, p[kArpSwing], kArpSwingField);
  SetValue(kArpOffsetArrows, int8_t(p[kArpGate]));
  SetDialogNumber(w, int8_t(p[kArpGate]), kArpOffsetField);
  int32_t next = p[kArpNextPattern];
  // With no next pattern the pop-up shows the current pattern's own number.
  SetValue(kArpNextPatternPopup, next ? next : CurrentPatternIndex() + 1);
  SetValue(kArpFlagBox0, p[kArpFlags] & kArpRestartOnStep ? 1 : 0);
  SetValue(kArpFlagBox3, p[kArpFlags] & kArpScaleTable ? 1 : 0);
  SetValue(kArpFlagBox4, p[kArpFlags] & kArpSwingMirror ? 1 : 0);
  SetValue(kArpRangeModePopup, std::min<int32_t>(p[kArpRangeMode], 3) + 1);
  RetitleWindow();
  RedrawGrid();
}

namespace {

// The current slot's patterns as a command found them: the song keeps them, so a command that
// changed a byte of them marks the song; a choice that left every byte as it was, or that moved
// to another slot, does not. The slot's header is left out: the engine writes its step, direction
// and run bytes there while it plays, and which pattern or slot is shown is no change.
constexpr int32_t kArpPatternAreaBytes = kArpSlotBytes - kArpSlotHeaderBytes;

struct SlotBefore {
  int32_t index;
  // A full copy of the pattern area, taken on the stack for each window command.
  uint8_t patterns[kArpPatternAreaBytes];
};

void TakeSlotBefore(SlotBefore* before) {
  // The index is kept so a command that switches slots does not compare one slot's bytes with
  // another's.
  before->index = gCurrentSlotIndex;
  std::memcpy(before->patterns, CurrentArpSlot() + kArpSlotHeaderBytes, kArpPatternAreaBytes);
}

void MarkSongIfSlotChanged(const SlotBefore& before) {
  if (before.index == gCurrentSlotIndex &&
      std::memcmp(before.patterns, CurrentArpSlot() + kArpSlotHeaderBytes, kArpPatternAreaBytes) != 0)
    SetSongModified();
}

int32_t RunKeyboardWindowCommand(int32_t command, int32_t value) {
  uint8_t* pattern = CurrentArpPattern();
  switch (command) {
    case kArpShowBox: ShowArpPanel(value != 0); return 0;
    case kArpModePopup: SetArpMode(pattern, value - 1); RequestRestart(3); break;
    case kArpChoicePopup:
      pattern[kArpPopupChoice] = uint8_t(std::clamp(value - 1, 0, 2));
      // With a nonzero offset the stronger level 3 is asked for; otherwise level 2.
      RequestRestart(pattern[kArpGate] ? 3 : 2);
      break;
    case kArpNoteValuePopup:
      SetArpNoteValue(pattern, kArpNoteValueCodes[std::clamp(value - 1, 0, kArpNoteValueItems - 1)]);
      RestartArpSlots();
      break;
    case kArpStepCountPopup:
      // Clamped to 1..kArpMaxSteps before the window is fitted to the new step count.
      pattern[kArpStepCount] = uint8_t(std::clamp(value, 1, kArpMaxSteps));
      SetSongModified();
      FitKeyboardWindowToSteps(pattern[kArpStepCount]);
      break;
    case kArpHoldBox: SetHold(value != 0); break;
    case kArpSlotPopup: RunSlotCommand(value); return 0;
    case kArpNextPatternPopup: NextPatternCommand(value); break;
    case kArpFlagBox0: SetFlagBit(pattern, kArpRestartOnStep, value != 0); break;
    case kArpFlagBox3: SetFlagBit(pattern, kArpScaleTable, value != 0); break;
    case kArpFlagBox4: SetFlagBit(pattern, kArpSwingMirror, value != 0); break;
    case kArpRangeModePopup:
      pattern[kArpRangeMode] = uint8_t(std::clamp(value - 1, 0, 3));
      SetSongModified();
      // Range mode 0 (item 1) marks the song without realigning the slots.
      if (value != 1) RestartArpSlots();
      break;
    case kArpLearnButton: LearnCommand(); break;
    default:
      // One button per pattern from kArpFirstPatternButton; a click selects that pattern in the
      // current slot.
      if (command >= kArpFirstPatternButton && command < kArpFirstPatternButton + kArpMaxPatterns) {
        SelectArpPattern(ArpSlotIndex(CurrentArpSlot()), command - kArpFirstPatternButton);
        return 0;
      }
      // Unknown commands return without redrawing the panel.
      return kNotHandled;
  }
  // Commands that returned 0 earlier refresh the panel themselves: ShowArpPanel and RunSlotCommand
  // call ShowArpPatternInPanel, as does SelectArpPattern for the current slot.
  ShowArpPatternInPanel();
  return 0;
}

}  // namespace

int32_t HandleKeyboardWindowCommand(WindowRef, int32_t command, int32_t value) {
  SlotBefore before;
  TakeSlotBefore(&before);
  int32_t result = RunKeyboardWindowCommand(command, value);
  MarkSongIfSlotChanged(before);
  return result;
}

void ResetArpSlots() {
  // Slots are disposed and slot 0's runs and scales cleared under the clock lock; the returned
  // lock value goes back to UnlockClock.
  int32_t lock = TryLockClock(kClockOwnerHolder);
  for (int32_t k = 1; k < kArpSlotCount; ++k) DisposeArpSlot(k);
  ClearArpStepRuns(0);
  for (int32_t p = 0; p < kArpMaxPatterns; ++p) SetArpPatternScale(0, p, nullptr);
  UnlockClock(lock);
  gCurrentSlotIndex = 0;
  SetLiveRemoteList(nullptr, 0);  // the assignments kept with the presets go with the slots
  uint8_t* slot = FirstSlot();
  // The count is written big-endian; without a window slot 0 is left with zero patterns.
  WriteU32BE(slot + kArpPatternCount, 0);
  slot[kArpCurrentPattern] = 0;
  if (!Window()) return;
  ClearArpPattern(slot, 0);
  // With a window, pattern 0 is cleared, counted, and given random rows without tones before slot
  // 0 is selected.
  WriteU32BE(slot + kArpPatternCount, 1);
  RandomizeArpPattern(ArpPattern(slot, 0), kArpRandomizeNoTones);
  SelectArpSlot(0, false);
}

// exchange reads and clears in one step, so a store made between a separate read and clear would
// not be lost.
bool TakeArpShownChange() { return gArpShownChanged.exchange(0) != 0; }

void InstallArpPanelControls(WindowRef window) { InstallArrowActions(window); }

bool ArpControlContextClick(ControlRef control, Point global) {
  ControlID id{};
  if (!control || GetControlOwner(control) != Window() || GetControlID(control, &id) != noErr) return false;
  int32_t which = int32_t(id.id);
  bool learnable = which == kArpShowBox || (which >= kArpFirstPatternButton && which < kArpFirstPatternButton + kArpMaxPatterns);
  // Other controls return false so the caller can handle the click itself.
  if (!learnable) return false;
  if (ChooseRemoteLearn(global)) ArmArpControlLearn(which);
  // True even when the menu was dismissed, since the menu was offered.
  return true;
}

void ArmArpControlLearn(int32_t control) {
  if (control == kArpShowBox) {
    ArmRemoteLearn(uint8_t(0x80 | 76), 0, 1, kRemoteLiveList, 0);  // the box toggles
    return;
  }
  int32_t pattern = control - kArpFirstPatternButton + 1;
  if (pattern < 1 || pattern > kArpMaxPatterns) return;
  // The pattern number, 1-based, goes in both value arguments, together with the slot selected
  // when the learn was armed.
  ArmRemoteLearn(81, pattern, pattern, kRemoteLiveList, uint32_t(SelectedArpSlot()));
}

void InstallArpPanelHooks() {
  gTrackMenuHooks.selectArpSlot = SelectArpSlot;
  // The clock task only marks the change; the idle pass draws it.
  gArpWindowHooks.showPattern = [](int32_t, int32_t) { gArpShownChanged.store(1); };
  gArpWindowHooks.showKeys = [](int32_t) { gArpShownChanged.store(1); };
  // Unlike the other two hooks, this one updates the swing arrows and field at once, and does
  // nothing without a window.
  gArpWindowHooks.showSwing = [] {
    if (!Window()) return;
    SetValue(kArpSwingArrows, CurrentArpPattern()[kArpSwing]);
    SetDialogNumber(Window(), CurrentArpPattern()[kArpSwing], kArpSwingField);
  };
}
