// A plug-in's own editor in its editor window: a VST 2 plug-in that has an editor, or a
// component whose LV2 plug-in has an X11 interface (platform/audiounit/audio_unit_views.h), is
// given a child window of the window system (platform/windows/native_child_windows.h) over the
// editor window's content as its parent (effEditOpen, ui:parent), and draws and takes its input
// there itself; the window takes the editor's size (effEditGetRect or the interface's resize
// request, else what the plug-in's window asks for; a component's window keeps the size the
// song kept for it, ComponentEditorWindowSize, and follows the interface's later requests). A control moved in a component's editor
// goes to the plug-in, redraws its mixer strip and is recorded while automation records; the
// component's editor hears the values that change elsewhere on the idle pass.
// The child follows the editor window: moved, sized, shown and hidden with it by
// FollowOwnEditorView on the idle pass. Plug-ins without an editor of their own, and every
// plug-in when no child window can be made (no X11 host window), keep the generic view.
// Main thread only.
#pragma once

#include <cstdint>

struct PluginInstance;
struct PluginWindowRecord;

// Whether the instance shows its own editor when its window opens.
bool WantsOwnEditorView(const PluginInstance* instance);
// Attaches the plug-in's editor to the record's window; true when it is attached (the record
// then keeps the child, and the window has the editor's size).
bool OpenOwnEditorView(PluginWindowRecord* record, PluginInstance* instance);
// The child follows the window's content and whether the window is shown.
void FollowOwnEditorView(PluginWindowRecord* record);
// A component's editor hears the changed values and runs its idle (the idle pass).
void IdleOwnEditorView(PluginWindowRecord* record, PluginInstance* instance);
// Closes the plug-in's editor and disposes of the child.
void CloseOwnEditorView(PluginWindowRecord* record, PluginInstance* instance);

// The size of the window of a component's interface: the size the song kept for it when it is
// at least 21 pixels each way and the plug-in's window may be sized (the interface then lies at
// its top left), else the interface's own; an interface that reports no height is given
// 500 x 500. Sizes are {v height, h width}.
Point ComponentEditorWindowSize(Point saved, Point view, bool fixedWindow);
