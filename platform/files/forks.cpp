// The open fork table: data forks read and written in place, resource forks held in memory
// and written back to the sidecar.
#include "platform/files/forks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/files/file_faults.h"
#include "platform/files/file_locations.h"
#include "platform/files/files_internal.h"
#include "platform/files/host_files.h"

namespace {

// Once the table holds this many forks, AddFork answers tmfoErr.
constexpr size_t kMaxOpenForks = 1024;
// FSOpenFork compares a caller's UniChars to this array with memcmp, so both element types must
// have the same size. The length counts the characters without the terminator.
constexpr char16_t kResourceForkName[] = u"RESOURCE_FORK";
constexpr size_t kResourceForkNameLength = 13;

// There is one OpenFork for each refnum. It is held by shared_ptr, so a fork that FSCloseFork
// takes out of the table lives on until a call that already found it ends.
struct OpenFork {
  std::mutex lock;    // guards everything below except path
  std::string path;   // guarded by the table lock (a rename may move it)
  bool resource = false;
  bool canRead = false;
  bool canWrite = false;
  // This is set only by fsRdWrShPerm. Two writers of one fork may coexist only when both have it.
  bool shared = false;
  // The descriptor stays -1 for resource forks, whose bytes live in bytes.
  int fd = -1;
  // The position after the last read or write, and the base for fsAtMark and fsFromMark.
  UInt64 mark = 0;
  std::string bytes;  // the resource fork
  // Writes and size changes to a resource fork set this. A successful write back clears it, and
  // flush and close write back only while it is set.
  bool dirty = false;
  // Read ahead (asked for on a data fork read only): the file's bytes from aheadStart.
  ByteCount aheadWindow = 0;
  // Together with aheadLength, this marks the cached range [aheadStart, aheadStart + aheadLength).
  UInt64 aheadStart = 0;
  ByteCount aheadLength = 0;
  std::unique_ptr<char[]> ahead;  // made on the first read, not cleared: it is read into
  ByteCount aheadRoom = 0;        // its size: the window, or less when the file holds less
  // The size of a fork read ahead, asked once (-1: not yet): nothing writes the file while it
  // is read that way, and its readers ask for what is left before every piece.
  mutable SInt64 aheadSize = -1;
};
using ForkPtr = std::shared_ptr<OpenFork>;

// next is the refnum tried first, kept within 1..32767.
struct ForkTable {
  std::mutex lock;
  std::map<FSIORefNum, ForkPtr> forks;
  FSIORefNum next = 1;
};

ForkTable& Table() {
  static ForkTable table;
  return table;
}

// The shared_ptr is returned by copy, so the fork stays usable after the table lock is released.
ForkPtr FindFork(FSIORefNum refNum) {
  ForkTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.forks.find(refNum);
  return it == t.forks.end() ? nullptr : it->second;
}

// path is read under the table lock because MoveOpenForkPaths rewrites it under that lock, not the
// fork's own lock.
std::string ForkPath(const OpenFork& fork) {
  ForkTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  return fork.path;
}

// The '/' check keeps "/a/bc" from counting as under "/a/b".
bool IsUnder(const std::string& path, const std::string& folder) {
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            path[folder.size()] == '/');
}

// Issues a refnum for fork (cycling, so a stale refnum rarely names a new fork); opWrErr
// when another path writes the same fork and either does not share.
OSErr AddFork(const ForkPtr& fork, FSIORefNum* refNum) {
  ForkTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  if (t.forks.size() >= kMaxOpenForks) return tmfoErr;
  // Only writers are checked, and only against writers of the same fork of the same path. Two
  // fsRdWrShPerm opens coexist, while fsRdWrPerm followed by fsRdWrShPerm gives opWrErr. A file's
  // data and resource forks never conflict.
  if (fork->canWrite) {
    for (auto& [num, other] : t.forks) {
      if (other->path == fork->path && other->resource == fork->resource && other->canWrite &&
          !(other->shared && fork->shared))
        return opWrErr;
    }
  }
  while (t.forks.count(t.next)) t.next = t.next >= 32767 ? 1 : FSIORefNum(t.next + 1);
  *refNum = t.next;
  // The loop above skipped refnums still in use; it ends because the table holds at most
  // kMaxOpenForks. next then moves past the number issued, wrapping 32767 to 1, so 0 and negative
  // refnums are never issued.
  t.next = t.next >= 32767 ? 1 : FSIORefNum(t.next + 1);
  t.forks.emplace(*refNum, fork);
  return noErr;
}

// fsCurPerm asks for read-write like fsRdWrPerm. Only the open functions below treat it
// differently, falling back to read-only when writing is refused.
OSErr SetPermissions(SInt8 permission, OpenFork* fork) {
  switch (permission) {
    case fsCurPerm:
    case fsRdWrPerm: fork->canRead = fork->canWrite = true; return noErr;
    case fsRdPerm: fork->canRead = true; return noErr;
    case fsWrPerm: fork->canWrite = true; return noErr;
    case fsRdWrShPerm: fork->canRead = fork->canWrite = fork->shared = true; return noErr;
    default: return paramErr;
  }
}

OSErr OpenDataFork(SInt8 permission, OpenFork* fork) {
  int flags = (fork->canRead && fork->canWrite) ? O_RDWR : fork->canWrite ? O_WRONLY : O_RDONLY;
  fork->fd = open(fork->path.c_str(), flags | O_CLOEXEC);
  // Only fsCurPerm retries read-only. An explicit write permission fails with the host error.
  if (fork->fd < 0 && permission == fsCurPerm && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    fork->canWrite = false;
    fork->fd = open(fork->path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  return fork->fd < 0 ? HostErrorToOSErr(errno) : OSErr(noErr);
}

OSErr OpenResourceFork(SInt8 permission, OpenFork* fork) {
  // Resource bytes reach the sidecar only at write back, so write access to the file is checked
  // now. fsCurPerm drops to read-only instead of failing.
  if (fork->canWrite && access(fork->path.c_str(), W_OK) != 0) {
    if (permission != fsCurPerm) return HostErrorToOSErr(errno);
    fork->canWrite = false;
  }
  AppleDoubleInfo info;
  // The whole resource fork is loaded into memory. A missing sidecar gives an empty fork.
  OSErr err = LoadSidecar(fork->path, &info);
  if (err == noErr) fork->bytes = std::move(info.resourceFork);
  return err;
}

// folderErr lets the classic opens answer fnfErr for a folder and FSOpenFork answer notAFileErr.
OSErr OpenForkAtPath(const std::string& path, bool resource, SInt8 permission, OSErr folderErr,
                     FSIORefNum* refNum) {
  if (!refNum) return paramErr;
  bool folder = false;
  if (!HostPathExists(path, &folder)) return fnfErr;
  if (folder) return folderErr;
  auto fork = std::make_shared<OpenFork>();
  fork->path = path;
  fork->resource = resource;
  OSErr err = SetPermissions(permission, fork.get());
  if (err == noErr) err = resource ? OpenResourceFork(permission, fork.get()) : OpenDataFork(permission, fork.get());
  if (err == noErr) err = AddFork(fork, refNum);
  // A fork that never reached the table has its descriptor closed here.
  if (err != noErr && fork->fd >= 0) close(fork->fd);
  return err;
}

// Current logical size; -1 for a data fork without one (a device).
SInt64 ForkSize(const OpenFork& fork) {
  if (fork.resource) return SInt64(fork.bytes.size());
  // The cached size is used only for read-ahead forks, which SetForkReadAhead allows only without
  // write access.
  if (fork.aheadWindow && fork.aheadSize >= 0) return fork.aheadSize;
  struct stat st;
  // A device or other non-regular file gives -1. Callers then skip end checks, treat the end as 0
  // for fsFromLEOF, and report size 0.
  if (fstat(fork.fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  if (fork.aheadWindow) fork.aheadSize = st.st_size;
  return st.st_size;
}

// Position named by a mode and offset; posErr before the start.
OSErr TargetPosition(const OpenFork& fork, UInt16 positionMode, SInt64 offset, SInt64* position) {
  SInt64 base = 0;
  // Only the low two bits choose the base. fsAtMark ignores the offset entirely.
  switch (positionMode & 3) {
    case fsAtMark: *position = SInt64(fork.mark); return noErr;
    case fsFromStart: base = 0; break;
    case fsFromLEOF: base = std::max<SInt64>(ForkSize(fork), 0); break;
    case fsFromMark: base = SInt64(fork.mark); break;
  }
  // This rejects results before the start and sums past INT64_MAX. For example, base 10 with
  // offset -11 gives posErr.
  if ((offset < 0 && base + offset < 0) || (offset > 0 && offset > INT64_MAX - base)) return posErr;
  *position = base + offset;
  return noErr;
}

OSErr WriteBackResourceFork(OpenFork* fork) {
  if (!fork->dirty) return noErr;
  // The path is read anew because the file may have moved while open.
  std::string path = ForkPath(*fork);
  if (!HostPathPresent(path)) return fnfErr;
  // bytes is copied so the fork keeps its own copy. dirty stays set when the update fails, so the
  // next flush or close tries again.
  std::string bytes = fork->bytes;
  OSErr err = UpdateSidecar(path, [&](AppleDoubleInfo* info) {
    info->resourceFork = std::move(bytes);
    return noErr;
  });
  if (err == noErr) fork->dirty = false;
  return err;
}

// A read or a move from past the end: the mark goes to the end.
OSErr MarkPastEnd(OpenFork* fork, SInt64 size) {
  fork->mark = UInt64(size);
  return eofErr;
}

// Reads up to room bytes, stopping once at least count are read (or at the end).
OSErr ReadDataAtLeast(OpenFork* fork, SInt64 position, ByteCount count, ByteCount room, void* buffer,
                      ByteCount* actual) {
  // *actual is both input and output, and reading resumes at it, so callers start it at 0. With
  // count 100 and room 4096, one pread of 4096 bytes ends the loop, while a pread of 60 bytes
  // leads to another for the remaining bytes. A zero-byte pread returns eofErr with what was read
  // so far.
  char* out = static_cast<char*>(buffer);
  while (*actual < count) {
    ssize_t n = pread(fork->fd, out + *actual, room - *actual, off_t(position + *actual));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return HostErrorToOSErr(errno, ioErr);
    if (n == 0) return eofErr;
    *actual += ByteCount(n);
  }
  return noErr;
}

OSErr ReadData(OpenFork* fork, SInt64 position, ByteCount count, void* buffer, ByteCount* actual) {
  return ReadDataAtLeast(fork, position, count, count, buffer, actual);
}

// A read served from the bytes read ahead; when they do not hold it all, the window from
// position is read first. A read as large as the window goes to the file directly.
OSErr ReadThroughWindow(OpenFork* fork, SInt64 position, ByteCount count, void* buffer, ByteCount* actual) {
  UInt64 at = UInt64(position);
  // The read misses when it reaches outside the cached range. For example, with aheadStart 1000
  // and aheadLength 4096, a read of 100 bytes at 5000 needs bytes up to 5100, past 5096.
  if (at < fork->aheadStart || at + count > fork->aheadStart + fork->aheadLength) {
    // A large read bypasses the window and leaves its cached bytes as they were.
    if (count >= fork->aheadWindow) return ReadData(fork, position, count, buffer, actual);
    // No more is read, or made room for, than the file holds from here: a small file read
    // ahead (most MIDI files) costs a block of its own size, not a whole window.
    ByteCount fill = fork->aheadWindow;
    SInt64 size = ForkSize(*fork);
    // left is the number of bytes from at to the end, or 0 past the end. With a 64 KiB window, a
    // 10000-byte file and a 512-byte read at 0, fill becomes 10000. Past the end, fill becomes
    // count.
    UInt64 left = size >= 0 && UInt64(size) > at ? UInt64(size) - at : 0;
    if (size >= 0 && left < fill) fill = std::max<ByteCount>(count, ByteCount(left));
    // The buffer only grows, and it is reused whenever it is big enough.
    if (fork->aheadRoom < fill) {
      fork->ahead.reset(new char[fill]);
      fork->aheadRoom = fill;
    }
    fork->aheadStart = at;
    // The window is emptied before the fill, so a failed read leaves no stale bytes.
    fork->aheadLength = 0;
    // The window is filled as far as one read goes once it holds this read: at the file's
    // end that saves a read that would only find the end.
    OSErr err = ReadDataAtLeast(fork, position, count, fill, fork->ahead.get(), &fork->aheadLength);
    // eofErr is not a failure here: the window keeps what it read, and the short result is
    // reported below.
    if (err != noErr && err != eofErr) {
      fork->aheadLength = 0;
      return err;
    }
  }
  UInt64 offset = at - fork->aheadStart;
  *actual = ByteCount(std::min<UInt64>(count, fork->aheadLength - offset));
  if (*actual > 0) std::memcpy(buffer, fork->ahead.get() + offset, *actual);
  return *actual < count ? eofErr : OSErr(noErr);
}

OSErr WriteData(OpenFork* fork, SInt64 position, ByteCount count, const void* buffer, ByteCount* actual) {
  const char* in = static_cast<const char*>(buffer);
  // An injected fault stops the write before any byte is written.
  if (OSErr fault = TakeFileFault(kFileFaultWrite)) return fault;
  while (*actual < count) {
    ssize_t n = pwrite(fork->fd, in + *actual, count - *actual, off_t(position + *actual));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return HostErrorToOSErr(errno, ioErr);
    // A write that accepts no bytes is reported as a full disk.
    if (n == 0) return dskFulErr;
    *actual += ByteCount(n);
  }
  return noErr;
}

OSErr ClassicOpen(const FSSpec* fileSpec, bool resource, SInt8 permission, FSIORefNum* refNum) {
  std::string path;
  OSErr err = ResolveSpecPath(fileSpec, &path);
  return err == noErr ? OpenForkAtPath(path, resource, permission, fnfErr, refNum) : err;
}

}  // namespace

// The data fork's name is empty, which FSOpenFork takes as the data fork.
OSErr FSGetDataForkName(HFSUniStr255* dataForkName) {
  if (!dataForkName) return paramErr;
  *dataForkName = HFSUniStr255();
  return noErr;
}

OSErr FSGetResourceForkName(HFSUniStr255* resourceForkName) {
  if (!resourceForkName) return paramErr;
  *resourceForkName = HFSUniStr255();
  resourceForkName->length = kResourceForkNameLength;
  for (size_t i = 0; i < kResourceForkNameLength; ++i) resourceForkName->unicode[i] = kResourceForkName[i];
  return noErr;
}

OSErr FSOpenFork(const FSRef* ref, UniCharCount forkNameLength, const UniChar* forkName, SInt8 permissions,
                 FSIORefNum* forkRefNum) {
  std::string path = RefToPath(ref);
  if (path.empty()) return errFSBadFSRef;
  bool resource = false;
  // Only an exact match to the resource fork name or an empty name is accepted. A null forkName
  // with length 13 gets errFSForkNotFound.
  if (forkNameLength == kResourceForkNameLength && forkName &&
      std::memcmp(forkName, kResourceForkName, kResourceForkNameLength * sizeof(UniChar)) == 0) {
    resource = true;
  } else if (forkNameLength != 0) {
    return errFSForkNotFound;
  }
  return OpenForkAtPath(path, resource, permissions, notAFileErr, forkRefNum);
}

OSErr FSReadFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset, ByteCount requestCount,
                 void* buffer, ByteCount* actualCount) {
  ByteCount actual = 0;
  // The count is zeroed first, so every early return reports 0 bytes.
  if (actualCount) *actualCount = 0;
  ForkPtr fork = FindFork(forkRefNum);
  if (!fork) return rfNumErr;
  if (!buffer && requestCount > 0) return paramErr;
  std::lock_guard<std::mutex> guard(fork->lock);
  if (!fork->canRead) return permErr;
  SInt64 position = 0;
  OSErr err = TargetPosition(*fork, positionMode, positionOffset, &position);
  if (err != noErr) return err;
  if (fork->resource) {
    SInt64 size = ForkSize(*fork);
    // A read from past the end moves the mark to the end and reads nothing. A read at exactly the
    // end reads 0 bytes and gives eofErr when any bytes were asked for.
    if (position > size) return MarkPastEnd(fork.get(), size);
    actual = ByteCount(std::min<UInt64>(requestCount, UInt64(size - position)));
    std::memcpy(buffer, fork->bytes.data() + position, actual);
    err = actual < requestCount ? eofErr : OSErr(noErr);
  } else {
    // The file's size is asked only when the read comes back short (a read from past the end
    // reads nothing): documents are read in many pieces, and each question is a system call.
    err = fork->aheadWindow ? ReadThroughWindow(fork.get(), position, requestCount, buffer, &actual)
                            : ReadData(fork.get(), position, requestCount, buffer, &actual);
    // A zero-byte request also checks the size, so a zero-byte read past the end moves the mark to
    // the end as well.
    if (actual < requestCount || requestCount == 0) {
      SInt64 size = ForkSize(*fork);
      if (size >= 0 && position > size) return MarkPastEnd(fork.get(), size);
    }
  }
  // After a short read within the file, the mark advances by the bytes read, and eofErr from the
  // read is returned.
  fork->mark = UInt64(position) + actual;
  if (actualCount) *actualCount = actual;
  return err;
}

OSErr FSWriteFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset, ByteCount requestCount,
                  const void* buffer, ByteCount* actualCount) {
  ByteCount actual = 0;
  if (actualCount) *actualCount = 0;
  ForkPtr fork = FindFork(forkRefNum);
  if (!fork) return rfNumErr;
  if (!buffer && requestCount > 0) return paramErr;
  std::lock_guard<std::mutex> guard(fork->lock);
  if (!fork->canWrite) return wrPermErr;
  SInt64 position = 0;
  OSErr err = TargetPosition(*fork, positionMode, positionOffset, &position);
  if (err != noErr) return err;
  if (fork->resource) {
    // A write past the end grows the fork and fills the gap with zeros. Writing 4 bytes at 20 into
    // a 10-byte fork leaves 24 bytes, 10 of them zeros added.
    UInt64 end = UInt64(position) + requestCount;
    if (end > kMaxSidecarBytes) return dskFulErr;
    if (end > fork->bytes.size()) fork->bytes.resize(size_t(end), '\0');
    std::memcpy(fork->bytes.data() + position, buffer, requestCount);
    actual = requestCount;
    fork->dirty = true;
  } else {
    // Data writes go straight to the file. Forks open for writing never read ahead, so no window
    // can go stale.
    err = WriteData(fork.get(), position, requestCount, buffer, &actual);
  }
  fork->mark = UInt64(position) + actual;
  if (actualCount) *actualCount = actual;
  return err;
}

// Only read-only data forks may read ahead, because the window and the cached size assume nothing
// writes the file. A window of 0 turns read-ahead off. All cached state is reset, so the next read
// refills.
OSErr SetForkReadAhead(FSIORefNum forkRefNum, ByteCount window) {
  ForkPtr fork = FindFork(forkRefNum);
  if (!fork) return rfNumErr;
  std::lock_guard<std::mutex> guard(fork->lock);
  if (fork->resource) return paramErr;
  if (fork->canWrite) return wrPermErr;
  fork->aheadWindow = window;
  fork->aheadSize = -1;
  fork->ahead.reset();
  fork->aheadRoom = 0;
  fork->aheadStart = 0;
  fork->aheadLength = 0;
  return noErr;
}

OSErr FSSetForkPosition(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset) {
  ForkPtr fork = FindFork(forkRefNum);
  if (!fork) return rfNumErr;
  std::lock_guard<std::mutex> guard(fork->lock);
  SInt64 position = 0;
  OSErr err = TargetPosition(*fork, positionMode, positionOffset, &position);
  if (err != noErr) return err;
  SInt64 size = ForkSize(*fork);
  // Positions past the end put the mark at the end and give eofErr. When the size is unknown (-1),
  // any position is accepted.
  if (size >= 0 && position > size) return MarkPastEnd(fork.get(), size);
  fork->mark = UInt64(position);
  return noErr;
}

OSErr FSGetForkPosition(FSIORefNum forkRefNum, SInt64* position) {
  ForkPtr fork = FindFork(forkRefNum);
  if (!fork) return rfNumErr;
  if (!position) return paramErr;
  std::lock_guard<std::mutex> guard(fork->lock);
  *position = SInt64(fork->mark);
  return noErr;
}

OSErr FSGetForkSize(FSIORefNum forkRefNum, SInt64* forkSize) {
  ForkPtr fork = FindFork(forkRefNum);
  if (!fork) return rfNumErr;
  if (!forkSize) return paramErr;
  std::lock_guard<std::mutex> guard(fork->lock);
  *forkSize = std::max<SInt64>(ForkSize(*fork), 0);
  return noErr;
}

// The new size is a position, so fsFromLEOF with offset 100 grows the fork by 100. A mark past the
// new end is pulled back to it.
OSErr FSSetForkSize(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset) {
  ForkPtr fork = FindFork(forkRefNum);
  if (!fork) return rfNumErr;
  std::lock_guard<std::mutex> guard(fork->lock);
  if (!fork->canWrite) return wrPermErr;
  SInt64 size = 0;
  OSErr err = TargetPosition(*fork, positionMode, positionOffset, &size);
  if (err != noErr) return err;
  if (fork->resource) {
    if (UInt64(size) > kMaxSidecarBytes) return dskFulErr;
    fork->bytes.resize(size_t(size), '\0');
    fork->dirty = true;
  } else if (ftruncate(fork->fd, off_t(size)) != 0) {
    return HostErrorToOSErr(errno, ioErr);
  }
  if (fork->mark > UInt64(size)) fork->mark = UInt64(size);
  return noErr;
}

OSErr FSFlushFork(FSIORefNum forkRefNum) {
  ForkPtr fork = FindFork(forkRefNum);
  if (!fork) return rfNumErr;
  std::lock_guard<std::mutex> guard(fork->lock);
  // Read-only resource forks are never dirty, so this returns noErr for them.
  if (fork->resource) return WriteBackResourceFork(fork.get());
  if (!fork->canWrite) return noErr;
  if (OSErr fault = TakeFileFault(kFileFaultSync)) return fault;
  // EINVAL and EROFS are ignored: they come from descriptors that cannot be synced.
  if (fdatasync(fork->fd) != 0 && errno != EINVAL && errno != EROFS) return HostErrorToOSErr(errno, ioErr);
  return noErr;
}

// The refnum leaves the table first, so new calls get rfNumErr at once. Taking the fork lock then
// waits for any call already in progress. The fork is gone from the table even when this returns
// an error.
OSErr FSCloseFork(FSIORefNum forkRefNum) {
  ForkPtr fork;
  {
    ForkTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.forks.find(forkRefNum);
    if (it == t.forks.end()) return rfNumErr;
    fork = it->second;
    t.forks.erase(it);
  }
  std::lock_guard<std::mutex> guard(fork->lock);
  OSErr err = fork->resource ? WriteBackResourceFork(fork.get()) : OSErr(noErr);
  // A write-back error takes precedence over a close error. Resource forks have no descriptor, so
  // they skip both the close and the injected close fault.
  if (fork->fd >= 0 && close(fork->fd) != 0 && err == noErr) err = HostErrorToOSErr(errno, ioErr);
  if (fork->fd >= 0 && err == noErr) err = TakeFileFault(kFileFaultClose);
  fork->fd = -1;
  return err;
}

OSErr FSpOpenDF(const FSSpec* fileSpec, SInt8 permission, FSIORefNum* refNum) {
  return ClassicOpen(fileSpec, false, permission, refNum);
}

OSErr FSpOpenRF(const FSSpec* fileSpec, SInt8 permission, FSIORefNum* refNum) {
  return ClassicOpen(fileSpec, true, permission, refNum);
}

OSErr HOpenDF(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName, SInt8 permission, FSIORefNum* refNum) {
  FSSpec fileSpec;
  OSErr err = FSMakeFSSpec(vRefNum, dirID, fileName, &fileSpec);
  // FSMakeFSSpec's fnfErr for a missing file ends the call here, so nothing is opened.
  return err == noErr ? FSpOpenDF(&fileSpec, permission, refNum) : err;
}

OSErr HOpenRF(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName, SInt8 permission, FSIORefNum* refNum) {
  FSSpec fileSpec;
  OSErr err = FSMakeFSSpec(vRefNum, dirID, fileName, &fileSpec);
  return err == noErr ? FSpOpenRF(&fileSpec, permission, refNum) : err;
}

// count is in and out: after eofErr it holds the bytes actually read.
OSErr FSRead(FSIORefNum refNum, SInt32* count, void* buffPtr) {
  if (!count || *count < 0) return paramErr;
  ByteCount actual = 0;
  OSErr err = FSReadFork(refNum, fsAtMark, 0, ByteCount(*count), buffPtr, &actual);
  *count = SInt32(actual);
  return err;
}

OSErr FSWrite(FSIORefNum refNum, SInt32* count, const void* buffPtr) {
  if (!count || *count < 0) return paramErr;
  ByteCount actual = 0;
  OSErr err = FSWriteFork(refNum, fsAtMark, 0, ByteCount(*count), buffPtr, &actual);
  *count = SInt32(actual);
  return err;
}

OSErr SetFPos(FSIORefNum refNum, SInt16 posMode, SInt32 posOff) {
  return FSSetForkPosition(refNum, UInt16(posMode), SInt64(posOff));
}

OSErr GetFPos(FSIORefNum refNum, SInt32* filePos) {
  SInt64 position = 0;
  OSErr err = FSGetForkPosition(refNum, &position);
  // Only the low 32 bits are kept, so positions of 2^31 and above come out negative.
  if (err == noErr && filePos) *filePos = SInt32(UInt32(position));
  return err;
}

OSErr GetEOF(FSIORefNum refNum, SInt32* logEOF) {
  SInt64 size = 0;
  OSErr err = FSGetForkSize(refNum, &size);
  if (err == noErr && logEOF) *logEOF = SInt32(UInt32(size));
  return err;
}

OSErr SetEOF(FSIORefNum refNum, SInt32 logEOF) { return FSSetForkSize(refNum, fsFromStart, SInt64(logEOF)); }

OSErr FSClose(FSIORefNum refNum) { return FSCloseFork(refNum); }

OSErr GetForkSpec(FSIORefNum refNum, FSSpec* fileSpec) {
  ForkPtr fork = FindFork(refNum);
  if (!fork) return rfNumErr;
  // The path comes from ForkPath, so a fork whose file has moved reports its current place.
  return PathToSpec(ForkPath(*fork), fileSpec);
}

// Only exact paths match, so forks of files inside a folder do not make the folder itself count as
// open.
bool IsPathOpen(const std::string& path) {
  ForkTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  for (auto& [num, fork] : t.forks) {
    if (fork->path == path) return true;
  }
  return false;
}

int CountOpenForks() {
  ForkTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  return int(t.forks.size());
}

void MoveOpenForkPaths(const std::string& oldPath, const std::string& newPath) {
  ForkTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  for (auto& [num, fork] : t.forks) {
    // The tail after oldPath is kept: with oldPath "/a/b" and newPath "/c", a fork at "/a/b/x"
    // moves to "/c/x".
    if (IsUnder(fork->path, oldPath)) fork->path = newPath + fork->path.substr(oldPath.size());
  }
}
