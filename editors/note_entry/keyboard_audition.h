// Keyboard audition: the button held on the keyboard column of a note pane (or on a drum
// view's row names) plays the pitch under the mouse and follows the mouse across pitches, each
// note released before the next sounds, the last released with the button; the note readout
// shows the pitch. Main thread.
#pragma once

#include <cstdint>

#include "base/event_records.h"
#include "platform/quickdraw/quickdraw_types.h"

// The velocity of an auditioned note: the note-entry velocity, or with the mouse d pixels
// right of the timeline's origin MulDivRound (velocity, (desktop width - origin x) - d, d),
// held to 0..127.
int32_t AuditionVelocity(int16_t mouseX);
// Runs while the button is down, from the press at y; only in the note, drum and audio views
// (modes 0, 1, 9 and 16). With option the pitch moves by major-scale steps from the first one.
// A press on a drum list's caption, its add row or (with Control) a row opens that menu
// instead (drum_list_clicks.h); a press on a drum row selects the row and sounds its note once,
// a quarter note long (with Option the pitches under the mouse follow instead).
// In the plug-in parameter lane the press opens instead the editor window (the generic view of
// its parameters) of the pane's plug-in, when that plug-in has no editor of its own.
void TrackKeyboardAudition(int16_t y);
// The editor window of the plug-in the parameter lane shows, unless the plug-in has an editor
// of its own or its editor is open: true when the window opened.
bool OpenFocusedPluginEditor();
// While the button is down, the pitch under the mouse sounds, each note released before the
// next; the last is released with the button.
void FollowPitchesWhileDown(int16_t y);
// A press in a drum view left of the timeline's origin - 2 auditions there (from where, which
// becomes gLastMousePoint, whatever tool pressed): true when taken.
bool ClickInDrumKeys(Point where, EventRecord* event);
