// The jukebox window's settings files (media/jukebox/jukebox_settings_file): the preferences
// file " Jukebox 651 Prefs" read when the window is set up and written at quit, and the presets
// ('mJBp' files in "Jukebox Presets" in the preferences folder) chosen from the preset pop-up
// (item 7: 1 save, 2 save as, 3 to 5 folders, a separator, then the presets). Main thread.
#pragma once

#include <cstdint>

#include "platform/files/file_types.h"
#include "platform/memory/mac_types.h"

// The settings file read or written last; a save while gJukeboxSaveAsPending asks for a name.
extern FSSpec gJukeboxSettingsSpec;
extern bool gJukeboxSaveAsPending;

// A settings file of a version the reader does not know: the application's message "made by a
// newer version, or damaged".
constexpr OSErr kJukeboxSettingsVersionErr = 15;
// Reads a settings file into the jukebox; remember makes it gJukeboxSettingsSpec. A file that
// cannot be read (damaged, of an unknown version, unreadable) is reported, naming it, and
// changes nothing.
OSErr ReadJukeboxSettings(const FSSpec* file, bool remember);
// Writes the jukebox's state into a file.
OSErr WriteJukeboxSettings(const FSSpec* file);
// Mode 1 save, 2 save as (asks for the name, also when a save-as is pending).
OSErr SaveJukeboxPreset(int32_t mode);
OSErr MakeJukeboxPrefsSpec(FSSpec* spec);
// At quit: the preferences file is written when the window exists and the option is on.
void SaveJukeboxSettings();
// Set-up: the preferences file read (or, with the open-last option, the last file marked to be
// opened when the window shows: true).
bool ReadJukeboxStartSettings(Handle lastFileAlias);
// The folder opened as the list, kept as an alias in the preferences ('BMID' 160): the file
// the jukebox opens at start with the open-last option.
OSErr RememberJukeboxFolder(const FSSpec* folder);
// Lists the presets folder's 'mJBp' files (in name order) and, with rebuild, the pop-up anew.
void ScanJukeboxPresets(bool rebuild);
// One file of the presets folder: kept as a preset when its type is 'mJBp' (true).
bool AddJukeboxPresetFile(const FSSpec& file);
void ScanJukeboxPresetsOnce();
void RebuildJukeboxPresetMenu();
// Reads the preset of that index (from 0).
OSErr SelectJukeboxPreset(int32_t index);
// The pop-up's item whose text is text (item 1 when none).
void SelectPopupItemByText(int16_t item, ConstStr255Param text);
// The pop-up's first item names the settings file (enable: a folder was opened as the list).
void SetJukeboxListFileItem(bool enable);
// The output pop-up (item 14): the default output and the instruments with an output; the
// chosen one becomes the jukebox's.
void FillJukeboxInstrumentMenu();
void ChooseJukeboxInstrument();
