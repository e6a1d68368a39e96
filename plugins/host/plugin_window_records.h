// The open plug-in editor windows: one record per window, in the order they were made. A
// record's index + 20 is its item in the Window menu; the record id the window dispatch
// passes around is the index + 1. The records live in memory only. Main thread only.
//
// At most 64 records. FindPluginWindowRecord, GetPluginEditorWindowIndex and
// FindPluginWindowOfInstance find them; a record whose window was disposed is dropped when the
// list is read.
#pragma once

#include <cstdint>

#include "platform/windows/windows.h"

constexpr int16_t kFirstPluginWindowItem = 20;
constexpr int16_t kPluginWindowSeparatorItem = 19;
constexpr int32_t kMaxPluginEditorWindows = 64;

struct PluginWindowRecord {
  uint32_t instance = 0;        // the instance id of the plug-in shown, 0 for none
  WindowRef window = nullptr;
  Rect bounds = {0, 0, 0, 0};   // the editor's rectangle in the window
  uint8_t viewOpen = 0;         // 1 while the editor's view is attached
  uint8_t defaultSize = 0;      // 1 when the plug-in reported no usable size
  int16_t page = 0;             // the parameter page the window shows
  Point savedPosition = {0, 0}; // content top left, global
  Point savedSize = {0, 0};     // v height, h width
  uint8_t viewActive = 0;       // the view has the keyboard focus
  uint8_t otherSong = 0;        // the plug-in belongs to a track of another song
  uint32_t drawnValues = 0;     // what the parameter values drawn last added up to
  uintptr_t nativeChild = 0;    // the window system's child the plug-in's own editor lives in
  uint8_t nativeShown = 0;      // the child is shown
  Rect nativeBounds = {0, 0, 0, 0};  // where the child was placed (global)
};

// Adds a record for a window (instance 0 for a window whose plug-in the host does not know);
// its index, or -1 when the table is full or the window is null. A window is listed once.
int16_t AddPluginWindowRecord(WindowRef window, uint32_t instance);
inline int16_t RegisterPluginEditorWindow(WindowRef window) { return AddPluginWindowRecord(window, 0); }
// Takes a window out of the list; the records after it move up one index.
void ForgetPluginEditorWindow(WindowRef window);
int32_t CountPluginEditorWindows();
WindowRef GetPluginEditorWindow(int16_t index);
// The index (0 or more) of an open plug-in editor window, negative for any other window.
// Records whose window was disposed behind the list's back are dropped first.
int16_t GetPluginEditorWindowIndex(WindowRef window);
// The record id of a window (its index + 1), or 0 for a window that is no plug-in editor window.
uint32_t FindPluginWindowRecord(WindowRef window);
// The record of an id, null for 0 or an id past the list.
PluginWindowRecord* GetPluginWindowRecord(uint32_t record);
// The record id of the instance's window, 0 when it has none.
uint32_t FindPluginWindowOfInstance(uint32_t instance);
// Makes the plug-in's view in its editor window active (it takes the keyboard focus) or
// inactive; false when there is no such record.
bool SetPluginWindowViewActive(uint32_t record, bool active);
