// The range dialog of the plug-in parameter lane: for the parameter the lane shows (of the
// plug-in in focus), its name after the plug-in's, the minimum and maximum the lane's scale
// runs over, how the lane shows it (continuous, in steps, on and off) and a slider that moves
// the parameter while the dialog is open (Cancel puts the value back). Reached by an
// Option-click on the lane's title. Main thread.
#pragma once

#include <cstdint>

struct PluginInstance;

// The lane's display modes, as the pop-up numbers them (the parameter's unit + 1).
enum : int16_t { kLaneShowsContinuous = 1, kLaneShowsSteps = 2, kLaneShowsOnOff = 3 };

// What OK stores for parameter index of the plug-in: a plug-in that keeps lane ranges (a VST
// plug-in) takes the minimum, the maximum and the mode - 1 as the parameter's unit; any other
// has its own ranges read again. Nothing for an index outside the plug-in's parameters.
// Then the lane's drag state is reset and the editor redrawn. True when a range was stored.
bool ApplyLaneParameterRange(PluginInstance* plugin, int32_t index, float minimum, float maximum, int16_t mode);
// The dialog for the lane's parameter (gLaneController); 1 when OK stored the range, 0 for
// Cancel, or the error that kept the dialog from showing.
int32_t RunLaneParameterDialog();
