// FSRef: an index into a process-wide table of normalized paths.
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/files/file_locations.h"
#include "platform/files/host_files.h"
#include "platform/memory/byte_order.h"
#include "platform/text/unicode.h"

namespace {

// The first four bytes of hidden carry this tag. RefToPath gives "" for any FSRef without it, so a
// zeroed or foreign ref never reads a table entry.
constexpr UInt32 kRefMagic = FourCC("zRef");

// paths and indexes mirror each other. Each path is stored once, and nothing here removes an
// entry, so an index handed out stays good for the run.
struct PathTable {
  std::mutex lock;
  std::vector<std::string> paths;
  std::unordered_map<std::string, UInt32> indexes;
};

PathTable& Table() {
  static PathTable table;
  return table;
}

// Looks up or appends the path, then stores its vector position plus one. For example, the first
// path interned sits at position 0 and its ref holds 1, so a stored 0 never names a path.
void FillRef(const std::string& path, FSRef* ref) {
  PathTable& t = Table();
  UInt32 index;
  {
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.indexes.find(path);
    if (it != t.indexes.end()) {
      index = it->second;
    } else {
      index = UInt32(t.paths.size());
      t.paths.push_back(path);
      t.indexes.emplace(path, index);
    }
  }
  // The unused bytes are zeroed, so two refs to the same path are equal byte for byte.
  std::memset(ref->hidden, 0, sizeof ref->hidden);
  WriteU32BE(ref->hidden, kRefMagic);
  WriteU32BE(ref->hidden + 4, index + 1);
}

// An item that HostPathExists misses but HostPathPresent sees still gets a ref, with isDirectory
// false. When the item is missing, the result is fnfErr if its parent exists (or for "/"), and
// dirNFErr otherwise.
OSErr RefForExistingPath(const std::string& path, FSRef* ref, Boolean* isDirectory) {
  bool folder = false;
  if (!HostPathExists(path, &folder)) {
    if (!HostPathPresent(path)) {
      return HostPathExists(HostParentPath(path)) || path == "/" ? fnfErr : dirNFErr;
    }
  }
  if (isDirectory) *isDirectory = folder;
  FillRef(path, ref);
  return noErr;
}

}  // namespace

std::string RefToPath(const FSRef* ref) {
  if (!ref || ReadU32BE(ref->hidden) != kRefMagic) return "";
  UInt32 index = ReadU32BE(ref->hidden + 4);
  PathTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  // A tagged ref whose index is 0 or past the table's end gives "".
  if (index == 0 || index > t.paths.size()) return "";
  return t.paths[index - 1];
}

OSErr FSpMakeFSRef(const FSSpec* source, FSRef* newRef) {
  if (!source || !newRef) return paramErr;
  bool found = false;
  std::string path = SpecToFoundPath(source, &found);
  // An empty path means the volume or folder is unknown: this volume (0 or kZarinVRefNum) then
  // gives dirNFErr, and any other volume nsvErr.
  if (path.empty()) return source->vRefNum == 0 || source->vRefNum == kZarinVRefNum ? dirNFErr : nsvErr;
  if (found) {  // found in its folder: there, and no need to look again
    FillRef(path, newRef);
    return noErr;
  }
  // Not found also covers items SpecToFoundPath did not look at, so the host is asked here.
  return RefForExistingPath(path, newRef, nullptr);
}

OSErr FSPathMakeRef(const std::string& path, FSRef* ref, Boolean* isDirectory) {
  if (path.empty() || !ref) return paramErr;
  // Normalizing first makes "a/../b" and "b" share one table entry, so FSCompareFSRefs finds them
  // equal.
  return RefForExistingPath(NormalizePath(path), ref, isDirectory);
}

OSErr FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory) {
  if (!path) return paramErr;
  return FSPathMakeRef(std::string(reinterpret_cast<const char*>(path)), ref, isDirectory);
}

OSErr FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize) {
  std::string p = RefToPath(ref);
  // A bad ref is reported before a null buffer.
  if (p.empty() || !path) return p.empty() ? errFSBadFSRef : OSErr(paramErr);
  // The NUL counts: a 5-byte path needs maxPathSize 6.
  if (p.size() + 1 > maxPathSize) return pathTooLongErr;
  std::memcpy(path, p.c_str(), p.size() + 1);
  return noErr;
}

OSErr FSMakeFSRefUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                         UInt32 /*textEncodingHint*/, FSRef* newRef) {
  std::string parent = RefToPath(parentRef);
  if (parent.empty()) return errFSBadFSRef;
  if (!newRef || (nameLength > 0 && !name) || nameLength > 255) return paramErr;
  std::string utf8;
  if (!UTF16ToUTF8(std::u16string_view(reinterpret_cast<const char16_t*>(name), nameLength), &utf8)) return bdNamErr;
  // '/' becomes ':' as in MacNameToDiskName, so the name matches its disk form.
  for (char& c : utf8) {
    if (c == '/') c = ':';
  }
  // An empty name gives a ref to the parent folder itself.
  if (utf8.empty()) return RefForExistingPath(parent, newRef, nullptr);
  // These names would leave the folder or cut the path short.
  if (utf8 == "." || utf8 == ".." || utf8.find('\0') != std::string::npos) return bdNamErr;
  return RefForExistingPath(HostJoinPath(parent, utf8), newRef, nullptr);
}

OSErr FSCompareFSRefs(const FSRef* ref1, const FSRef* ref2) {
  std::string a = RefToPath(ref1);
  std::string b = RefToPath(ref2);
  if (a.empty() || b.empty()) return errFSBadFSRef;
  return a == b ? OSErr(noErr) : diffRefErr;
}

OSErr FSRefToFSSpec(const FSRef* ref, FSSpec* fileSpec) {
  std::string path = RefToPath(ref);
  if (path.empty()) return errFSBadFSRef;
  return PathToSpec(path, fileSpec);
}
