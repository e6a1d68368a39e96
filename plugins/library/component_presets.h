// Preset files of components (the LV2 plug-ins): a plug-in's state kept as an XML property list
// file "<name>.aupreset" in a folder per maker and plug-in below "Presets" of the audio folder
// of a domain: the user's (the 'adio' folder, $XDG_DATA_HOME/Zarin/Audio unless registered
// otherwise), the local one (the first of $XDG_DATA_DIRS, default /usr/local/share, + /Zarin/Audio)
// and the network one (the second, default /usr/share). The presets an LV2 plug-in ships are its
// factory presets (platform/audiounit), not files here. Main thread only.
//
// A file is a dictionary: "name" (the preset's name, UTF-8 bytes) and "data" (the plug-in's
// class information, its whole state). A file is written beside the old one and then put in
// its place, so that a failed save leaves the old file as it was. A file that cannot be read,
// is no such dictionary, or holds no state gives -4960 and changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/memory/mac_types.h"

struct PluginInfo;
struct PluginInstance;

enum : int16_t { kPresetDomainUser = 1, kPresetDomainLocal = 2, kPresetDomainNetwork = 3 };
constexpr OSErr kPresetNamesErr = -2070;       // a plug-in name without a maker
constexpr OSErr kPresetUnreadableErr = -4960;  // coreFoundationUnknownErr
constexpr OSErr kPresetEmptyNameErr = -1411;
constexpr int32_t kComponentPresetNameMax = 248;

// The shared data folder of the local (0) or the network (1) domain: the first or second folder
// of $XDG_DATA_DIRS (default /usr/local/share, /usr/share); "" past them.
std::string GetDomainDataFolder(size_t domain);
// The maker (before the first ':') and the plug-in (after it, leading white space skipped)
// of a component's name; -2070 without a ':'.
OSErr GetComponentPresetNames(const PluginInfo* entry, std::string* maker, std::string* plugin);
// The plug-in's preset folder in the domain ("" and the error when it has none), made with its
// parents when create is set.
std::string GetComponentPresetFolder(const PluginInfo* entry, int16_t domain, bool create, OSErr* err);
// The file a name is saved as: the name cut to 248 characters, plus ".aupreset" unless it ends
// so already (any case).
std::string ComponentPresetFileName(const std::string& name);
// Saves the instance's state under the name in the domain's folder; the file's path in *path.
// -1411 for an empty name; -128 when the file exists and replace is false.
OSErr SaveComponentPresetFile(PluginInstance* instance, const std::string& name, int16_t domain, bool replace,
                              std::string* path);
// Saves the instance's state as the preset file at the path (a put-file dialog's choice), named
// after the file.
OSErr SaveComponentPresetToPath(PluginInstance* instance, const std::string& path);
// Gives the instance the state a preset file holds.
OSErr RestoreComponentPresetFile(PluginInstance* instance, const std::string& path);
// The preset files of the plug-in in the domain's folder and its sub-folders, sorted at every
// level by name without regard to case; empty when there are none.
std::vector<std::string> ListComponentPresetFiles(const PluginInfo* entry, int16_t domain);
// Whether a file's name ends in ".aupreset" (any case).
bool IsComponentPresetFileName(const std::string& name);
// A preset's name as the lists show it: its file's name without the extension.
std::string ComponentPresetDisplayName(const std::string& path);
