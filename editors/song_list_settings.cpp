/*
 * Edits the song list's settings: the pause, the show-total flag, the time mode and the play mode.
 * gSongListSettings is a reference into gWindowLayout, so every write lands in the window layout.
 * The dialog is filled from the settings and run modally, with checkbox and radio clicks handled
 * inside the loop, and the settings are stored back only on OK; each change marks the song
 * modified and invalidates the song list window.
 */
#include "editors/song_list_settings.h"

#include <algorithm>

#include "editors/song_list_layout.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_toolkit.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/windows/app_windows.h"
#include "song/model/song_context.h"

// A reference, not a copy: settings written here are the window layout's own.
SongListSettings& gSongListSettings = gWindowLayout.songList;

namespace {

constexpr int16_t kSettingsDialogId = 147;
constexpr int16_t kOkItem = 1, kCancelItem = 2;
constexpr int16_t kPauseItem = 3;
constexpr int16_t kTotalItem = 11;
constexpr int16_t kFirstModeItem = 12, kLastModeItem = 14;

void Changed() {
  SetSongModified();
  InvalAppWindowPort(&gSongListRecord);
}

void FillSettingsDialog() {
  SetDialogItemNumber(gSongListSettings.pause, kPauseItem);
  SetDialogCheckbox(kTotalItem, gSongListSettings.flags & kSongListShowTotal);
  // The radio items follow time-mode order, so mode 0 selects item 12 and mode 2 selects item 14.
  SelectRadioInGroup(kFirstModeItem, kLastModeItem, int16_t(kFirstModeItem + gSongListSettings.timeMode));
}

void StoreSettingsDialog() {
  // Clamped before the narrowing to uint8_t, so a typed 300 or -5 becomes the maximum or 0 rather
  // than wrapping.
  gSongListSettings.pause = uint8_t(std::clamp<int32_t>(GetDialogItemNumber(kPauseItem), 0, kSongListMaxPause));
  if (GetDialogControlValue(kTotalItem)) gSongListSettings.flags |= kSongListShowTotal;
  else gSongListSettings.flags &= uint8_t(~kSongListShowTotal);
  // The selected item's index from the first radio item, over kSongListTimeModes items, is the
  // mode.
  gSongListSettings.timeMode = uint8_t(GetSelectedRadioIndex(kFirstModeItem, kSongListTimeModes));
}

}  // namespace

void ToggleSongListPlayMode(int16_t button) {
  uint8_t& mode = gSongListSettings.playMode;
  // The two buttons exclude each other: the state button switches between chain-once and single,
  // and the other button switches between chain-loop and single. Pressing one while the other mode
  // is on moves straight to its own mode.
  if (button == kSongListStateButton) mode = mode == kSongListChainOnce ? kSongListSingle : kSongListChainOnce;
  else mode = mode == kSongListChainLoop ? kSongListSingle : kSongListChainLoop;
  Changed();
}

void CycleSongListTimeMode() {
  // Steps to the next mode and wraps back to 0 after the last one.
  gSongListSettings.timeMode = uint8_t((gSongListSettings.timeMode + 1) % kSongListTimeModes);
  Changed();
}

bool EditSongListSettings() {
  if (!OpenDialogById(kSettingsDialogId)) return false;
  FillSettingsDialog();
  ShowCurrentDialog();
  // The pause text is selected, so typing replaces it.
  SelectDialogItemAllText(kPauseItem);
  bool ok = false;
  for (;;) {
    int16_t item = RunModalDialog();
    if (item == kOkItem) {
      StoreSettingsDialog();
      ok = true;
    }
    // Item 0 ends the loop like Cancel. On OK the settings were stored just above, before the loop
    // breaks.
    if (item == kOkItem || item == kCancelItem || item == 0) break;
    if (item == kTotalItem) ToggleDialogControl(kTotalItem);
    else if (item >= kFirstModeItem && item <= kLastModeItem) SelectRadioInGroup(kFirstModeItem, kLastModeItem, item);
  }
  CloseCurrentDialog();
  // Only an accepted dialog marks the song modified; Cancel leaves it untouched.
  if (ok) Changed();
  return ok;
}
