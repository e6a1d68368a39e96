// The Vezaze Zodaruzi window (kind 20, nib "RE", Window menu "Vezaze Zodaruzi"): a floating
// window that generates eight patterns for the current track (Generate, Replay), shows one of
// them in the track while the song plays (a click on a slot), keeps one (Keep) or goes back
// to the track's own notes, with the part kind, the number of variations, the styles and the
// presets of the settings. Leaving an explored track with a pattern shown asks whether to keep
// it (ConfirmZodaruziChange, declared in performance/performance_tools.h).
#pragma once

#include <cstdint>

#include "platform/events/carbon_events.h"
#include "platform/memory/mac_types.h"

// Commands and views of the window (a control's id is its command).
enum : int32_t {
  kZodaruziGenerate = 2,
  kZodaruziKeepCommand = 3,
  kZodaruziVariationsPopup = 5,
  kZodaruziGridStyleOnly = 31,
  kZodaruziAnyStyle = 32,
  kZodaruziOptions = 33,
  kZodaruziShowSource = 34,
  kZodaruziSourceShownView = 35,
  kZodaruziReplay = 36,
  kZodaruziPresetsPopup = 37,
  kZodaruziSlotMode = 38,
  kZodaruziSlotModeView = 39,       // a view; the button of command 39 has view id 43
  kZodaruziPartPopup = 40,
  kZodaruziShowOriginal = 39,       // the command of the button that shows the untouched copy
  kZodaruziOctaveDown = 41,
  kZodaruziOctaveUp = 42,
};
constexpr int32_t kZodaruziUndoKind = 30;
constexpr int16_t kNoTimeSelectionText = 17;

// Start-up: the window (hidden) in the kind's slot, its controls' handlers installed.
OSStatus CreateZodaruziWindow();
bool IsZodaruziWindowActive();
// View 39 and check box 38 show whether the slot mode is on.
void ShowSlotModeViews(bool on);
// The window's commands (also the remote control's and the tests' way in).
OSStatus RunZodaruziCommand(uint32_t command);
// A click on a slot control (10..17) or the style control (29).
void ClickRhythmSlotControl(int32_t id);

// Generate (replay: with the stored seeds). 0, or the error shown.
OSErr GenerateZodaruziPatterns(bool replay);
// The track shows lists[slot] (lists[0] for a negative slot) as one track edit.
void SelectPatternSlot(Handle* lists, int32_t slot);
// True when the time selection starts before or ends after the committed one (the range the
// clock plays): a slot chosen then first lets the idle tasks finish and commits the selection.
bool IsSelectionOutsideCommitted();
void KeepSelectedPattern();
void ResetRhythmSession();
void TransposeExploredNotes(int32_t semitones);
// Proposes the part kind for the current track and shows it in pop-up 40.
void SyncPartKindPopup();
// The part kind the window proposes for the current track: its stored kind, else by its name
// ("BASS" 2, "GUIT" 3) and a drum view with a drum map (4), else 1.
int32_t ProposeRhythmPartKind();
// The kind chosen in pop-up 40 (held to 1..4) is shown and becomes the current track's own,
// kept with the song.
void StoreRhythmPartKind(int32_t value);

// How the question before a change is answered: the window's sheet, or a test's answer.
// currentTrack: the explored track is the current one. Answers kZodaruziKeep or
// kZodaruziDiscard.
using KeepPatternQuestion = int16_t (*)(bool currentTrack);
extern KeepPatternQuestion gKeepPatternQuestion;

// Fills the undo ring's settle hook: Undo and Redo settle a shown pattern first.
void InstallZodaruziHooks();
