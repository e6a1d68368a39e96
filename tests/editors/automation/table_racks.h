// The insert racks of the instrument table's entries, which tests make through the lanes.
#pragma once

#include "platform/memory/byte_order.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/plugin_records.h"

namespace editors_test {

// Disposes every entry's rack (instruments, busses, the master) and clears its cell.
inline void DisposeTableRacks() {
  for (int32_t i = 0; i <= GetMasterIndex(); ++i) {
    uint8_t* record = GetInstrumentRecord(i);
    if (Handle rack{ReadU32BE(record + kInstInsertRack)}) DisposePluginRecord(rack);
    WriteU32BE(record + kInstInsertRack, 0);
  }
}

}  // namespace editors_test
