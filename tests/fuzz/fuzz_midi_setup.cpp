// MIDI set-up and port table readers, both on each input as the preferences hand them over:
// the set-up image is taken only at one of its two sizes (any other leaves the driver's
// set-up as it was), and the port table keeps at most its whole entries, each name readable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/memory/memory.h"
#include "sequencer/midi/coremidi_driver.h"
#include "sequencer/midi/midi_port_build.h"
#include "sequencer/midi/midi_setup_file.h"
#include "song/instruments/midi_port_table.h"

namespace {

// The set-up fields the image fills, as bytes to compare.
void SetupBytes(uint8_t* out, size_t* size) {
  size_t at = 0;
  auto put = [&](const void* p, size_t n) {
    std::memcpy(out + at, p, n);
    at += n;
  };
  put(gMidiDriver.inputs, sizeof gMidiDriver.inputs);
  put(&gMidiDriver.syncInput, sizeof gMidiDriver.syncInput);
  put(gMidiDriver.syncOutputs, sizeof gMidiDriver.syncOutputs);
  put(gMidiDriver.names, sizeof gMidiDriver.names);
  *size = at;
}

constexpr size_t kSetupBytes = sizeof(MidiDriverState::inputs) + sizeof(MidiEndpointEntry) +
                               sizeof(MidiDriverState::syncOutputs) + sizeof(MidiDriverState::names);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint8_t before[kSetupBytes], after[kSetupBytes];
  size_t n = 0;
  for (auto& name : gMidiDriver.names) {  // a set-up of known names to compare with
    std::memset(name, 'A', sizeof name);
    name[0] = 5;
  }
  SetupBytes(before, &n);
  bool taken = ReadMidiSetupImage(data, int32_t(size));
  SetupBytes(after, &n);
  if (!taken && std::memcmp(before, after, n) != 0) std::abort();
  if (taken && gMidiDriver.notificationBits.load() != 0) std::abort();
  for (const auto& name : gMidiDriver.names)
    if (name[0] >= kMidiNameSize) std::abort();

  // The port table as its resource arrives: the input is the handle, its size the count. The
  // table's own block is made by the first adoption, kept for the process.
  static bool tableMade = [] {
    Handle empty = NewHandle(0);
    bool made = AdoptPortTable(empty, 0);
    DisposeHandle(empty);
    return made;
  }();
  if (!tableMade) std::abort();
  Handle table = NewHandle(Size(size));
  if (!table) return 0;
  if (size) std::memcpy(*table, data, size);
  uint32_t handles = CountLiveHandles();
  if (AdoptPortTable(table, int32_t(size / kPortEntrySize))) {
    if (int32_t(gPortCount) * kPortEntrySize > int32_t(size)) std::abort();
    for (int32_t port = 0; port < int32_t(gPortCount) + 2; ++port) {
      Str255 name;
      GetPortEntryName(port, name);
      if (name[0] > 31) std::abort();
      GetPortMaskChannel(port);
    }
  }
  if (CountLiveHandles() != handles) std::abort();
  DisposeHandle(table);
  return 0;
}
