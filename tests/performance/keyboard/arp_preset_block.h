// A system-exclusive block of arpeggiator presets built for tests: records with the values
// given, packed as the block carries them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "performance/keyboard/arp_preset_import.h"
#include "platform/memory/byte_order.h"

namespace arp_test {

struct ImportStep {
  int8_t note;
  uint8_t gate, velocity;
  int8_t spread;
  uint16_t mask;
};

// A 320-byte record: the name blank-padded, the mode bits, the step count, twelve parameter
// bytes rising from first (past 127 when first is high) and the steps given, the rest a ramp of
// plain steps.
inline std::vector<uint8_t> Record(const std::string& name, uint8_t mode, uint8_t steps, uint8_t first,
                            const std::vector<ImportStep>& given = {}) {
  std::vector<uint8_t> r(kArpImportRecordBytes, 0);
  std::memset(r.data(), ' ', 16);
  std::memcpy(r.data(), name.data(), name.size());
  r[16] = mode;
  r[17] = steps;
  for (int32_t i = 0; i < 12; ++i) r[size_t(20 + i)] = uint8_t(first + 11 * i);
  for (int32_t s = 0; s < kArpImportMaxSteps; ++s) {
    ImportStep st = s < int32_t(given.size()) ? given[size_t(s)] : ImportStep{int8_t(s - 20), 50, uint8_t(30 + s), 0, 1};
    uint8_t* p = r.data() + 32 + 6 * s;
    p[0] = uint8_t(st.note), p[1] = st.gate, p[2] = st.velocity, p[3] = uint8_t(st.spread);
    WriteU16BE(p + 4, st.mask);
  }
  return r;
}

// The data bytes after F0: the header ("iP" then third byte then 'B' and three more), the
// records packed seven bytes to a group of eight, F7.
inline std::vector<uint8_t> Block(const std::vector<std::vector<uint8_t>>& records, uint8_t third = '3') {
  std::vector<uint8_t> raw;
  for (const auto& r : records) raw.insert(raw.end(), r.begin(), r.end());
  std::vector<uint8_t> data = {'i', 'P', third, 'B', 0x00, 0x05, 0x7E};
  for (size_t at = 0; at < raw.size(); at += 7) {
    uint8_t top = 0;
    std::vector<uint8_t> group;
    for (size_t i = 0; i < 7 && at + i < raw.size(); ++i) {
      top = uint8_t(top | ((raw[at + i] >> 7) << i));
      group.push_back(uint8_t(raw[at + i] & 0x7F));
    }
    data.push_back(top);
    data.insert(data.end(), group.begin(), group.end());
  }
  data.push_back(0xF7);
  return data;
}

}  // namespace arp_test
