// The system-exclusive editor (dialog 583): a data event's name, its position as bar, beat
// and tick, and its message as hexadecimal text (editing/sysex_text.h). Opened from the event
// list's data columns and from a data event's label in the main editor.
#pragma once

#include <cstdint>

// Runs the dialog on the data event at byte offset of the current track's list. OK writes the
// event back as one undoable step; a text that is not a valid message is reported, selected
// and the dialog stays open; Cancel leaves the event as it was. True when the event changed.
bool RunSysExDialog(int32_t offset);
