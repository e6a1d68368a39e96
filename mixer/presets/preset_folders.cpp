/*
 * Finds the preset folders on disk and reads their files into a plug-in's preset list.
 * ScanPluginPresetFolders walks the presets folder of the system disk and then of the user.
 * ReadFoundPreset is called for each file, reads it through the shared PresetReadRequest and
 * updates a progress dialog that opens only once the scan has taken a while. A PresetScan record,
 * reached through the walk's per-item data, carries the request, the progress state and the stop
 * and memory outcomes back to the scan. FindSupportFile uses the same walker with a folder-name
 * match to find preset subfolders of the support folder.
 */
#include "mixer/presets/preset_folders.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "mixer/presets/vst_preset_files.h"
#include "platform/files/file_locations.h"
#include "platform/files/folders.h"
#include "platform/resources/resource_manager.h"
#include "platform/system/host_time.h"
#include "platform/text/text_case.h"
#include "plugins/library/plugin_discovery.h"
#include "plugins/library/plugin_info_file.h"
#include "plugins/library/plugin_table.h"
#include "base/busy_cursor.h"
#include "base/progress_hooks.h"

namespace {

// The progress dialog stays hidden until the scan has run longer than this many ticks, so short
// scans show none.
constexpr uint32_t kProgressAfterTicks = 60;
constexpr int16_t kProgressStopped = 8;
// How deep a presets folder is walked for preset files.
constexpr int32_t kPresetFolderDepth = 3;

// The scan in progress (main thread only).
struct PresetScan {
  PresetReadRequest* request = nullptr;
  uint32_t startTick = 0;
  bool progressOpen = false;
  int32_t files = 0;
  int16_t stopWord = 0;
  OSErr memoryErr = noErr;  // memory ran out: the walk ended early
};

std::string PascalText(ConstStr255Param text) {
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

void ShowScanProgress(PresetScan* scan, ConstStr255Param name) {
  ++scan->files;
  // Each file is counted even before the progress dialog opens, so the value shown counts from the
  // first file.
  if (!scan->progressOpen && TickCount() - scan->startTick <= kProgressAfterTicks) return;
  if (!scan->progressOpen) BeginProgress(kProgressReadingPresets, 0);
  scan->progressOpen = true;
  SetProgressLine(name);
  if (gProgressHooks.setValue) scan->stopWord = gProgressHooks.setValue(scan->files);
}

OSErr ReadFoundPreset(FoundPlugin* found) {
  auto* scan = static_cast<PresetScan*>(found->perItemData);
  ShowScanProgress(scan, found->location.name);
  // Both stop words end the walk with userCanceledErr, which ScanPluginPresetFolders then reports
  // as success.
  if (scan->stopWord == kProgressCancelledErr) return userCanceledErr;
  if (scan->stopWord == kProgressStopped) return userCanceledErr;
  PresetReadRequest* r = scan->request;
  r->file = found->location;
  r->fileType = found->fileType;
  ReadVstPresetFile(r);
  // A damaged file is logged to stderr and skipped; the walk goes on with the next file.
  if (r->result != noErr && r->result != memFullErr)
    std::fprintf(stderr, "Preset file \"%s\" was passed over: it is damaged (%d)\n",
                 SpecToPath(&r->file).c_str(), r->result);
  if (r->result != memFullErr) return noErr;
  // Running out of memory is recorded and ends the walk, so the files read before it stay in the
  // list.
  scan->memoryErr = memFullErr;
  return userCanceledErr;
}

OSErr WalkFolder(const std::string& path, FoundPlugin* found, int32_t maxDepth) {
  int32_t dirID = DirIDForPath(path);
  // A path with no directory id gives fnfErr without walking.
  if (dirID == 0) return fnfErr;
  return WalkPluginFolder(found, -1, dirID, 0, maxDepth, nullptr);
}

// The folder match: a folder whose name contains the text stops the walk with its id.
struct FolderMatch {
  std::string text;
  std::string found;
};

// Entries that are not directories are passed over; the name test is a case-sensitive substring
// search.
OSErr MatchFolder(FoundPlugin* found) {
  auto* match = static_cast<FolderMatch*>(found->perItemData);
  std::string path = SpecToPath(&found->location);
  std::error_code error;
  if (!std::filesystem::is_directory(path, error)) return noErr;
  if (PascalText(found->location.name).find(match->text) == std::string::npos) return noErr;
  match->found = path;
  // kWalkFoundErr stops the walk at the first folder that matches, with its path left in
  // match->found.
  return kWalkFoundErr;
}

bool FindSubfolder(const std::string& folder, const std::string& text, std::string* result) {
  FolderMatch match{text, std::string()};
  FoundPlugin walk;
  walk.perItem = MatchFolder;
  walk.perItemData = &match;
  // Any other outcome of the walk, including a finished walk that found nothing, means no match.
  if (WalkFolder(folder, &walk, 0) != kWalkFoundErr) return false;
  *result = match.found;
  return true;
}

}  // namespace

void RegisterAudioFolder() {
  OSErr err = noErr;
  // Nothing is done when the user's audio folder already resolves or the lookup fails for any
  // reason other than fnfErr.
  if (!StandardFolderPath(kUserDomain, kAudioFolderType, kDontCreateFolder, &err).empty() || err != fnfErr) return;
  std::string support = StandardFolderPath(kUserDomain, kApplicationSupportFolderType, kCreateFolder);
  // The user's support folder may be created here so the audio folder has a place inside it.
  if (!support.empty()) RegisterStandardFolder(kAudioFolderType, support + "/Audio");
}

std::string PresetFolderPath(int16_t domain) {
  std::string audio = StandardFolderPath(domain, kAudioFolderType, kDontCreateFolder);
  if (audio.empty()) return std::string();
  Str255 name;
  GetIndString(name, kPluginFolderStrings, kPresetFolderNameItem);
  // An empty folder name from the string list gives no folder rather than the audio folder itself.
  if (name[0] == 0) return std::string();
  std::string path = audio + "/" + PascalText(name);
  std::error_code error;
  return std::filesystem::is_directory(path, error) ? path : std::string();
}

OSErr ScanPluginPresetFolders(PluginInfo* info, Handle list, PresetReadRequest* request) {
  if (info == nullptr || request == nullptr || !list) return paramErr;
  PresetScan scan;
  scan.request = request;
  scan.startTick = TickCount();
  request->list = list;
  request->nameAfterFile = (info->pluginFlags & kPluginFlagPresetsNamedAfterFiles) != 0;
  FoundPlugin walk;
  walk.perItem = ReadFoundPreset;
  walk.perItemData = &scan;
  OSErr err = noErr;
  std::string done;
  // The system disk's folder is read before the user's; a folder equal to the one just walked is
  // skipped so the same files are not read twice.
  for (int16_t domain : {kOnSystemDisk, kUserDomain}) {
    std::string folder = PresetFolderPath(domain);
    if (folder.empty() || folder == done) continue;
    done = folder;
    err = WalkFolder(folder, &walk, kPresetFolderDepth);
    // A walk error, including userCanceledErr from a stop or a memory shortage, ends the loop so
    // the user's folder is not walked.
    if (err != noErr) break;
  }
  if (scan.progressOpen) EndProgress();
  // A scan stopped from the progress dialog marks the plug-in names-only and stores that flag in
  // its cached entry, so later list builds skip the scan.
  if (scan.stopWord == kProgressStopped) {
    info->pluginFlags |= kPluginFlagProgramNamesOnly;
    AccessCachedPluginRecord(info, kCacheStore, nullptr, Handle());
  }
  RestoreArrowCursor();
  // A memory shortage outranks the walk's own result; a user stop is reported as noErr.
  if (scan.memoryErr != noErr) return scan.memoryErr;
  return err == userCanceledErr ? OSErr(noErr) : err;
}

bool FindSupportFile(ConstStr255Param name, FSSpec* folder) {
  std::string support = StandardFolderPath(kUserDomain, kApplicationSupportFolderType, kDontCreateFolder);
  Str255 word;
  GetIndString(word, kProgramTextsStrList, kProgramTextPresets);
  std::string found;
  if (support.empty() || word[0] == 0 || !FindSubfolder(support, PascalText(word), &found)) return false;
  // With an empty or missing name the search stops at the presets-word folder.
  if (name != nullptr && name[0] > 0 && !FindSubfolder(found, PascalText(name), &found)) return false;
  if (folder != nullptr) {
    *folder = FSSpec();
    // The spec names the found folder as a parent directory with an empty name, as the header
    // describes.
    folder->vRefNum = -1;
    folder->parID = DirIDForPath(found);
  }
  return true;
}
