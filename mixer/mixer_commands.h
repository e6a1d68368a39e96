// The mixer's commands: the instrument window's menu (which parts of its strips are shown)
// and the offline plug-in processing dialog.
#pragma once

#include <cstdint>

// Menu 68: each item switches one part of the instrument window's strips on or off (bit
// item - 1 of gInstrumentWindowShowBits) and the window is redrawn. Items outside 1..16 do
// nothing.
extern uint16_t gInstrumentWindowShowBits;
void HandleInstrumentWindowMenu(int16_t item);

constexpr int32_t kPluginDialogUnavailable = -4;
// The plug-in processing dialog (plugin_processing_dialog.cpp) for the plug-in of the table's
// entry `index` over the current track's time selection: 0 when processed, negative when
// cancelled, the entry cannot be opened or the processing failed. progressKind: the text of
// the render's progress dialog (the menu gives 16).
int32_t RunMixerPluginDialog(int32_t index, int32_t a, int32_t b, int32_t progressKind);
