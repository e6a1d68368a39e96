#include "platform/quicktime/ffmpeg_calls.h"

#include <dlfcn.h>

#include <cstdio>

namespace {

#define ZARIN_SONAME(library, major) "lib" #library ".so." AV_STRINGIFY(major)

struct Library {
  const char* soname;  // the major version the headers were built for
  void* handle;
};

// The libraries by the names the calls' table gives them, in the order they load one another.
enum LibraryIndex { kLibavutil, kLibswresample, kLibswscale, kLibavcodec, kLibavformat, kLibraryCount };

Library gLibraries[kLibraryCount] = {
    {ZARIN_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR), nullptr},
    {ZARIN_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR), nullptr},
    {ZARIN_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR), nullptr},
    {ZARIN_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR), nullptr},
    {ZARIN_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR), nullptr},
};

bool OpenLibraries() {
  for (Library& library : gLibraries) {
    library.handle = dlopen(library.soname, RTLD_NOW | RTLD_LOCAL);
    if (!library.handle) {
      std::fprintf(stderr, "zarin: %s: sound and movie files cannot be read\n", dlerror());
      return false;
    }
  }
  return true;
}

template <typename Pointer>
bool Bind(const Library& library, const char* name, Pointer* to) {
  *to = reinterpret_cast<Pointer>(dlsym(library.handle, name));
  if (!*to) std::fprintf(stderr, "zarin: %s has no %s: sound and movie files cannot be read\n", library.soname, name);
  return *to != nullptr;
}

const FfmpegCalls* BindCalls() {
  static FfmpegCalls calls;
  if (!OpenLibraries()) return nullptr;
  bool bound = true;
#define ZARIN_FFMPEG_BIND(library, name) bound = bound && Bind(gLibraries[kLib##library], #name, &calls.name);
  ZARIN_FFMPEG_CALLS(ZARIN_FFMPEG_BIND)
#undef ZARIN_FFMPEG_BIND
  if (!bound) return nullptr;
  // A damaged file or stream is answered by results, not console lines.
  calls.av_log_set_level(AV_LOG_FATAL);
  return &calls;
}

}  // namespace

const FfmpegCalls* LoadFfmpegCalls() {
  static const FfmpegCalls* const calls = BindCalls();
  return calls;
}
