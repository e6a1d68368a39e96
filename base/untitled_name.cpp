#include "base/untitled_name.h"

#include <algorithm>
#include <cstring>

#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"

namespace {

constexpr SInt16 kUntitledNameId = 129;

}  // namespace

// The resource is copied, so the name stays valid while resources come and go; a resource
// too short for its own length byte is not taken.
ConstStringPtr GetUntitledName() {
  static const unsigned char kUntitled[] = "\x08Untitled";
  static Str255 name;
  StringHandle h = GetString(kUntitledNameId);
  Size size = h ? GetHandleSize(Handle(h)) : 0;
  if (size <= 0) return kUntitled;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(HandleData(Handle(h)));
  if (bytes[0] == 0 || bytes[0] >= size) return kUntitled;
  std::memcpy(name, bytes, size_t(bytes[0]) + 1);
  return name;
}
