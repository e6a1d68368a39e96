// Plug-in preset file reader (the XML property list a plug-in's state is kept in): whatever
// the bytes, the entries read are whole; a file that is no property list gives none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/text/property_list_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<PropertyListEntry> entries;
  bool read = ReadPropertyListXML(reinterpret_cast<const char*>(data), size, &entries);
  if (!read && !entries.empty()) std::abort();
  if (!read || size > 4096) return 0;
  // What was read is written as a list that reads back to the same entries.
  std::string xml = WritePropertyListXML(entries);
  std::vector<PropertyListEntry> again;
  if (!ReadPropertyListXML(xml.data(), xml.size(), &again) || again.size() != entries.size()) std::abort();
  for (size_t i = 0; i < entries.size(); ++i)
    if (again[i].key != entries[i].key || again[i].data != entries[i].data || again[i].number != entries[i].number)
      std::abort();
  return 0;
}
