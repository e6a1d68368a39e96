// zarin-plugin-probe: examines one plug-in for the program in a process of its own, so that a
// plug-in that crashes or hangs while it starts takes only this process down. The program
// starts it with a VST's path, or with "--component" and a component's identity, then the
// sample rate and block size to process at, and reads the answer from descriptor 3.
#include <cstdlib>
#include <cstring>

#include "plugins/library/plugin_probe.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZARIN_ADDRESS_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARIN_ADDRESS_CHECKER 1
#endif
#endif

#ifdef ZARIN_ADDRESS_CHECKER
// In a build with the address checker a plug-in that crashes here is reported without looking
// up its symbols: the look-up runs a program of its own that takes seconds on a busy machine,
// and the program would count them against the plug-in and call a crash a hang.
extern "C" const char* __asan_default_options() { return "symbolize=0"; }
#endif

int main(int argc, char** argv) {
  const bool component = argc >= 3 && std::strcmp(argv[1], kProbeComponentOption) == 0;
  const int first = component ? 2 : 1;  // the plug-in, then the sample rate and block size
  ProbeSettings settings;
  if (argc == first + 3) settings = SaneProbeSettings(std::strtod(argv[first + 1], nullptr),
                                                      int32_t(std::strtol(argv[first + 2], nullptr, 10)));
  else if (argc != first + 1) return 2;
  return RunProbeHelper(component ? kProbeComponent : kProbeVst, argv[first], 3, settings);
}
