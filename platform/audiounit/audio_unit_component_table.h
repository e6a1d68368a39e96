// The table of components: one per LV2 plug-in that has an audio output, in the order of
// their URIs. A component id is its position + 1, for as long as the process runs: a rescan
// appends the plug-ins new on LV2_PATH and marks those gone from it absent, moving none.
// Private to platform/audiounit.
#pragma once

#include <lilv/lilv.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audiounit/audio_unit_types.h"

// What the table keeps of a plug-in: its description is read in a world of its own, freed once
// the table is made; the program's world reads a plug-in's description when it is opened.
struct Lv2Component {
  std::string uri;
  std::string codePath;  // the file of its code ("" when its description names none)
  ComponentDescription description;
  std::string name;  // "Maker: Plug-in"
  int32_t version = 0;
  std::string kind;  // its class as its description names it ("ReverbPlugin"), "" for none
  std::string bundleUri;  // the folder its manifest was read from, as lilv names it
  bool present = true;    // false once a rescan no longer finds it on LV2_PATH
};

// Built on first use (or in the background, StartLoadingComponents) from every plug-in's
// description; made again by RescanComponents. Main thread once built.
const std::vector<Lv2Component>& Lv2Components();
// The component behind an id (an absent one too), or null.
const Lv2Component* Lv2ComponentFor(Component component);
// A four-character code of letters and digits made from text (and salt, to step past a
// code already taken); the same text gives the same code on every machine.
OSType StableFourCC(const std::string& text, uint32_t salt);
