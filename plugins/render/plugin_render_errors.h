// A plug-in whose render fails: the engine thread silences that plug-in's output for the
// block and notes the failure on its instance (the first one until it is reported); playback
// goes on. The main thread's idle pass tells the user once, in words that name the plug-in
// and say why.
#pragma once

#include <cstdint>

#include "platform/coreaudio/audio_types.h"

struct PluginInstance;

// What the render notes for a plug-in whose output is not a number or far past full scale.
constexpr OSStatus kPluginOutputUnusable = -12001;

// Engine thread: notes a failed render of the instance (never blocks or allocates). A unit
// that was busy on the main thread for that block is not a failure.
void NotePluginRenderError(PluginInstance* instance, OSStatus err);
// Main thread: the failures noted since the last pass, each told once per instance and code.
void ReportPluginRenderErrors();
// The words that say why a render failed, and the whole text a user is shown.
const char* PluginRenderErrorReason(OSStatus err);
void FormatPluginRenderError(const PluginInstance* instance, OSStatus err, char* text, int32_t size);
