/*
 * Loads, saves and converts the remote control's assignment lists, as files on disk and as blocks
 * in a stream. Reading goes through ReadWholeFile and ParseRemoteFileBytes. The parser checks the
 * six-byte header and widens older, shorter records with WidenRemoteRecords, and the result then
 * goes to ReplaceRemoteList. Writing goes through MakeRemoteFileBytes and WriteFileSafely.
 * LoadRemotePreset indexes gPresetPaths as ScanRemotePresets last filled it, so a scan must come
 * before a load. Song-document blocks take their record size and range upgrade from the song's
 * version.
 */
#include "performance/remote/remote_files.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "base/error_report.h"
#include "base/file_access.h"
#include "song/documents/import_files.h"
#include "platform/dialogs/param_text.h"
#include "toolkit/dialogs/dialog_alerts.h"
#include "performance/remote/remote_assignments.h"
#include "platform/files/catalog.h"
#include "platform/files/file_locations.h"
#include "platform/files/folders.h"
#include "platform/files/forks.h"
#include "platform/files/temporary_files.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/text/pascal_strings.h"
#include "song/documents/document_dialog_hooks.h"
#include "song/model/song_context.h"
#include "song_dialogs/file_dialogs.h"

// Set by a non-quiet LoadRemoteFile and by SaveRemotePreset, cut to 31 characters; it is the
// default save name and the name shown by ConfirmRemoteListChange.
std::string gRemotePresetName;

namespace {

constexpr const char* kPreferencesName = " RC Preferences";
constexpr const char* kPresetFolderName = "Remote Control Presets";
// A big-endian u16 version followed by a big-endian u32 byte count of records.
constexpr size_t kHeaderBytes = 6;
// Files of version 256 or below hold 16-byte records; files of version 257 or below still keep
// their ranges in the old byte fields.
constexpr uint16_t kShortRecordVersion = 256;
constexpr uint16_t kOldRangesVersion = 257;
constexpr int32_t kShortRecordSize = 16;
// The most records a file may hold: far beyond any list a user makes.
constexpr size_t kMaxFileBytes = kHeaderBytes + size_t(kRemoteRecordSize) * 8192;

// Filled only by ScanRemotePresets and sorted by path; an index taken from it is stale if the
// folder changes before LoadRemotePreset.
std::vector<std::string> gPresetPaths;

// The old byte fields of the ranges: input bounds at 10 and 11, output bounds at 12 and 13,
// or at 48 and 49 for the stepping actions.
void TakeOldRanges(uint8_t* r) {
  // Output records keep their ranges unchanged.
  if (IsRemoteOutputRecord(r)) return;
  bool stepping = IsIncrementalRemoteAction(GetRemoteAction(r), r[kRemoteFlags]);
  int32_t out = stepping ? 48 : 12;
  WriteI32BE(r + kRemoteInLow, r[10]);
  WriteI32BE(r + kRemoteInHigh, r[11]);
  // Stepping actions read their output bounds as signed bytes, so 0xFF becomes -1 and a step can
  // go down; all other old bounds are unsigned, so 0xFF gives 255.
  WriteI32BE(r + kRemoteOutLow, stepping ? int8_t(r[out]) : r[out]);
  WriteI32BE(r + kRemoteOutHigh, stepping ? int8_t(r[out + 1]) : r[out + 1]);
}

OSErr ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
  FSSpec spec;
  OSErr err = PathToSpec(path, &spec);
  FSIORefNum ref = 0;
  if (err == noErr) err = FSpOpenDF(&spec, fsRdPerm, &ref);
  if (err != noErr) return err;
  SInt32 size = 0;
  err = GetEOF(ref, &size);
  // A negative size, or one beyond the header plus 8192 records, counts as damaged before anything
  // is allocated.
  if (err == noErr && (size < 0 || size_t(size) > kMaxFileBytes)) err = kRemoteFileDamagedErr;
  if (err == noErr) {
    bytes->resize(size_t(size));
    SInt32 count = size;
    if (size > 0) err = FSRead(ref, &count, bytes->data());
    // A short read is reported as eofErr.
    if (err == noErr && count != size) err = eofErr;
  }
  // Once the open has succeeded, the file is closed on every path, errors included.
  FSClose(ref);
  return err;
}

OSErr WriteBytesInto(const FSSpec* file, const std::vector<uint8_t>& bytes) {
  FSIORefNum ref = 0;
  OSErr err = FSpOpenDF(file, fsRdWrPerm, &ref);
  if (err != noErr) return err;
  SInt32 count = SInt32(bytes.size());
  // Truncating first means a shorter image leaves none of the old bytes behind it.
  err = SetEOF(ref, 0);
  if (err == noErr) err = FSWrite(ref, &count, bytes.data());
  OSErr closed = FSClose(ref);
  // A write error is reported in preference to a close error.
  return err != noErr ? err : closed;
}

// The new file goes beside an existing one first and replaces it only once it is whole.
OSErr WriteFileSafely(const std::string& path, const std::vector<uint8_t>& bytes) {
  FSSpec target, temp;
  OSErr err = PathToSpec(path, &target);
  // fnfErr is accepted: a missing target is simply created and written directly.
  if (err != noErr && err != fnfErr) return err;
  FInfo info{};
  bool exists = FSpGetFInfo(&target, &info) == noErr;
  // When the target exists, a temporary spec is made beside it and swapped in by
  // FSpReplaceDataFork; otherwise the target itself is created and written.
  err = exists ? MakeSaveTempSpec(&target, &temp) : OSErr(noErr);
  if (!exists) temp = target;
  if (err == noErr) err = FSpCreate(&temp, 0, kRemoteFileType, 0);
  if (err == noErr) err = WriteBytesInto(&temp, bytes);
  if (err == noErr && exists) err = FSpReplaceDataFork(&temp, &target);
  // The partial file is deleted on failure. The exception is a dupFNErr from creating the target
  // itself, which means a file of that name is already there and must not be deleted.
  if (err != noErr && (exists || err != dupFNErr)) FSpDelete(&temp);
  return err;
}

std::string PreferencesFolder() {
  OSErr err = noErr;
  // Any error yields an empty string, which callers treat as no folder.
  std::string prefs = StandardFolderPath(kOnSystemDisk, kPreferencesFolderType, true, &err);
  return err == noErr ? prefs : "";
}

}  // namespace

int32_t SongRemoteRecordSize(uint16_t version) {
  // For example, version 1391 gives 10-byte records, 1400 gives 16 and 1409 gives 128.
  if (version <= 1391) return 10;
  return version <= 1408 ? kShortRecordSize : kRemoteRecordSize;
}

bool SongRemoteRangesInOldFields(uint16_t version) { return version <= 1599; }

std::vector<uint8_t> WidenRemoteRecords(const uint8_t* data, size_t size, int32_t recordSize, bool upgrade) {
  std::vector<uint8_t> out;
  // A size of zero or below, or one above 128, gives an empty list.
  if (recordSize <= 0 || recordSize > kRemoteRecordSize) return out;
  // Trailing bytes short of a whole record are dropped: 35 bytes of 16-byte records give 2
  // records.
  size_t count = size / size_t(recordSize);
  out.assign(count * kRemoteRecordSize, 0);
  for (size_t i = 0; i < count; ++i) {
    uint8_t* r = out.data() + i * kRemoteRecordSize;
    std::memcpy(r, data + i * size_t(recordSize), size_t(recordSize));
    // The instance field is cleared on every widened record.
    WriteU32BE(r + kRemoteInstance, 0);
    if (upgrade) TakeOldRanges(r);
    // This runs after TakeOldRanges, so the defaults see the upgraded bounds.
    SetRemoteDefaultRanges(r);
  }
  return out;
}

OSErr ParseRemoteFileBytes(const uint8_t* data, size_t size, std::vector<uint8_t>* records) {
  records->clear();
  if (size < kHeaderBytes) return kRemoteFileDamagedErr;
  uint16_t version = ReadU16BE(data);
  // 1 is a private signal that LoadRemoteFile maps to kRemoteFileNewerErr; records stay empty.
  if (version > kRemoteFileVersion) return 1;
  uint32_t n = ReadU32BE(data + 2);
  int32_t recordSize = version <= kShortRecordVersion ? kShortRecordSize : kRemoteRecordSize;
  // The count must fit in the bytes after the header and hold only whole records. Version 256 with
  // n = 40 is damaged, since 40 % 16 = 8. Bytes after n are ignored.
  if (n > size - kHeaderBytes || n % uint32_t(recordSize) != 0) return kRemoteFileDamagedErr;
  *records = WidenRemoteRecords(data + kHeaderBytes, n, recordSize, version <= kOldRangesVersion);
  return noErr;
}

std::vector<uint8_t> MakeRemoteFileBytes(const uint8_t* records, int32_t count) {
  // A null pointer or a count of zero or less writes only a header with a count of 0.
  uint32_t n = count > 0 && records ? uint32_t(count) * kRemoteRecordSize : 0;
  std::vector<uint8_t> bytes(kHeaderBytes + n, 0);
  WriteU16BE(bytes.data(), kRemoteFileVersion);
  WriteU32BE(bytes.data() + 2, n);
  if (n) std::memcpy(bytes.data() + kHeaderBytes, records, n);
  // The instance field is zeroed in the image, so it is never saved.
  for (uint32_t at = 0; at < n; at += kRemoteRecordSize) WriteU32BE(bytes.data() + kHeaderBytes + at + kRemoteInstance, 0);
  return bytes;
}

OSErr LoadRemoteFile(int32_t list, const std::string& path, bool quiet, bool merge) {
  std::vector<uint8_t> bytes, records;
  OSErr err = ReadWholeFile(path, &bytes);
  if (err == noErr) err = ParseRemoteFileBytes(bytes.data(), bytes.size(), &records);
  if (err == 1) return kRemoteFileNewerErr;  // nothing of a newer file is read
  if (err != noErr) return err;
  if (merge) {
    std::vector<uint8_t> joined;
    // With merge, the list's current records come first and the file's records are appended after
    // them. Matching scans in order, so the existing assignments are tried first.
    for (int32_t i = 0, n = CountRemoteRecords(list); i < n; ++i) {
      const uint8_t* r = GetRemoteRecord(list, i);
      joined.insert(joined.end(), r, r + kRemoteRecordSize);
    }
    joined.insert(joined.end(), records.begin(), records.end());
    records.swap(joined);
  }
  err = ReplaceRemoteList(list, records.data(), int32_t(records.size() / kRemoteRecordSize));
  if (err != noErr) return err;
  if (list == kRemoteSongList) StoreSongRemoteList();
  // Clearing the change flag keeps ConfirmRemoteListChange from prompting right after a load.
  gRemoteListChanged = 0;
  if (!quiet) {
    // Only the file name is kept, cut to 31 bytes, matching the Str255 limit used in
    // SaveRemotePreset.
    gRemotePresetName = std::filesystem::path(path).filename().string().substr(0, 31);
    if (gCurrentSong) SetSongModified();
  }
  return noErr;
}

OSErr WriteRemoteFile(int32_t list, const std::string& path) {
  int32_t count = CountRemoteRecords(list);
  // Records are assumed to lie contiguously from record 0 onward.
  const uint8_t* records = count > 0 ? GetRemoteRecord(list, 0) : nullptr;
  return WriteFileSafely(path, MakeRemoteFileBytes(records, count));
}

void ReportRemoteFileError(OSErr err, const std::string& path) {
  if (err == noErr) return;
  Str255 name;
  // The name is converted to a Pascal string for ReportFileError, and the failure is always
  // reported as a read.
  CopyCStringToPascal(std::filesystem::path(path).filename().c_str(), name);
  ReportFileError(err, name, kFileActionRead);
}

std::string RemotePreferencesPath() {
  std::string folder = PreferencesFolder();
  return folder.empty() ? "" : folder + "/" + kPreferencesName;
}

OSErr LoadRemotePreferences(bool start) {
  std::string path = RemotePreferencesPath();
  if (path.empty()) return fnfErr;
  if (start) {
    std::error_code ec;
    // A missing preferences file at start-up is not an error and leaves the global list untouched.
    if (!std::filesystem::exists(path, ec)) return noErr;
    OSErr err = LoadRemoteFile(kRemoteGlobalList, path, true, false);
    ReportRemoteFileError(err, path);
    return err;
  }
  // At quit the file is written only when a global list exists; otherwise it is left as it is.
  return GetRemoteList(kRemoteGlobalList) ? WriteRemoteFile(kRemoteGlobalList, path) : OSErr(noErr);
}

std::string RemotePresetFolderPath() {
  std::string prefs = PreferencesFolder();
  if (prefs.empty()) return "";
  std::string folder = prefs + "/" + kPresetFolderName;
  std::error_code ec;
  // An error here is ignored and the path is returned anyway; ScanRemotePresets checks
  // is_directory itself.
  std::filesystem::create_directories(folder, ec);
  return folder;
}

const std::vector<std::string>& ScanRemotePresets() {
  gPresetPaths.clear();
  std::string folder = RemotePresetFolderPath();
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return gPresetPaths;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    FSSpec spec;
    FInfo info{};
    // Only regular files whose file type is kRemoteFileType are kept.
    if (entry.is_regular_file(ec) && PathToSpec(entry.path().string(), &spec) == noErr &&
        FSpGetFInfo(&spec, &info) == noErr && info.fdType == kRemoteFileType)
      gPresetPaths.push_back(entry.path().string());
  }
  std::sort(gPresetPaths.begin(), gPresetPaths.end());
  return gPresetPaths;
}

OSErr SaveRemotePreset() {
  std::string folder = RemotePresetFolderPath();
  FSSpec folderSpec, file;
  bool hasFolder = !folder.empty() && PathToSpec(folder, &folderSpec) == noErr;
  Str255 name;
  std::string proposed = gRemotePresetName.empty() ? "Remote" : gRemotePresetName;
  // The proposed name is a Pascal string capped at 31 bytes; with no preset name yet, "Remote" is
  // proposed.
  name[0] = uint8_t(std::min<size_t>(proposed.size(), 31));
  std::memcpy(name + 1, proposed.data(), name[0]);
  OSType type = kRemoteFileType;
  // The preset folder becomes the dialog's starting location only when it resolved to a spec.
  OSErr err = RunNavPutFileDialog(&type, 1, kSaveDialogKind, name, &file, hasFolder ? &folderSpec : nullptr, 0, 0, 0,
                                  nullptr);
  if (err != noErr) return err;
  std::string path = SpecToPath(&file);
  // An unresolvable path is reported as fnfErr.
  err = path.empty() ? OSErr(fnfErr) : WriteRemoteFile(gRemoteWindowList, path);
  if (err != noErr) {
    ReportFileError(err, file.name, kFileActionSave);
    return err;
  }
  gRemoteListChanged = 0;
  gRemotePresetName = std::string(reinterpret_cast<const char*>(file.name + 1), file.name[0]).substr(0, 31);
  // A rescan puts the new file into gPresetPaths.
  ScanRemotePresets();
  return noErr;
}

bool ConfirmRemoteListChange(ConstStr255Param text) {
  constexpr int16_t kKeepChangesAlert = 510, kSave = 1, kCancel = 2;
  // An unchanged list needs no prompt: false lets the change go ahead.
  if (!gRemoteListChanged) return false;
  Str255 name;
  name[0] = uint8_t(std::min<size_t>(gRemotePresetName.size(), 255));
  std::memcpy(name + 1, gRemotePresetName.data(), name[0]);
  const uint8_t kEmpty[1] = {0};
  ParamText(name, text, kEmpty, kEmpty);
  int16_t item = ShowAlert(kKeepChangesAlert, kCautionAlert);
  // A failed or cancelled save returns true, which cancels the change.
  if (item == kSave) return SaveRemotePreset() != noErr;
  return item == kCancel;
}

OSErr WriteRemoteListLocked(int32_t list) {
  // If the lock cannot be had, nothing is written to the stream.
  if (!LockRemoteLists(kRemoteLockWait)) return kRemoteListsBusyErr;
  OSErr err = noErr;
  if (Handle h = GetRemoteList(list)) {
    err = WriteHandleWithSize(h);
  } else {
    // Four zero bytes stand for an empty count when there is no list.
    const uint8_t none[4] = {};
    err = WriteBlock(none, sizeof none);
  }
  LockRemoteLists(kRemoteLockRelease);
  return err;
}

OSErr LoadRemoteListFromStream(uint16_t version, int32_t list, Handle given) {
  Handle block = given;
  // A given handle is used as it is; otherwise one sized block is read from the stream.
  OSErr err = block ? OSErr(noErr) : ReadSizedBlock(&block);
  if (err != noErr) return err;
  Size size = block ? GetHandleSize(block) : 0;
  std::vector<uint8_t> records;
  if (size > 0)
    records = WidenRemoteRecords(reinterpret_cast<const uint8_t*>(HandleData(block)), size_t(size),
                                 SongRemoteRecordSize(version), SongRemoteRangesInOldFields(version));
  // The block is disposed either way, after its records have been copied out.
  if (block) DisposeHandle(block);
  // An empty result passes a null pointer and a count of 0.
  err = ReplaceRemoteList(list, records.empty() ? nullptr : records.data(), int32_t(records.size() / kRemoteRecordSize));
  if (err == noErr && list == kRemoteSongList) StoreSongRemoteList();
  return err;
}

std::vector<uint8_t> CopyRemoteListBytes(int32_t list) {
  std::vector<uint8_t> bytes;
  // The copy is taken inside WithRemoteListsHeld; it stays empty when there is no list.
  WithRemoteListsHeld([&] {
    Handle h = GetRemoteList(list);
    if (!h) return;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(HandleData(h));
    bytes.assign(data, data + GetHandleSize(h));
  });
  return bytes;
}

OSErr SetLiveRemoteList(const void* bytes, int32_t size) {
  if (size < 0 || (bytes == nullptr && size > 0)) return paramErr;
  // The bytes are already 128-byte records, but widening still clears instances, applies the
  // defaults and drops any partial trailing record.
  std::vector<uint8_t> records = WidenRemoteRecords(static_cast<const uint8_t*>(bytes), size_t(size), kRemoteRecordSize, false);
  return ReplaceRemoteList(kRemoteLiveList, records.empty() ? nullptr : records.data(),
                           int32_t(records.size() / kRemoteRecordSize));
}

OSErr LoadRemotePreset(int32_t n, bool merge) {
  // n must index the paths from the last ScanRemotePresets.
  if (n < 0 || size_t(n) >= gPresetPaths.size()) return paramErr;
  OSErr err = LoadRemoteFile(gRemoteWindowList, gPresetPaths[size_t(n)], false, merge);
  ReportRemoteFileError(err, gPresetPaths[size_t(n)]);
  return err;
}
