// The classic dialog on the screen and the settings the Preferences dialog edits, for the
// state dump. Lines:
//   dialog <title>                  the current classic dialog, when one is shown
//   ditem <n> <left> <top> <right> <bottom> <value> <text>
//                                   each of its items in global coordinates, with its
//                                   control value (-1 for an item that is not a control)
//                                   and its text (a control's title)
//   prefs <midi prefs> <undo levels> <draw prefs> <last page>
//                                   the MIDI preference word, the undo ring's levels, the
//                                   drawing preference word and the page shown last
#pragma once

#include <string>

void AppendDialogStateDump(std::string* out);
