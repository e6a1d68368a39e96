/*
 * Opens the synthesiser library with dlopen at most once per process and fills a SynthLibrary
 * table with every procedure named in ZARIN_SYNTH_LIBRARY_CALLS, then publishes the table through
 * an atomic pointer. LoadSynthLibrary runs the open under call_once, so concurrent first callers
 * wait for one attempt; SynthCalls dereferences the published pointer unchecked, so it is only
 * valid after LoadSynthLibrary has returned non-null.
 */
#include "platform/coremidi/synth_library.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

std::atomic<const SynthLibrary*> gSynthLibrary{nullptr};

const SynthLibrary* OpenSynthLibrary() {
  void* handle = dlopen(ZARIN_SYNTH_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "GM synth: the synthesiser library cannot be loaded (%s): the built-in synth is silent\n",
                 dlerror());
    return nullptr;
  }
  auto* library = new SynthLibrary;
// Each expansion resolves one procedure by its own name; a single missing symbol frees the table
// and closes the handle, so callers get either every procedure or none.
#define ZARIN_SYNTH_LIBRARY_FIND(name)                                                                  \
  library->name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                             \
  if (library->name == nullptr) {                                                                       \
    std::fprintf(stderr, "GM synth: the synthesiser library %s lacks %s: the built-in synth is silent\n", \
                 ZARIN_SYNTH_LIBRARY_FILE, #name);                                                      \
    delete library;                                                                                     \
    dlclose(handle);                                                                                    \
    return nullptr;                                                                                     \
  }
  ZARIN_SYNTH_LIBRARY_CALLS(ZARIN_SYNTH_LIBRARY_FIND)
#undef ZARIN_SYNTH_LIBRARY_FIND
  return library;  // kept for the life of the program
}

}  // namespace

const SynthLibrary* LoadSynthLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { gSynthLibrary.store(OpenSynthLibrary(), std::memory_order_release); });
  return gSynthLibrary.load(std::memory_order_acquire);
}

// Null before a successful load, which makes this dereference undefined.
const SynthLibrary& SynthCalls() { return *gSynthLibrary.load(std::memory_order_acquire); }
