// The patch list of an instrument strip: the instrument assignment of its output and channel
// (sequencer/midi/assignment_sends.h). Its field shows the list's name; a click opens the
// chooser: the lists of the output (choosing one sends its bank to the output), then
// importing instrument definitions or a MIDI name document for the output, saving its lists
// as instrument definitions, and editing them (the patch list dialog, song_dialogs). What is
// imported or edited is kept in the program-names file.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

void ClickStripPatchList();
// The name of the patch list of instrument index into text, else its bank label (empty when
// it has none).
void GetStripPatchListName(int32_t index, StringPtr text);
// The patch-name pop-up of the current strip when it has a patch list: true when the strip
// has one (a chosen patch is sent with its list's bank and becomes the strip's program).
bool ClickStripPatchNames();
