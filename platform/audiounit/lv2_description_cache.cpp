// The file of remembered LV2 descriptions: a first line naming the form, then one line a
// plug-in of tab-separated fields: URI, the files it was read from (with sizes and times),
// 1 for a component or 0, then for a component its code file, type and maker (eight
// hexadecimal digits each), version and name. Fields never hold a tab or a line end: a plug-in
// whose would is not remembered, and read every time.
#include "platform/audiounit/lv2_description_cache.h"

#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace {

// Must match the first line exactly; any other first line makes the reader discard the whole file.
constexpr const char* kFormLine = "zarin lv2 descriptions 1";
// Longer lines count as damage when the file is read.
constexpr size_t kLongestLine = 64 * 1024;

// Empty means no cache: reading returns nothing and writing does nothing.
std::string gCachePath;

// Every tab splits, so empty fields survive. a, tab, tab, b gives three fields, and a trailing tab
// gives an empty last field.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  fields.push_back(line.substr(start));
  return fields;
}

// Needs exactly eight characters, all consumed by strtoul in base 16, as written by the %08X
// format in WriteLv2DescriptionCache.
bool ParseHex32(const std::string& text, uint32_t* value) {
  if (text.size() != 8) return false;
  char* end = nullptr;
  unsigned long parsed = std::strtoul(text.c_str(), &end, 16);
  if (end != text.c_str() + 8) return false;
  *value = uint32_t(parsed);
  return true;
}

// Accepts decimal values from 0 to 65535 spelled in at most six characters, with nothing after the
// number.
bool ParseVersion(const std::string& text, int32_t* value) {
  if (text.empty() || text.size() > 6) return false;
  char* end = nullptr;
  long parsed = std::strtol(text.c_str(), &end, 10);
  if (end != text.c_str() + text.size() || parsed < 0 || parsed > 0xFFFF) return false;
  *value = int32_t(parsed);
  return true;
}

// One line into *plugin; the reason in words when it cannot be.
bool ParseLine(const std::string& line, std::string* uri, Lv2RememberedPlugin* plugin, const char** why) {
  std::vector<std::string> f = SplitTabs(line);
  if (f.size() != 3 && f.size() != 8) {
    *why = "it does not have 3 or 8 fields";
    return false;
  }
  if (f[0].empty() || f[1].empty() || (f[2] != "0" && f[2] != "1")) {
    *why = "its URI or files are empty, or it says neither 0 nor 1 for a component";
    return false;
  }
  *uri = f[0];
  plugin->files = f[1];
  plugin->component = f[2] == "1";
  // The field count must agree with the flag: a line saying 1 with only 3 fields, or 0 with 8, is
  // rejected.
  if (f.size() != (plugin->component ? 8u : 3u)) {
    *why = "a component has 8 fields, another plug-in 3";
    return false;
  }
  if (!plugin->component) return true;
  Lv2Component& c = plugin->described;
  c.uri = f[0];
  c.codePath = f[3];
  // The name must be non-empty, matching the writer, which skips components that have an empty
  // name.
  if (!ParseHex32(f[4], &c.description.componentType) || !ParseHex32(f[5], &c.description.componentManufacturer) ||
      !ParseVersion(f[6], &c.version) || f[7].empty()) {
    *why = "its type, maker, version or name cannot be read";
    return false;
  }
  c.name = f[7];
  return true;
}

// A tab or line end inside a field would break the split or the line structure, so such values are
// never written.
bool Storable(const std::string& text) { return text.find_first_of("\t\n\r") == std::string::npos; }

// Appends one entry ended by the 0x1F separator: path, size and modification time as
// seconds.nanoseconds, e.g. /b/manifest.ttl 812 42.000000005. A file stat cannot see is written as
// path absent. Any change in size or time, or a file appearing or vanishing, therefore changes the
// resulting string.
void AppendFile(std::string* out, const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    *out += path + " absent\x1f";
    return;
  }
  char stamp[96];
  std::snprintf(stamp, sizeof stamp, " %" PRIdMAX " %" PRIdMAX ".%09ld\x1f", intmax_t(info.st_size),
                intmax_t(info.st_mtim.tv_sec), info.st_mtim.tv_nsec);
  *out += path + stamp;
}

std::string FilePathOf(const LilvNode* node) {
  // Nodes that are not URIs, and URIs that are not local files, give an empty string, which
  // callers skip.
  if (node == nullptr || !lilv_node_is_uri(node)) return std::string();
  char* path = lilv_file_uri_parse(lilv_node_as_uri(node), nullptr);
  std::string text = path != nullptr ? std::string(path) : std::string();
  lilv_free(path);
  return text;
}

}  // namespace

void SetComponentDescriptionCachePath(const char* path) { gCachePath = path != nullptr ? path : ""; }

std::string Lv2DescriptionFiles(const LilvPlugin* plugin, const std::string& codePath) {
  std::set<std::string> paths;  // in one order whatever order the world holds them in
  std::string bundle = FilePathOf(lilv_plugin_get_bundle_uri(plugin));
  // The bundle's manifest is always listed, with a slash inserted only when the bundle path lacks
  // one.
  if (!bundle.empty()) paths.insert(bundle + (bundle.back() == '/' ? "" : "/") + "manifest.ttl");
  const LilvNodes* data = lilv_plugin_get_data_uris(plugin);
  LILV_FOREACH(nodes, it, data) paths.insert(FilePathOf(lilv_nodes_get(data, it)));
  if (!codePath.empty()) paths.insert(codePath);
  std::string files;
  for (const std::string& path : paths)
    if (!path.empty()) AppendFile(&files, path);
  return files;
}

Lv2RememberedPlugins ReadLv2DescriptionCache() {
  Lv2RememberedPlugins plugins;
  if (gCachePath.empty()) return plugins;
  std::ifstream in(gCachePath);
  // A missing or unreadable file is not reported; every plug-in is simply read afresh.
  if (!in) return plugins;
  std::string line;
  if (!std::getline(in, line) || line != kFormLine) {
    std::fprintf(stderr, "Zarin: the plug-in description file %s is not of the form this program writes: every plug-in's description is read again\n",
                 gCachePath.c_str());
    return plugins;
  }
  for (int number = 2; std::getline(in, line); ++number) {
    std::string uri;
    Lv2RememberedPlugin plugin;
    // Preset for the length check, which rejects a line before ParseLine can set a reason.
    const char* why = "it is too long";
    if (line.size() > kLongestLine || !ParseLine(line, &uri, &plugin, &why)) {
      std::fprintf(stderr, "Zarin: the plug-in description file %s is damaged at line %d (%s): the plug-ins from there on are read again\n",
                   gCachePath.c_str(), number, why);
      // Lines before the damage are kept; reading stops at the first bad line.
      break;
    }
    // A repeated URI replaces the earlier entry.
    plugins[uri] = plugin;
  }
  return plugins;
}

void WriteLv2DescriptionCache(const Lv2RememberedPlugins& plugins) {
  if (gCachePath.empty()) return;
  std::ostringstream text;
  text << kFormLine << '\n';
  for (const auto& [uri, plugin] : plugins) {
    const Lv2Component& c = plugin.described;
    // Entries with unstorable text are left out, so those plug-ins are described again on the next
    // start.
    if (!Storable(uri) || !Storable(plugin.files)) continue;
    if (!plugin.component) {
      text << uri << '\t' << plugin.files << "\t0\n";
      continue;
    }
    if (!Storable(c.codePath) || !Storable(c.name) || c.name.empty()) continue;
    char codes[32];
    // Two eight-digit uppercase hexadecimal fields joined by a tab, 17 characters, well within
    // codes.
    std::snprintf(codes, sizeof codes, "%08" PRIX32 "\t%08" PRIX32, c.description.componentType,
                  c.description.componentManufacturer);
    text << uri << '\t' << plugin.files << "\t1\t" << c.codePath << '\t' << codes << '\t' << c.version << '\t'
         << c.name << '\n';
  }
  // The text goes to a .new file first and is renamed over the cache only if it was fully written
  // and closed, so a failed write leaves the previous cache in place.
  const std::string fresh = gCachePath + ".new", body = text.str();
  FILE* out = std::fopen(fresh.c_str(), "w");
  bool written = out != nullptr && std::fwrite(body.data(), 1, body.size(), out) == body.size();
  if (out != nullptr && std::fclose(out) != 0) written = false;
  if (!written || std::rename(fresh.c_str(), gCachePath.c_str()) != 0) {
    std::fprintf(stderr, "Zarin: the plug-in description file %s could not be written (%s): the next start reads every description again\n",
                 gCachePath.c_str(), std::strerror(errno));
    // Removes the partial file after a failed write or rename.
    std::remove(fresh.c_str());
  }
}
