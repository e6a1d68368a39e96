// Catalog information of files and folders.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/files/catalog.h"
#include "platform/files/file_locations.h"
#include "platform/files/files_internal.h"
#include "platform/files/host_files.h"
#include "platform/text/unicode.h"

namespace {

constexpr SInt64 kUnixToMacEpoch = 2082844800;  // seconds from 1904-01-01 to 1970-01-01

UTCDateTime ToUTCDateTime(const struct timespec& t) {
  UTCDateTime d;
  UInt64 secs = MacSecondsFromUnix(t.tv_sec);
  // Seconds since 1904 are split into a 16-bit high part and a 32-bit low part.
  d.highSeconds = static_cast<UInt16>(secs >> 32);
  d.lowSeconds = static_cast<UInt32>(secs);
  // Nanoseconds are scaled to units of 1/65536 second. For example, tv_nsec 500000000 gives
  // (500000000 << 16) / 1000000000 = 32768.
  d.fraction = static_cast<UInt16>((UInt64(t.tv_nsec) << 16) / 1000000000u);
  return d;
}

bool StatEither(const std::string& path, struct stat* st) {
  // stat follows links. The lstat fallback lets a link whose target is missing still report its
  // own information.
  return stat(path.c_str(), st) == 0 || lstat(path.c_str(), st) == 0;
}

// Fills info for an existing path. A damaged sidecar gives ioErr when Finder info or
// resource sizes were asked for, unless lenient, which then uses the defaults.
OSErr FillCatalogInfo(const std::string& path, FSCatalogInfoBitmap which, FSCatalogInfo* info, bool lenient) {
  struct stat st;
  if (!StatEither(path, &st)) return fnfErr;
  FSCatalogInfo out;
  bool folder = S_ISDIR(st.st_mode);
  out.nodeFlags = folder ? kFSNodeIsDirectoryMask : 0;
  out.volume = kZarinVRefNum;
  // The root's parent is fsRtParID; every other item takes the dir id of its parent path.
  out.parentDirID = path == "/" ? UInt32(fsRtParID) : UInt32(DirIDForPath(HostParentPath(path)));
  // Folders get ids from DirIDForPath. Files use the inode number cut to its low 32 bits.
  out.nodeID = folder ? UInt32(DirIDForPath(path)) : static_cast<UInt32>(st.st_ino);
  // The creation date is also taken from the modification time.
  out.createDate = ToUTCDateTime(st.st_mtim);
  out.contentModDate = ToUTCDateTime(st.st_mtim);
  out.accessDate = ToUTCDateTime(st.st_atim);
  if (folder) {
    std::vector<std::string> names;
    // The valence is computed only when asked for and when the listing succeeds; otherwise it
    // keeps FSCatalogInfo's default.
    if ((which & kFSCatInfoValence) && HostListFolder(path, &names) == noErr) out.valence = UInt32(names.size());
  } else {
    out.dataLogicalSize = UInt64(st.st_size);
    // st_blocks counts 512-byte units.
    out.dataPhysicalSize = UInt64(st.st_blocks) * 512;
    // The sidecar is read only when one of these fields is wanted.
    if (which & (kFSCatInfoFinderInfo | kFSCatInfoFinderXInfo | kFSCatInfoRsrcSizes)) {
      AppleDoubleInfo sidecar;
      OSErr err = LoadSidecar(path, &sidecar);
      if (err != noErr && !lenient) return err;
      // Lenient callers get DefaultFinderInfo's values for the path instead of an error.
      if (err != noErr) DefaultFinderInfo(path, &sidecar.finderInfo, &sidecar.extFinderInfo);
      out.finderInfo = sidecar.finderInfo;
      // Both lstat's mode and HostIsLink mark a link as an alias in fdFlags.
      if (S_ISLNK(st.st_mode) || HostIsLink(path)) out.finderInfo.fdFlags |= kIsAlias;
      out.extFinderInfo = sidecar.extFinderInfo;
      out.rsrcLogicalSize = sidecar.resourceFork.size();
      // Rounds up to a multiple of 4096: 1 gives 4096, 4096 stays 4096, 4097 gives 8192, and 0
      // stays 0.
      out.rsrcPhysicalSize = (out.rsrcLogicalSize + 4095) / 4096 * 4096;
    }
  }
  *info = out;
  return noErr;
}

void DiskNameToUnicode(const std::string& path, HFSUniStr255* outName) {
  // The root is named by the volume name. A ':' in a disk name is shown as '/'.
  std::string name = path == "/" ? std::string(kZarinVolumeName) : HostLastComponent(path);
  for (char& c : name) {
    if (c == ':') c = '/';
  }
  std::u16string utf16;
  UTF8ToUTF16(name, &utf16);
  // HFSUniStr255 holds at most 255 UTF-16 units, so longer names are cut there.
  if (utf16.size() > 255) utf16.resize(255);
  outName->length = static_cast<UInt16>(utf16.size());
  std::memcpy(outName->unicode, utf16.data(), utf16.size() * sizeof(UniChar));
}

// The item a parameter block names (see CInfoPBRec).
OSErr CatInfoPath(CInfoPBRec* pb, std::string* path) {
  // vRefNum 0 stands for the default volume.
  if (pb->ioVRefNum != 0 && pb->ioVRefNum != kZarinVRefNum) return nsvErr;
  // A negative index, or index 0 with no name or an empty name, asks about the folder ioDirID
  // itself; dirID 0 is the working folder.
  if (pb->ioFDirIndex < 0 || (pb->ioFDirIndex == 0 && (!pb->ioNamePtr || pb->ioNamePtr[0] == 0))) {
    *path = pb->ioDirID == 0 ? NormalizePath(".") : PathForDirID(pb->ioDirID);
    bool folder = false;
    return !path->empty() && HostPathExists(*path, &folder) && folder ? OSErr(noErr) : dirNFErr;
  }
  // Index 0 with a name is resolved through FSMakeFSSpec, and its error is returned.
  if (pb->ioFDirIndex == 0) {
    FSSpec fileSpec;
    OSErr err = FSMakeFSSpec(pb->ioVRefNum, pb->ioDirID, pb->ioNamePtr, &fileSpec);
    if (err == noErr) *path = SpecToPath(&fileSpec);
    return err;
  }
  // A positive index enumerates a folder. The listing is shared across calls under the mutex, so
  // indexes 1, 2, 3 do not list the folder again each time.
  static std::mutex cacheLock;
  static std::string cachedFolder;
  static std::vector<std::string> cachedNames;
  std::string folder = pb->ioDirID == 0 ? NormalizePath(".") : PathForDirID(pb->ioDirID);
  if (folder.empty()) return dirNFErr;
  std::lock_guard<std::mutex> guard(cacheLock);
  // The folder is listed again for index 1 or for a different folder.
  if (pb->ioFDirIndex == 1 || folder != cachedFolder) {
    // cachedFolder is cleared first, so a failed listing leaves no names matched to any folder.
    cachedFolder.clear();
    OSErr err = HostListFolder(folder, &cachedNames);
    if (err != noErr) return err;
    cachedFolder = folder;
  }
  // Indexes are 1-based. An index past the end gives fnfErr, which ends an enumeration.
  if (size_t(pb->ioFDirIndex) > cachedNames.size()) return fnfErr;
  *path = HostJoinPath(folder, cachedNames[size_t(pb->ioFDirIndex) - 1]);
  return noErr;
}

void FillParamBlock(const std::string& path, const FSCatalogInfo& info, CInfoPBRec* pb) {
  bool folder = info.nodeFlags & kFSNodeIsDirectoryMask;
  pb->ioFlAttrib = folder ? kioFlAttribDirMask : 0;
  // Folders report a default-constructed FInfo.
  pb->ioFlFndrInfo = folder ? FInfo() : info.finderInfo;
  pb->ioFlXFndrInfo = info.extFinderInfo;
  pb->ioDirID = static_cast<SInt32>(info.nodeID);
  pb->ioFlParID = static_cast<SInt32>(info.parentDirID);
  // 64-bit sizes are clamped to the largest SInt32.
  pb->ioFlLgLen = static_cast<SInt32>(std::min<UInt64>(info.dataLogicalSize, 0x7FFFFFFF));
  pb->ioFlPyLen = static_cast<SInt32>(std::min<UInt64>(info.dataPhysicalSize, 0x7FFFFFFF));
  pb->ioFlRLgLen = static_cast<SInt32>(std::min<UInt64>(info.rsrcLogicalSize, 0x7FFFFFFF));
  pb->ioFlRPyLen = static_cast<SInt32>(std::min<UInt64>(info.rsrcPhysicalSize, 0x7FFFFFFF));
  pb->ioDrNmFls = static_cast<UInt16>(std::min<UInt32>(info.valence, 0xFFFF));
  // Only the low 32 bits of the seconds since 1904 fit the parameter block dates.
  pb->ioFlCrDat = info.createDate.lowSeconds;
  pb->ioFlMdDat = info.contentModDate.lowSeconds;
  // The name is written back only for indexed calls; with index 0 the caller's name is input.
  if (pb->ioNamePtr && pb->ioFDirIndex != 0) {
    if (path == "/") {
      size_t n = std::strlen(kZarinVolumeName);
      pb->ioNamePtr[0] = static_cast<unsigned char>(n);
      std::memcpy(pb->ioNamePtr + 1, kZarinVolumeName, n);
    } else {
      DiskNameToMacName(HostLastComponent(path), pb->ioNamePtr, 63);
    }
  }
}

}  // namespace

// Times before 1904 clamp to 0.
UInt64 MacSecondsFromUnix(SInt64 unixSeconds) {
  SInt64 mac = unixSeconds + kUnixToMacEpoch;
  return mac < 0 ? 0 : UInt64(mac);
}

OSErr ResolveSpecPath(const FSSpec* fileSpec, std::string* path) {
  if (!fileSpec || !path) return paramErr;
  if (fileSpec->vRefNum != 0 && fileSpec->vRefNum != kZarinVRefNum) return nsvErr;
  std::string folder;
  // A parID other than fsRtParID must map to a known folder path, or the result is dirNFErr.
  if (fileSpec->parID != fsRtParID && (folder = PathForDirID(fileSpec->parID)).empty()) return dirNFErr;
  bool found = false;
  *path = SpecToFoundPath(fileSpec, &found);
  if (found) return noErr;  // found in it, so the folder is there
  bool isFolder = false;
  // When the item was not found, the cases are told apart: a missing parent gives dirNFErr, and a
  // name that maps to no path gives bdNamErr, or fnfErr under the root's parent.
  if (fileSpec->parID != fsRtParID && (!HostPathExists(folder, &isFolder) || !isFolder)) return dirNFErr;
  if (path->empty()) return fileSpec->parID == fsRtParID ? fnfErr : bdNamErr;
  return HostPathPresent(*path) ? OSErr(noErr) : fnfErr;
}

bool SpecExists(const FSSpec* fileSpec, bool* isFolder) {
  std::string path;
  if (ResolveSpecPath(fileSpec, &path) != noErr) return false;
  bool folder = false;
  // isFolder stays false when HostPathExists fails, as for a link whose target is missing.
  HostPathExists(path, &folder);
  if (isFolder) *isFolder = folder;
  return true;
}

OSErr FSpGetCatInfo(const FSSpec* fileSpec, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* info) {
  if (!info) return paramErr;
  std::string path;
  OSErr err = ResolveSpecPath(fileSpec, &path);
  return err == noErr ? FillCatalogInfo(path, whichInfo, info, false) : err;
}

OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfo,
                       HFSUniStr255* outName, FSSpec* fsSpec, FSRef* parentRef) {
  std::string path = RefToPath(ref);
  if (path.empty()) return errFSBadFSRef;
  if (!HostPathPresent(path)) return fnfErr;
  if (catalogInfo) {
    OSErr err = FillCatalogInfo(path, whichInfo, catalogInfo, false);
    if (err != noErr) return err;
  }
  if (outName) DiskNameToUnicode(path, outName);
  if (fsSpec) {
    OSErr err = PathToSpec(path, fsSpec);
    if (err != noErr) return err;
  }
  if (parentRef) {
    *parentRef = FSRef();
    // parentRef is zeroed first, so the root, or an FSPathMakeRef that fails, leaves it zero.
    if (path != "/") FSPathMakeRef(HostParentPath(path), parentRef);
  }
  return noErr;
}

OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* info) {
  std::string path = RefToPath(ref);
  if (path.empty()) return errFSBadFSRef;
  if (!info) return paramErr;
  bool folder = false;
  if (!HostPathExists(path, &folder) && !HostPathPresent(path)) return fnfErr;
  // Folders, and requests without the Finder info bits, succeed without writing anything.
  if (folder || !(whichInfo & (kFSCatInfoFinderInfo | kFSCatInfoFinderXInfo))) return noErr;
  // The callback changes only the requested parts, so the rest of the sidecar, resource fork
  // included, is kept.
  return UpdateSidecar(path, [&](AppleDoubleInfo* sidecar) {
    if (whichInfo & kFSCatInfoFinderInfo) sidecar->finderInfo = info->finderInfo;
    if (whichInfo & kFSCatInfoFinderXInfo) sidecar->extFinderInfo = info->extFinderInfo;
    return noErr;
  });
}

OSErr PBGetCatInfoSync(CInfoPBRec* pb) {
  if (!pb) return paramErr;
  std::string path;
  OSErr err = CatInfoPath(pb, &path);
  FSCatalogInfo info;
  // Lenient, so a damaged sidecar does not fail the call but falls back to default Finder info.
  if (err == noErr) err = FillCatalogInfo(path, kFSCatInfoGettableInfo, &info, true);
  if (err == noErr) FillParamBlock(path, info, pb);
  // ioResult gets the error on every path past the null check.
  pb->ioResult = err;
  return err;
}
