// Jukebox settings reader (the preferences file, presets and saved lists alike): a file that
// is read gives whole entries and an order that names each of them once; a refused one gives
// an error and leaves nothing allocated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "media/jukebox/jukebox_entry.h"
#include "media/jukebox/jukebox_settings_file.h"
#include "platform/files/forks.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "tests/fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FSSpec file = WriteFuzzFile("Jukebox Prefs", data, size);
  uint32_t handles = CountLiveHandles();
  int forks = CountOpenForks();
  JukeboxSettingsContent content;
  OSErr err = ReadJukeboxSettingsFile(&file, &content);
  if (CountOpenForks() != forks) std::abort();
  if (err != noErr) {
    if (content.list || content.order || CountLiveHandles() != handles) std::abort();
    return 0;
  }
  if (content.entryCount < 0) std::abort();
  if (content.list && GetHandleSize(content.list) != Size(content.entryCount) * kJukeboxEntryBytes) std::abort();
  if (!content.list && content.entryCount != 0) std::abort();
  if (content.order) {
    Size n = GetHandleSize(content.order) / 2;
    std::vector<bool> seen(size_t(content.entryCount), false);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(*content.order);
    for (Size i = 0; i < n; ++i) {
      int16_t index = ReadI16BE(p + 2 * i);
      if (index < 0 || index >= content.entryCount || seen[size_t(index)]) std::abort();
      seen[size_t(index)] = true;
    }
  }
  DisposeJukeboxSettingsContent(&content);
  if (CountLiveHandles() != handles) std::abort();
  return 0;
}
