/*
 * Two tools-menu commands that ignore their arguments and return 0.
 */
#include "editors/editor_commands.h"

#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/windows/app_windows.h"

int32_t RunEditorCommand3(int32_t, int32_t) { return 0; }

int32_t RunEditorCommand4(int32_t, int32_t) { return 0; }
