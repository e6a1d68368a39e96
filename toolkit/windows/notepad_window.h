// The text notepad window (kind 10): the song's notes, shown and edited as styled text. A
// document's notepad RTF is read into it when the document opens (LoadNotepadFromRtf, the
// document hook); an edit writes the text back into the document's notepad slot as RTF and
// marks the song modified (and is a step of the notepad's own undo); a new song empties it.
#pragma once

#include <cstdint>

#include "platform/events/classic_events.h"
#include "platform/memory/memory.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/notepad_text.h"

// The text view's 'just' attribute: 1 left, 4 centre, 2 right.
constexpr int16_t kJustLeft = 1;
constexpr int16_t kJustCentre = 4;
constexpr int16_t kJustRight = 2;
extern int16_t gNotepadJustification;

// The notepad's text object.
extern NotepadText gNotepadText;

// Invalidates the notepad's content widened by 15 pixels to the right (its scroll bar), when
// the window exists: after a song switch and when a document's notepad text was read.
void InvalidateNotepadWindow();

// The document's notepad RTF (null or empty: none) read into the text object; a malformed
// text leaves the notepad empty (the document keeps its bytes). The caret goes to the start.
void LoadNotepadFromRtf(Handle rtf);
// A new song: the text emptied and the document's notepad slot released.
void ClearNotepad();

// The notepad's text object when the notepad is the front program window (its text takes the
// keys and the Edit and justification menus), with *kind (when asked) 3, the kind of a text
// view; otherwise null and *kind untouched.
NotepadText* GetFocusedNotepadView(int16_t* kind);
bool HasFocusedNotepadView();

void DrawNotepadWindow();
// A click in the content puts the caret under the mouse (Shift extends the selection).
int32_t NotepadContentClick(AppWindow* w, Point local, EventRecord* event);
// A key typed while the notepad is in front.
void NotepadKeyDown(uint8_t ch, EventRecord* event);

// The Edit menu's items while the notepad is in front: Cut and Copy put the selection on the
// clipboard as UTF-8 text, Paste replaces the selection with the clipboard's text, Clear
// deletes the selection, Select All selects the whole text; Undo and Redo take back and take
// again the notepad's own edits (notepad_undo.h).
enum NotepadEditCommand : int32_t {
  kNotepadCut,
  kNotepadCopy,
  kNotepadPaste,
  kNotepadClear,
  kNotepadSelectAll,
  kNotepadUndo,
  kNotepadRedo,
};
void NotepadEdit(NotepadEditCommand command);

// The font panel's choice while the notepad is in front: the selected text takes the font at
// the size in points (an undo step of its own); false when nothing changed.
bool SetNotepadFont(ConstStr255Param name, int16_t points);

// The document's notepad text comes here (gDocumentHooks.loadNotepadText) and content clicks
// of the notepad window to NotepadContentClick.
void InstallNotepadWindow();
