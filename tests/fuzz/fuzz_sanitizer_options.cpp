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
// ASAN_OPTIONS overrides these as usual.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16:malloc_context_size=4"; }
