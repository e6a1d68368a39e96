/*
 * Saves and loads a plug-in's state as ".aupreset" property-list files and lists those files. Each
 * preset domain maps to an audio folder (the user's standard folder, or the first or second XDG
 * data directory), and presets sit under "Presets/<maker>/<plug-in>". The maker and plug-in names
 * are split at the colon of the component's name. A save serialises the state blob with a "name"
 * entry into XML and writes it atomically. A restore reads a size-capped file, takes its "data"
 * entry and hands it to RestorePluginState.
 */
#include "plugins/library/component_presets.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/audiounit/audio_unit.h"
#include "platform/files/folders.h"
#include "platform/files/host_files.h"
#include "platform/text/property_list_xml.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_state.h"
#include "plugins/library/plugin_table.h"

namespace fs = std::filesystem;

namespace {

constexpr OSType kAudioFolderType = 0x6164696F;  // 'adio'
const char kExtension[] = ".aupreset";
constexpr size_t kMaxPresetFileBytes = 64u << 20;

// Each byte is cast to unsigned char before tolower, because passing a negative char value is
// undefined.
std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool HasPresetExtension(const std::string& name) {
  std::string ext = kExtension;
  // Case-insensitive suffix test: "Warm.AUPRESET" matches, and so does a name that is exactly
  // ".aupreset".
  return name.size() >= ext.size() && Lower(name.substr(name.size() - ext.size())) == ext;
}

std::string AudioFolder(int16_t domain) {
  switch (domain) {
    // The user's folder is only looked up, never created, here.
    case kPresetDomainUser: return StandardFolderPath(kUserDomain, kAudioFolderType, kDontCreateFolder);
    case kPresetDomainLocal:
    case kPresetDomainNetwork: {
      std::string shared = GetDomainDataFolder(domain == kPresetDomainLocal ? 0 : 1);
      // An empty result makes GetComponentPresetFolder report fnfErr.
      return shared.empty() ? "" : shared + "/Zarin/Audio";
    }
    default: return "";
  }
}

// Folder names are at most 255 characters, without '/'.
std::string FolderName(std::string name) {
  // Example: a maker "A/B" gives the folder name "A-B". The truncation counts bytes, so a
  // multibyte character can be cut.
  std::replace(name.begin(), name.end(), '/', '-');
  return name.substr(0, 255);
}

bool ReadWholeFile(const std::string& path, std::string* bytes) {
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  // A missing file or a directory fails file_size and is rejected, as is anything over 64 MiB
  // (67,108,864 bytes), before any reading.
  if (ec || size > kMaxPresetFileBytes) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Reaching end of file is normal; only a stream in the bad state counts as a failed read.
  return !in.bad();
}

// Sub-folders are walked to this depth, and a folder reached again (a link to itself or to a
// folder above it) is not walked twice.
constexpr int32_t kPresetFolderDepth = 8;

void ListFolder(const fs::path& folder, std::vector<std::string>* files, std::vector<fs::path>* walked, int32_t depth) {
  std::error_code ec;
  fs::path real = fs::canonical(folder, ec);
  // The canonical path resolves links, so a link back to a folder already walked is caught. Depth
  // 0 is the preset folder, so it and eight levels below it are walked.
  if (ec || depth > kPresetFolderDepth || std::find(walked->begin(), walked->end(), real) != walked->end()) return;
  walked->push_back(real);
  std::vector<fs::path> items;
  // A folder that cannot be opened sets ec, leaving items empty, so it contributes nothing.
  for (const auto& item : fs::directory_iterator(folder, ec)) items.push_back(item.path());
  // Sorting by lowercased file name gives a stable order. A sub-folder's files appear at the
  // sub-folder's place in that order.
  std::sort(items.begin(), items.end(),
            [](const fs::path& a, const fs::path& b) { return Lower(a.filename().string()) < Lower(b.filename().string()); });
  for (const fs::path& item : items) {
    if (fs::is_directory(item, ec)) ListFolder(item, files, walked, depth + 1);
    else if (HasPresetExtension(item.filename().string())) files->push_back(item.string());
  }
}

// The component's own name ("Maker: Plug-in"), else the entry's.
std::string ComponentName(const PluginInfo* entry) {
  ComponentDescription looking{};
  looking.componentType = entry->componentType;
  looking.componentSubType = entry->componentSubType;
  looking.componentManufacturer = entry->componentManufacturer;
  unsigned char text[256] = {};
  ComponentDescription found{};
  // The component lookup is tried only for audio-unit entries with a non-zero type; the first
  // matching component supplies its length-prefixed name.
  if (IsAudioUnitKind(entry->kind) && entry->componentType != 0) {
    Component c = FindNextComponent(0, &looking);
    if (c != 0 && GetComponentInfo(c, &found, text) == noErr && text[0] != 0)
      return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
  }
  return std::string(reinterpret_cast<const char*>(entry->name + 1), entry->name[0]);
}

}  // namespace

std::string GetDomainDataFolder(size_t domain) {
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  // With XDG_DATA_DIRS unset or empty, the default list is used, so domain 1 gives "/usr/share".
  std::stringstream in(dirs && *dirs ? dirs : "/usr/local/share:/usr/share");
  std::string part;
  for (size_t n = 0; std::getline(in, part, ':');)
    if (!part.empty() && n++ == domain) return part;
  return "";
}

OSErr GetComponentPresetNames(const PluginInfo* entry, std::string* maker, std::string* plugin) {
  if (!entry) return paramErr;
  std::string name = ComponentName(entry);
  size_t colon = name.find(':');
  // A name without a colon has no maker part and cannot name a folder.
  if (colon == std::string::npos) return kPresetNamesErr;
  // Example: "Maker:  Echo" gives maker "Maker" and plug-in "Echo". The maker keeps any spaces
  // before the colon, and "Maker:" gives an empty plug-in name.
  size_t start = name.find_first_not_of(" \t", colon + 1);
  *maker = name.substr(0, colon);
  *plugin = start == std::string::npos ? "" : name.substr(start);
  return noErr;
}

std::string GetComponentPresetFolder(const PluginInfo* entry, int16_t domain, bool create, OSErr* err) {
  std::string maker, plugin;
  OSErr result = GetComponentPresetNames(entry, &maker, &plugin);
  std::string audio = result == noErr ? AudioFolder(domain) : "";
  if (result == noErr && audio.empty()) result = fnfErr;
  // err holds the naming or domain result first; a failed create below overwrites it.
  if (err) *err = result;
  if (result != noErr) return "";
  std::string folder = audio + "/Presets/" + FolderName(maker) + "/" + FolderName(plugin);
  std::error_code ec;
  if (create) fs::create_directories(folder, ec);
  // Permission-type failures become permErr and every other create failure becomes ioErr. ec stays
  // clear when create is false, so a folder that does not exist yet is still returned.
  bool denied = ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted ||
                ec == std::errc::read_only_file_system;
  if (ec && err) *err = denied ? OSErr(permErr) : OSErr(ioErr);
  return ec ? "" : folder;
}

std::string ComponentPresetFileName(const std::string& name) {
  // The cut to kComponentPresetNameMax happens before the extension is added, so the file name can
  // be that length plus nine.
  std::string cut = name.substr(0, kComponentPresetNameMax);
  std::replace(cut.begin(), cut.end(), '/', '-');
  return HasPresetExtension(cut) ? cut : cut + kExtension;
}

OSErr SaveComponentPresetToPath(PluginInstance* instance, const std::string& path) {
  if (!instance || path.empty()) return paramErr;
  const void* state = nullptr;
  int32_t length = SavePluginClassInfo(instance, &state, false);
  if (length <= 0 || !state) return kPresetUnreadableErr;
  // The stored display name comes from the path, so it matches the file name without the
  // extension.
  PropertyListEntry nameEntry{"name", true, ComponentPresetDisplayName(path), 0};
  PropertyListEntry dataEntry{"data", true, std::string(static_cast<const char*>(state), size_t(length)), 0};
  std::string xml = WritePropertyListXML({nameEntry, dataEntry});
  // Written beside the file, then put in its place: the old file stays whole on a failure,
  // which names its cause (a folder the user may not write to, a full disk).
  return xml.empty() ? OSErr(memFullErr) : HostWriteFileAtomically(path, xml);
}

OSErr SaveComponentPresetFile(PluginInstance* instance, const std::string& name, int16_t domain, bool replace,
                              std::string* path) {
  // An empty name is rejected before the instance is checked.
  if (name.empty()) return kPresetEmptyNameErr;
  if (!instance) return paramErr;
  OSErr err = noErr;
  std::string folder = GetComponentPresetFolder(PluginInfoAt(int32_t(instance->tableIndex)), domain, true, &err);
  if (folder.empty()) return err != noErr ? err : OSErr(fnfErr);
  std::string file = folder + "/" + ComponentPresetFileName(name);
  std::error_code ec;
  // When the existence check itself fails, ec is set and the file is treated as absent, so it is
  // written over.
  if (fs::exists(file, ec) && !replace) return userCanceledErr;
  err = SaveComponentPresetToPath(instance, file);
  // path is filled only on success.
  if (err == noErr && path) *path = file;
  return err;
}

OSErr RestoreComponentPresetFile(PluginInstance* instance, const std::string& path) {
  if (!instance || path.empty()) return paramErr;
  std::string bytes;
  std::vector<PropertyListEntry> entries;
  // A missing, oversized or unparsable file all give the same error.
  if (!ReadWholeFile(path, &bytes) || !ReadPropertyListXML(bytes.data(), bytes.size(), &entries))
    return kPresetUnreadableErr;
  // Only the first entry keyed "data" and typed as data is used; the "name" entry is not read.
  auto data = std::find_if(entries.begin(), entries.end(), [](const PropertyListEntry& e) { return e.key == "data" && e.isData; });
  // The size limit keeps the length within the int32_t that RestorePluginState takes.
  if (data == entries.end() || data->data.empty() || data->data.size() > size_t(INT32_MAX)) return kPresetUnreadableErr;
  OSStatus status = RestorePluginState(instance, data->data.data(), int32_t(data->data.size()), false);
  // Any non-zero status from the plug-in is reported as kPresetUnreadableErr.
  return status == noErr ? OSErr(noErr) : OSErr(kPresetUnreadableErr);
}

std::vector<std::string> ListComponentPresetFiles(const PluginInfo* entry, int16_t domain) {
  std::vector<std::string> files;
  // Nothing is created here, so a missing folder gives an empty list.
  std::string folder = GetComponentPresetFolder(entry, domain, false, nullptr);
  std::error_code ec;
  std::vector<fs::path> walked;
  if (!folder.empty() && fs::is_directory(folder, ec)) ListFolder(folder, &files, &walked, 0);
  return files;
}

bool IsComponentPresetFileName(const std::string& name) { return HasPresetExtension(name); }

std::string ComponentPresetDisplayName(const std::string& path) {
  std::string name = fs::path(path).filename().string();
  // sizeof counts the terminating zero, hence the minus 1 (nine characters). Example:
  // "/x/Warm.aupreset" gives "Warm".
  return HasPresetExtension(name) ? name.substr(0, name.size() - (sizeof kExtension - 1)) : name;
}
