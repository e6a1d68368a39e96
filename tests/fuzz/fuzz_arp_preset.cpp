// Arpeggiator preset readers: a preset file's records (each a whole slot image of the current
// version with one to eight patterns, in a slot that exists, the live-play assignments only as
// whole records) and, on the same bytes, a system-exclusive block of imported presets (each a
// whole slot image, or none at all).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/memory/byte_order.h"
#include "performance/keyboard/arp_preset_import.h"
#include "performance/keyboard/arp_presets.h"
#include "performance/remote/remote_assignments.h"
#include "sequencer/midi/arpeggiator/arp_slots.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<ArpPresetRecord> records;
  std::vector<uint8_t> remote;
  ReadArpPresetData(data, size, &records, &remote);
  if (records.size() > size_t(kArpSlotCount) || remote.size() % kRemoteRecordSize != 0) std::abort();
  int32_t last = -1;
  for (const ArpPresetRecord& r : records) {
    if (r.slot <= last || r.slot >= kArpSlotCount || r.image.size() != size_t(kArpSlotBytes)) std::abort();
    last = r.slot;
    uint32_t patterns = ReadU32BE(r.image.data() + kArpPatternCount);
    if (patterns < 1 || patterns > uint32_t(kArpMaxPatterns)) std::abort();
  }

  std::vector<ArpImportedPreset> presets;
  bool read = ReadArpPresetBlock(data, size, &presets);
  if (read == presets.empty()) std::abort();
  for (const ArpImportedPreset& p : presets) {
    if (p.image.size() != size_t(kArpSlotBytes) || p.name.size() > 16) std::abort();
    std::string file = ArpImportFileName(p.name);
    if (file.empty() || file.find('/') != std::string::npos) std::abort();
  }
  return 0;
}
