// What the components' table remembers of the LV2 plug-ins between starts, so that a start
// reads again only the descriptions whose files changed. Private to platform/audiounit, but
// for the path, which the plug-in table sets (SetComponentDescriptionCachePath).
#pragma once

#include <lilv/lilv.h>

#include <string>
#include <unordered_map>

#include "platform/audiounit/audio_unit_component_table.h"

// One plug-in as last read: the files its description came from (and its code), with their
// sizes and times, and whether it is a component (a plug-in without an audio output is not).
struct Lv2RememberedPlugin {
  std::string files;
  bool component = false;
  Lv2Component described;
};
using Lv2RememberedPlugins = std::unordered_map<std::string, Lv2RememberedPlugin>;  // by URI

// The remembered plug-ins (none without a path or a file). A damaged file is reported on
// standard error and what it held is read again; it is replaced at the next write.
Lv2RememberedPlugins ReadLv2DescriptionCache();
// Writes them beside the old file and puts the new one in its place.
void WriteLv2DescriptionCache(const Lv2RememberedPlugins& plugins);
// The files a plug-in's description comes from (its bundle's manifest and data files, and the
// code file named), each with its size and time: a change of any means it is read again.
std::string Lv2DescriptionFiles(const LilvPlugin* plugin, const std::string& codePath);
