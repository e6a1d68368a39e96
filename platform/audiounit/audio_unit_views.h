// A component's own editor: the X11 interface its LV2 plug-in ships (ui:X11UI), opened into a
// window of the window system that the caller gives as its parent (ui:parent), with the URID
// map, ui:resize and ui:idleInterface offered. The interface's control changes come back
// through the caller's write procedure (parameter id = port index, the plug-in's own value);
// the idle pass hands the interface the control values that changed since it last heard them
// (the host's changes, automation, the plug-in's output controls) and runs its idle. A plug-in
// without such an interface, or one whose interface needs a feature the host lacks, has no view
// here. Main thread only; the view of a unit is closed with the unit.
#pragma once

#include <cstdint>

#include "platform/audiounit/audio_unit.h"

using AudioUnitViewWriteProc = void (*)(void* refCon, AudioUnitParameterID parameter, float value);

// Whether the unit's plug-in has an X11 interface the host can show.
bool AudioUnitHasX11View(AudioUnit unit);
// Opens the interface into the parent window (an X11 Window id); its size, when it asked for
// one, in *width and *height (else left). 0, or -1 when it cannot be opened.
OSStatus OpenAudioUnitX11View(AudioUnit unit, uintptr_t parent, AudioUnitViewWriteProc write, void* refCon,
                              int16_t* width, int16_t* height);
// The idle work of an open view: changed values handed over, the interface's idle run. False
// when the interface asked to be closed (or none is open).
bool IdleAudioUnitX11View(AudioUnit unit);
// The last size the interface asked for; false when it asked for none.
bool GetAudioUnitX11ViewSize(AudioUnit unit, int16_t* width, int16_t* height);
void CloseAudioUnitX11View(AudioUnit unit);
