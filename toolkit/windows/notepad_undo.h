// The notepad's own undo: each edit of its text (a run of typing, a cut, a paste, a clear, a font chosen)
// keeps the text as it was before it, so that Edit > Undo while the notepad is in front puts
// that text back and Redo takes the edit again. A run of typing is one step until the caret
// is moved or another edit comes; a text read from a document or emptied for a new song
// starts with no steps. The song's own undo is not touched.
#pragma once

#include <cstdint>

#include "toolkit/windows/notepad_text.h"

// What a step did; its name is item n of the names list (kNotepadUndoNamesList).
enum NotepadAction : int16_t {
  kNotepadNoAction = 0,
  kNotepadTypingAction = 1,
  kNotepadCutAction = 2,
  kNotepadPasteAction = 3,
  kNotepadClearAction = 4,
  kNotepadFontAction = 5,
};
constexpr int16_t kNotepadUndoNamesList = 502;
// The steps kept; the oldest goes when a new one would pass this.
constexpr int32_t kNotepadUndoLevels = 32;

// The text before an edit of the action, kept as a step (typing joins the typing step before
// it while that step is open); the steps undone are dropped.
void RecordNotepadEdit(const NotepadText& before, NotepadAction action);
// The next typing starts a step of its own (the caret moved, a click, another command).
void CloseNotepadTyping();
// No steps at all.
void ClearNotepadUndo();

// The action Undo (Redo) would take back (take again); kNotepadNoAction when none.
NotepadAction NotepadUndoAction();
NotepadAction NotepadRedoAction();
// *t becomes the text before the last step (after the step undone last); false when there is
// none, and *t is untouched.
bool UndoNotepadStep(NotepadText* t);
bool RedoNotepadStep(NotepadText* t);
