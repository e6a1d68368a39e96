// FSSpec from names and paths, and back to host paths.
#include "platform/files/file_locations.h"

#include <cctype>
#include <cstring>

#include "platform/files/host_files.h"
#include "platform/text/mac_roman.h"

namespace {

// Only one volume is recognized; 0 stands for the default volume.
bool IsOurVolume(SInt16 vRefNum) { return vRefNum == 0 || vRefNum == kZarinVRefNum; }

void SetRootSpec(FSSpec* fileSpec) {
  fileSpec->vRefNum = kZarinVRefNum;
  fileSpec->parID = fsRtParID;
  size_t n = std::strlen(kZarinVolumeName);
  fileSpec->name[0] = static_cast<unsigned char>(n);
  std::memcpy(fileSpec->name + 1, kZarinVolumeName, n);
}

// An ASCII case-insensitive match through tolower; the lengths must be equal.
bool IsVolumeName(const std::string& macText) {
  std::string vol = kZarinVolumeName;
  if (macText.size() != vol.size()) return false;
  for (size_t i = 0; i < vol.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(macText[i])) != std::tolower(static_cast<unsigned char>(vol[i])))
      return false;
  }
  return true;
}

bool IsFolder(const std::string& path) {
  bool folder = false;
  return HostPathExists(path, &folder) && folder;
}

// FSSpec of an existing folder path (the folder itself, named in its parent).
void SetFolderSpec(const std::string& folder, FSSpec* fileSpec) {
  if (folder == "/") {
    SetRootSpec(fileSpec);
    return;
  }
  fileSpec->vRefNum = kZarinVRefNum;
  // A folder other than the root is named by its last component inside its parent, which is cut to
  // 63 characters.
  fileSpec->parID = DirIDForPath(HostParentPath(folder));
  DiskNameToMacName(HostLastComponent(folder), fileSpec->name, 63);
}

// Start folder of a name lookup: dirID 0 is the working folder.
OSErr StartFolder(SInt32 dirID, std::string* folder) {
  *folder = dirID == 0 ? NormalizePath(".") : PathForDirID(dirID);
  return !folder->empty() && IsFolder(*folder) ? OSErr(noErr) : dirNFErr;
}

// Walks a Mac path (text after the volume or the leading ':'), leaving the last component
// (empty when the path names a folder) in *leaf and its folder in *folder.
OSErr WalkMacPath(const std::string& text, size_t pos, std::string* folder, std::string* leaf) {
  leaf->clear();
  // Each part ending in a colon steps into a subfolder, and the text after the last colon is the
  // leaf. From pos 0, "a:b:c" ends in folder a/b with leaf "c", while "a:b:" leaves the leaf
  // empty.
  while (pos < text.size()) {
    size_t colon = text.find(':', pos);
    std::string part = text.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
    if (colon == std::string::npos) {
      *leaf = part;
      return noErr;
    }
    // An empty part, from two colons in a row, goes up one level. Where HostParentPath gives
    // nothing, the folder stays as it is. From pos 1, ":a::b" enters a, goes back up, and leaves
    // the leaf "b".
    if (part.empty()) {
      std::string up = HostParentPath(*folder);
      if (!up.empty()) *folder = up;
    } else {
      if (part.size() > 255) return bdNamErr;
      Str255 name;
      name[0] = static_cast<unsigned char>(part.size());
      std::memcpy(name + 1, part.data(), part.size());
      std::string disk;
      if (!MacNameToDiskName(name, &disk)) return bdNamErr;
      // FindDiskName may replace disk with the name found in the folder; whether it was found is
      // judged by IsFolder below.
      FindDiskName(*folder, name, &disk);
      *folder = HostJoinPath(*folder, disk);
      if (!IsFolder(*folder)) return dirNFErr;
    }
    pos = colon + 1;
  }
  return noErr;
}

OSErr FillLeafSpec(const std::string& folder, const std::string& leaf, FSSpec* fileSpec) {
  if (leaf.empty()) {
    SetFolderSpec(folder, fileSpec);
    return noErr;
  }
  // A leaf longer than 63 characters cannot fit the FSSpec name.
  if (leaf.size() > 63) return bdNamErr;
  Str63 name;
  name[0] = static_cast<unsigned char>(leaf.size());
  std::memcpy(name + 1, leaf.data(), leaf.size());
  std::string disk;
  if (!MacNameToDiskName(name, &disk)) return bdNamErr;
  bool present = FindDiskName(folder, name, &disk);
  fileSpec->vRefNum = kZarinVRefNum;
  fileSpec->parID = DirIDForPath(folder);
  // The spec keeps the Mac name as given, not the disk name.
  std::memcpy(fileSpec->name, name, size_t(name[0]) + 1);
  // A missing leaf still fills the spec and returns fnfErr, which HCreate and DirCreate rely on.
  return present ? OSErr(noErr) : fnfErr;
}

}  // namespace

OSErr FSMakeFSSpec(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName, FSSpec* fileSpec) {
  if (!fileSpec) return paramErr;
  if (!IsOurVolume(vRefNum)) return nsvErr;
  std::string text = fileName ? std::string(reinterpret_cast<const char*>(fileName + 1), fileName[0]) : "";
  std::string folder;
  // Under the root's parent with no colon, only an empty name or the volume name gives the root;
  // anything else is fnfErr.
  if (dirID == fsRtParID && text.find(':') == std::string::npos) {
    if (text.empty() || IsVolumeName(text)) {
      SetRootSpec(fileSpec);
      return noErr;
    }
    return fnfErr;
  }
  size_t pos = 0;
  // A colon after the first character makes the text absolute, and the part before it must be the
  // volume name. "Vol:a" starts at "/" with pos just past the colon.
  if (!text.empty() && text[0] != ':' && text.find(':') != std::string::npos) {
    size_t colon = text.find(':');
    if (!IsVolumeName(text.substr(0, colon))) return nsvErr;
    folder = "/";
    pos = colon + 1;
  } else {
    OSErr err = StartFolder(dirID, &folder);
    if (err != noErr) return err;
    // A leading ':' marks the text as relative to the start folder and is skipped.
    if (!text.empty() && text[0] == ':') pos = 1;
  }
  std::string leaf;
  OSErr err = WalkMacPath(text, pos, &folder, &leaf);
  if (err != noErr) return err;
  return FillLeafSpec(folder, leaf, fileSpec);
}

std::string SpecFolderPath(const FSSpec* fileSpec) {
  if (!fileSpec || !IsOurVolume(fileSpec->vRefNum)) return "";
  return PathForDirID(fileSpec->parID);
}

std::string SpecDiskName(const FSSpec* fileSpec) {
  std::string folder = SpecFolderPath(fileSpec);
  std::string disk;
  if (folder.empty()) return "";
  FindDiskName(folder, fileSpec->name, &disk);
  return disk;
}

std::string SpecToPath(const FSSpec* fileSpec) { return SpecToFoundPath(fileSpec, nullptr); }

std::string SpecToFoundPath(const FSSpec* fileSpec, bool* found) {
  if (found) *found = false;
  if (!fileSpec || !IsOurVolume(fileSpec->vRefNum)) return "";
  if (fileSpec->parID == fsRtParID) {
    std::string text(reinterpret_cast<const char*>(fileSpec->name + 1), fileSpec->name[0]);
    // Under the root's parent, only the root itself can be named.
    return text.empty() || IsVolumeName(text) ? "/" : "";
  }
  std::string folder = PathForDirID(fileSpec->parID);
  // An empty name names the folder itself.
  if (folder.empty() || fileSpec->name[0] == 0) return folder;
  std::string disk;
  if (!MacNameToDiskName(fileSpec->name, &disk)) return "";  // "." or a name with ':'
  bool there = FindDiskName(folder, fileSpec->name, &disk);
  if (found) *found = there;
  return HostJoinPath(folder, disk);
}

OSErr PathToSpec(const std::string& path, FSSpec* fileSpec) {
  if (path.empty() || !fileSpec) return bdNamErr;
  std::string full = NormalizePath(path);
  if (full == "/") {
    SetRootSpec(fileSpec);
    return noErr;
  }
  std::string folder = HostParentPath(full);
  if (!IsFolder(folder)) return dirNFErr;
  fileSpec->vRefNum = kZarinVRefNum;
  fileSpec->parID = DirIDForPath(folder);
  DiskNameToMacName(HostLastComponent(full), fileSpec->name, 63);
  return HostPathPresent(full) ? OSErr(noErr) : fnfErr;
}

bool IsSameFSSpec(const FSSpec* a, const FSSpec* b) {
  if (!a || !b) return false;
  // vRefNum 0 and this volume's number count as the same volume; any other numbers must match
  // exactly.
  bool sameVolume = IsOurVolume(a->vRefNum) == IsOurVolume(b->vRefNum) &&
                    (IsOurVolume(a->vRefNum) || a->vRefNum == b->vRefNum);
  // Names are compared byte for byte, so unlike IsVolumeName this is case-sensitive.
  return sameVolume && a->parID == b->parID && a->name[0] == b->name[0] &&
         std::memcmp(a->name + 1, b->name + 1, a->name[0]) == 0;
}

std::string SpecToHFSPath(const FSSpec* fileSpec) {
  std::string path = SpecToPath(fileSpec);
  if (path.empty()) return "";
  std::string out = kZarinVolumeName;
  if (path == "/") return out + ":";
  size_t pos = 1;
  // Walks the host path's components after the leading '/', joining them with ':' and showing a
  // ':' inside a name as '/'. For example, "/a/b" becomes the volume name followed by ":a:b".
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(pos, slash - pos);
    for (char& c : part) {
      if (c == ':') c = '/';
    }
    out += ":" + part;
    pos = slash + 1;
  }
  return out;
}
