// Groove template readers: the stored block (the input's first 362, 548 or 668 bytes, as its
// first byte picks) brought to its current form, and the event list (the rest) walked for its
// note-ons; a groove that is read is rescaled from the resolution the block names, as a
// quantize with it does (the sanitizers watch its arithmetic).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "editing/transforms/groove_templates.h"
#include "platform/memory/byte_order.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const int32_t kSizes[] = {362, 548, kGrooveBlockSize};
  int32_t blockSize = kSizes[data[0] % 3];
  ++data, --size;
  std::vector<uint8_t> block;
  if (size < size_t(blockSize)) {
    blockSize = 0;  // no block: the bytes are only an event list
  } else if (!UpgradeGrooveBlock(data, blockSize, &block) || block.size() != size_t(kGrooveBlockSize)) {
    std::abort();
  }
  Groove groove;
  if (!ReadGrooveNotes(data + blockSize, int32_t(size - size_t(blockSize)), &groove.notes)) {
    if (!groove.notes.empty()) std::abort();
    return 0;
  }
  if (block.empty()) return 0;
  groove.length = int32_t(ReadU32BE(block.data() + kGrooveLength) & 0x7FFFFFFF);
  RescaleGroove(&groove, int32_t(ReadU32BE(block.data() + kGrooveResolution)));
  return 0;
}
