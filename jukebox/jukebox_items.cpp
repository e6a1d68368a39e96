// HandleJukeboxDialogItem: what the jukebox window's items, keys, menus and the play-list task
// do.
#include <algorithm>
#include <cstring>

#include "base/error_report.h"
#include "base/event_records.h"
#include "jukebox/jukebox_clicks.h"
#include "jukebox/jukebox_drags.h"
#include "jukebox/jukebox_list_display.h"
#include "jukebox/jukebox_settings.h"
#include "jukebox/jukebox_window.h"
#include "jukebox/jukebox_window_items.h"
#include "media/jukebox/jukebox_list.h"
#include "media/jukebox/jukebox_order.h"
#include "media/jukebox/jukebox_player.h"
#include "platform/controls/controls.h"
#include "platform/windows/windows.h"
#include "sequencer/clock/sequencer_clock.h"
#include "song_dialogs/file_dialogs.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/context_help.h"

namespace {

constexpr uint16_t kDescendingSort = 0x800;
constexpr uint16_t kFitColumns = 0x4000;
constexpr uint16_t kHighlightPlayingRow = 0x40;
constexpr uint16_t kFolderOption = 0x8000;
constexpr int16_t kChooseFolderKind = 0;
constexpr int32_t kFirstPresetItem = 7;
constexpr int32_t kJukeboxHelpTopic = 567;
// Sleep times in seconds, largest first: an option-click steps from the current time to the next
// smaller entry, so 1200 gives 600, 1000 also gives 600 and 300 gives 0; from 0 it starts again at
// 2400.
constexpr uint32_t kSleepSteps[] = {2400, 1200, 600, 300, 0};
// The width a hidden column gets back when shown, for a list font of size 10.
constexpr int32_t kShownColumnWidths[11] = {28, 117, 120, 36, 120, 54, 54, 54, 54, 40, 40};

// Without an event, the modifiers of the last event are used.
bool OptionHeld(const EventRecord* event) {
  return ((event ? event->modifiers : gLastEvent.modifiers) & optionKey) != 0;
}

void ScrollCurrentIntoView() {
  if (gJukeboxCurrentRow >= 0) ScrollJukeboxToRow(gJukeboxCurrentRow, false);
}

void PlayItem() {
  if (gJukeboxRowCount <= 0) return;
  if (gJukebox.playState == kJukeboxPlaying) {
    UpdateJukeboxControls();
    return;
  }
  // Play starts at the current row, or at row 0 when there is none or it lies past the list's end;
  // while already playing, only the controls are refreshed.
  int32_t row = gJukeboxCurrentRow >= 0 && gJukeboxCurrentRow < gJukeboxRowCount ? gJukeboxCurrentRow : 0;
  PlayJukeboxRow(row, true, false);
}

void PauseItem() {
  ResetJukeboxOutputRate();
  if (gJukebox.playState == kJukeboxPlaying) PauseJukebox(true);
  HaltSequencerTicks();
}

// The time display: the sleep countdown with the option key in mode 3 while sleep when done
// is on, else the next mode.
void TimeItem(const EventRecord* event) {
  if (gJukebox.timeMode == 3 && (gDrawPrefs & kJukeboxSleepWhenDone) && OptionHeld(event)) {
    uint32_t next = 2400;
    if (gJukeboxSleepSeconds != 0) {
      next = 0;
      for (uint32_t step : kSleepSteps)
        if (step < gJukeboxSleepSeconds) {
          next = step;
          break;
        }
    }
    gJukeboxSleepSeconds = next;
  } else {
    gJukebox.timeMode = (gJukebox.timeMode + 1) % 4;
  }
  gJukeboxTimeValue = -1;
  RefreshJukeboxTimeDisplay();
}

// The number column either turns shuffle off and goes back to sort column 0, or, with shuffle
// already off, reverses the current order. Another column's header sorts by it with shuffle off,
// and a second click on the sort column flips between ascending and descending.
void HeaderItem(int32_t column) {
  if (column == 0) {
    if (GetJukeboxItemValue(kJukeboxShuffleItem)) {
      gJukeboxSortColumn = 0;
      SetJukeboxItemValue(kJukeboxShuffleItem, 0);
      ReorderJukeboxList();
    } else {
      ReverseJukeboxOrder();
    }
  } else {
    if (gJukeboxSortColumn == column) gDrawPrefs ^= kDescendingSort;
    gJukeboxSortColumn = column;
    SetJukeboxItemValue(kJukeboxShuffleItem, 0);
    ReorderJukeboxList();
  }
  SetJukeboxSortButtons();
  ScrollCurrentIntoView();
  DrawJukeboxList();
}

// A shown column is hidden by setting its width to 0; a hidden one comes back at its default width
// scaled by font size over 10, so Title at size 12 gets 117 * 12 / 10 = 140, and the autosize mask
// has every bit but its own.
void ToggleColumn(int32_t column) {
  int32_t& w = gJukeboxColumnWidths[column];
  if (w > 0) {
    w = 0;
  } else {
    w = kShownColumnWidths[column];
    if (gJukeboxListFont.size > 0) w = w * gJukeboxListFont.size / 10;
    AutosizeJukeboxColumns(~(1u << column));
  }
}

// Values 1 to 11 toggle columns 0 to 10, 12 does nothing here, and 13 to 17 each flip a
// preference. Turning sleep-when-done on also selects time mode 3 and turns repeat off. The pop-up
// is reset to 0 and the columns laid out again whatever the choice.
void OptionsItem(int32_t value) {
  if (value >= 1 && value <= 11) ToggleColumn(value - 1);
  else if (value == 13) {
    gDrawPrefs ^= kDescendingSort;
    ReorderJukeboxList();
  } else if (value == 14) {
    gDrawPrefs ^= kFitColumns;
    AutosizeJukeboxColumns(0);
  } else if (value == 15) {
    gDrawPrefs ^= kJukeboxRepeat;
  } else if (value == 16) {
    gDrawPrefs ^= kHighlightPlayingRow;
  } else if (value == 17) {
    gDrawPrefs ^= kJukeboxSleepWhenDone;
    if (gDrawPrefs & kJukeboxSleepWhenDone) {
      gJukebox.timeMode = 3;
      gDrawPrefs &= uint16_t(~kJukeboxRepeat);
    }
  }
  SetJukeboxItemValue(kJukeboxOptionsItem, 0);
  LayoutJukeboxColumns();
  DrawJukeboxList();
  RefreshJukeboxTimeDisplay();
}

// Items 3 to 5 of the preset pop-up: a folder chosen and opened into the list.
OSErr OpenFolderItem(int32_t choice, const EventRecord* event) {
  if (OptionHeld(event)) gDrawPrefs ^= kFolderOption;
  FSSpec folder;
  OSErr err = NavChooseFolderDialog(&folder, kChooseFolderKind);
  if (err != noErr) return err == userCanceledErr ? OSErr(noErr) : err;
  // Choice 3 empties the list first and is the only one whose folder is remembered; 4 adds to the
  // list; 5 adds with the newest modification date already listed as sinceDate.
  if (choice == 3) err = OpenIntoJukebox(&folder, true, -1, 0);
  else if (choice == 4) err = OpenIntoJukebox(&folder, false, -1, 0);
  else err = OpenIntoJukebox(&folder, false, -1, MaxJukeboxModified());
  if (choice == 3 && err == noErr) err = RememberJukeboxFolder(&folder);
  RebuildJukeboxPresetMenu();
  SetJukeboxListFileItem(choice == 3);
  return err == userCanceledErr ? OSErr(noErr) : err;
}

// A non-zero argument stands in for the pop-up's value. Choices 1 and 2 save, 3 to 5 open a
// folder, 7 and above select presets from 0 on, and 6 does nothing; a cancel is never reported.
void PresetItem(int32_t argument, const EventRecord* event) {
  int32_t choice = argument != 0 ? argument : GetJukeboxItemValue(kJukeboxPresetItem);
  OSErr err = noErr;
  if (choice == 1 || choice == 2) err = SaveJukeboxPreset(choice);
  else if (choice >= 3 && choice <= 5) err = OpenFolderItem(choice, event);
  else if (choice >= kFirstPresetItem) err = SelectJukeboxPreset(choice - kFirstPresetItem);
  if (err != noErr && err != userCanceledErr) ReportError(err);
}

void PositionItem() {
  int32_t percent = GetJukeboxItemValue(kJukeboxPositionItem);
  LocateJukeboxPercent(percent, gJukebox.playState == kJukeboxPlaying);
  ShowJukeboxSeekTime(percent);
}

// Both players are closed first, so play starts anew at the first marked entry's row.
void PlayMarkedItem() {
  int32_t marked = FirstMarkedJukeboxEntry();
  if (marked < 0) return;
  CloseJukeboxPlayers(kJukeboxBothSlots);
  PlayJukeboxRow(FindJukeboxRow(marked), true, false);
}

// Option toggles the classic text drawing before every entry is marked.
void MarkAllItem(const EventRecord* event) {
  if (OptionHeld(event)) gDrawPrefs ^= kDrawPrefsClassicText;
  SetJukeboxEntryFlags(true, kJukeboxMarked, true);
  DrawJukeboxList();
}

}  // namespace

// Nothing happens without the jukebox dialog, and list clicks are dropped while the list is busy.
// A call with an event for any item other than the two search items takes the keyboard focus away;
// calls without an event leave it. Header items map to columns from 0 up to the options item.
void HandleJukeboxDialogItem(const EventRecord* event, int16_t item, int32_t argument) {
  if (!JukeboxDialog()) return;
  SetJukeboxDialogPort();
  if (item == kJukeboxListItem && IsJukeboxListBusy()) return;
  if (item != kJukeboxSearchItem && item != kJukeboxSearchTabItem && event)
    ClearKeyboardFocus(GetDialogWindow(JukeboxDialog()));
  switch (item) {
    case kJukeboxPreviousItem: StepJukebox(-1, argument); break;
    case kJukeboxPlayItem: PlayItem(); break;
    case kJukeboxPauseItem: PauseItem(); break;
    case kJukeboxDoubleRateItem:
      // Only a call with an event flips the button; one without re-applies the button's current
      // rate.
      if (event) SetJukeboxItemValue(kJukeboxDoubleRateItem, 1 - GetJukeboxItemValue(kJukeboxDoubleRateItem));
      SetJukeboxOutputRate();
      UpdateJukeboxControls();
      break;
    case kJukeboxNextItem: StepJukebox(1, argument); break;
    case kJukeboxShuffleItem:
      SetJukeboxItemValue(kJukeboxShuffleItem, 1 - GetJukeboxItemValue(kJukeboxShuffleItem));
      ReorderJukeboxList();
      SetJukeboxSortButtons();
      DrawJukeboxList();
      break;
    case kJukeboxPresetItem: PresetItem(argument, event); break;
    case kJukeboxListItem: ClickJukeboxList(event); break;
    case kJukeboxTimeItem: TimeItem(event); break;
    case kJukeboxScrollBarItem: FollowJukeboxScrollBar(); break;
    case kJukeboxOutputItem: ChooseJukeboxInstrument(); break;
    case kJukeboxOptionsItem: OptionsItem(argument != 0 ? argument : GetJukeboxItemValue(kJukeboxOptionsItem)); break;
    case kJukeboxSearchItem: ApplyJukeboxSearch(); break;
    case kJukeboxHelpItem: OpenHelpTopic(kJukeboxHelpTopic); break;
    // Emptying the search field shows every entry again before the focus is reset.
    case kJukeboxClearSearchItem: {
      Str255 empty = {0};
      SetJukeboxItemText(kJukeboxSearchItem, empty);
      ApplyJukeboxSearch();
      ClickJukeboxFocus(nullptr, Point{0, 0});
      break;
    }
    case kJukeboxPositionItem: PositionItem(); break;
    case kJukeboxStepItem: StepJukebox(argument, -1); break;
    case kJukeboxShowCurrentItem: ScrollCurrentIntoView(); break;
    case kJukeboxRemoveMarkedItem:
      RemoveMarkedJukeboxEntries();
      DrawJukeboxList();
      break;
    case kJukeboxPlayMarkedItem: PlayMarkedItem(); break;
    case kJukeboxScrollToItem: ScrollJukeboxToRow(argument, false); break;
    case kJukeboxMarkAllItem: MarkAllItem(event); break;
    case kJukeboxTypeAheadItem: SelectTypeAheadEntry(); break;
    default:
      if (item >= kJukeboxFirstHeaderItem && item < kJukeboxOptionsItem) HeaderItem(item - kJukeboxFirstHeaderItem);
      break;
  }
}
