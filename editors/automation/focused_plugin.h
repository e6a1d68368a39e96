// The plug-in whose parameters the plug-in parameter lane shows: the pane's plug-in in the
// rack in focus, and a lane position (0..1) on that parameter's own scale.
#pragma once

#include <cstdint>

struct PluginInstance;

// Each pane keeps its own plug-in, the one the user chose for it (a plug-in row of the mixer,
// ChoosePanePlugin), in the pane's editor bytes (EditorPane::editorData, after the play
// cursor's bytes): its position in the focused rack's chain (i16) and its instance id (u32).
// The id follows the plug-in when the chain's plug-ins are moved or removed and when such a
// step is undone or redone; when the chain no longer holds it the chain's first plug-in
// stands in. A new pane (id 0) shows the chain's first plug-in.
constexpr int32_t kPanePluginSlot = 20;
constexpr int32_t kPanePluginIdSlot = 24;
// The chain of the rack in focus (0 without one).
uint32_t GetFocusedChainHead();
// The plug-in position pane n keeps (0 for no such pane). For the current pane, the position
// its plug-in has now in the focused rack's chain (0 when the chain no longer holds it); for
// another pane, the position last found.
int32_t GetPanePluginIndexOf(int16_t pane);
// The current pane's plug-in position (0 without a current pane).
int32_t GetPanePluginIndex();
// The instance id of the current pane's plug-in (0: none chosen, the position stands).
uint32_t GetPanePluginId();
// Makes the plug-in at `index` (0..32767) of the focused rack's chain the current pane's
// (nothing without a current pane; without a plug-in there only the position is kept).
void SetPanePluginIndex(int32_t index);

// The pane's plug-in (GetPanePluginIndex) of the focused rack's chain; null when no rack is in
// focus or its chain holds no plug-in there.
PluginInstance* GetFocusedPluginObject();
// value (0..1 of the lane) on the scale of parameter index of the focused plug-in (the
// plug-in host's mapping); the value itself without a plug-in or for an index outside its
// parameters.
float MapLaneValueToParameter(int32_t index, float value);
