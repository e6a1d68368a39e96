// Saving a component's preset from its program pop-up: a dialog with the preset's name and the
// domain whose folder takes it (user, local or network), Save, Save As (the put-file dialog)
// and Cancel. Save writes "<name>.aupreset" into the plug-in's preset folder of that domain,
// asking before an existing file is replaced; a folder the user may not write to (outside the
// user domain) is explained in an alert, the pop-up goes back to the user domain and the
// dialog stays. Main thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files/files.h"
#include "platform/memory/mac_types.h"

struct PluginInstance;

// What Save gave: the dialog ends (done, with the result and the file's path) or stays, with
// the domain pop-up set back to the user domain after an access error.
struct PresetSaveAnswer {
  OSErr err = noErr;
  bool stay = false;
  bool backToUser = false;
  std::string path;
};
// Asked before a file is replaced: its name and its folder; true to replace it.
using PresetReplaceQuestion = bool (*)(const std::string& file, const std::string& folder);
// The Save command: the preset saved under name in the domain (1 user, 2 local, 3 network).
// -1411 (no name) and a declined replace keep the dialog; an access error (-13, -5000, -54,
// -61) outside the user domain keeps it with the pop-up back on the user domain; anything else
// ends it, and is reported here (the file's name and the cause); the dialog shows the access
// alert.
PresetSaveAnswer SaveComponentPresetChoice(PluginInstance* instance, const std::string& name, int16_t domain,
                                           PresetReplaceQuestion askReplace);
// The dialog; true when a preset file was written (*path its file).
bool RunComponentPresetSaveDialog(PluginInstance* instance, bool (*saveAs)(PluginInstance*), std::string* path);

// Loading a preset file: the open dialog, showing folders and preset files only, starts in the
// plug-in's preset folder of the user (when it exists; nothing is made); the chosen file's state
// is given to the instance (*path its file). -128 when the user cancels, -4960 for a file
// that is no preset (reported here; the instance keeps its state).
OSErr RunRestorePresetDialog(PluginInstance* instance, std::string* path);
// What the open dialog makes of a file: 'aupr' for a preset file's name, else 0 (not shown).
OSType ComponentPresetFileType(const FSSpec* file, OSType finderType, void* userData);
constexpr OSType kComponentPresetFileType = 0x61757072;  // 'aupr'
