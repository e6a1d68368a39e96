// The scale and chord presets: named 32-byte preset blocks in the preferences resource file
// ('SCAL' for gScale, 'CHRD' for gChordScale), the preset menu of each record (MENU 999 and
// 998) with the resource id of each item, and the first-use copy of the factory presets that
// the application's own file carries ('SCA©' and 'CHR©', the record's type with its last
// byte 0xA9). An empty 'MUP©' resource with id 76 (scales) or 68 (chords) in the preferences
// file records that the copy was made.
//
// All routines work on the record under gScalePtr (performance/scales/scale_walker.h). Main
// thread.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"
#include "performance/scales/scale_walker.h"

constexpr OSType kPresetMarkerType = FourCC("MUP\xA9");
constexpr uint8_t kFactoryTypeByte = 0xA9;
// Application error (text 119 of the error list): a preset name may not begin with "-".
constexpr int16_t kPresetNameRefused = 119;

// The record's factory resource type: its presetType with the last byte 0xA9.
OSType FactoryPresetType(OSType presetType);

// Start-up: gChordScale ('CHRD', menu 998) is set up and listed first, then gScale ('SCAL',
// menu 999), the preferences file current for the listing; both get state flags 0x8 and 0x1000.
void InitScaleRecords();
// Rebuilds the preset menu and itemIds of the record (with usePrefs the preferences file is
// made current, the factory presets copied when they never were, and the application file
// made current again); for the chord record also the chord table.
void ListScalePresets(bool usePrefs);
// The menu item (from 1) of currentPreset; the item of id 1 when none has it; else 1.
int32_t GetScalePresetItem();
// The preset named by menu item (its text left in gStringBuffer), or null.
Handle GetScalePresetForItem(int32_t item);
// Copies the current item's preset into the record's block (the chromatic default when it is
// missing or cannot be walked), with the preferences file current meanwhile.
void LoadScalePreset();
// The block of record's preset id as LoadScalePreset reads it (major, or the first item, when
// the record has no preset of that id), record and gScalePtr left as they were.
void ReadScalePresetBlock(Scale* record, uint32_t id, uint8_t* block);
// currentPreset = id; the name of its menu item in gStringBuffer.
void SetScalePresetAndGetName(uint32_t id);
// The lowest id 3..63 not among itemIds; 0 when all are used.
int32_t FindFreeScalePresetId();
// The lowest id from start up, below 64, that the current resource file has no preset of
// presetType for; 64 when none; a start above 63 comes back unchanged.
int32_t FindUnusedResourceId(int32_t start);
// An empty, unnamed 'MUP©' resource with id, added to the current file and written.
OSErr CreatePresetMarker(int16_t id, Handle* out);
void RemoveScalePresetResource(Handle resource);
void FlushCurrentResFile();
// Saves block under name as a new preset of the record (a preset of the same name is
// replaced): the preferences file current, the list rebuilt and currentPreset the new id.
// kPresetNameRefused for a name beginning with "-", 1 when no id is free (nothing saved), a
// resource error as it came.
OSErr SaveScalePresetBlock(ConstStr255Param name, const uint8_t* block);
// Deletes the current item's preset unless the scale follows the key or the preset is
// protected (chord 3, scales 1..8); currentPreset becomes 1. True when one was deleted.
bool DeleteCurrentScalePreset();
// False when bit 7 of gScalePrefFlags is set or gScalePtr is not gScale; else currentPreset < 3.
bool IsKeyFollowingScale();
