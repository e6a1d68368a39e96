// Resource files on disk: resource forks through platform/files, data-fork files directly.
#include "platform/resources/resource_files.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "platform/files/catalog.h"
#include "platform/files/file_locations.h"
#include "platform/files/host_files.h"
#include "platform/files/sidecars.h"
#include "platform/resources/resource_chain.h"
#include "platform/resources/resource_manager.h"

namespace {

// Largest data-fork resource file read (data offsets are 24 bits).
constexpr UInt64 kMaxResourceFileBytes = 64ull << 20;

// The file's path with links resolved, which is what names it in the chain. An existing file
// is resolved in a buffer of our own (the general form builds every step of the path anew).
std::string FileKey(const std::string& path, bool dataFork) {
  // The prefix keeps a file's data fork and resource fork apart, so both can be open at once under
  // different keys. realpath succeeds only for an existing path; otherwise weakly_canonical
  // resolves what it can, and on its error the path is used unchanged.
  const char* prefix = dataFork ? "data:" : "rsrc:";
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved)) return prefix + std::string(resolved);
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
  return prefix + (ec ? path : canonical.string());
}

// Reads and parses fork bytes and puts the file in the chain; -1 with ResError on failure.
SInt16 OpenParsed(const std::string& key, OSErr readErr, const std::string& bytes, bool writable,
                  ResourceForkWriter writer, bool atBottom) {
  ResourceForkImage image;
  // A read error wins over parsing, so no map is parsed from partial bytes; on any error nothing
  // enters the chain.
  OSErr err = readErr ? readErr : ParseResourceMap(bytes, &image);
  if (err) {
    SetResError(err);
    return -1;
  }
  SInt16 refNum = AddResourceFileToChain(key, std::move(image), writable, std::move(writer), atBottom);
  SetResError(noErr);
  return refNum;
}

// The refnum of a file already open (made current), or 0.
SInt16 AlreadyOpen(const std::string& key) {
  ResourceFile* file = FindResourceFileByKey(key);
  if (!file) return 0;
  // Opening again returns the existing reference made current; the new permission and writer are
  // not applied, so a file first opened read-only stays read-only.
  MakeResourceFileCurrent(file->refNum);
  SetResError(noErr);
  return file->refNum;
}

SInt16 OpenDataForkFile(const std::string& path, SInt8 permission, bool atBottom) {
  std::string key = FileKey(path, true);
  if (SInt16 refNum = AlreadyOpen(key)) return refNum;
  std::string bytes;
  OSErr err = HostReadFile(path, &bytes, kMaxResourceFileBytes);
  bool writable = permission != fsRdPerm;
  // The writer captures the path by value and rewrites the whole file atomically; read-only opens
  // get no writer at all.
  ResourceForkWriter writer = [path](const std::string& b) { return HostWriteFileAtomically(path, b); };
  return OpenParsed(key, err, bytes, writable, writable ? writer : nullptr, atBottom);
}

}  // namespace

SInt16 FSpOpenResFile(const FSSpec* fileSpec, SInt8 permission) {
  bool found = false;
  // A null spec gives an empty path and so fnfErr, which also keeps the copy of *fileSpec below
  // from reading through null.
  std::string path = fileSpec ? SpecToFoundPath(fileSpec, &found) : std::string();
  if (path.empty()) {
    SetResError(fnfErr);
    return -1;
  }
  std::string key = FileKey(path, false);
  if (SInt16 refNum = AlreadyOpen(key)) return refNum;
  std::string bytes;
  // When found is set the bytes are read by path, otherwise through the spec.
  OSErr err = found ? ReadResourceForkBytesAt(path, &bytes) : ReadResourceForkBytes(fileSpec, &bytes);
  bool writable = permission != fsRdPerm;
  FSSpec where = *fileSpec;
  ResourceForkWriter writer = [where](const std::string& b) { return WriteResourceForkBytes(&where, b); };
  return OpenParsed(key, err, bytes, writable, writable ? writer : nullptr, false);
}

void FSpCreateResFile(const FSSpec* fileSpec, OSType creator, OSType fileType, SInt16 scriptTag) {
  if (!fileSpec) return SetResError(paramErr);
  std::string bytes;
  OSErr err = ReadResourceForkBytes(fileSpec, &bytes);
  // A missing file is created holding an empty fork; creator and file type are used only on this
  // path.
  if (err == fnfErr) {
    (void)scriptTag;
    return SetResError(FSpCreateWithResourceFork(fileSpec, creator, fileType, EmptyResourceFork()));
  }
  if (err) {
    return SetResError(err);
  }
  // An existing non-empty fork is never overwritten: a readable map answers dupFNErr, a damaged
  // one its parse error. Only a fork that exists but is empty gets an empty map written.
  if (!bytes.empty()) {
    ResourceForkImage image;
    err = ParseResourceMap(bytes, &image);
    return SetResError(err ? err : OSErr(dupFNErr));  // a map is there already (or a damaged one)
  }
  SetResError(WriteResourceForkBytes(fileSpec, EmptyResourceFork()));
}

Boolean FSpResourceFileAlreadyOpen(const FSSpec* fileSpec, Boolean* inChain, SInt16* refNum) {
  std::string path = fileSpec ? SpecToPath(fileSpec) : std::string();
  // Only the resource-fork key is looked up, so a file opened by its data fork reports not open;
  // refNum is then -1 and ResError is always noErr.
  ResourceFile* file = path.empty() ? nullptr : FindResourceFileByKey(FileKey(path, false));
  if (inChain) *inChain = file != nullptr;
  if (refNum) *refNum = file ? file->refNum : -1;
  SetResError(noErr);
  return file != nullptr;
}

OSErr OpenAppResourceFile(const std::string& path, SInt16* refNum) {
  // Read-only, from the data fork, at the bottom of the chain; the outcome comes back through
  // ResError, which every path of OpenDataForkFile sets.
  SInt16 result = OpenDataForkFile(path, fsRdPerm, true);
  if (refNum) *refNum = result;
  return ResError();
}

OSErr OpenResourceFileAtPath(const std::string& path, SInt8 permission, Boolean dataFork, SInt16* refNum) {
  SInt16 result = -1;
  if (dataFork) {
    result = OpenDataForkFile(path, permission, false);
  } else {
    FSSpec fileSpec;
    OSErr err = PathToSpec(path, &fileSpec);
    if (err) {
      SetResError(err);
    } else {
      result = FSpOpenResFile(&fileSpec, permission);
    }
  }
  if (refNum) *refNum = result;
  return ResError();
}

OSErr WriteDataForkResourceFile(const std::string& path, const ResourceForkImage& image) {
  std::string bytes;
  // Serializing first means a failed serialization never touches the file; either failure lands in
  // ResError and in the result.
  OSErr err = SerializeResourceFork(image, &bytes);
  if (err == noErr) err = HostWriteFileAtomically(path, bytes);
  SetResError(err);
  return err;
}
