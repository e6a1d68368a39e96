/*
 * Runs the drum-note name dialog nested over the current dialog, and draws its name frame.
 * EditDrumNoteName checks for a drum map first. RunNestedDialogCall then runs RunNameDialog with a
 * NameRun that carries the note in and the result out. The loop keeps the two radios paired, opens
 * the standard-name popup on a frame click and redraws the frame when the note field is hit. OK
 * applies the name through ApplyName. gNameFrame and gChosenStandard are shared with
 * DrawDrumNameItem, which draws the frame as the dialog's user item.
 */
#include "song_dialogs/drum_note_name_dialog.h"

#include <algorithm>

#include "platform/dialogs/dialogs.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "platform/quickdraw/theme_text.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/appearance.h"
#include "platform/windows/windows.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_drum_map.h"
#include "song/model/utility_track_access.h"
#include "song/prefs/drum_list_rows.h"
#include "song/prefs/drum_sets.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/dialog_toolkit.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/dialogs/note_names.h"
#include "toolkit/drawing/scratch_rect.h"

namespace {

constexpr int16_t kNameDialogId = 591;
constexpr int16_t kOkItem = 1, kCancelItem = 2, kNoteItem = 4, kStandardRadio = 6, kOwnRadio = 7;
constexpr int16_t kNameFrameItem = 8, kOwnNameItem = 9;

struct NameRun {
  int16_t note = 60;
  // Stays -1 unless the dialog ends with OK.
  int16_t result = -1;
};

constexpr unsigned char kNoName[1] = {0};

Rect gNameFrame{};
int16_t gChosenStandard = 0;  // 0: none chosen yet

// The note field's number is clamped into 0..127.
int16_t TypedNote() { return int16_t(std::clamp<int32_t>(GetDialogItemNumber(kNoteItem), 0, 127)); }

// The standard names under the frame; the choice selects the standard-name button.
void ChooseStandardName() {
  Handle names = GetResource(FourCC("DRUM"), 128);
  if (!names) return;
  BeginPopUpMenu();
  Str255 text;
  int16_t count = 0;
  while (count + 1 < kFirstCustomDrumName && GetStandardDrumName(names, uint8_t(count + 1), text)) AddPopUpItem(text), ++count;
  // With no standard names, no popup is shown.
  if (count == 0) return;
  // The popup opens at the frame's bottom-left corner, converted to global coordinates.
  Point where{gNameFrame.bottom, gNameFrame.left};
  QDLocalToGlobalPoint(GetWindowPort(GetDialogWindow(gCurrentDialog)), &where);
  // gChosenStandard counts from 1 but popup items count from 0. For example, standard name 5 marks
  // item 4, and with nothing chosen yet item 0 is marked.
  int32_t marked = gChosenStandard > 0 ? gChosenStandard - 1 : 0;
  if (PopUpMenuEx(where.v, where.h, marked, false) == 0 || gPopUpChoice < 0) return;
  gChosenStandard = int16_t(gPopUpChoice + 1);
  // The choice selects the standard-name radio and redraws the frame with the chosen name.
  SetRadioPair(kStandardRadio, kOwnRadio, true);
  InvalDialogItem(kNameFrameItem);
}

// OK: the note takes the chosen standard name or the typed one; without either it keeps its
// name. Answers the note.
int16_t ApplyName() {
  int16_t note = TypedNote();
  Str255 typed;
  StringPtr text = GetDialogItemString(kOwnNameItem);
  std::copy(text, text + text[0] + 1, typed);
  bool own = GetDialogControlValue(kOwnRadio) != 0;
  // Own name with empty text changes nothing. A typed name goes in as name number 0; a standard
  // choice goes in as its number with an empty name.
  if (own && typed[0] > 0) NameDrumNote(uint8_t(note), 0, typed);
  else if (!own && gChosenStandard > 0) NameDrumNote(uint8_t(note), uint8_t(gChosenStandard), kNoName);
  return note;
}

void RunNameDialog(void* arg) {
  auto* run = static_cast<NameRun*>(arg);
  if (!OpenDialogById(kNameDialogId)) return;
  // Each run starts with no standard name chosen.
  gChosenStandard = 0;
  SetDialogItemNumber(run->note, kNoteItem);
  SetRadioPair(kStandardRadio, kOwnRadio, true);
  LoadDialogItemRect(kNameFrameItem);
  gNameFrame = gScratchRect;
  // The frame becomes a user item drawn by DrawDrumNameItem; dialog item numbers are offset by
  // gDialogIdBase.
  SetDialogItem(gCurrentDialog, int16_t(kNameFrameItem + gDialogIdBase), userItem, UserItemHandle(DrawDrumNameItem), &gNameFrame);
  SelectDialogItemAllText(kNoteItem);
  ShowCurrentDialog();
  int16_t item = 0;
  do {
    item = RunModalDialog();
    if (item == kStandardRadio || item == kOwnRadio) HandleRadioPairHit(kStandardRadio, kOwnRadio);
    // Clicking the typed-name field selects the own-name radio.
    if (item == kOwnNameItem) SetRadioPair(kStandardRadio, kOwnRadio, false);
    if (item == kNameFrameItem) ChooseStandardName();
    // A change to the note redraws the frame, so it shows the name the new note has now.
    if (item == kNoteItem) InvalDialogItem(kNameFrameItem);
  } while (item != kOkItem && item != kCancelItem && item != 0);
  if (item == kOkItem) run->result = ApplyName();
  CloseCurrentDialog();
}

}  // namespace

void DrawDrumNameItem(DialogRef, DialogItemIndex) {
  EraseRect(&gNameFrame);
  DrawThemeEditTextFrame(&gNameFrame, kThemeStateActive);
  Str255 text{};
  // A chosen standard name wins. Otherwise the typed note's name is read from the current track's
  // drum map.
  if (gChosenStandard > 0) GetStandardDrumName(GetResource(FourCC("DRUM"), 128), uint8_t(gChosenStandard), text);
  else if (IsSongTrackCurrent())
    GetDrumMapNoteName(TrackEntryView(gCurrentTrack).DrumData(), GetResource(FourCC("DRUM"), 128), uint8_t(TypedNote()), text);
  MoveTo(int16_t(gNameFrame.left + 4), int16_t(gNameFrame.bottom - 5));
  DrawString(text);
}

int16_t EditDrumNoteName(int16_t note) {
  if (!IsSongTrackCurrent() || !GetTrackDrumMap(gCurrentTrack)) return -1;
  NameRun run;
  // An out-of-range note is clamped, so 200 opens the dialog on note 127.
  run.note = int16_t(std::clamp<int16_t>(note, 0, 127));
  RunNestedDialogCall(RunNameDialog, &run);
  return run.result;
}
