// What the jukebox's list and files ask of its window and player: gJukeboxWindowHooks. The
// jukebox window installs the entries (the instrument window its strips' refresh); an entry
// not installed does nothing or answers the
// neutral value named beside it, so the list works alone (tests, a list loaded before the
// window opens).
#pragma once

#include <cstdint>

struct JukeboxWindowHooks {
  bool (*isWindowOpen)() = nullptr;           // false
  bool (*shuffleOn)() = nullptr;              // the shuffle check box; false
  bool (*sortDescending)() = nullptr;         // the descending sort option; false
  void (*showSortColumn)(int32_t column) = nullptr;  // only that column's header button on
  void (*listChanged)() = nullptr;            // counts changed: scroll bar, menu and controls
  void (*currentRowChanged)() = nullptr;      // the window's menu and controls
  void (*redrawList)() = nullptr;
  void (*showTotalSeconds)(uint32_t seconds) = nullptr;  // the time item
  // Scrolls so that row shows; appended: the row was just added at the list's end.
  void (*scrollToRow)(int32_t row, bool appended) = nullptr;
  void (*closePlayers)() = nullptr;           // both players closed (the current entry went)
  // The transport controls and the play button follow the play state.
  void (*updateControls)() = nullptr;
  // The time display shows what its mode asks for now.
  void (*updateTimeDisplay)() = nullptr;
  // Runs one of the window's items (the end of the list runs item 3).
  void (*runItem)(int32_t item, int32_t argument) = nullptr;
  // The shift key is held.
  bool (*shiftKeyHeld)() = nullptr;
  // The jukebox's options word (gDrawPrefs) and its change; 0 and nothing.
  uint16_t (*options)() = nullptr;
  void (*setOptions)(uint16_t options) = nullptr;
  // The program's list font became font at size: a jukebox without a font of its own takes it.
  void (*listFontChanged)(int16_t font, int16_t size) = nullptr;
  // The font, size and face the jukebox's list draws with; false (nothing set) without the
  // window.
  bool (*listFont)(int16_t* font, int16_t* size, int16_t* face) = nullptr;
  // The instrument window's strips of the aux busses and the master drawn again (installed by
  // the instrument window, not the jukebox's): after the jukebox stopped.
  void (*refreshBusStrips)() = nullptr;
};

extern JukeboxWindowHooks gJukeboxWindowHooks;

bool IsJukeboxWindowOpen();
bool JukeboxShuffleOn();
bool JukeboxSortDescending();
void ShowJukeboxSortColumn(int32_t column);
void JukeboxListChanged();
void JukeboxCurrentRowChanged();
void RedrawJukeboxList();
void ShowJukeboxTotalSeconds(uint32_t seconds);
void ScrollToJukeboxRow(int32_t row, bool appended);
void ClosePlayersOfRemovedEntry();
void RefreshJukeboxControls();
void UpdateJukeboxTime();
void RunJukeboxItem(int32_t item, int32_t argument);
bool JukeboxShiftKeyHeld();
uint16_t JukeboxOptions();
void SetJukeboxOptions(uint16_t options);
void JukeboxListFontChanged(int16_t font, int16_t size);
bool GetJukeboxListFont(int16_t* font, int16_t* size, int16_t* face);
void RefreshJukeboxBusStrips();
