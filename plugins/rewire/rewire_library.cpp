/*
 * Finds, loads and unloads the ReWire library bundle and holds its entry points. The bundle is
 * looked up by name in two domains and checked for an executable and a 1.x version with minor
 * above 7. It is loaded once, and gBundleOpeners counts its openers so that it is released only
 * when the count reaches zero. Entry points are resolved into gEntries in the index order of
 * kReWireEntryNames, and the library counts as open while the open entry is set.
 */
#include "plugins/rewire/rewire_library.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "plugins/library/component_presets.h"
#include "plugins/library/plugin_bundles.h"
#include "plugins/rewire/rewire_records.h"

// The order is the index order GetReWireEntry and the kRWOpen and kRWClose lookups rely on.
const char* const kReWireEntryNames[kReWireEntryCount] = {
    "RWM2OpenImp",          "RWM2IsCloseOKImp",          "RWM2CloseImp",
    "RWM2GetDeviceCountImp", "RWM2GetDeviceInfoImp",     "RWM2GetDeviceInfoByHandleImp",
    "RWM2OpenDeviceImp",    "RWM2IsCloseDeviceOKImp",    "RWM2CloseDeviceImp",
    "RWM2DriveAudioImp",    "RWM2IdleImp",               "RWM2LaunchPanelAppImp",
    "RWM2IsPanelAppLaunchedImp", "RWM2QuitPanelAppImp",  "RWM2GetEventInfoImp",
    "RWM2GetEventBusInfoImp", "RWM2GetEventChannelInfoImp", "RWM2GetControllerInfoImp",
    "RWM2GetNoteInfoImp",   "RWM2SetAudioInfoImp"};

namespace {

// Searched in this order; the first name found in either domain wins.
const char* const kBundleNames[] = {"ReWire Debugging.bundle", "ReWire Testing.bundle", "ReWire.bundle"};

uint32_t gReWireBundle = 0;   // the bundle (plugin_bundles), 0 while not loaded
uint32_t gBundleOpeners = 0;
void* gEntries[kReWireEntryCount] = {};

// The place of the name in the domain, links followed; "" when a step is missing.
std::string FindInDomain(size_t domain, const char* name) {
  std::string folder = GetDomainDataFolder(domain);
  if (folder.empty()) return "";
  // realpath follows links and fails when any step of the path is missing.
  std::string path = folder + "/Propellerhead Software/ReWire/" + name;
  char resolved[4096];
  if (!realpath(path.c_str(), resolved)) return "";
  return resolved;
}

void ClearEntries() {
  for (void*& entry : gEntries) entry = nullptr;
}

// The entry points go, one opener lets go, and at none the bundle is released.
void UnloadReWireLibrary() {
  ClearEntries();
  // One opener lets go; the bundle is released only when none remain.
  if (gBundleOpeners > 0) --gBundleOpeners;
  if (gBundleOpeners > 0 || !gReWireBundle) return;
  UnloadPluginBundleExecutable(gReWireBundle);
  ReleasePluginBundle(gReWireBundle);
  gReWireBundle = 0;
}

struct ResultRow {
  int32_t result, error;
};
constexpr ResultRow kResultTable[] = {
    {100, 79}, {101, 79}, {9, 114}, {2, 80},  {8, 80},   {5, 81},   {105, 74}, {106, 82},
    {107, 83}, {108, 84}, {0, 85},   {109, 86}, {110, 87}, {111, 88}, {112, 89}, {113, 90},
    {114, 91}, {200, 92}, {6, 93},  {202, 94}, {4, 95},   {204, 96}, {3, 97},   {206, 98}};

}  // namespace

uint32_t PackReWireVersion(const char* text) {
  unsigned major = 0, minor = 0, micro = 0;
  // Fields that are absent stay 0, so "1.9" packs as major 1, minor 9, micro 0; text without a
  // leading number gives 0.
  if (!text || std::sscanf(text, "%u.%u.%u", &major, &minor, &micro) < 1) return 0;
  // Fields too wide for their bits give all ones, whose major of 255 fails the check.
  if (major > 255 || minor > 15 || micro > 15) return 0xFFFFFFFFu;  // no 1.x version
  // "1.8.2" packs as 1 << 24 | 8 << 20 | 2 << 16, which is 0x01820000.
  return uint32_t(major) << 24 | uint32_t(minor) << 20 | uint32_t(micro) << 16;
}

bool CheckReWireVersion(uint32_t packed) { return (packed >> 24) == 1 && ((packed >> 20) & 0xF) > 7; }

int32_t FindReWireBundle() {
  // Already loaded: one more opener, no search.
  if (gReWireBundle) {
    ++gBundleOpeners;
    return kReWireOk;
  }
  std::string found;
  for (const char* name : kBundleNames) {
    // Domains 0 then 1 for each name before the next name is tried.
    for (size_t domain = 0; domain < 2 && found.empty(); ++domain) found = FindInDomain(domain, name);
    if (!found.empty()) break;
  }
  if (found.empty()) return kReWireNotFound;
  uint32_t bundle = CreatePluginBundle(found.c_str());
  if (!bundle || !PluginBundleHasExecutable(bundle)) {
    if (bundle) ReleasePluginBundle(bundle);
    return kReWireNoBundleObject;
  }
  std::string version = GetPluginBundleInfoValue(bundle, "CFBundleShortVersionString");
  // The version is checked before the executable is loaded; either failure releases the bundle.
  if (!CheckReWireVersion(PackReWireVersion(version.c_str())) || LoadPluginBundleExecutable(bundle) != 0) {
    ReleasePluginBundle(bundle);
    return kReWireWrongVersion;
  }
  gReWireBundle = bundle;
  gBundleOpeners = 1;
  return kReWireOk;
}

void* GetReWireEntryPoint(const char* name) {
  return gReWireBundle && name ? GetPluginBundleFunction(gReWireBundle, name) : nullptr;
}

bool ResolveReWireEntryPoints() {
  bool all = true;
  for (int32_t n = 0; n < kReWireEntryCount; ++n) {
    gEntries[n] = GetReWireEntryPoint(kReWireEntryNames[n]);
    // Every entry is looked up even after one is missing.
    all = all && gEntries[n] != nullptr;
  }
  return all;
}

void* GetReWireEntry(int32_t n) { return n >= 0 && n < kReWireEntryCount ? gEntries[n] : nullptr; }

bool IsReWireLibraryOpen() { return gEntries[kRWOpen] != nullptr; }

int32_t OpenReWireLibrary(void* openInfo) {
  // A second open counts no further opener.
  if (IsReWireLibraryOpen()) return kReWireAlreadyOpen;
  int32_t result = FindReWireBundle();
  if (result != kReWireOk) return result;
  if (!ResolveReWireEntryPoints()) {
    result = kReWireWrongVersion;
  } else {
    result = reinterpret_cast<ReWireOpenProc>(gEntries[kRWOpen])(kReWireOpenVersion,
                                                              static_cast<ReWireOpenInfo*>(openInfo));
  }
  // A failed open, or a missing entry point, unloads again and drops the opener FindReWireBundle
  // counted.
  if (result != kReWireOk) UnloadReWireLibrary();
  return result;
}

int32_t CloseReWireLibrary(void* a, void* b, void* c) {
  if (!gEntries[kRWClose]) return kReWireOk;
  int32_t result = reinterpret_cast<ReWireCloseProc>(gEntries[kRWClose])(a, b, c);
  // Entries and bundle go only when the library accepts; any other result leaves them loaded.
  if (result == kReWireOk) UnloadReWireLibrary();
  return result;
}

int32_t MapReWireResult(int32_t result) {
  if (result == kReWireOk) return 0;
  for (const ResultRow& row : kResultTable)
    if (row.result == result) return row.error;
  // A code not in the table maps to 74.
  return 74;
}

uint32_t CountReWireBundleOpeners() { return gBundleOpeners; }
