// The plug-in whose parameters the plug-in parameter lane shows: the pane's plug-in in the
// rack in focus, and a lane position (0..1) on that parameter's own scale.
#pragma once

#include <cstdint>

struct PluginInstance;

// Each pane keeps its own plug-in: the position in its focused rack's chain of the plug-in
// the user chose for it (a plug-in row of the mixer, ChoosePanePlugin), an i16 in the pane's
// editor bytes (EditorPane::editorData, after the play cursor's bytes). A new pane shows the
// chain's first plug-in.
constexpr int32_t kPanePluginSlot = 20;
// The plug-in position pane n keeps (0 for no such pane).
int32_t GetPanePluginIndexOf(int16_t pane);
// The current pane's plug-in position (0 without a current pane).
int32_t GetPanePluginIndex();
// Stores the current pane's plug-in position (0..32767; nothing without a current pane).
void SetPanePluginIndex(int32_t index);

// The pane's plug-in (GetPanePluginIndex) of the focused rack's chain; null when no rack is in
// focus or its chain holds no plug-in there.
PluginInstance* GetFocusedPluginObject();
// value (0..1 of the lane) on the scale of parameter index of the focused plug-in (the
// plug-in host's mapping); the value itself without a plug-in or for an index outside its
// parameters.
float MapLaneValueToParameter(int32_t index, float value);
