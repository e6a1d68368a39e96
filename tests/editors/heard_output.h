// What a track's output is handed, for tests: a driver procedure that keeps each message as
// {port, MIDI bytes}, under an id of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "song/instruments/driver_procs.h"

namespace heard_test {

inline std::vector<std::vector<uint8_t>> gHeard;
inline int32_t HearMessage(uint8_t* record, int32_t port) {
  std::vector<uint8_t> bytes{uint8_t(port)};
  bytes.insert(bytes.end(), record + 6, record + record[1]);
  gHeard.push_back(bytes);
  return 0;
}
constexpr DriverProcId kHearProc = 62;

}  // namespace heard_test
