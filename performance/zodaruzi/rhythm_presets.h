// The Vezaze Zodaruzi's presets: files of type 'mREd' in the folder "Vezaze Zodaruzi Presets"
// of the preferences folder, each the settings block byte for byte (90 bytes of version 257,
// or the 20 of version 256, widened when read). The presets pop-up (37) of the window: item
// 1 saves the settings under a name, item 2 is a line, the presets follow from item 3.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files/files.h"
#include "platform/memory/mac_types.h"
#include "platform/windows/windows.h"

constexpr OSType kRhythmPresetFileType = FourCC("mREd");
constexpr int16_t kSavePresetItem = 1;
constexpr int16_t kFirstPresetItem = 3;
// A preset file that is too short or of another version.
constexpr OSErr kRhythmPresetDamagedErr = -2100;

// The presets folder (made when missing); "" when there is no preferences folder.
std::string RhythmPresetFolderPath();
// Fills pop-up 37 below its second item with the presets found (by name).
void BuildRhythmPresetPopup(WindowRef window);
int32_t CountRhythmPresets();
// Reads preset index (0-based, in the pop-up's order) into the settings; an unreadable file or
// another version leaves them as they were and answers the error (kRhythmPresetDamagedErr for
// a file too short or of another version).
OSErr LoadRhythmPreset(int32_t index);
// Writes the settings into file (made or replaced).
OSErr WriteRhythmPresetFile(const FSSpec* file);
// The save dialog in the presets folder, then the file written.
OSErr SaveRhythmPreset();
// A choice from pop-up 37: item 1 saves (and rebuilds the pop-up), item 3.. loads; a preset
// that cannot be read is reported, naming its file.
void ChooseRhythmPreset(WindowRef window, int32_t item);
