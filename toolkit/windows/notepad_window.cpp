#include "toolkit/windows/notepad_window.h"

#include "platform/quickdraw/ports.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/app_windows.h"

void InvalidateNotepadWindow() {
  AppWindow* w = GetWindowForKind(kNotepadKind);
  if (!GetAppWindowRef(w)) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  FocusAppWindow(w);
  LoadAppWindowContentRect(w);
  gScratchRect.right = int16_t(gScratchRect.right + 15);
  InvalScratchRect();
  if (saved) SetPort(saved);
}
