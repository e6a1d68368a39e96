/*
 * Runs the pop-up menus and small nested dialogs behind the drum sets: choosing or making a set,
 * saving one under a name that may already exist, and the menu of named drum notes used to add
 * rows or change a row's sound. The sets are resources of the preferences file, so the public
 * entry points make that file current with UsePrefsResFile before listing or storing and return to
 * the application file with UseAppResFile. Questions asked on top of another dialog go through
 * RunNestedDialogCall with a small struct that carries the inputs in and the answer out. Actions
 * that change the current track redraw its editor panes, and adding rows also marks the song
 * modified.
 */
#include "song_dialogs/drum_set_menus.h"

#include <cstring>

#include "base/app_strings.h"
#include "base/error_report.h"
#include "base/resource_files.h"
#include "base/untitled_name.h"
#include "platform/events/classic_events.h"
#include "platform/events/key_codes.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_drum_map.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/prefs/drum_list_rows.h"
#include "song/prefs/drum_set_remap.h"
#include "song/prefs/drum_set_store.h"
#include "song/prefs/drum_sets.h"
#include "song_dialogs/drum_note_name_dialog.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_toolkit.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/dialogs/name_dialog.h"

namespace {

constexpr int16_t kReplaceDialogId = 526;
constexpr int16_t kKeepItem = 1, kReplaceItem = 2, kForAllBox = 3, kReplaceNameItem = 4;
constexpr int16_t kNewNameText = 47;     // "New Name…"
constexpr int16_t kNewSetText = 48;      // "New Set…"
constexpr int16_t kAllNotesText = 49;    // "All Notes"
constexpr int16_t kSaveTrackNamesText = 50;  // "Save Track's Names as Set"
// Caps both a name typed in the editor and a name copied from a track's map.
constexpr uint8_t kMaxSetName = 31;

// Read as each pop-up opens, so holding Option at the click changes what that menu offers.
bool OptionDown() { return (GetCurrentKeyModifiers() & optionKey) != 0; }

// Carries the set name into the nested replace dialog and the answer bits back out; flags starts
// at zero so it holds only this question's answers.
struct ReplaceQuestion {
  const unsigned char* name;
  int16_t flags = 0;
};

// The replace question; its answer (and the check box) into the flags.
void RunReplaceQuestion(void* arg) {
  auto* q = static_cast<ReplaceQuestion*>(arg);
  if (!OpenDialogById(kReplaceDialogId)) return;
  SetDialogItemString(q->name, kReplaceNameItem);
  ShowCurrentDialog();
  int16_t item = 0;
  // Loops until Keep or Replace; a click on the check box toggles it in place and leaves the
  // dialog open.
  do {
    item = RunModalDialog();
    if (item == kForAllBox) ToggleCheckboxInRange(kForAllBox, kForAllBox);
  } while (item != kKeepItem && item != kReplaceItem);
  if (item == kReplaceItem) q->flags |= kDrumSetReplace;
  // The check box is read whichever button ended the dialog, so a kept answer can be Keep as well
  // as Replace.
  if (GetDialogControlValue(kForAllBox)) q->flags |= kDrumSetAnswerKept;
  CloseCurrentDialog();
}

// Asked on top of a dialog that may be current (the drum set manager's).
void AskReplace(ConstStr255Param name, int16_t* flags) {
  // The caller's flags are overwritten with this answer alone, not merged with earlier bits.
  ReplaceQuestion q{name};
  RunNestedDialogCall(RunReplaceQuestion, &q);
  *flags = q.flags;
}

struct NameQuestion {
  Point where;
  Str255 name;
  bool accepted = false;
};

void RunNameQuestion(void* arg) {
  auto* q = static_cast<NameQuestion*>(arg);
  // An empty name counts as cancelled even when the editor returned true.
  q->accepted = EditNameInDialog(q->where, q->name, kMaxSetName) && q->name[0] > 0;
}

// The name of the current track's map (empty without one).
void CurrentMapName(Str255 name) {
  name[0] = 0;
  const uint8_t* map = IsSongTrackCurrent() ? GetTrackDrumMap(gCurrentTrack) : nullptr;
  if (!map) return;
  // A longer stored name is cut to its first 31 characters; the Pascal length byte is set before
  // the copy uses it.
  name[0] = map[kDrumMapName] > kMaxSetName ? kMaxSetName : map[kDrumMapName];
  std::memcpy(name + 1, map + kDrumMapName + 1, name[0]);
}

// Exact byte comparison of length and characters, so names differing only in case do not match.
bool SameName(ConstStr255Param a, ConstStr255Param b) { return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0; }

// An empty set under a name the user gives; true when it was stored (and is current).
bool MakeNewDrumSet(Point where) {
  Str255 name;
  // The untitled name is proposed; cancelling answers false before anything is allocated.
  if (!AskDrumSetName(where, GetUntitledName(), name)) return false;
  // A zeroed handle of just the header size is the empty set; SaveDrumSetAs may still ask whether
  // to replace a set of the same name.
  Handle empty = NewHandleClear(kDrumSetHeaderBytes);
  if (!empty) return false;
  int16_t flags = 0, id = 0;
  OSErr err = SaveDrumSetAs(name, &flags, empty, &id);
  // Disposed here whether or not the store succeeded.
  DisposeHandle(empty);
  return err == noErr;
}

// The drum name of a note of the current track's map, or its note number.
void DrumNoteItemText(uint8_t note, Str255 text) {
  Handle names = GetResource(FourCC("DRUM"), 128);
  // When the lookup fails the item text is left empty.
  if (!GetDrumMapNoteName(TrackEntryView(gCurrentTrack).DrumData(), names, note, text)) text[0] = 0;
}

constexpr int16_t kNewNameNote = 60;  // the note a new name proposes

// The naming dialog with the preferences file current (the track's set lives there).
int16_t RunWithPrefsFile(int16_t (*edit)(int16_t), int16_t note) {
  // Answers -1 without running the editor when the preferences file cannot be made current;
  // otherwise the application file is made current again after the editor, whatever it answered.
  if (UsePrefsResFile() != noErr) return -1;
  int16_t named = edit(note);
  UseAppResFile();
  return named;
}

void RefreshDrumViews() {
  MarkEditorPanesDirty();
  InvalidateEditorAndLanes();
}

}  // namespace

// Works on a copy so the proposed string is never written; name is filled only when a non-empty
// name was accepted.
bool AskDrumSetName(Point where, ConstStr255Param proposed, Str255 name) {
  NameQuestion q;
  q.where = where;
  std::memcpy(q.name, proposed, size_t(proposed[0]) + 1);
  if (!RunNestedDialogCall(RunNameQuestion, &q) || !q.accepted) return false;
  std::memcpy(name, q.name, size_t(q.name[0]) + 1);
  return true;
}

OSErr SaveDrumSetAs(ConstStr255Param name, int16_t* flags, Handle data, int16_t* setId) {
  // The name is looked up twice because AskReplace can set kDrumSetReplace: with no set of the
  // name both tests fail and the set is stored at once; with an existing set and Keep, the second
  // test answers userCanceledErr; with a kept Replace answer from earlier in a batch, no question
  // is asked and the set is replaced.
  if (FindDrumSetIndex(name) >= 0 && !(*flags & kDrumSetAnswerKept)) AskReplace(name, flags);
  if (FindDrumSetIndex(name) >= 0 && !(*flags & kDrumSetReplace)) return userCanceledErr;
  return StoreDrumSet(name, data, setId);
}

bool SelectDrumSetPopup(Point where, ConstStr255Param currentName, bool* saveTrackNames) {
  // Count1Resources counts only the current resource file, which must be the preferences file.
  int16_t count = Count1Resources(kDrumSetResType);
  bool offerNew = !OptionDown();
  if (saveTrackNames) *saveTrackNames = false;
  BeginPopUpMenu();
  int32_t current = 0;
  // With loading off, Get1IndResource returns handles without reading every set's data just to get
  // names; loading is turned back on right after the loop.
  SetResLoad(false);
  for (int16_t k = 0; k < count; ++k) {
    Str255 name;
    GetDrumSetName(Get1IndResource(kDrumSetResType, int16_t(k + 1)), name);
    AddPopUpItem(name);
    // The last matching set becomes the initial item; with no match the menu opens on item 0.
    if (SameName(name, currentName)) MarkPopUpItem(k), current = k;
  }
  SetResLoad(true);
  if (offerNew) AddPopUpItem(GetAppString(kNewSetText));
  if (saveTrackNames) AddPopUpItem(GetAppString(kSaveTrackNamesText));
  // With three sets and no Option, items 0 to 2 are the sets, 3 is New Set… and 4 is Save Track's
  // Names; with Option the New Set row is absent and Save Track's Names is item 3.
  if (PopUpMenuEx(where.v, where.h, current, false) == 0 || gPopUpChoice < 0) return false;
  if (gPopUpChoice < count) {
    gCurrentDrumSetIndex = int16_t(gPopUpChoice);
    return true;
  }
  if (saveTrackNames && gPopUpChoice == count + (offerNew ? 1 : 0)) {
    *saveTrackNames = true;
    return false;
  }
  // The previous index is put back when the new set is cancelled or cannot be stored.
  int16_t kept = gCurrentDrumSetIndex;
  if (MakeNewDrumSet(where)) return true;
  gCurrentDrumSetIndex = kept;
  return false;
}

bool RunDrumNoteMenu(Point where, bool withAll, bool onlyFree, int16_t currentNote, int16_t* choice) {
  uint8_t notes[128];
  // 128 entries hold every MIDI note.
  int32_t count = ListNamedDrumNotes(onlyFree, notes);
  // With nothing listed and no all-notes row there is nothing to offer.
  if (count == 0 && !withAll) return false;
  BeginPopUpMenu();
  int32_t current = 0;
  for (int32_t k = 0; k < count; ++k) {
    Str255 text;
    DrumNoteItemText(notes[k], text);
    AddPopUpItem(text);
    if (notes[k] == currentNote) MarkPopUpItem(k), current = k;
  }
  if (onlyFree) AddPopUpItem(GetAppString(kNewNameText));
  if (withAll) AddPopUpItem(GetAppString(kAllNotesText));
  if (PopUpMenuEx(where.v, where.h, current, false) == 0 || gPopUpChoice < 0) return false;
  // Items after the notes: with onlyFree, item count is New Name…, and All Notes follows it. With
  // five notes, onlyFree and withAll, choice 5 gives kDrumMenuNewName and 6 gives
  // kDrumMenuAllNotes.
  if (gPopUpChoice < count) *choice = int16_t(notes[gPopUpChoice]);
  else *choice = onlyFree && gPopUpChoice == count ? kDrumMenuNewName : kDrumMenuAllNotes;
  return true;
}

bool ApplyDrumSetToTrack(Point where) {
  // The preferences file stays current through the pop-up and the save, and is released at the end
  // on every path past this test.
  if (!IsSongTrackCurrent() || UsePrefsResFile() != noErr) return false;
  bool remap = OptionDown();
  Str255 current;
  CurrentMapName(current);
  bool saveNames = false;
  // Only an answer of 1 from ChangeCurrentTrackDrumSet counts as a change.
  bool changed = SelectDrumSetPopup(where, current, &saveNames) && ChangeCurrentTrackDrumSet(gCurrentDrumSetIndex, remap) == 1;
  if (saveNames) ReportError(SaveTrackDrumMapAsSet());
  if (changed || saveNames) RefreshDrumViews();
  UseAppResFile();
  return changed;
}

OSErr SaveTrackDrumMapAsSet() {
  // Handle() is a null handle, so no current track behaves like a track without a map.
  Handle map = IsSongTrackCurrent() ? TrackEntryView(gCurrentTrack).DrumData() : Handle();
  Str255 name;
  CurrentMapName(name);
  // No map or an unnamed map means nothing to save, answered as no error.
  if (!map || !name[0]) return noErr;
  Handle set = BuildDrumSetFromMap(map);
  if (!set) return memFullErr;
  int16_t flags = 0, id = 0;
  OSErr err = SaveDrumSetAs(name, &flags, set, &id);
  DisposeHandle(set);
  // Keeping the old set is not an error to report.
  if (err == userCanceledErr) return noErr;
  // Only after a successful store does the map take the new set's id, written big-endian at
  // kDrumMapSetId in the track's drum data.
  if (err == noErr) WriteI16BE(reinterpret_cast<uint8_t*>(HandleData(map)) + kDrumMapSetId, id);
  return err;
}

bool AddDrumRowsFromMenu(Point where) {
  if (!IsSongTrackCurrent() || !GetTrackDrumMap(gCurrentTrack) || UsePrefsResFile() != noErr) return false;
  int16_t choice = 0;
  // Notes without a row, then New Name… and All Notes; -1 marks no note as current.
  bool chosen = RunDrumNoteMenu(where, true, true, -1, &choice);
  // The application file comes back before acting; the naming dialog reopens the preferences file
  // itself through RunWithPrefsFile.
  UseAppResFile();
  if (!chosen) return false;
  if (choice == kDrumMenuNewName) {
    int16_t named = RunWithPrefsFile(EditDrumNoteName, kNewNameNote);
    // Negative means the name was cancelled or the preferences file could not be opened.
    if (named < 0) return false;
    AssignDrumSlot(uint8_t(named));
  } else if (choice == kDrumMenuAllNotes) {
    AddRowsForNamedDrumNotes();
  } else {
    AssignDrumSlot(uint8_t(choice));
  }
  SetSongModified();
  RefreshDrumViews();
  return true;
}

bool ChangeDrumRowSound(Point where, int32_t row) {
  const uint8_t* map = IsSongTrackCurrent() ? GetTrackDrumMap(gCurrentTrack) : nullptr;
  // Rows are 1-based, from 1 to the map's row count.
  if (!map || row < 1 || row > map[kDrumMapRowCount] || UsePrefsResFile() != noErr) return false;
  int16_t choice = 0;
  // The high bit of the row's byte is masked off; the low seven bits are the note.
  uint8_t rowNote = map[kDrumMapNoteOfRow + row] & 0x7F;
  bool chosen = RunDrumNoteMenu(where, false, true, rowNote, &choice);
  UseAppResFile();
  if (chosen && choice == kDrumMenuNewName) {
    // A new name leaves the row on its note; only the note's name changes.
    if (RunWithPrefsFile(EditDrumNoteName, rowNote) < 0) return false;
    RefreshDrumViews();
    return true;
  }
  // ChangeDrumRowNote must answer 1 for the row to count as changed.
  if (!chosen || choice < 0 || ChangeDrumRowNote(row, uint8_t(choice)) != 1) return false;
  RefreshDrumViews();
  return true;
}
