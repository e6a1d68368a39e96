#include "toolkit/windows/notepad_undo.h"

#include <utility>
#include <vector>

namespace {

struct NotepadStep {
  NotepadText text;  // the text on the other side of the step
  NotepadAction action = kNotepadNoAction;
};

std::vector<NotepadStep> gUndoSteps;
std::vector<NotepadStep> gRedoSteps;
bool gTypingOpen = false;

// Moves the top step of from over to onto, with *t as the text it leaves; *t becomes the
// step's text.
bool SwapStep(std::vector<NotepadStep>* from, std::vector<NotepadStep>* onto, NotepadText* t) {
  if (from->empty()) return false;
  NotepadStep step = std::move(from->back());
  from->pop_back();
  onto->push_back(NotepadStep{*t, step.action});
  *t = std::move(step.text);
  gTypingOpen = false;
  return true;
}

}  // namespace

void RecordNotepadEdit(const NotepadText& before, NotepadAction action) {
  gRedoSteps.clear();
  const bool typing = action == kNotepadTypingAction;
  if (typing && gTypingOpen) return;  // open only while the last step is typing
  if (int32_t(gUndoSteps.size()) >= kNotepadUndoLevels) gUndoSteps.erase(gUndoSteps.begin());
  gUndoSteps.push_back(NotepadStep{before, action});
  gTypingOpen = typing;
}

void CloseNotepadTyping() { gTypingOpen = false; }

void ClearNotepadUndo() {
  gUndoSteps.clear();
  gRedoSteps.clear();
  gTypingOpen = false;
}

NotepadAction NotepadUndoAction() { return gUndoSteps.empty() ? kNotepadNoAction : gUndoSteps.back().action; }
NotepadAction NotepadRedoAction() { return gRedoSteps.empty() ? kNotepadNoAction : gRedoSteps.back().action; }

bool UndoNotepadStep(NotepadText* t) { return SwapStep(&gUndoSteps, &gRedoSteps, t); }
bool RedoNotepadStep(NotepadText* t) { return SwapStep(&gRedoSteps, &gUndoSteps, t); }
