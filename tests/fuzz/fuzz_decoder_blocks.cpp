// The decoder library's large blocks, kept from input to input.
//
// The decoders make blocks of more than 128 KB and give them back for every stream (the AAC
// decoder a 535 KB channel element when it is opened and again whenever a damaged packet
// changes the channel layout). The sanitizer's allocator maps each block of that size on its
// own and unmaps it when it leaves the quarantine, so every one costs a fresh mapping, a page
// fault for each of its pages and a TLB flush: on this machine 10 ms a block, two or three a
// stream (23 for a stream that names many channels), against well under a millisecond for
// the whole of most streams.
//
// These calls stand in for the library's own allocation calls made from its other libraries
// (the target exports them, and the libraries, loaded later, take the first definition). A
// block of 128 KB to 4 MB that is given back waits poisoned in a short list and is handed out
// again, cleared as the library's call would clear it, to the next request of the same size
// (rounded up to 64 KB); every other block is made and freed by the sanitizer as before. The library is not
// instrumented, so nothing is lost there; the program's own code never sees these blocks, and
// one that reached a kept block would be reported as a use of poisoned memory.
//
// The library's buffers (a decoder's pool of picture planes, made at the size the stream
// claims and cleared) are made here too: its own call makes them with its own allocation call,
// which never comes here, and clears them page by page. One of the kept sizes comes from the
// kept blocks. A larger one (a damaged stream claims pictures of 8,000 by 11,000 pixels: planes
// of 23 and 92 MB) is a mapping of its own, zero as it is made, ending at an inaccessible page
// and unmapped when the buffer goes: so that only the pages a decoder writes are touched, and
// the sanitizer does not poison and clear a shadow of many MB three times over for each. A read
// or write past its end or after it is gone still stops the run; only the library ever gives
// such a block back (through the buffer), and the buffer's own record is the sanitizer's, so a
// buffer left behind is still a leak.
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/buffer.h>
}

namespace {

constexpr size_t kKeptFrom = 128 * 1024;  // the sizes the sanitizer maps one by one
// Larger blocks are not kept: the sizes a damaged container claims (tens of MB) vary from input
// to input, so a kept one is seldom asked for again, while every block kept newly makes the
// fuzzer look for leaks after that input, and the leak check reads every kept block through.
constexpr size_t kKeptUpTo = 4 * 1024 * 1024;
// Large blocks are made in whole steps, so that the many sizes of one kind (a FLAC block's
// samples, whatever its length) share kept blocks: a block newly kept is one freed in the
// fuzzer's count and not given back, which makes it look for a leak after that input.
constexpr size_t kKeptStep = 64 * 1024;
constexpr size_t kAlignment = 64;         // the library's own alignment for vector code
constexpr int kKeptBlocks = 64;  // an AAC stream may hold a channel element for each of 64 elements

struct KeptBlock {
  void* block;
  size_t size;
};

KeptBlock gKept[kKeptBlocks];
int gKeptCount = 0;

void* TakeKept(size_t size) {
  for (int i = 0; i < gKeptCount; ++i) {
    if (gKept[i].size != size) continue;
    void* block = gKept[i].block;
    gKept[i] = gKept[--gKeptCount];
    ASAN_UNPOISON_MEMORY_REGION(block, size);
    return block;
  }
  return nullptr;
}

// Keeps a large block given back; the oldest kept one is freed when the list is full.
void GiveBack(void* block) {
  if (!block) return;
  size_t size = __sanitizer_get_allocated_size(block);
  if (size < kKeptFrom || size > kKeptUpTo) {
    std::free(block);
    return;
  }
  for (int i = 0; i < gKeptCount; ++i)
    if (gKept[i].block == block) {
      std::fprintf(stderr, "decoder library block %p given back twice\n", block);
      std::abort();
    }
  if (gKeptCount == kKeptBlocks) {
    ASAN_UNPOISON_MEMORY_REGION(gKept[0].block, gKept[0].size);
    std::free(gKept[0].block);
    std::memmove(gKept, gKept + 1, sizeof gKept[0] * (kKeptBlocks - 1));
    --gKeptCount;
  }
  ASAN_POISON_MEMORY_REGION(block, size);
  gKept[gKeptCount++] = {block, size};
}

void* Allocate(size_t size, bool clear) {
  if (size > size_t(INT_MAX) - 64) return nullptr;  // the library's own limit
  void* block = nullptr;
  if (size >= kKeptFrom && size <= kKeptUpTo) {
    size = (size + kKeptStep - 1) / kKeptStep * kKeptStep;
    block = TakeKept(size);
  }
  if (!block && posix_memalign(&block, kAlignment, size ? size : 1) != 0) return nullptr;
  if (clear) std::memset(block, 0, size);
  return block;
}

// The library's large buffers, each in a mapping of its own.
struct MappedBlock {
  void* block;
  void* mapping;
  size_t length;
};

constexpr int kMappedBlocks = 64;
MappedBlock gMapped[kMappedBlocks];
int gMappedCount = 0;

// A block of size bytes, cleared, that ends within 64 bytes of an inaccessible page; null when
// no mapping can be made (the block is then made as any other).
void* MapBlock(size_t size) {
  if (gMappedCount == kMappedBlocks) return nullptr;
  size_t page = size_t(sysconf(_SC_PAGESIZE));
  size_t data = (size + page - 1) / page * page;
  void* mapping = mmap(nullptr, data + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  char* start = static_cast<char*>(mapping);
  if (mprotect(start + data, page, PROT_NONE) != 0) {
    munmap(mapping, data + page);
    return nullptr;
  }
  void* block = start + (data - size) / kAlignment * kAlignment;
  gMapped[gMappedCount++] = {block, mapping, data + page};
  return block;
}

void GiveBackBuffer(void*, uint8_t* data) {
  for (int i = 0; i < gMappedCount; ++i) {
    if (gMapped[i].block != data) continue;
    munmap(gMapped[i].mapping, gMapped[i].length);
    gMapped[i] = gMapped[--gMappedCount];
    return;
  }
  GiveBack(data);
}

// A library buffer around a block of ours, given back here when its last reference goes.
AVBufferRef* MakeBuffer(size_t size, bool clear) {
  using CreateCall = AVBufferRef* (*)(uint8_t*, size_t, void (*)(void*, uint8_t*), void*, int);
  static CreateCall create = [] {
    void* library = dlopen("libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), RTLD_NOW | RTLD_NOLOAD);
    void* call = library ? dlsym(library, "av_buffer_create") : nullptr;
    if (!call) {
      std::fprintf(stderr, "decoder library buffers asked for before the library was loaded\n");
      std::abort();
    }
    return reinterpret_cast<CreateCall>(call);
  }();
  if (size > size_t(INT_MAX) - 64) return nullptr;  // the library's own limit
  void* block = size > kKeptUpTo ? MapBlock(size) : nullptr;
  if (!block) block = Allocate(size, clear);
  if (!block) return nullptr;
  AVBufferRef* buffer = create(static_cast<uint8_t*>(block), size, GiveBackBuffer, nullptr, 0);
  if (!buffer) GiveBack(block);
  return buffer;
}

}  // namespace

extern "C" {

void* av_malloc(size_t size) { return Allocate(size, false); }

void* av_mallocz(size_t size) { return Allocate(size, true); }

void av_free(void* block) { GiveBack(block); }

AVBufferRef* av_buffer_alloc(size_t size) { return MakeBuffer(size, false); }

AVBufferRef* av_buffer_allocz(size_t size) { return MakeBuffer(size, true); }

void av_freep(void* pointerToBlock) {
  void* block = nullptr;
  std::memcpy(&block, pointerToBlock, sizeof block);
  std::memset(pointerToBlock, 0, sizeof block);
  GiveBack(block);
}

// A block kept at *size bytes, made larger (by a sixteenth and 32 bytes more than asked, as the
// library's own call does) when min_size does not fit.
static void FastAllocate(void* pointerToBlock, unsigned int* size, size_t min_size, bool clear) {
  void* block = nullptr;
  std::memcpy(&block, pointerToBlock, sizeof block);
  if (min_size <= *size) {
    if (!block && min_size) std::abort();
    return;
  }
  av_freep(pointerToBlock);
  *size = 0;
  if (min_size > size_t(INT_MAX)) return;
  min_size = std::min(size_t(INT_MAX), min_size + min_size / 16 + 32);
  block = Allocate(min_size, clear);
  std::memcpy(pointerToBlock, &block, sizeof block);
  if (block) *size = unsigned(min_size);
}

void av_fast_malloc(void* pointerToBlock, unsigned int* size, size_t min_size) {
  FastAllocate(pointerToBlock, size, min_size, false);
}

void av_fast_mallocz(void* pointerToBlock, unsigned int* size, size_t min_size) {
  FastAllocate(pointerToBlock, size, min_size, true);
}

}  // extern "C"
