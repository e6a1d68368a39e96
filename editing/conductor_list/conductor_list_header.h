// The conductor list's header: the song's initial meter, tempo and key as controls of the
// window, made once at start-up. Views 3..6 are edit fields (the meter's beats per bar and
// denominator, the tempo with one decimal, the key's tonic), each with little arrows beside
// it; view 7 is the key's mode, toggled by a click that spells the tonic the key field shows
// (typed or not); view 8 the insert pop-up (command 'CLEM'): it shows its title, and the kind
// chosen from it (tempo, key, meter, master volume) is inserted as a record at the time
// selection; view 9 the check box of the song's repeat.
//
// Focus: only the four fields take the keyboard focus, in the order 3, 4, 5, 6. A click in a
// field gives it the focus (a field that had none shows its whole text selected, so what is
// typed replaces it); Tab and Shift-Tab move the focus on and back around the four, the field
// left showing the song's value again. Return or Enter applies the focused field's text
// (`ApplyConductorHeaderText`), the fields show the song's values and the field keeps the
// focus. A space typed into a field drops what was typed: the fields show the song's values
// and no field keeps the focus. Any other click in the window (the arrows, the mode, the box,
// the insert button, the list) takes the focus away; keys then go to the window's key
// commands as before. Main thread.
#pragma once

#include <cstdint>

#include "platform/controls/controls.h"
#include "platform/events/classic_events.h"
#include "platform/memory/mac_types.h"

struct ConductorListGeometry;

// The header's controls in the conductor list window (once).
void MakeConductorListControls(WindowRef window);
// The control of a header view (3..7, 9), or of the little arrows of field 3..6; null when the
// window has none.
ControlRef GetConductorHeaderControl(int16_t view);
ControlRef GetConductorHeaderArrows(int16_t view);
// The insert pop-up (view 8); null when the window has none.
ControlRef GetConductorInsertPopUp();
// The fields show the song's initial values and the box its repeat; with keepFocused the
// focused field keeps what is typed in it.
void RefreshCLEditorFields(bool keepFocused);
// Places the controls where the geometry puts them, in the list's font, and draws them.
void DrawConductorListHeaderControls(const ConductorListGeometry& g);
// The view (3..6) of the field that has the keyboard focus; 0 for none.
int16_t GetConductorHeaderFocus();
// No field keeps the focus; the fields show the song's values.
void ClearConductorHeaderFocus();
// A typed text applied to the song as one undoable step: a number for the meter's fields, a
// tempo with one decimal, a note name or number for the tonic. A text that names no value
// changes nothing; 1 when the song changed.
int32_t ApplyConductorHeaderText(int16_t view, ConstStr255Param text);
// A click on one of the header's controls tracked and acted on; false for any other control.
bool TrackConductorListControl(ControlRef control, Point local);
// A key while the conductor list is in front: Tab and Shift-Tab move the focus among the
// fields, Return and Enter apply the focused field, other keys edit it. -9874 when the key
// is not the header's (no field has the focus, or a command key).
OSStatus HandleConductorListKey(uint8_t ch, EventRecord* event);
