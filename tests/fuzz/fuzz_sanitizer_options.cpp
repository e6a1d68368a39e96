// The sanitizer settings every fuzz target starts with.
// - Freed blocks wait in a quarantine of 16 MB instead of the usual 256 MB: a reader that
//   allocates large buffers for each input (the Ogg and MIDI readers, the resource map)
//   otherwise gets fresh pages for every input, and their page faults cost more than the
//   reading itself. A block used after it was freed is still caught while it is among the last
//   16 MB freed.
// - Each block remembers the last 4 calls of the stack that made or freed it, not 30: taking
//   and storing the whole stack at every allocation cost a tenth to a third of each input (the
//   song document reader most). A finding still names the faulty access with its whole stack;
//   run its input again with ASAN_OPTIONS=malloc_context_size=30 for the full stacks of the
//   block's allocation and release.
// - Free memory stays with the allocator instead of going back to the system every 5 s: the
//   decoders' large blocks (made and cleared again for every input, some for every bad
//   packet) otherwise land on pages given back, and faulting them in and zeroing them again
//   cost a fifth of each input of the sound converter.
// ASAN_OPTIONS overrides these as usual.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=16:malloc_context_size=4:allocator_release_to_os_interval_ms=-1";
}
