// The sanitizer settings every fuzz target starts with. Freed blocks wait in a quarantine of
// 16 MB instead of the usual 256 MB: a reader that allocates large buffers for each input
// (the Ogg and MIDI readers, the resource map) otherwise gets fresh pages for every input, and
// their page faults cost more than the reading itself. A block used after it was freed is still
// caught while it is among the last 16 MB freed. ASAN_OPTIONS overrides these as usual.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
