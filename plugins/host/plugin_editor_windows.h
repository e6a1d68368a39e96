// The plug-in editor windows: a window of the program for an instance, showing the plug-in's
// own editor (own_editor_views.h) or the generic view of its parameters (generic_plugin_view.h); made, named, placed at the frame its song
// kept, shown, hidden and closed here, and found through their records
// (plugin_window_records.h). Main thread only.
//
// CreatePluginEditorWindow is for a plug-in with an editor or with parameters: the generic view's
// size (800 x 600 when it has none); a classic window, or a compositing document window for
// plug-in flag 0x100; the program's window handlers through
// gPluginHostHooks.installWindowHandlers. It is placed at the instance's kept frame; a place
// outside the main screen moves to left 25 halfway down; with none kept it is cascaded.
// OpenPluginEditorWindow makes or shows and selects it (a closed view needs 64 KB in one piece;
// failures are reported, cancels are silent).
//
// ClosePluginEditorWindows gives the frame and page back to the instance for its song.
// PluginEditorClosesItself is only for a plug-in's own attached editor; the generic windows are
// hidden. RetitlePluginWindows names them "track:plug-in", with "S<n>:" and the destination label
// for another song's track, else the plug-in's or device's name. IdlePluginEditorWindows runs
// PluginIdle and redraws when the page's values changed. PassKeyToPluginWindow hands keys for a
// plug-in editor window in front to the plug-in's own editor (filled into
// gKeyCommandHooks.passKeyToPluginWindow by InstallEditorKeyRoutes).
//
// A VST plug-in with an editor shows it in a child window of the X server over the window's
// content (own_editor_views.h), which follows the window on the idle pass; the window then
// draws nothing of its own and takes no clicks. Closing the window closes the editor.
#pragma once

#include <cstdint>

#include "platform/events/classic_events.h"
#include "platform/memory/mac_types.h"
#include "platform/windows/windows.h"

struct PluginInstance;

// The editor rectangle of a plug-in that reports an empty one (top, left, bottom, right).
constexpr Rect kDefaultEditorRect = {0, 0, 600, 800};
// Where a kept position outside the main screen goes: left 25, halfway down the screen.
constexpr int16_t kOffScreenEditorLeft = 25;

// Makes the instance's editor window (invisible, in front, with a close box), titled with the
// device's name when deviceNumber is not 0, else the plug-in's; placed at the instance's
// kept frame, else staggered by the program (a plug-in without view flags), cascaded on the
// main screen (a component), or left where its view puts it (a view that places its window). 0 without a window for a plug-in that has
// neither an editor nor parameters; -108 when no window or record can be had.
OSErr CreatePluginEditorWindow(PluginInstance* instance, int16_t deviceNumber);
// Opens the instance's editor window, or shows it and brings it to the front when it is
// open; a failure is reported (cancels silently). 0 or the error.
OSErr OpenPluginEditorWindow(PluginInstance* instance);
// Removes the window's record (the window stays), or with keep only marks its view closed.
void ClosePluginWindowRecord(WindowRef window, bool keep);
// Closes a plug-in editor window through its plug-in: its editor is closed, its frame kept in
// the instance for the song, the window disposed and the record removed.
void ClosePluginEditor(uint32_t record);
// Closes every editor window of an instance that is going away.
void ClosePluginEditorWindows(PluginInstance* instance);
// True when the plug-in closes its own editor window (an editor of its own is attached):
// closing the window then goes through ClosePluginEditor instead of hiding it.
bool PluginEditorClosesItself(uint32_t record);
// A key for the front window when it is a plug-in editor window: it goes to the plug-in's
// own editor when one is attached. False when the front window is no plug-in editor window.
bool PassKeyToPluginWindow(uint8_t ch, EventRecord* event);
// The update of a plug-in editor window (rect: the area to draw, null for all).
void DrawPluginWindow(uint32_t record, const Rect* rect);
// A click in a plug-in editor window at the local point.
void PluginWindowClick(uint32_t record, int16_t x, int16_t y);
// The idle of every editor window: the plug-in's idle call, and a redraw when the values the
// window shows changed.
void IdlePluginEditorWindows();
// Names every editor window after its place: "track:plug-in" on a track of the current song,
// "S<song number>:" and the plug-in's destination label on a track of another song, else
// the plug-in's or device's name; an empty title becomes the untitled name.
void RetitlePluginWindows();
// The instance's editor window frame: its content's top left (global), its size (v height,
// h width) and whether it is shown; false, nothing changed, when it has no window.
bool GetPluginWindowFrame(PluginInstance* instance, Point* position, Point* size, bool* shown);
