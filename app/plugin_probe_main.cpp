// zarin-plugin-probe: examines one plug-in for the program in a process of its own, so that a
// plug-in that crashes or hangs while it starts takes only this process down. The program
// starts it with a VST's path, or with "--component" and a component's identity, and reads
// the answer from descriptor 3.
#include <cstring>

#include "plugins/library/plugin_probe.h"

int main(int argc, char** argv) {
  if (argc == 2) return RunProbeHelper(kProbeVst, argv[1], 3);
  if (argc == 3 && std::strcmp(argv[1], kProbeComponentOption) == 0)
    return RunProbeHelper(kProbeComponent, argv[2], 3);
  return 2;
}
