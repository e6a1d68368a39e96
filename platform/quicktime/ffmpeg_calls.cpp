#include "platform/quicktime/ffmpeg_calls.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace {

#define ZARIN_SONAME(library, major) "lib" #library ".so." AV_STRINGIFY(major)

struct Library {
  const char* name;
  const char* soname;  // the major version the headers were built for
  void* handle;
};

// In the order they load one another.
Library gLibraries[] = {
    {"avutil", ZARIN_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR), nullptr},
    {"swresample", ZARIN_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR), nullptr},
    {"avcodec", ZARIN_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR), nullptr},
    {"avformat", ZARIN_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR), nullptr},
};

const Library& LibraryNamed(const char* name) {
  for (const Library& library : gLibraries)
    if (std::strcmp(library.name, name) == 0) return library;
  return gLibraries[0];
}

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
bool Bind(const char* libraryName, const char* name, Pointer* to) {
  const Library& library = LibraryNamed(libraryName);
  *to = reinterpret_cast<Pointer>(dlsym(library.handle, name));
  if (!*to) std::fprintf(stderr, "zarin: %s has no %s: sound and movie files cannot be read\n", library.soname, name);
  return *to != nullptr;
}

const FfmpegCalls* BindCalls() {
  static FfmpegCalls calls;
  if (!OpenLibraries()) return nullptr;
  bool bound = true;
#define ZARIN_FFMPEG_BIND(library, name) bound = bound && Bind(#library, #name, &calls.name);
  ZARIN_FFMPEG_CALLS(ZARIN_FFMPEG_BIND)
#undef ZARIN_FFMPEG_BIND
  return bound ? &calls : nullptr;
}

}  // namespace

const FfmpegCalls* LoadFfmpegCalls() {
  static const FfmpegCalls* const calls = BindCalls();
  return calls;
}
