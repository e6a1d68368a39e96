/*
 * Holds the menu-driven option switches as globals and applies menu picks to them.
 * HandleOptionToggleItem maps each option item to a flip of its byte in gOptionBytes, or of
 * another global, plus whatever redraw or side effect that option needs. HandleViewOptionsMenu
 * routes through it and then redraws the main editor after every item. HandleEditorDisplayMenu
 * writes the display values of menus 70, 72, 79 and 87 directly. Other code reads the options from
 * these variables.
 */
#include "application/menus/option_toggles.h"

#include "media/background_jobs.h"
#include "sequencer/midi/coremidi_driver.h"
#include "sequencer/transport/transport_tempo.h"
#include "application/app/idle_tasks.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/windows/app_windows.h"
#include "song/instruments/processor_chain_hooks.h"
#include "song/prefs/startup_settings.h"
#include "editors/video_window.h"

uint8_t gOptionBytes[kOptionToggleItems + 1] = {};
uint16_t gViewOptionWord = 0;
uint8_t gOptionCopyByte = 0;
uint16_t gChosenValue = 0;
uint16_t gActiveValue = 0;
uint8_t gEditorDisplayMode = 0;
uint8_t gEditorDisplayFlag = 0;
uint8_t gValueMenuFlag = 0;
uint8_t gDisplayChoiceByte = 0;
uint8_t gRefreshModeByte = 0;
uint8_t gRefreshFlagByte = 0;

namespace {

constexpr uint16_t kViewItem13Bit = 0x100;
constexpr uint16_t kViewItem8Bit = 0x200;
constexpr uint8_t kClockOptionToggled = 0x01;

void Redraw(int16_t kind) { RedrawAppWindowOfKind(kind); }

void RedrawListWindows() {
  for (int16_t kind : {kMainEditorWindowKind, kEventListKind, kConductorListKind, kMarkerListKind}) Redraw(kind);
}

// XOR flips only the given bits and leaves the item's other bits as they were; item 7 flips 0x80
// and item 9 flips 0x20.
void ToggleBits(int16_t item, uint8_t bits) { gOptionBytes[item] ^= bits; }

// A value word switched off keeps its value in the saved copy.
void ToggleActiveValue() { gActiveValue = gActiveValue ? 0 : gChosenValue; }

// Real-time processing (MIDI thru) on or off: the processors start afresh and are bound
// again to the tracks they serve.
void ToggleRealtimeProcessing() {
  // Bit 0 is the on/off switch; the other bits of the settings are left alone.
  gRealtimeProcessorSettings ^= 1;
  ResetRealtimeProcessors();
  ResetNodeList();
  // The info panel window is redrawn after the processors and node list are reset.
  RedrawAppWindowOfKind(kInfoPanelWindowKind);
}

// Waveform overviews off: the jobs still running finish first.
void ToggleOverviews() {
  ToggleBits(21, 1);
  // Only switching off waits for the overview thread; switching on returns at once.
  if (!(gOptionBytes[21] & 1)) WaitForOverviewThread();
}

}  // namespace

void HandleOptionToggleItem(int16_t item) {
  // The range check keeps the switch below and every gOptionBytes index within 1..24.
  if (item < 1 || item > kOptionToggleItems) return;
  switch (item) {
    case 1: ToggleBits(1, 1); RedrawListWindows(); break;
    // These four items are plain one-bit flips with no redraw of their own.
    case 4: case 13: case 18: case 20: ToggleBits(item, 1); break;
    case 21: ToggleOverviews(); break;
    case 14: gClockOptionByte ^= kClockOptionToggled; break;
    case 15: gMidiPrefs ^= kMidiPrefOptionToggled; break;
    case 10: ToggleRealtimeProcessing(); break;
    // The copy is taken after the flip, so it holds byte 5's new value.
    case 5: ToggleBits(5, 1); gOptionCopyByte = gOptionBytes[5]; break;
    case 7: ToggleBits(7, 0x80); break;
    case 8: gViewOptionWord ^= kViewItem8Bit; break;
    case 9: ToggleBits(9, 0x20); break;
    // Item 19 invalidates only the track window.
    case 19: ToggleBits(19, 1); InvalAppWindowPort(GetWindowForKind(kTrackWindowKind)); break;
    case 24: ToggleActiveValue(); break;
    case 12: ToggleVideoWindow(); break;
    default: break;  // 6, 11, 16: commands of the editors
  }
}

void HandleViewOptionsMenu(int16_t item) {
  // Item 13 here flips its own bit in the view word, not option item 13; every other item, 24
  // included, reaches the option toggles, where 24 runs ToggleActiveValue.
  if (item == 13) gViewOptionWord ^= kViewItem13Bit;
  else HandleOptionToggleItem(item);
  // The redraw follows every item, even one the toggles ignore.
  InvalAppWindowPort(GetWindowForKind(kMainEditorWindowKind));
}

void HandleEditorDisplayMenu(int16_t menuId, int16_t item) {
  switch (menuId) {
    case 70:
      // Items 1..4 become modes 0..3, e.g. item 3 gives mode 2. Items 5 and above 6 change nothing
      // but still cause the redraw.
      if (item >= 1 && item <= 4) gEditorDisplayMode = uint8_t(item - 1);
      else if (item == 6) gEditorDisplayFlag ^= 1;
      InvalAppWindowPort(GetWindowForKind(kMainEditorWindowKind));
      break;
    case 72:
      if (item == 4) {
        gValueMenuFlag ^= 1;
        break;
      }
      // Every item other than 4 is stored as the value itself. While the value is active,
      // gActiveValue follows it at once; while it is off, only the chosen value changes, and
      // ToggleActiveValue brings it back later.
      gChosenValue = uint16_t(item);
      if (gActiveValue) gActiveValue = gChosenValue;
      break;
    // Item n stores n-1; e.g. item 1 gives 0.
    case 79: gDisplayChoiceByte = uint8_t(item - 1); break;
    case 87:
      // Items 1..3 become refresh modes 0..2, and item 5 flips the flag; there is no redraw for
      // this menu.
      if (item >= 1 && item <= 3) gRefreshModeByte = uint8_t(item - 1);
      else if (item == 5) gRefreshFlagByte ^= 1;
      break;
    default: break;
  }
}
