// The notepad's text object: the text with its runs (notepad_rtf.h), the selection, and the
// edits a user makes by keys; the lines the text is laid out in for a width.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/windows/notepad_rtf.h"

struct NotepadText {
  NotepadRtf doc;
  uint32_t selStart = 0;
  uint32_t selEnd = 0;
  uint32_t anchor = 0;  // the end of the selection that stays while Shift extends it
};

// One laid-out line: the text units from start up to end (its line feed not included).
struct NotepadLine {
  uint32_t start = 0;
  uint32_t end = 0;
};

// The width of unit `at` of the text as it is drawn.
using NotepadMeasure = int32_t (*)(const NotepadText& t, uint32_t at, void* context);

// The text's lines for a width: a line ends at a line feed or, where the next word would
// cross the width, after the last blank before it (a word wider than the line is broken).
std::vector<NotepadLine> LayOutNotepad(const NotepadText& t, int32_t width, NotepadMeasure measure, void* context);

// The line index that holds unit `at` (the caret after a line's last unit stays on it).
size_t NotepadLineOf(const std::vector<NotepadLine>& lines, uint32_t at);

// Replaces the selection with text; the inserted text takes the state of the run it joins
// (the run before the caret, else the one after it, else the default). The caret follows it.
void ReplaceNotepadSelection(NotepadText* t, const std::u16string& text);

void SelectNotepadRange(NotepadText* t, uint32_t anchor, uint32_t active);

// The selected text takes the font named so (added to the font table when it is new) at the
// size in points; true when that changed it. Nothing for an empty selection.
bool SetNotepadSelectionFont(NotepadText* t, const std::string& name, int16_t points);

// The selected text.
std::u16string NotepadSelectionText(const NotepadText& t);

// Key codes the notepad edits with.
constexpr uint8_t kNotepadBackspace = 0x08, kNotepadForwardDelete = 0x7F, kNotepadReturn = 0x0D,
                  kNotepadEnter = 0x03, kNotepadTab = 0x09, kNotepadLeft = 0x1C, kNotepadRight = 0x1D,
                  kNotepadUp = 0x1E, kNotepadDown = 0x1F, kNotepadHome = 0x01, kNotepadEnd = 0x04;

// A typed key (a Mac Roman character or one of the codes above), Shift extending the
// selection with the arrows. lines is the current layout (for Up and Down, which keep the
// unit's column). True when the text changed.
bool NotepadKey(NotepadText* t, uint8_t ch, bool shift, const std::vector<NotepadLine>& lines);
