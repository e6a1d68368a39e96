// Opening, paging and closing the Preferences dialog, and the copies that Cancel puts back.
#include "application/settings/preferences_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/resources/resource_manager.h"
#include "platform/resources/resources.h"
#include "sequencer/transport/time_code_follow.h"
#include "sequencer/clock/clock_timer.h"
#include "sequencer/midi/coremidi_driver.h"
#include "sequencer/midi/midi_input.h"
#include "sequencer/midi/recording/record_buffers.h"
#include "sequencer/midi/recording/sysex_record_buffer.h"
#include "base/app_state.h"
#include "base/arithmetic.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_toolkit.h"
#include "toolkit/drawing/text_drawing.h"
#include "application/settings/preferences_pages.h"
#include "song/prefs/window_layout.h"
#include "song/model/window_redraw.h"
#include "song/prefs/preferences_writer.h"
#include "song/undo/undo_ring.h"

// Indexed by page, which is the pop-up value minus 1.
const int16_t kPreferencesPageLists[kPreferencesPageCount] = {144, 143, 157, 153, 155};
PreferenceValues gPreferenceValues;
// Written by RunPages each time a page is shown, and read at the next open to preselect that page.
int16_t gPreferencesLastPage = 0;

// Items 4, 5 and 7 are in kilobytes (4 is 0..2048; 5 and 7 are 4..512). Item 6 counts 2..8, and 17
// and 21 are plain counts. Item 20 is the undo level count, bounded like the preferences file.
const PrefsNumberField kMemoryPageFields[7] = {
    {4, 0, 2048, true},  {5, 4, 512, true},       {6, 2, 8, false},
    {7, 4, 512, true},   {17, 0, 2000, false},    {20, kMinUndoLevels, kMaxUndoLevelsSetting, false},
    {21, 0, 100000, false},
};

namespace {


// Everything Cancel puts back. The undo level count is only applied when the dialog ends with
// OK, so it needs no copy.
struct PreferencesCopy {
  // A whole copy of the dialog values, so Cancel drops every field edit at once.
  PreferenceValues values;
  uint16_t midiPrefs = 0;
  uint16_t drawPrefs = 0;
  uint8_t syncMode = 0;
  uint8_t overviewStrips = 0;
  uint8_t rateWarning = 0;
  uint32_t punchOption = 0;  // the recorder's punch bit of the MIDI input flags (page 0, box 8)
};

PreferencesCopy TakeCopies() {
  PreferencesCopy copy;
  copy.values = gPreferenceValues;
  copy.midiPrefs = gMidiPrefs;
  copy.drawPrefs = gDrawPrefs;
  copy.syncMode = GetSyncModeByte();
  copy.overviewStrips = gWindowLayout.trackOverview.stripOptions;
  copy.rateWarning = gTimeCodeRateWarning;
  copy.punchOption = gMidiInputFlags & kRecordTrackFlagsAtPunch;
  return copy;
}

void RestoreCopies(const PreferencesCopy& copy) {
  gPreferenceValues = copy.values;
  gMidiPrefs = copy.midiPrefs;
  gDrawPrefs = copy.drawPrefs;
  SetSyncModeByte(copy.syncMode);
  gWindowLayout.trackOverview.stripOptions = copy.overviewStrips;
  gTimeCodeRateWarning = copy.rateWarning;
  // Only the punch bit is put back; the other input flags keep whatever they hold at Cancel.
  gMidiInputFlags = (gMidiInputFlags & ~uint32_t(kRecordTrackFlagsAtPunch)) | copy.punchOption;
}

// Shows each chosen page until OK or Cancel; answers the ending item.
int16_t RunPages(DialogRef dialog) {
  ControlRef popUp = nullptr;
  GetDialogItemAsControl(dialog, kPrefsPagePopUpItem, &popUp);
  int16_t hit = kPrefsCancelItem;
  do {
    // Pop-up values start at 1. With no pop-up the first page is shown, and any out-of-range value
    // is held to 0..4.
    int16_t page = popUp ? int16_t(GetControlValue(popUp) - 1) : 0;
    page = std::clamp<int16_t>(page, 0, kPreferencesPageCount - 1);
    gPreferencesLastPage = page;
    Handle items = GetResource(FourCC("DITL"), kPreferencesPageLists[page]);
    // A missing page list ends the loop with the hit of the last page shown, or with Cancel if
    // none was shown.
    if (!items) break;
    // The page's items are appended over the base items. Clearing the arrow and click lists drops
    // the previous page's entries before RunPreferencesPage fills them in.
    AppendDITL(dialog, items, overlayDITL);
    gArrowButtons = DialogItemList{};
    gClickReportItems = DialogItemList{};
    hit = RunPreferencesPage(page);
    // Removes exactly the appended items, leaving the base items: CountDITL minus gDialogIdBase is
    // the page's item count.
    ShortenDITL(dialog, DialogItemIndex(CountDITL(dialog) - gDialogIdBase));
  } while (hit == kPrefsPagePopUpItem);
  return hit;
}

void ApplyKeptEdits() {
  int32_t levels = std::clamp(gPreferencesPending.undoLevels, kMinUndoLevels, kMaxUndoLevelsSetting);
  // The ring is reallocated only when the count changed or no ring exists yet.
  if (levels != gUndoLevels || !gUndoRing) AllocateUndoRing(levels);
}

}  // namespace

const PrefsNumberField* FindMemoryPageField(int16_t item) {
  for (const PrefsNumberField& f : kMemoryPageFields)
    if (f.item == item) return &f;
  return nullptr;
}

int32_t ClampMemoryPageValue(const PrefsNumberField& field, int32_t shown) {
  return ClampOrBeep(field.minimum, field.maximum, shown);
}

uint32_t* MemoryPageValue(PreferenceValues* values, int16_t item) {
  switch (item) {
    case 4: return &values->eventBufferBytes;
    case 5: return &values->inputBufferBytes;
    case 6: return &values->bufferCount;
    case 7: return &values->outputBufferBytes;
    case 17: return &values->eventsPerPass;
    case 21: return &values->undoEventLimit;
    default: return nullptr;
  }
}

int16_t RunPreferencesDialog() {
  // Copies are taken before the dialog opens, so Cancel restores the state as it was.
  PreferencesCopy copy = TakeCopies();
  uint16_t font = GetDialogFontId();
  // The pending clock source and undo levels are seeded from the running values before any page
  // can edit them.
  gPreferencesPending.clockSource = gClockMode != 0 ? 1 : 0;
  gPreferencesPending.undoLevels = gUndoLevels;
  if (!OpenDialogById(kPreferencesDialogId)) {
    // The dialog font is put back on every path, including a failed open.
    SetDialogFontId(font);
    return 0;
  }
  DialogRef dialog = gCurrentDialog;
  gDialogItemHit = kPrefsCancelItem;
  SetDialogDefaultItem(dialog, kPrefsOkItem);
  ShowCurrentDialog();
  ControlRef popUp = nullptr;
  if (GetDialogItemAsControl(dialog, kPrefsPagePopUpItem, &popUp) == noErr)
    SetControlValue(popUp, int16_t(gPreferencesLastPage + 1));
  // Set after the base dialog is shown and before any page is appended, so it counts only DLOG
  // 600's items.
  gDialogIdBase = int16_t(CountDITL(dialog));
  int16_t hit = RunPages(dialog);
  // Any ending but Cancel applies the pending undo level count.
  if (hit != kPrefsCancelItem) ApplyKeptEdits();
  gSysExRecordBytes = gPreferenceValues.inputBufferBytes;
  // OK writes the file with the pending clock source; every other ending restores the copies.
  if (hit == kPrefsOkItem) WritePreferencesFile(gPreferencesPending.clockSource);
  else RestoreCopies(copy);
  CloseCurrentDialog();
  SetDialogFontId(font);
  // The windows drawn again for the new drawing settings.
  if (hit != kPrefsCancelItem) RedrawAll(1);
  return hit;
}
