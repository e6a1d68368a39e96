// Finder info and resource forks in AppleDouble sidecars, and the extension table.
#include "platform/files/sidecars.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/files/files_internal.h"
#include "platform/files/file_locations.h"
#include "platform/files/host_files.h"

namespace {

// Consulted only after registered document extensions; it is compared with the lower-cased
// extension, so entries must be lower case.
struct ExtensionType {
  const char* extension;
  OSType type;
};

constexpr ExtensionType kExtensionTypes[] = {
    {"mid", FourCC("Midi")},  {"midi", FourCC("Midi")}, {"smf", FourCC("Midi")},  {"aif", FourCC("AIFF")},
    {"aiff", FourCC("AIFF")}, {"aifc", FourCC("AIFC")}, {"wav", FourCC("WAVE")},  {"wave", FourCC("WAVE")},
    {"caf", FourCC("caff")},  {"mp3", FourCC("MPG3")},  {"ogg", FourCC("OggS")},  {"oga", FourCC("OggS")},  {"mov", FourCC("MooV")},
    {"mp4", FourCC("mpg4")},  {"m4a", FourCC("mpg4")},  {"sd2", FourCC("Sd2f")},  {"txt", FourCC("TEXT")},
    {"rsrc", FourCC("rsrc")}, {"syx", FourCC("SysX")},
};

// Serializes the read-modify-write in UpdateSidecar and the changes in MoveSidecar and
// RemoveSidecar; LoadSidecar and the readers take no lock.
std::mutex gSidecarLock;

// The program's own document kinds (RegisterDocumentExtension): main thread at start-up.
struct DocumentExtension {
  std::string extension;  // lower case, without the dot
  OSType type;
  OSType creator;
};
// Read without a lock by every lookup, so it must be filled before other threads make file calls.
std::vector<DocumentExtension> gDocumentExtensions;

// A leading dot, as in ".profile", counts as no extension; "a.TXT" gives "txt" and "a." gives "".
std::string LowerExtension(const std::string& diskName) {
  size_t dot = diskName.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::string();
  std::string ext = diskName.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

const DocumentExtension* FindDocumentExtension(const std::string& diskName) {
  std::string ext = LowerExtension(diskName);
  for (const DocumentExtension& d : gDocumentExtensions)
    if (!ext.empty() && d.extension == ext) return &d;
  return nullptr;
}

// Compares the fields one by one rather than the whole struct, so padding plays no part; the
// extended info is compared as raw bytes.
bool IsDefaultFinderInfo(const std::string& filePath, const AppleDoubleInfo& info) {
  FInfo def;
  FXInfo defx;
  DefaultFinderInfo(filePath, &def, &defx);
  const FInfo& f = info.finderInfo;
  return f.fdType == def.fdType && f.fdCreator == def.fdCreator && f.fdFlags == def.fdFlags &&
         f.fdLocation == def.fdLocation && f.fdFldr == def.fdFldr &&
         std::memcmp(info.extFinderInfo.bytes, defx.bytes, sizeof defx.bytes) == 0;
}

// Whether two names give a file the same type and creator by their extensions.
bool SameDefaultFinderInfo(const std::string& onePath, const std::string& otherPath) {
  // Builds the defaults for one name and asks whether the other name's defaults equal them.
  AppleDoubleInfo one;
  DefaultFinderInfo(onePath, &one.finderInfo, &one.extFinderInfo);
  return IsDefaultFinderInfo(otherPath, one);
}

// HostPathExists leaves folder false when the path is absent, so only a folder turns into fnfErr
// here.
OSErr FilePathOfSpec(const FSSpec* fileSpec, std::string* path) {
  OSErr err = ResolveSpecPath(fileSpec, path);
  if (err != noErr) return err;
  bool folder = false;
  HostPathExists(*path, &folder);
  return folder ? fnfErr : OSErr(noErr);
}

}  // namespace

void RegisterDocumentExtension(const char* extension, OSType type, OSType creator) {
  // Prefixing "x." sends the text through LowerExtension, so ".MID" and "mid" both register as
  // "mid"; registering an extension again replaces its type and creator.
  std::string ext = LowerExtension(std::string("x.") + extension);
  for (DocumentExtension& d : gDocumentExtensions)
    if (d.extension == ext) {
      d.type = type;
      d.creator = creator;
      return;
    }
  gDocumentExtensions.push_back(DocumentExtension{ext, type, creator});
}

// Registered kinds win over the built-in table: "song.MID" gives 'Midi' unless "mid" has been
// registered.
OSType FileTypeForName(const std::string& diskName) {
  if (const DocumentExtension* d = FindDocumentExtension(diskName)) return d->type;
  std::string ext = LowerExtension(diskName);
  if (ext.empty()) return 0;
  for (const ExtensionType& e : kExtensionTypes) {
    if (ext == e.extension) return e.type;
  }
  return 0;
}

std::string SidecarPathFor(const std::string& filePath) {
  return HostJoinPath(HostParentPath(filePath), "._" + HostLastComponent(filePath));
}

// The bare name "._" is not a sidecar name, but any longer name starting with it is.
bool IsSidecarName(const std::string& diskName) { return diskName.size() > 2 && diskName.compare(0, 2, "._") == 0; }

// Everything else stays zero, and the creator stays 0 unless a registered kind supplies one.
void DefaultFinderInfo(const std::string& filePath, FInfo* finfo, FXInfo* fxinfo) {
  *finfo = FInfo();
  *fxinfo = FXInfo();
  finfo->fdType = FileTypeForName(HostLastComponent(filePath));
  if (const DocumentExtension* d = FindDocumentExtension(HostLastComponent(filePath))) finfo->fdCreator = d->creator;
}

namespace {

// The sidecar of a file as read (bytes empty when there is none) and as understood.
OSErr ReadSidecar(const std::string& filePath, std::string* bytes, AppleDoubleInfo* info) {
  bytes->clear();
  // A missing sidecar is no error, because the file simply has defaults; any other read error or a
  // parse failure is returned, and info is left untouched.
  OSErr err = HostReadFile(SidecarPathFor(filePath), bytes, kMaxSidecarBytes);
  AppleDoubleInfo out;
  if (err == fnfErr) {
    err = noErr;
  } else if (err == noErr) {
    err = ParseAppleDouble(*bytes, &out);
  }
  if (err != noErr) return err;
  // Without stored Finder info the extension supplies it, so callers always get a complete type
  // and creator.
  if (!out.hasFinderInfo) DefaultFinderInfo(filePath, &out.finderInfo, &out.extFinderInfo);
  *info = std::move(out);
  return noErr;
}

// What the sidecar of a file holding info is made of; empty when the file needs none.
std::string SidecarImage(const std::string& filePath, const AppleDoubleInfo& info) {
  AppleDoubleInfo out = info;
  // hasResourceFork is recomputed, so an emptied fork drops the entry instead of storing one of
  // zero length.
  out.hasResourceFork = !out.resourceFork.empty();
  // A plain "a.wav" with type 'WAVE', creator 0 and no fork needs no sidecar; any other creator
  // makes one necessary.
  bool needed = out.hasResourceFork || !out.otherEntries.empty() || !out.finderInfoTail.empty() ||
                !IsDefaultFinderInfo(filePath, out);
  if (!needed) return std::string();
  // Once a sidecar is needed, Finder info is always written into it, even when it equals the
  // default.
  out.hasFinderInfo = true;
  return BuildAppleDouble(out);
}

// Writes a sidecar image beside the file and renames it into place, or removes the sidecar
// when the image is empty.
OSErr WriteSidecarImage(const std::string& filePath, const std::string& image) {
  std::string sidecar = SidecarPathFor(filePath);
  if (image.empty()) {
    // A sidecar already absent counts as removed.
    if (unlink(sidecar.c_str()) != 0 && errno != ENOENT) return HostErrorToOSErr(errno);
    return noErr;
  }
  return HostWriteFileAtomically(sidecar, image);
}

}  // namespace

OSErr LoadSidecar(const std::string& filePath, AppleDoubleInfo* info) {
  std::string bytes;
  return ReadSidecar(filePath, &bytes, info);
}

OSErr StoreSidecar(const std::string& filePath, const AppleDoubleInfo& info) {
  // Keeps the fork within the size limit that HostReadFile applies when sidecars are loaded again.
  if (info.resourceFork.size() > kMaxSidecarBytes) return paramErr;
  return WriteSidecarImage(filePath, SidecarImage(filePath, info));
}

OSErr UpdateSidecar(const std::string& filePath, const std::function<OSErr(AppleDoubleInfo*)>& change) {
  // Load, change and store all run under the lock, so concurrent updates to one file cannot lose
  // each other's changes; a failing load or change stores nothing.
  std::lock_guard<std::mutex> guard(gSidecarLock);
  AppleDoubleInfo info;
  OSErr err = LoadSidecar(filePath, &info);
  if (err == noErr) err = change(&info);
  if (err == noErr) err = StoreSidecar(filePath, info);
  return err;
}

OSErr MoveSidecar(const std::string& oldFilePath, const std::string& newFilePath) {
  std::lock_guard<std::mutex> guard(gSidecarLock);
  std::string from = SidecarPathFor(oldFilePath);
  if (!HostPathPresent(from)) {
    unlink(SidecarPathFor(newFilePath).c_str());  // a stale sidecar must not adopt the file
    return noErr;
  }
  if (rename(from.c_str(), SidecarPathFor(newFilePath).c_str()) != 0) return HostErrorToOSErr(errno);
  // Under its new name the file may say by its extension what the sidecar held; a sidecar
  // that stays as it was is not written again, and one whose file's name says the same as
  // before is not even read.
  if (SameDefaultFinderInfo(oldFilePath, newFilePath)) return noErr;
  std::string bytes;
  AppleDoubleInfo info;
  // After the rename has succeeded, a read failure and the result of the rewrite are ignored, so
  // the move still reports noErr.
  if (ReadSidecar(newFilePath, &bytes, &info) != noErr) return noErr;
  std::string image = SidecarImage(newFilePath, info);
  // Example: a sidecar holding only type 'Midi' for "a.txt" becomes unnecessary once the file is
  // "a.mid", so the empty image removes it.
  if (image != bytes) WriteSidecarImage(newFilePath, image);
  return noErr;
}

void RemoveSidecar(const std::string& filePath) {
  std::lock_guard<std::mutex> guard(gSidecarLock);
  unlink(SidecarPathFor(filePath).c_str());
}

OSErr FSpGetFInfo(const FSSpec* fileSpec, FInfo* fndrInfo) {
  if (!fndrInfo) return paramErr;
  std::string path;
  OSErr err = FilePathOfSpec(fileSpec, &path);
  if (err != noErr) return err;
  AppleDoubleInfo info;
  err = LoadSidecar(path, &info);
  if (err != noErr) return err;
  *fndrInfo = info.finderInfo;
  if (HostIsLink(path)) fndrInfo->fdFlags |= kIsAlias;  // alias files are links here
  return noErr;
}

OSErr FSpSetFInfo(const FSSpec* fileSpec, const FInfo* fndrInfo) {
  if (!fndrInfo) return paramErr;
  std::string path;
  OSErr err = FilePathOfSpec(fileSpec, &path);
  if (err != noErr) return err;
  FInfo wanted = *fndrInfo;
  // Only finderInfo changes; the fork and other entries are carried through, and StoreSidecar
  // drops the sidecar when nothing left differs from the defaults.
  return UpdateSidecar(path, [&](AppleDoubleInfo* info) {
    info->finderInfo = wanted;
    return noErr;
  });
}

OSErr HGetFInfo(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName, FInfo* fndrInfo) {
  FSSpec fileSpec;
  OSErr err = FSMakeFSSpec(vRefNum, dirID, fileName, &fileSpec);
  return err == noErr ? FSpGetFInfo(&fileSpec, fndrInfo) : err;
}

OSErr HSetFInfo(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName, const FInfo* fndrInfo) {
  FSSpec fileSpec;
  OSErr err = FSMakeFSSpec(vRefNum, dirID, fileName, &fileSpec);
  return err == noErr ? FSpSetFInfo(&fileSpec, fndrInfo) : err;
}

OSErr ReadResourceForkBytes(const FSSpec* fileSpec, std::string* bytes) {
  if (!bytes) return paramErr;
  std::string path;
  OSErr err = ResolveSpecPath(fileSpec, &path);
  if (err != noErr) return err;
  return ReadResourceForkBytesAt(path, bytes);
}

OSErr ReadResourceForkBytesAt(const std::string& filePath, std::string* bytes) {
  if (!bytes) return paramErr;
  bool folder = false;
  // Only a folder is refused here; a path without a sidecar gives noErr and empty bytes.
  HostPathExists(filePath, &folder);
  if (folder) return fnfErr;
  AppleDoubleInfo info;
  OSErr err = LoadSidecar(filePath, &info);
  // The fork is moved out of the parsed info rather than copied, since it may be large.
  if (err == noErr) *bytes = std::move(info.resourceFork);
  return err;
}

OSErr WriteResourceForkBytes(const FSSpec* fileSpec, const std::string& bytes) {
  std::string path;
  OSErr err = FilePathOfSpec(fileSpec, &path);
  if (err != noErr) return err;
  return UpdateSidecar(path, [&](AppleDoubleInfo* info) {
    // Empty bytes clear the fork; SidecarImage then drops the fork entry, and the whole sidecar if
    // nothing else needs it.
    info->resourceFork = bytes;
    return noErr;
  });
}

bool SpecHasResourceFork(const FSSpec* fileSpec) {
  std::string bytes;
  // Any error, including a damaged sidecar, reads as having no fork.
  return ReadResourceForkBytes(fileSpec, &bytes) == noErr && !bytes.empty();
}
