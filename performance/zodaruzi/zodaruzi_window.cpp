/*
 * Runs the pattern-exploring session held in gRhythmSession. Generating fills the slots from the
 * current track's notes, choosing a slot swaps the track's playing list for that slot's list,
 * keeping swaps the slot with the session's source, and resetting puts the source back and
 * disposes the slots. Every command and slot click first calls ConfirmZodaruziChange, which asks
 * through gKeepPatternQuestion whether to keep a pattern still shown and then ends the session.
 * Track changes run inside BeginTrackEdit/EndTrackEdit or as undoable edits. List swaps happen
 * only after SelectExploredTrack has made the explored song and track current.
 */
#include "performance/zodaruzi/zodaruzi_window.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "base/error_report.h"
#include "base/random_numbers.h"
#include "editing/event_cursor.h"
#include "editing/event_list_range_copy.h"
#include "performance/performance_tools.h"
#include "editing/chords/chord_markers.h"
#include "editing/chords/chord_voicing.h"
#include "performance/zodaruzi/progressions.h"
#include "performance/zodaruzi/rhythm_builder.h"
#include "performance/zodaruzi/rhythm_engine.h"
#include "performance/zodaruzi/rhythm_events.h"
#include "performance/zodaruzi/rhythm_options.h"
#include "performance/zodaruzi/rhythm_presets.h"
#include "performance/zodaruzi/rhythm_session.h"
#include "performance/zodaruzi/rhythm_settings.h"
#include "performance/zodaruzi/slot_mode.h"
#include "performance/zodaruzi/slot_strip.h"
#include "platform/controls/controls.h"
#include "platform/events/classic_events.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/windows.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/conductor_refresh_hooks.h"
#include "song/conductor/markers.h"
#include "song/conductor/timebase.h"
#include "song/events/event_index.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "sequencer/transport/transport_engine.h"
#include "song/events/play_range.h"
#include "song/events/time_selection.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_drum_map.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/track_length.h"
#include "song/model/track_numbers.h"
#include "song/model/utility_iteration.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_settle_hooks.h"
#include "song/undo/undo_steps.h"
#include "platform/dialogs/param_text.h"
#include "toolkit/dialogs/dialog_alerts.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/context_help.h"

namespace {

constexpr int16_t kGeneralTextsStrList = 129;
constexpr int16_t kKeepCurrentTrackText = 116;
constexpr int16_t kKeepOtherTrackText = 117;
constexpr int32_t kSheetMessageView = 3;
constexpr int16_t kKeepPatternAlert = 510;
constexpr int32_t kNoTrackSeen = -2;
constexpr int32_t kInsertUndoKind = 11;

// -2 differs from the -1 that means no track, so the first idle pass with the window visible
// always syncs the part pop-up.
int32_t gLastSeenTrack = kNoTrackSeen;

// The current track's number; -1 without a track of the song.
int32_t CurrentTrackNumber() { return IsSongTrackCurrent() ? TrackEntryView(gCurrentTrack).Number() : -1; }

// Null until the tool record holds this window's kind, which makes every window helper a no-op
// before creation.
WindowRef ZodaruziWindow() { return gRhythmToolRecord.kind == kRhythmToolKind ? gRhythmToolRecord.window : nullptr; }

void RefreshZodaruziWindow() {
  if (WindowRef w = ZodaruziWindow()) {
    Rect bounds;
    GetWindowPortBounds(w, &bounds);
    InvalWindowRect(w, &bounds);
  }
}

// A session is open while it has a source list and a track number; ResetRhythmSession clears both.
bool SessionOpen() { return gRhythmSession.source && gRhythmSession.trackNumber >= 0; }

// The views that tell whether a pattern or the track's own notes are shown.
void SetSelectedSlotViews(uint32_t slot) {
  // A real slot (below kNoSlot) shows the show-source button and hides the source-shown view;
  // kNoSlot does the reverse. The slot is stored even when there is no window.
  gRhythmSession.selectedSlot = slot;
  if (WindowRef w = ZodaruziWindow())
    slot < kNoSlot ? ShowHideDialogViews(w, kZodaruziShowSource, kZodaruziSourceShownView)
                   : ShowHideDialogViews(w, kZodaruziSourceShownView, kZodaruziShowSource);
}

void RedrawSlots() {
  WindowRef w = ZodaruziWindow();
  if (!w) return;
  for (int32_t id = kFirstSlotControl; id < kFirstSlotControl + kRhythmLaneCount; ++id) RedrawDialogView(w, id);
  RedrawDialogView(w, kStyleControl);
}

void RedrawSong() {
  MarkEditorPanesDirty();
  InvalidateEditorWindow();
  InvalidateTrackWindow();
  RedrawSlots();
}

// The explored song and track made current; false when either is gone.
bool SelectExploredTrack() {
  // A song other than the current one counts only while it is still among the open songs. The
  // final check also fails when the track number could not be selected.
  Handle song = gRhythmSession.song;
  if (!song) return false;
  if (gCurrentSongHandle != song) {
    bool open = false;
    for (int32_t n = 0; GetSongHandleCell(n) && !open; ++n) open = GetSongHandleAt(n) == song;
    if (!open) return false;
    SelectSong(song);
  }
  SelectTrackNumber(gRhythmSession.trackNumber);
  return IsSongTrackCurrent() && CurrentTrackNumber() == gRhythmSession.trackNumber;
}

// The track shows list (as one track edit; a playing song goes on in it from where it
// stands); the list it showed is returned.
Handle ShowList(Handle list) {
  // The track end is recomputed because the swapped-in list may be longer or shorter than the old
  // one.
  BeginTrackEdit();
  Handle shown = SwapPlayingTrackList(list, false);
  ComputeTrackEnd();
  EndTrackEdit();
  return shown;
}

// The question's text: item 116 (the explored track is current) or 117 of the general texts,
// with the track's name for ^0.
std::string KeepQuestionText(bool currentTrack) {
  // Only the first ^0 is replaced. The name is gCurrentTrack's, which ConfirmZodaruziChange has
  // already made the explored track.
  Str255 text, name;
  GetIndString(text, kGeneralTextsStrList, currentTrack ? kKeepCurrentTrackText : kKeepOtherTrackText);
  GetTrackNameText(gCurrentTrack, name);
  std::string message(reinterpret_cast<const char*>(text + 1), text[0]);
  if (size_t at = message.find("^0"); at != std::string::npos)
    message.replace(at, 2, std::string(reinterpret_cast<const char*>(name + 1), name[0]));
  return message;
}

// Without the sheet the caution alert 510 asks: its first item keeps, any other discards.
int16_t AskWithAlert(const std::string& message) {
  // A Pascal string holds at most 255 bytes, so a longer message is cut; the other three ParamText
  // slots stay empty.
  Str255 text, none = {0};
  text[0] = uint8_t(std::min<size_t>(message.size(), 255));
  std::memcpy(text + 1, message.data(), text[0]);
  ParamText(text, none, none, none);
  return ShowAlert(kKeepPatternAlert, kCautionAlert) == 1 ? kZodaruziKeep : kZodaruziDiscard;
}

// If the sheet cannot be created, its remains are disposed and the same message goes to the alert
// instead. Only result 1 keeps; any other way out discards.
int16_t AskWithSheet(bool currentTrack) {
  const std::string message = KeepQuestionText(currentTrack);
  NibDialog sheet;
  if (CreateNibDialog("REsheet", &sheet, [](EventHandlerCallRef c, EventRef e, void* d) {
        return HandleNibDialogEvent(c, e, static_cast<NibDialog*>(d), 1);
      }, 0) != noErr) {
    DisposeNibDialog(&sheet);
    return AskWithAlert(message);
  }
  ControlRef view = nullptr;
  if (FindDialogView(sheet.window, kSheetMessageView, &view) == noErr)
    SetControlData(view, kControlEntireControl, kControlStaticTextTextTag, Size(message.size()), message.data());
  int32_t ok = RunNibDialogModal(&sheet, 0, nullptr);
  DisposeNibDialog(&sheet);
  return ok == 1 ? kZodaruziKeep : kZodaruziDiscard;
}

int32_t VariationsFromPopup() {
  WindowRef w = ZodaruziWindow();
  // A pop-up value of 0, or no window, falls back to the stored count; larger values are capped at
  // kMaxVariations.
  int32_t value = w ? GetDialogViewValue(w, kZodaruziVariationsPopup) : 0;
  return value > 0 ? std::min<int32_t>(value, kMaxVariations) : RhythmVariations();
}

void ShowSettingsInWindow() {
  WindowRef w = ZodaruziWindow();
  if (!w) return;
  SetDialogViewValue(w, kZodaruziVariationsPopup, RhythmVariations());
  RedrawDialogView(w, kStyleControl);
}

bool SelectionHasNotes(Handle list) {
  bool any = false;
  ForEachNoteInSelection(list, [](uint8_t*, void* c) { return !(*static_cast<bool*>(c) = true); }, &any);
  return any;
}

// Runs as the undo step and fills the session from the current track before GenerateRhythm reads
// it; replay is only tested for null. A nonzero result from GenerateRhythm ends the session again
// once the track edit has closed. The step answers 1 either way.
int32_t RunGenerateStep(void* replay) {
  SetCurrentUndoKind(kZodaruziUndoKind);
  gRhythmSession.source = GetCurrentTrackEventList();
  gRhythmSession.trackLength = GetTrackLength();
  gRhythmSession.trackNumber = CurrentTrackNumber();
  gRhythmSession.song = gCurrentSongHandle;
  gRhythmSession.replay = replay != nullptr ? 1 : 0;
  gRhythmSession.selectedSlot = kNoSlot;
  gRhythmSession.keptSlot = -1;
  BeginTrackEdit();
  int32_t aborted = GenerateRhythm();
  ComputeTrackEnd();
  EndTrackEdit();
  if (aborted) ResetRhythmSession();
  return 1;
}

// Unset chord settings of the voicing are drawn: a plain voicing (1) becomes 1..4, a note
// count of 0 or 4 (the preset's own) becomes 4..9.
void DrawChordNoteSettings() {
  // For r from RandomBelow(100), a bass part takes voicing 1 for r 0..59, 2 for 60..63, 3 for
  // 64..65 and 4 above; other parts use the limits 25, 45 and 46. For example, r = 62 gives 2 for
  // a bass and 4 otherwise.
  if (gChordNoteCount == 0 || gChordNoteCount == 4) gChordNoteCount = uint16_t(RandomBelow(6) + 4);
  if (gChordVoicingMode != 1) return;
  const int32_t bass[3] = {60, 64, 66}, other[3] = {25, 45, 46};
  const int32_t* limits = IsBassPart() ? bass : other;
  int32_t r = int32_t(RandomBelow(100));
  gChordVoicingMode = uint16_t(r < limits[0] ? 1 : r < limits[1] ? 2 : r < limits[2] ? 3 : 4);
}

bool AnyTrackHasNotesInSelection() {
  bool any = false;
  // The callback reads GetCurrentTrackEventList for each track ForEachTrack visits and answers 0
  // every time; the flag collects the result.
  ForEachTrack([](void* c) {
    if (SelectionHasNotes(GetCurrentTrackEventList())) *static_cast<bool*>(c) = true;
    return 0;
  }, &any);
  return any;
}

bool SelectionHasMarkers() {
  // A marker counts when start <= tick < end, the same half-open range as the selection.
  for (int32_t i = 0, n = CountMarkers(); i < n; ++i) {
    uint32_t tick = MarkerTick(GetMarkerAt(i));
    if (tick >= gTimeSelection.start.tick && tick < gTimeSelection.end.tick) return true;
  }
  return false;
}

// The chord markers of the selection become the track's notes, folded into the options'
// note range.
void ApplySelectionChords() {
  ApplyChordMarkersInRange(gTimeSelection.start.tick, gTimeSelection.end.tick, RhythmSettings().Choice37(),
                           RhythmSettings().Choice38());
}

// Chords are applied only when SeedEmptyTrack reports that it seeded.
int32_t RunSeedStep(void* bars) {
  SetCurrentUndoKind(kInsertUndoKind);
  if (SeedEmptyTrack(*static_cast<int32_t*>(bars))) ApplySelectionChords();
  return 0;
}

int32_t RunApplyChordsStep(void*) {
  SetCurrentUndoKind(kInsertUndoKind);
  ApplySelectionChords();
  return 0;
}

// Before a part other than the drum kit is varied: a selection empty in every track and
// without markers is seeded with a progression of chords (one undo step), and chord markers
// over a selection without notes become the track's notes.
void PrepareChordsToVary() {
  // The bar length is read at the selection start, never before tick 1, and kept at 1 or more. For
  // example, 7680 ticks at 1920 ticks a bar gives 4 bars, and any remainder is dropped. Unless the
  // track already has notes in the selection, the selection is committed afterwards.
  if (SelectionHasNotes(GetCurrentTrackEventList())) return;
  if (!AnyTrackHasNotesInSelection() && !SelectionHasMarkers()) {
    GetConductorStateAt(int32_t(std::max<uint32_t>(gTimeSelection.start.tick, 1)));
    int32_t bar = std::max(gConductorState.ticksPerBar, 1);
    int32_t bars = int32_t((gTimeSelection.end.tick - gTimeSelection.start.tick) / uint32_t(bar));
    if (EnsureTrackEventList() == noErr) RunUndoableEditForCurrentTrack(RunSeedStep, &bars);
    PrepareEnginePlaybackAfterRetime(1);  // the tempo may have changed
  } else if (SelectionHasMarkers() && EnsureTrackEventList() == noErr) {
    RunUndoableEditForCurrentTrack(RunApplyChordsStep, nullptr);
  }
  CommitTimeSelection();
}

void ShowPartKind(int32_t kind) {
  // Sets the global kind and mirrors it in the part pop-up when the window exists.
  gRhythmPartKind = kind;
  if (WindowRef w = ZodaruziWindow()) SetDialogViewValue(w, kZodaruziPartPopup, kind);
}

}  // namespace

// Tests may replace this to answer without a sheet.
KeepPatternQuestion gKeepPatternQuestion = AskWithSheet;

void ShowSlotModeViews(bool on) {
  WindowRef w = ZodaruziWindow();
  if (!w) return;
  on ? ShowHideDialogViews(w, kZodaruziSlotModeView, 0) : ShowHideDialogViews(w, 0, kZodaruziSlotModeView);
  SetDialogViewValue(w, kZodaruziSlotMode, on ? 1 : 0);
}

bool IsZodaruziWindowActive() {
  WindowRef w = ZodaruziWindow();
  return w && IsWindowVisible(w);
}

// A stored byte in kPartGeneral..kPartDrumKit wins. Otherwise later tests override earlier ones,
// so a name holding both BASS and GUIT gives the guitar kind, and a drum view with a drum map
// beats both. The name is compared uppercased.
int32_t ProposeRhythmPartKind() {
  if (!IsSongTrackCurrent()) return kPartGeneral;
  uint8_t stored = gCurrentTrack[kTrackPartKindByte];
  if (stored >= kPartGeneral && stored <= kPartDrumKit) return stored;
  Str255 name;
  GetTrackNameText(gCurrentTrack, name);
  std::string upper(reinterpret_cast<const char*>(name + 1), name[0]);
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  int32_t kind = kPartGeneral;
  if (upper.find("BASS") != std::string::npos) kind = kPartBass;
  if (upper.find("GUIT") != std::string::npos) kind = kPartGuitar;
  if (IsDrumViewMode(gCurrentViewMode) && GetTrackDrumMap(gCurrentTrack)) kind = kPartDrumKit;
  return kind;
}

void StoreRhythmPartKind(int32_t value) {
  // The song is marked modified only when the track's byte actually changes.
  ShowPartKind(std::clamp(value, int32_t(kPartGeneral), int32_t(kPartDrumKit)));
  if (!IsSongTrackCurrent() || gCurrentTrack[kTrackPartKindByte] == gRhythmPartKind) return;
  gCurrentTrack[kTrackPartKindByte] = uint8_t(gRhythmPartKind);
  SetSongModified();
}

void SyncPartKindPopup() {
  // While a session is open, the pop-up keeps the session's kind.
  if (!SessionOpen()) ShowPartKind(ProposeRhythmPartKind());
  RefreshZodaruziWindow();
}

void ResetRhythmSession() {
  // Does nothing while busy. Slot mode ends first. The source then goes back into the explored
  // track before the slots are disposed, so the track never shows a disposed slot list. If the
  // song or track is gone, the slot handles are only dropped. The fields are cleared in every
  // case.
  if (gRhythmSession.busy) return;
  if (gRhythmSlotMode) ToggleRhythmSlotMode(false);  // the performance so far becomes the take
  if (gRhythmSession.source) {
    if (PushSongContext() == noErr) {
      if (SelectExploredTrack()) {
        ShowList(gRhythmSession.source);
        DisposeRhythmSlots();
      } else {
        for (Handle& slot : gRhythmSession.slots) slot = Handle();  // the song that held them is gone
      }
      PopSongContext();
    }
    RebuildEventIndexes();
  }
  DisposeRhythmSlots();
  gRhythmSession.source = Handle();
  gRhythmSession.song = Handle();
  gRhythmSession.trackNumber = -1;
  gRhythmSession.keptSlot = -1;
  SetSelectedSlotViews(kNoSlot);
  ResetLaneResults();
  RedrawSong();
}

bool IsSelectionOutsideCommitted() {
  // Compares the time selection with the range the clock plays, gClockPlayRange[0] to
  // gClockPlayRange[1].
  return gTimeSelection.start.tick < gClockPlayRange[0].tick || gTimeSelection.end.tick > gClockPlayRange[1].tick;
}

void SelectPatternSlot(Handle* lists, int32_t slot) {
  // A negative slot takes lists[0], so passing &source shows the track's own notes. A closed
  // session or an empty slot list does nothing.
  if (!SessionOpen() || !SelectExploredTrack()) return;
  Handle list = slot < 0 ? lists[0] : lists[slot];
  if (!list) return;
  // A bass part back on its kept pattern plays over the selection as it stands.
  bool bassKept = IsBassPart() && slot >= 0 && slot == gRhythmSession.keptSlot;
  if (IsSelectionOutsideCommitted() || bassKept) {
    DrainIdleTasks();
    CommitTimeSelection();
  }
  LogRhythmSlotChange(slot, 0);
  SetSelectedSlotViews(slot < 0 ? uint32_t(kNoSlot) : uint32_t(slot));
  ShowList(list);
  RebuildEventIndexes();
  RedrawSong();
}

void KeepSelectedPattern() {
  // Only a lane slot can be kept. The swap makes the slot's list the source and stores the old
  // source in the slot, so keeping the same slot twice swaps them back. keptSlot follows: keeping
  // slot 2 sets it to 2, and keeping 2 again sets -1.
  uint32_t slot = gRhythmSession.selectedSlot;
  if (slot >= uint32_t(kRhythmLaneCount) || !gRhythmSession.source) return;
  if (!SelectExploredTrack()) return;
  gRhythmSession.keptSlot = gRhythmSession.keptSlot == int32_t(slot) ? -1 : int32_t(slot);
  std::swap(gRhythmSession.source, gRhythmSession.slots[slot]);
  ShowList(gRhythmSession.source);
  RebuildEventIndexes();
  RedrawSong();
}

void TransposeExploredNotes(int32_t semitones) {
  if (!SessionOpen()) return;
  // Each note's key moves by the offset and is folded back into the MIDI range; the callback
  // returns true for every note.
  auto move = [](uint8_t* e, void* c) {
    e[kEventData1] = uint8_t(FoldNoteToMidiRange(e[kEventData1] + *static_cast<int32_t*>(c)));
    return true;
  };
  // The source, every slot list and the running transposition move together, so switching slots
  // keeps the new key.
  ForEachNoteInSelection(gRhythmSession.source, move, &semitones);
  TransposeSlotLists(semitones);
  gRhythmSession.transposition += semitones;
  LogRhythmSlotChange(int32_t(gRhythmSession.selectedSlot), semitones);
  RedrawSong();
}

OSErr GenerateZodaruziPatterns(bool replay) {
  if (!IsSongTrackCurrent()) return noErr;
  // An empty or reversed time selection reports its text but still answers noErr, as every early
  // return here does.
  if (gTimeSelection.start.tick >= gTimeSelection.end.tick) {
    ReportAppErrorText(kNoTimeSelectionText);
    return noErr;
  }
  // The pop-up's count is stored before the reset, so the old session ends before chords are drawn
  // or prepared.
  RhythmSettings().SetVariations(uint8_t(VariationsFromPopup()));
  ResetRhythmSession();
  DrawChordNoteSettings();
  if (gRhythmPartKind != kPartDrumKit) PrepareChordsToVary();
  // A drum kit is laid on an empty track too; the other parts vary the notes there.
  if (gRhythmPartKind == kPartDrumKit && EnsureTrackEventList() != noErr) return noErr;
  Handle source = GetCurrentTrackEventList();
  // Parts other than the drum kit need notes in the selection after preparation, or nothing is
  // generated.
  if (!source || (gRhythmPartKind != kPartDrumKit && !SelectionHasNotes(source))) return noErr;
  // &gRhythmSession serves only as a non-null replay marker.
  RunUndoableEditForCurrentTrack(RunGenerateStep, replay ? &gRhythmSession : nullptr);
  if (SessionOpen()) SetSelectedSlotViews(kNoSlot);
  RedrawSong();
  return noErr;
}

void ClickRhythmSlotControl(int32_t id) {
  // With checkTrack 1, nothing is asked while the explored track is still current, so clicks
  // within it keep the session.
  ConfirmZodaruziChange(1);
  if (id == kStyleControl) {
    Point where{};
    GetGlobalMouse(&where);
    uint32_t mask = RhythmSettings().StyleMask();
    RhythmSettings().SetStyleMask(0);  // the control shows no style while its pop-up is open
    RedrawSlots();
    RhythmSettings().SetStyleMask(RunStylePopup(mask, where));
    RedrawSlots();
    return;
  }
  // Slot clicks count only while the session has a source.
  if (id >= kFirstSlotControl && id < kFirstSlotControl + kRhythmLaneCount && gRhythmSession.source)
    SelectPatternSlot(gRhythmSession.slots, id - kFirstSlotControl);
}

OSStatus RunZodaruziCommand(uint32_t command) {
  // Unknown commands answer eventNotHandledErr without a redraw; handled ones redraw the slots.
  ConfirmZodaruziChange(1);
  switch (command) {
    case kZodaruziGenerate: GenerateZodaruziPatterns(false); break;
    case kZodaruziReplay:
      if (GetCurrentTrackEventList()) GenerateZodaruziPatterns(true);
      break;
    case kZodaruziKeepCommand: KeepSelectedPattern(); break;
    case kZodaruziGridStyleOnly: RhythmSettings().SetStyleMask(kDefaultStyleMask); break;
    case kZodaruziAnyStyle: RhythmSettings().SetStyleMask(0); break;
    case kZodaruziOptions: RunRhythmOptionsDialog(); break;
    case kZodaruziShowSource:
      if (gRhythmSession.source) SelectPatternSlot(&gRhythmSession.source, -1);
      break;
    case kZodaruziShowOriginal: SelectPatternSlot(gRhythmSession.slots, kRhythmSourceCopySlot); break;
    case kZodaruziSlotMode:
      // With a window, the check box's value decides; without one, the mode flips.
      if (WindowRef w = ZodaruziWindow()) ToggleRhythmSlotMode(GetDialogViewValue(w, kZodaruziSlotMode) != 0);
      else ToggleRhythmSlotMode(!gRhythmSlotMode);
      break;
    case kZodaruziOctaveDown: TransposeExploredNotes(-12); break;
    case kZodaruziOctaveUp: TransposeExploredNotes(12); break;
    case kZodaruziPartPopup:
      if (WindowRef w = ZodaruziWindow()) StoreRhythmPartKind(GetDialogViewValue(w, kZodaruziPartPopup));
      break;
    case kZodaruziVariationsPopup: RhythmSettings().SetVariations(uint8_t(VariationsFromPopup())); break;
    case kZodaruziPresetsPopup:
      if (WindowRef w = ZodaruziWindow()) {
        ChooseRhythmPreset(w, GetDialogViewValue(w, kZodaruziPresetsPopup));
        ShowSettingsInWindow();
      }
      break;
    case kNibHelpCommand: OpenHelpTopic(GetKindHelpTopic(kRhythmToolKind)); break;
    default: return eventNotHandledErr;
  }
  RedrawSlots();
  return noErr;
}

namespace {

// Commands go to RunZodaruziCommand. Closing the window settles a shown pattern with checkTrack 0,
// so it asks even on the explored track, and deactivation ends slot mode. Window events are still
// passed on.
OSStatus HandleZodaruziEvent(EventHandlerCallRef, EventRef event, void*) {
  switch (GetEventClass(event)) {
    case kEventClassCommand: {
      HICommand command{};
      GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command);
      return RunZodaruziCommand(command.commandID);
    }
    case kEventClassWindow:
      if (GetEventKind(event) == kEventWindowClose) ConfirmZodaruziChange(0);
      if (GetEventKind(event) == kEventWindowDeactivated && gRhythmSlotMode) ToggleRhythmSlotMode(false);
      return eventNotHandledErr;  // the program hides the window
    default:
      return eventNotHandledErr;  // keys go on to the program's key commands
  }
}

}  // namespace

// Settings and lane results are reset even when creation fails, before the error is returned. The
// group spacing is an eighth of a sixteenth note and at least 1 tick: 120 ticks give 15.
OSStatus CreateZodaruziWindow() {
  OSStatus err = CreateNibAppWindow("RE", GetWindowSlot(kRhythmToolKind), &gRhythmToolRecord, HandleZodaruziEvent,
                                    kRhythmToolKind, "RE");
  SetDefaultRhythmSettings(gRhythmSettings);
  ResetLaneResults();  // the slots show no style until a run
  if (err != noErr) return err;
  gRhythmToolRecord.listedFlag = 1;
  gRhythmGroupSpacing = std::max(gSixteenthNoteTicks / 8, 1);
  InstallRhythmSlotControls(gRhythmToolRecord.window);
  SetSelectedSlotViews(kNoSlot);
  ShowSettingsInWindow();
  BuildRhythmPresetPopup(gRhythmToolRecord.window);
  ShowPartKind(kPartGeneral);
  return noErr;
}

// --- what the rest of the program calls -----------------------------------------------------

int16_t ConfirmZodaruziChange(int32_t checkTrack) {
  // Nothing is asked while busy, without a session, or, when checkTrack is set, while the explored
  // track is current. wasCurrent is taken before PushSongContext and SelectExploredTrack change
  // what is current. The question comes only when the track shows a list other than the source; a
  // keep swaps it in. The session always ends, and the context is popped before the pop-up syncs.
  if (gRhythmSession.busy || !SessionOpen()) return kZodaruziNothingPending;
  if (checkTrack && IsSongTrackCurrent() && CurrentTrackNumber() == gRhythmSession.trackNumber)
    return kZodaruziNothingPending;
  bool wasCurrent = gCurrentSongHandle == gRhythmSession.song && IsSongTrackCurrent() &&
                    CurrentTrackNumber() == gRhythmSession.trackNumber;
  int16_t answer = kZodaruziNothingPending;
  bool pushed = PushSongContext() == noErr;
  if (SelectExploredTrack() && GetCurrentTrackEventList() != gRhythmSession.source) {
    answer = gKeepPatternQuestion(wasCurrent);
    if (answer == kZodaruziKeep) KeepSelectedPattern();
  }
  ResetRhythmSession();
  if (pushed) PopSongContext();
  SyncPartKindPopup();
  return answer;
}

void RhythmToolIdle() {
  // Acts only when the current track differs from the one seen on the last visible pass, and
  // recomputes the group spacing then.
  if (!IsZodaruziWindowActive()) return;
  int32_t track = IsSongTrackCurrent() ? CurrentTrackNumber() : -1;
  if (track == gLastSeenTrack) return;
  gLastSeenTrack = track;
  gRhythmGroupSpacing = std::max(gSixteenthNoteTicks / 8, 1);
  SyncPartKindPopup();
}

void InstallZodaruziHooks() {
  // Undo and Redo settle with checkTrack 0, so a shown pattern is always asked about first.
  gUndoSettleHooks.settlePendingChange = [] { ConfirmZodaruziChange(0); };
}
