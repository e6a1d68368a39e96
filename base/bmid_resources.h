// Settings resources ('BMID') in the current or the preferences resource file.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

constexpr ResType kSettingsResType = FourCC("BMID");

// Replaces 'BMID' id with *h (the caller keeps the handle); with inPrefs set, in the
// preferences resource file. Returns the Resource Manager's error.
OSErr WriteBMIDResource(Handle* h, int16_t id, ConstStr255Param name, bool inPrefs);
// A settings record kept as the preferences file's 'BMID' id, as a driver keeps its settings:
// ReadSettingsResource hands the stored bytes to take (which answers whether it took them);
// false when the preferences file is not open, the resource is absent or take refused it.
// WriteSettingsResource replaces the resource with size bytes of image.
bool ReadSettingsResource(int16_t id, bool (*take)(const uint8_t* bytes, int32_t size, void* record), void* record);
OSErr WriteSettingsResource(int16_t id, const uint8_t* image, int32_t size);
// Removes a resource of the current file by id (byId) or by name, disposing its handle.
void RemoveResourceById(ResType type, int16_t id, ConstStr255Param name, bool byId);
void RemoveSettingsResource(int16_t id);
