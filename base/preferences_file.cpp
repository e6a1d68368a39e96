/*
 * Finds the preferences file by name in the Preferences folder and keeps its FSSpec for the run.
 * The name is the application's name (resource STR 1000, or a built-in default) plus a suffix, cut
 * to 31 characters. An older file is taken over by copying its data fork through a temporary-file
 * replacement and then its resource fork. Damaged files are renamed with ".damaged" appended, and
 * the user is told.
 */
#include "base/preferences_file.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/files/folders.h"
#include "platform/files/host_files.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_files.h"
#include "platform/resources/resource_manager.h"
#include "platform/text/pascal_strings.h"
#include "base/error_report.h"
#include "base/file_access.h"
#include "base/file_replacement.h"
#include "base/resource_files.h"

namespace {
constexpr int16_t kAppNameStringId = 1000;
constexpr int32_t kPrefsSetAsideMessage = 87;
// The largest old data fork taken over; a real one is a few kilobytes.
constexpr uint32_t kMaxMigratedDataFork = 16u << 20;

bool gHaveSpec = false;
FSSpec gPrefsSpec;

void GetAppName(StringPtr name) {
  Handle appName = GetResource(FourCC("STR "), kAppNameStringId);
  const unsigned char kDefaultName[] = "\005Zarin";
  name[0] = 0;
  if (appName && GetHandleSize(appName) > 0) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*appName);
    Size size = GetHandleSize(appName);
    // When the length byte is smaller than the handle, the whole string is present. Otherwise the
    // copy is held to size - 1 bytes, so a resource of 4 bytes claiming 10 gives at most 3.
    CopyPString(p, name, p[0] < size ? 255 : int(size) - 1);
  } else {
    PLstrcpy(name, kDefaultName);
  }
}

void BuildPrefsFileName(StringPtr name, ConstStr255Param suffix) {
  GetAppName(name);
  AppendPString(name, suffix);
  // 31 characters is the HFS limit for a file name.
  if (name[0] > 31) name[0] = 31;
}

// The Preferences folder, or the application's own folder when there is none.
void FindPrefsFolder(int16_t* vRefNum, int32_t* dirID) {
  // kCreateFolder makes the Preferences folder when it is missing. Any failure falls back to the
  // application's folder.
  OSErr err = FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, vRefNum, dirID);
  if (err == noErr) return;
  FSSpec appFolder;
  GetApplicationFolderSpec(&appFolder);
  *vRefNum = appFolder.vRefNum;
  *dirID = DirIDForPath(GetApplicationFolder());
}

// The whole data fork of a file, at most maxBytes, into a new handle.
OSErr ReadWholeDataFork(const FSSpec* fileSpec, uint32_t maxBytes, Handle* out) {
  *out = Handle();
  int16_t refNum = 0;
  OSErr err = OpenDataFork(fileSpec, fsRdPerm, &refNum);
  if (err != noErr) return err;
  uint32_t size = 0;
  err = GetForkSize(refNum, &size);
  // An oversized fork is refused with ioErr before anything is allocated.
  if (err == noErr && size > maxBytes) err = ioErr;
  if (err == noErr) {
    *out = NewHandle(Size(size));
    err = *out ? OSErr(noErr) : MemError();
  }
  if (err == noErr && size > 0) {
    uint32_t count = size;
    err = ReadFork(refNum, &count, **out);
    // A short read is answered as eofErr.
    if (err == noErr && count != size) err = eofErr;
  }
  CloseFork(refNum);
  // On any failure the partial handle is freed, so the caller gets a null handle.
  if (err != noErr && *out) {
    DisposeHandle(*out);
    *out = Handle();
  }
  return err;
}

// Writes bytes as the data fork of a new file (creator, type) through a temporary file.
OSErr WriteNewDataFork(const FSSpec* fileSpec, Handle data, OSType creator, OSType fileType) {
  FSSpec temp;
  int16_t refNum = 0;
  OSErr err = BeginDataForkReplacement(fileSpec, &temp, &refNum);
  if (err != noErr) return err;
  uint32_t count = uint32_t(GetHandleSize(data));
  // Empty data skips the write, so the new file simply has an empty data fork.
  if (count > 0) err = WriteFork(refNum, &count, *data);
  if (err == noErr) err = FSFlushFork(refNum);
  OSErr closeErr = CloseFork(refNum);
  // A close error counts only when the write and the flush succeeded.
  if (err == noErr) err = closeErr;
  if (err == noErr) err = CommitDataForkReplacement(&temp, fileSpec, creator, fileType);
  if (err != noErr) AbandonDataForkReplacement(&temp);
  return err;
}
}  // namespace

OSErr MakeSpecInPrefsFolder(ConstStr255Param name, FSSpec* fileSpec) {
  int16_t vRefNum = 0;
  int32_t dirID = 0;
  FindPrefsFolder(&vRefNum, &dirID);
  OSErr err = FSMakeFSSpec(vRefNum, dirID, name, fileSpec);
  // fnfErr still yields a usable spec for a file yet to be made, so it is answered as noErr;
  // callers test existence separately.
  return err == fnfErr ? OSErr(noErr) : err;
}

std::string PreferencesSubfolderPath(const char* name) {
  OSErr err = noErr;
  std::string prefs = StandardFolderPath(kOnSystemDisk, kPreferencesFolderType, true, &err);
  if (prefs.empty() || err != noErr) return "";
  std::string folder = prefs + "/" + name;
  std::error_code ec;
  // Creation errors are ignored, and the path is returned even if the folder could not be made.
  std::filesystem::create_directories(folder, ec);
  return folder;
}

OSErr GetPrefsFileSpec(FSSpec* fileSpec) {
  // The spec is cached only after success, so a failure is retried on the next call.
  if (!gHaveSpec) {
    Str255 name;
    const unsigned char kSuffix[] = "\016 7 Preferences";
    BuildPrefsFileName(name, kSuffix);
    OSErr err = MakeSpecInPrefsFolder(name, &gPrefsSpec);
    if (err != noErr) return err;
    gHaveSpec = true;
  }
  *fileSpec = gPrefsSpec;
  return noErr;
}

OSErr GetOldPrefsFileSpec(FSSpec* fileSpec) {
  Str255 name;
  const unsigned char kSuffix[] = "\014 Preferences";
  BuildPrefsFileName(name, kSuffix);
  return MakeSpecInPrefsFolder(name, fileSpec);
}

void ForgetPrefsFileSpec() { gHaveSpec = false; }

OSErr SetDamagedFileAside(const FSSpec* fileSpec, int32_t messageCode) {
  const unsigned char kSuffix[] = "\010.damaged";
  Str255 asideName;
  PLstrcpy(asideName, fileSpec->name);
  // The name is cut so that name and suffix fit in 31 characters; the 8-character suffix leaves 23
  // for the name.
  if (asideName[0] > 31 - kSuffix[0]) asideName[0] = uint8_t(31 - kSuffix[0]);
  AppendPString(asideName, kSuffix);
  FSSpec aside;
  // An earlier set-aside file of that name is deleted first, so the rename does not collide with
  // it.
  if (FSMakeFSSpec(fileSpec->vRefNum, fileSpec->parID, asideName, &aside) == noErr) FSpDelete(&aside);
  OSErr err = FSpRename(fileSpec, asideName);
  // The user is notified only when the rename succeeded.
  if (err == noErr) ReportFileNote(messageCode, fileSpec->name, -1);
  return err;
}

OSErr SetDamagedPrefsFileAside() {
  FSSpec fileSpec;
  OSErr err = GetPrefsFileSpec(&fileSpec);
  if (err != noErr) return err;
  return SetDamagedFileAside(&fileSpec, kPrefsSetAsideMessage);
}

OSErr MigratePreferencesFile() {
  FSSpec fileSpec;
  FSSpec old;
  OSErr err = GetPrefsFileSpec(&fileSpec);
  if (err != noErr) return err;
  // An existing new file means there is nothing to take over, so migration happens at most once.
  if (SpecExists(&fileSpec)) return noErr;
  err = GetOldPrefsFileSpec(&old);
  // A missing old file, or one whose spec cannot be built, is not an error.
  if (err != noErr || !SpecExists(&old)) return noErr;
  Handle data;
  err = ReadWholeDataFork(&old, kMaxMigratedDataFork, &data);
  if (err != noErr) return err;
  err = WriteNewDataFork(&fileSpec, data, kAppCreator, kPrefsFileType);
  // The data handle is freed whether or not the write succeeded.
  DisposeHandle(data);
  if (err != noErr) return err;
  std::string forkBytes;
  // An old resource fork that is empty or unreadable leaves a copy of the data fork only, and the
  // answer is still noErr.
  if (ReadResourceForkBytes(&old, &forkBytes) != noErr || forkBytes.empty()) return noErr;
  err = WriteResourceForkBytes(&fileSpec, forkBytes);
  if (err != noErr) FSpDelete(&fileSpec);  // half a copy: the next start takes the old file again
  return err;
}

void CloseResFileUseApp(int16_t refNum) {
  CloseResFile(refNum);
  // Makes the application's resource file current again, so later resource lookups do not search
  // the closed file's chain.
  UseResFile(gAppResFile);
}

