/*
 * Runs the modal marker dialog, which adds, edits or deletes a marker and applies the result as
 * one undoable step. OpenMarkerDialog builds a MarkerDialog on the stack and publishes it in
 * gOpenDialog for callbacks that get no context of their own. It fills the fields from the marker
 * or from an untitled new one, and after the modal loop copies everything into a MarkerDialogEnd
 * before disposing of the dialog. ApplyMarkerDialogEnd then runs WriteMarker inside
 * RunUndoableEdit. While the dialog is open, gScalePtr points at the dialog's own chord scale;
 * ReleaseChordPopups restores it.
 */
#include "editing/marker_list/marker_dialog.h"

#include <algorithm>
#include <cstring>

#include "base/app_strings.h"
#include "base/untitled_name.h"
#include "editing/chords/chord_symbols.h"
#include "editing/marker_list/marker_chords.h"
#include "editing/marker_window.h"
#include "editors/follow/play_cursor.h"
#include "editors/key_command_hooks.h"
#include "editors/note_entry/editor_clicks.h"
#include "platform/controls/controls.h"
#include "performance/scales/scale_popups.h"
#include "performance/scales/scale_presets.h"
#include "performance/scales/scale_walker.h"
#include "platform/events/carbon_events.h"
#include "platform/menus/menus.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/markers.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_length.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"
#include "song_dialogs/marker_dialog_fields.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_arrows.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"

namespace {

constexpr int32_t kUndoKindMarkerChange = 18;
constexpr int16_t kMarkerHelpTopic = 0;
enum : int32_t {
  kBeatField = 6,
  kTickField = 7,
  kArrowsView = 8,
  kChordRootPopup = 25,
  kChordTypePopup = 26,
  kKindField = 31,
};
// Upper bound of each of the five time fields, from kMarkerDialogHours on. ReadFields clamps typed
// values to 0..bound, and GetMarkerFieldLimits gives the same bound to the arrows.
constexpr int32_t kTimeLimits[5] = {31, 59, 59, 29, 79};

struct MarkerDialog {
  NibDialog base;
  MarkerDialogState state;
  Scale chordScale;          // the chord-type pop-up's own record while the dialog runs
  MenuRef rootMenu = nullptr;
  // The gScalePtr that was in force before the dialog took it over.
  Scale* savedScalePtr = nullptr;
  Str255 parsedName = {0};   // the name as last read as a chord symbol
};

// Carries the marker's index (-1 for a new marker) and the dialog's answer into WriteMarker.
struct EndRequest {
  int32_t index;
  const MarkerDialogEnd* end;
};

// Copies a Pascal string: the length byte and that many characters.
void CopyName(ConstStr255Param from, Str255 to) { std::memcpy(to, from, size_t(from[0]) + 1); }

int32_t WriteMarker(void* context) {
  const auto* r = static_cast<const EndRequest*>(context);
  const MarkerDialogEnd& e = *r->end;
  SetCurrentUndoKind(kUndoKindMarkerChange);
  uint8_t* old = r->index >= 0 && r->index < CountMarkers() ? GetMarkerAt(r->index) : nullptr;
  uint16_t value = old ? MarkerValue(old) : 0, length = old ? MarkerLength(old) : 0;
  // A negative chord keeps the old value. A chord set on a marker that had no chord or no length
  // gets gDefaultChordLength.
  if (e.chord >= 0) {
    if (e.chord != 0 && (value == 0 || length == 0)) length = gDefaultChordLength;
    value = uint16_t(e.chord);
  }
  bool ok = e.command == kMarkerDialogOk;
  Str255 name;
  CopyName(e.name, name);
  name[0] = uint8_t(std::min<int32_t>(name[0], kMarkerNameMax));
  // A kind outside 1..3 becomes 1.
  uint8_t kind = uint8_t(e.kind >= 1 && e.kind <= 3 ? e.kind : 1);
  uint8_t flags = uint8_t(kMarkerSelected | (e.locked ? kMarkerLockedToTime : 0));
  // A marker that is not plain and whose tick is unchanged is rewritten in place, and its kind
  // byte is written again. In any other case the old marker is deleted and, on OK, a new one is
  // added, so a moved marker reappears at its new tick.
  if (old && ok && MarkerKind(old) != kMarkerKindPlain && MarkerTick(old) == e.tick) {
    StoreMarker(name, e.tick, kind, flags, e.time, value, old, length);
    GetMarkerAt(r->index)[kMarkerKindOffset] = kind;
    return 1;
  }
  // On Delete only this deletion happens, because ok is false.
  if (old) {
    DeleteMarker(old);
    FollowMarkerDeletion(r->index);
  }
  if (ok) AddMarkerWithFlags(name, kind, e.tick, e.locked ? 1 : 0, e.time, value, nullptr, length);
  return 1;
}

// The fields of the dialog from its state, and the state from the fields.
void WriteFields(MarkerDialog* d) {
  NibDialog* b = &d->base;
  const MarkerDialogState& s = d->state;
  SetDialogFieldText(b, s.name, kMarkerDialogName);
  SetDialogFieldNumber(b, s.bars.bar, kMarkerDialogBar);
  SetDialogFieldNumber(b, s.bars.beat, kBeatField);
  SetDialogFieldNumber(b, s.bars.tick, kTickField);
  // The five time fields are consecutive items starting at kMarkerDialogHours.
  for (int32_t i = 0; i < 5; ++i) SetDialogFieldNumber(b, s.timeFields[i], kMarkerDialogHours + i);
  SetDialogText(b->window, s.lockLabel, kMarkerDialogLockLabel);
  SetDialogViewValue(b->window, kMarkerDialogLockCheck, s.locked ? 1 : 0);
}

// Reads the fields; the group the user changed (bars or time code) gives the other.
void ReadFields(MarkerDialog* d) {
  WindowRef w = d->base.window;
  MarkerDialogState& s = d->state;
  GetDialogText(w, kMarkerDialogName);
  CopyName(gStringBuffer, s.name);
  MarkerDialogFields bars{GetDialogNumber(w, kMarkerDialogBar), GetDialogNumber(w, kBeatField), GetDialogNumber(w, kTickField)};
  int32_t time[5];
  for (int32_t i = 0; i < 5; ++i) time[i] = std::clamp(GetDialogNumber(w, kMarkerDialogHours + i), 0, kTimeLimits[i]);
  // The bars are checked first: when both groups changed, the bars win and the time fields are
  // recomputed from them.
  bool barsChanged = bars.bar != s.bars.bar || bars.beat != s.bars.beat || bars.tick != s.bars.tick;
  bool timeChanged = std::memcmp(time, s.timeFields, sizeof time) != 0;
  s.bars = bars;
  std::memcpy(s.timeFields, time, sizeof time);
  if (barsChanged) HandleMarkerDialogCommand(&s, kMarkerDialogBar);
  else if (timeChanged) HandleMarkerDialogCommand(&s, kMarkerDialogHours);
}

// The one open dialog. OpenMarkerDialog refuses a second while this is set, and StepArrows and
// FollowNameAsChord find the dialog through it.
MarkerDialog* gOpenDialog = nullptr;

// The pop-ups show the chord value (0: no chord).
void ShowChord(MarkerDialog* d, uint16_t value) {
  SetDialogViewValue(d->base.window, kChordRootPopup, ChordRootItem(value));
  // With no chord, the type pop-up keeps the preset it had.
  if (value != 0) d->chordScale.currentPreset = value & 0xff;
  SetDialogViewValue(d->base.window, kChordTypePopup, GetScalePresetItem());
}

void SetUpChordPopups(MarkerDialog* d, uint16_t value) {
  // The chord pop-ups work on a copy of gChordScale; gScalePtr points at that copy until the
  // dialog releases it.
  d->chordScale = gChordScale;
  d->chordScale.currentPreset = value != 0 ? (value & 0xff) : kChordTypeNone;
  d->savedScalePtr = gScalePtr;
  gScalePtr = &d->chordScale;
  d->rootMenu = NewChordRootMenu();
  ControlRef root = nullptr;
  if (d->rootMenu && FindDialogView(d->base.window, kChordRootPopup, &root) == noErr) {
    SetControlPopupMenuHandle(root, d->rootMenu);
    // The maximum follows the menu: one no-chord item plus twelve roots, 13 in all.
    SetControl32BitMaximum(root, CountMenuItems(d->rootMenu));
  }
  SetUpScalePopup(d->base.window, kChordTypePopup);
  ShowChord(d, value);
}

void ReleaseChordPopups(MarkerDialog* d) {
  ReleaseScalePopup(d->base.window, kChordTypePopup);
  ControlRef root = nullptr;
  if (FindDialogView(d->base.window, kChordRootPopup, &root) == noErr) SetControlPopupMenuHandle(root, nullptr);
  // The menu is taken out by its id before it is disposed.
  if (d->rootMenu) DeleteMenu(kChordRootMenuId), DisposeMenu(d->rootMenu);
  d->rootMenu = nullptr;
  if (d->savedScalePtr) gScalePtr = d->savedScalePtr;
}

// The chord the pop-ups show: type | root << 8, 0 without a root.
int32_t ReadChord(MarkerDialog* d) {
  // Items outside 2..13, the no-chord item among them, give 0 (no chord), whatever the type pop-up
  // shows.
  int32_t root = ChordRootFromItem(GetDialogViewValue(d->base.window, kChordRootPopup));
  if (root < 0) return 0;
  SelectScalePreset(d->base.window, kChordTypePopup);
  // Example: preset 5 with root code 60 gives 5 | 15360 = 15365.
  return int32_t((d->chordScale.currentPreset & 0xff) | uint32_t(root) << 8);
}

// After each change of the name: when it reads as a chord symbol the pop-ups follow it.
void FollowNameAsChord(NibDialog* base) {
  TrackNibDialogCursor(base);
  MarkerDialog* d = gOpenDialog;
  if (!d || &d->base != base || GetDialogText(base->window, kMarkerDialogName) != noErr) return;
  // The name is parsed only when it differs from the one parsed last, so a call with no new name
  // leaves the pop-ups as the user set them.
  if (std::memcmp(gStringBuffer, d->parsedName, size_t(gStringBuffer[0]) + 1) == 0) return;
  CopyName(gStringBuffer, d->parsedName);
  uint32_t bass = 0;
  uint16_t code = 0;
  // Only a name that parses (result 0) moves the pop-ups, and the top bit of the code is dropped.
  if (ParseChordSymbol(d->parsedName, &bass, &code) == 0) ShowChord(d, uint16_t(code & 0x7fff));
}

void StepArrows(ControlRef, ControlPartCode part) {
  MarkerDialog* d = gOpenDialog;
  int32_t delta = ArrowPartToDelta(part), field = int32_t(gDialogFocusItem);
  // Only the position fields from the bar to the subframes take the arrows; the arrows view itself
  // is excluded.
  if (!d || delta == 0 || field < kMarkerDialogBar || field > kMarkerDialogSubframes || field == kArrowsView) return;
  // The fields are read before and after the step so that the changed field recomputes the other
  // group; then every field is written back.
  ReadFields(d);
  int32_t low = 0, high = 0;
  GetMarkerFieldLimits(field, d->state.tick, &low, &high);
  int32_t value = std::clamp(GetDialogNumber(d->base.window, field) + delta, low, high);
  SetDialogFieldNumber(&d->base, value, field);
  ReadFields(d);
  WriteFields(d);
  SelectDialogField(d->base.window, field);
}

OSStatus HandleMarkerEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<MarkerDialog*>(data);
  OSStatus result = HandleNibDialogEvent(callRef, event, &d->base, 1);
  if (result == paramErr) return eventNotHandledErr;
  if (result != eventNotHandledErr || GetEventClass(event) != kEventClassCommand) return result;
  UInt32 command = d->base.command.commandID;
  // OK and Cancel are not handled here.
  if (command == kMarkerDialogOk || command == kMarkerDialogCancel) return eventNotHandledErr;
  ReadFields(d);
  // Delete ends the loop with its own command; WriteMarker then deletes the marker and adds none.
  if (command == kMarkerDialogDelete) {
    d->base.endCommand = command;
    QuitAppModalLoopForWindow(d->base.window);
    return noErr;
  }
  // Any other command goes to the state; a command the state rejects stays unhandled.
  if (HandleMarkerDialogCommand(&d->state, command) != noErr) return eventNotHandledErr;
  WriteFields(d);
  return noErr;
}

void SetUpMarkerDialog(MarkerDialog* d, int32_t index, uint32_t tick, bool existing) {
  MarkerDialogState& s = d->state;
  uint8_t* marker = existing ? GetMarkerAt(index) : nullptr;
  if (marker) CopyName(GetMarkerName(marker), s.name);
  else CopyName(GetUntitledName(), s.name);
  CopyName(s.name, s.defaultName);
  s.locked = marker && IsMarkerLockedToTime(marker);
  SetMarkerDialogPosition(&s, tick);
  // A marker locked to time takes its time code from the marker itself rather than from its tick.
  if (s.locked) SetMarkerDialogTime(&s, MarkerTime(marker));
  NewNibDialogEventUPP(&d->base);
  WriteFields(d);
  // A kind of 0, or a new marker, shows kind 1.
  SetDialogFieldNumber(&d->base, marker && MarkerKind(marker) ? MarkerKind(marker) : 1, kKindField);
  SetUpChordPopups(d, marker ? MarkerValue(marker) : 0);
  // The starting name counts as already parsed, so an untouched name never changes the pop-ups.
  CopyName(s.name, d->parsedName);
  ControlRef remove = nullptr;
  if (FindDialogView(d->base.window, kMarkerDialogClose, &remove) == noErr) {
    // The kMarkerDialogClose control is enabled only for an existing marker.
    if (existing) EnableControl(remove);
    else DisableControl(remove);
  }
  ControlRef arrows = nullptr;
  if (FindDialogView(d->base.window, kArrowsView, &arrows) == noErr) SetDialogControlAction(&d->base, arrows, StepArrows);
}

}  // namespace

void GetMarkerFieldLimits(int32_t field, uint32_t tick, int32_t* low, int32_t* high) {
  // The conductor state at the tick, capped at INT32_MAX, sets the beat and tick bounds. Example:
  // 4 beats per bar and 480 ticks per beat give beats 1..4 and ticks 0..479.
  GetConductorStateAt(int32_t(std::min<uint32_t>(tick, INT32_MAX)));
  *low = field == kTickField || field >= kMarkerDialogHours ? 0 : 1;
  if (field == kMarkerDialogBar) *high = 9999;
  else if (field == kBeatField) *high = std::max(gConductorState.beatsPerBar, 1);
  else if (field == kTickField) *high = std::max(gConductorState.ticksPerBeat - 1, 0);
  else *high = kTimeLimits[std::clamp(field - kMarkerDialogHours, 0, 4)];
}

int32_t ApplyMarkerDialogEnd(int32_t index, const MarkerDialogEnd& end) {
  // Cancel, no command, or no song changes nothing and answers 0.
  if (end.command == kMarkerDialogCancel || end.command == 0 || !gCurrentSong) return 0;
  EndRequest request{index, &end};
  // A failed edit answers 0 and skips the redraw.
  if (!RunUndoableEdit(WriteMarker, &request)) return 0;
  SetSongModified();
  RedrawMarkerViews();
  UpdateSongEnd();
  return 1;
}

uint32_t OpenMarkerDialog(int32_t index, uint32_t tick, bool existing, bool atSongPosition) {
  // No dialog opens without a song that has a marker list, or while another dialog is open.
  if (!gCurrentSong || !ReadU32BE(gCurrentSong + kSongMarkerList) || gOpenDialog) return 0;
  if (existing && (index < 0 || index >= CountMarkers())) return 0;
  // An existing marker is shown at its own tick. A new one is shown at the play position when
  // asked, otherwise at the given tick, and at least at tick 1.
  if (existing) tick = MarkerTick(GetMarkerAt(index));
  else if (atSongPosition) tick = GetPanePlayPosition();
  MarkerDialog d;
  MarkerDialogEnd end;
  if (CreateNibDialog("marker", &d.base, HandleMarkerEvent, kMarkerHelpTopic) == noErr) {
    gOpenDialog = &d;
    gMarkerWindowIndex = existing ? index : -1;
    SetUpMarkerDialog(&d, index, std::max<uint32_t>(tick, 1), existing);
    gDialogFocusItem = kMarkerDialogName;
    RunNibDialogModal(&d.base, kMarkerDialogName, FollowNameAsChord);
    end.command = d.base.endCommand;
    // The fields are read once more after the loop, so the position groups agree before the end
    // record is filled.
    ReadFields(&d);
    CopyName(d.state.name, end.name);
    end.tick = d.state.tick;
    end.time = d.state.time;
    end.locked = d.state.locked;
    end.kind = GetDialogNumber(d.base.window, kKindField);
    end.chord = ReadChord(&d);
    // The pop-ups are released, and gScalePtr restored, before the dialog is disposed of.
    ReleaseChordPopups(&d);
    gOpenDialog = nullptr;
  }
  DisposeNibDialog(&d.base);
  // The edit runs after disposal, with -1 as the index of a new marker.
  ApplyMarkerDialogEnd(existing ? index : -1, end);
  return end.command;
}

void InstallMarkerDialog() {
  // A key command opens a new marker at its tick. A click opens the marker it hit, or else a new
  // marker at the clicked tick, at least tick 1.
  gKeyCommandHooks.openMarkerDialog = [](uint32_t tick, bool) { OpenMarkerDialog(-1, tick, false, false); };
  gEditorClickRoutes.openMarkerDialog = [](int32_t tick, int32_t index, bool hit) {
    OpenMarkerDialog(index, uint32_t(std::max(tick, 1)), hit, false);
  };
}
