// Parameters that automation sets on a chain whose head is no open plug-in instance (a chain a
// caller made by hand): the values are kept in a fixed table (256 values) and answered by
// GetPluginParameter. An open instance's parameters are the plug-in's own
// (plugins/host/plugin_parameters.h). Never allocates, so the engine thread may set them.
#pragma once

#include <cstdint>

// Sets a parameter (normalised 0..1, clamped) of a plug-in; 0, -50 for no plug-in or a
// negative parameter, -108 when the table is full. The engine reaches it as
// SetPluginParameterChecked.
int32_t KeepPluginParameter(void* plugin, int32_t parameter, float value);
float GetPluginParameter(void* plugin, int32_t parameter);
// Forgets the values kept for a plug-in that goes away.
void ForgetPluginParameters(void* plugin);
