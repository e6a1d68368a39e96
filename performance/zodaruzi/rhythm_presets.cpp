/*
 * Manages presets as files in the preset folder. ScanPresets rebuilds gPresetPaths from the
 * regular files of the preset type, sorted by path, and BuildRhythmPresetPopup builds the pop-up
 * from that same vector. LoadRhythmPreset indexes into it, so pop-up items and indexes agree only
 * while the two are rebuilt together. Saving asks for a name, then writes the settings block
 * through a temporary file whenever the target already exists.
 */
#include "base/preferences_file.h"
#include "performance/zodaruzi/rhythm_presets.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "base/error_report.h"
#include "base/preferences_file.h"
#include "performance/zodaruzi/rhythm_settings.h"
#include "platform/controls/controls.h"
#include "platform/files/file_locations.h"
#include "platform/files/folders.h"
#include "platform/files/forks.h"
#include "platform/files/catalog.h"
#include "platform/files/sidecars.h"
#include "platform/files/temporary_files.h"
#include "platform/menus/menus.h"
#include "platform/text/pascal_strings.h"
#include "song/documents/document_dialog_hooks.h"
#include "song_dialogs/file_dialogs.h"
#include "toolkit/dialogs/nib_dialog_views.h"

namespace {

constexpr const char* kPresetFolderName = "Vezaze Zodaruzi Presets";
constexpr int32_t kPresetsPopup = 37;

// A pop-up item maps to entry item - kFirstPresetItem.
std::vector<std::string> gPresetPaths;  // in the pop-up's order

bool IsPresetFile(const std::string& path) {
  FSSpec spec;
  FInfo info{};
  if (PathToSpec(path, &spec) != noErr) return false;
  return FSpGetFInfo(&spec, &info) == noErr && info.fdType == kRhythmPresetFileType;
}

void ScanPresets() {
  gPresetPaths.clear();
  std::string folder = RhythmPresetFolderPath();
  std::error_code ec;
  // The error_code overloads keep filesystem failures from throwing; a missing folder leaves the
  // list empty.
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file(ec) && IsPresetFile(entry.path().string())) gPresetPaths.push_back(entry.path().string());
  // All paths share the folder, so sorting by path sorts by file name.
  std::sort(gPresetPaths.begin(), gPresetPaths.end());
}

}  // namespace

// The folder in the application's support folder when it is there, else the one in the
// Preferences folder (made when missing).
std::string RhythmPresetFolderPath() {
  std::string support = StandardFolderPath(kUserDomain, kApplicationSupportFolderType, kDontCreateFolder);
  std::error_code ec;
  // The support-folder copy is used only when it already exists; it is never created here.
  if (!support.empty() && std::filesystem::is_directory(support + "/" + kPresetFolderName, ec))
    return support + "/" + kPresetFolderName;
  return PreferencesSubfolderPath(kPresetFolderName);
}

int32_t CountRhythmPresets() { return int32_t(gPresetPaths.size()); }

void BuildRhythmPresetPopup(WindowRef window) {
  ScanPresets();
  ControlRef popup = nullptr;
  if (!window || FindDialogView(window, kPresetsPopup, &popup) != noErr) return;
  MenuRef menu = GetControlPopupMenuHandle(popup);
  if (!menu) return;
  while (CountMenuItems(menu) >= kFirstPresetItem) DeleteMenuItem(menu, CountMenuItems(menu));
  for (const std::string& path : gPresetPaths) {
    std::string name = std::filesystem::path(path).filename().string();
    Str255 text;
    // The Pascal length byte caps the name at 255 bytes.
    text[0] = uint8_t(std::min<size_t>(name.size(), 255));
    std::memcpy(text + 1, name.data(), text[0]);
    AppendMenuItemTextLiteral(menu, text);
  }
  SetControl32BitMaximum(popup, CountMenuItems(menu));
  SetControl32BitValue(popup, 0);
}

OSErr LoadRhythmPreset(int32_t index) {
  if (index < 0 || index >= CountRhythmPresets()) return paramErr;
  FSSpec spec;
  OSErr err = PathToSpec(gPresetPaths[size_t(index)], &spec);
  FSIORefNum ref = 0;
  if (err == noErr) err = FSpOpenDF(&spec, fsRdPerm, &ref);
  if (err != noErr) return err;
  uint8_t stored[kRhythmSettingsSize] = {};
  // Only the old-size block is read first; the rest is read only when that block is whole and
  // carries the current version.
  SInt32 count = kRhythmSettingsOldSize;
  err = FSRead(ref, &count, stored);
  if (err == noErr && count == kRhythmSettingsOldSize && ReadU16BE(stored) == kRhythmSettingsVersion) {
    SInt32 more = kRhythmSettingsSize - kRhythmSettingsOldSize;
    err = FSRead(ref, &more, stored + kRhythmSettingsOldSize);
    count += more;
  }
  FSClose(ref);
  // eofErr is accepted, because a short file leaves count short and ReadRhythmSettingsBlock judges
  // the length.
  if (err != noErr && err != eofErr) return err;
  // Any refusal by the block reader becomes kRhythmPresetDamagedErr.
  return ReadRhythmSettingsBlock(stored, count, gRhythmSettings) == noErr ? OSErr(noErr) : kRhythmPresetDamagedErr;
}

namespace {

OSErr WriteSettingsInto(const FSSpec* file) {
  FSIORefNum ref = 0;
  OSErr err = FSpOpenDF(file, fsRdWrPerm, &ref);
  if (err != noErr) return err;
  // The current version is stamped into the block before it is written; SetEOF(0) drops any longer
  // old contents.
  RhythmSettings().SetVersion(kRhythmSettingsVersion);
  SInt32 count = kRhythmSettingsSize;
  err = SetEOF(ref, 0);
  if (err == noErr) err = FSWrite(ref, &count, gRhythmSettings);
  OSErr closed = FSClose(ref);
  // The close error is reported only when the write succeeded.
  return err != noErr ? err : closed;
}

}  // namespace

// A file that exists is replaced only once the new one is whole: the settings go into a
// temporary file beside it first.
OSErr WriteRhythmPresetFile(const FSSpec* file) {
  FInfo info{};
  bool exists = FSpGetFInfo(file, &info) == noErr;
  FSSpec target = *file, temp;
  OSErr err = exists ? MakeSaveTempSpec(file, &temp) : OSErr(noErr);
  // A new file is written directly under its own name.
  if (!exists) temp = *file;
  if (err == noErr) err = FSpCreate(&temp, 0, kRhythmPresetFileType, 0);
  if (err == noErr) err = WriteSettingsInto(&temp);
  if (err == noErr && exists) err = FSpReplaceDataFork(&temp, &target);
  // When a new file's create fails with dupFNErr, temp names a file that is already there, so it
  // is not deleted.
  if (err != noErr && (exists || err != dupFNErr)) FSpDelete(&temp);
  return err;
}

OSErr SaveRhythmPreset() {
  std::string folder = RhythmPresetFolderPath();
  FSSpec folderSpec, file;
  bool hasFolder = !folder.empty() && PathToSpec(folder, &folderSpec) == noErr;
  // The default name "Rhythm" as a Pascal string, with the length byte 6 first.
  const uint8_t kDefaultName[] = {6, 'R', 'h', 'y', 't', 'h', 'm'};
  OSType type = kRhythmPresetFileType;
  OSErr err = RunNavPutFileDialog(&type, 1, kSaveDialogKind, kDefaultName, &file, hasFolder ? &folderSpec : nullptr, 0,
                                  0, 0, nullptr);
  // A cancel or dialog error is returned without a report.
  if (err != noErr) return err;
  if ((err = WriteRhythmPresetFile(&file)) != noErr) ReportFileError(err, file.name, kFileActionSave);
  return err;
}

void ChooseRhythmPreset(WindowRef window, int32_t item) {
  if (item == kSavePresetItem) {
    SaveRhythmPreset();
    BuildRhythmPresetPopup(window);
  } else if (item >= kFirstPresetItem) {
    int32_t index = item - kFirstPresetItem;
    OSErr err = LoadRhythmPreset(index);
    // An out-of-range index has no path to name, so its paramErr is dropped silently.
    if (err == noErr || index >= CountRhythmPresets()) return;
    Str255 name;
    CopyCStringToPascal(std::filesystem::path(gPresetPaths[size_t(index)]).filename().c_str(), name);
    ReportFileError(err, name, kFileActionRead);
  }
}
