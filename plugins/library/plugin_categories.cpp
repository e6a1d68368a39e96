/*
 * Maps a plug-in's declared type to an index in the host's category list. A VST category constant
 * or an LV2 class name is first turned into a word. Then the category names are searched for the
 * first one holding that word. Index 0 and a failed search both come out as category 0, meaning
 * none.
 */
#include "plugins/library/plugin_categories.h"

#include <strings.h>

#include <cstring>

#include "platform/vst/vst_interface.h"
#include "plugins/library/plugin_info_file.h"

namespace {

// Caps the scan at 64 names for a list whose first name never comes round again.
constexpr int32_t kMaxCategories = 64;

struct ClassWord {
  const char* kind;
  const char* word;
};

// The classes of the LV2 core vocabulary, each with the word of its category.
constexpr ClassWord kClassWords[] = {
    {"InstrumentPlugin", "Synth"},      {"ReverbPlugin", "Reverb"},
    {"DelayPlugin", "Delay"},           {"DynamicsPlugin", "Dynamics"},
    {"AmplifierPlugin", "Dynamics"},    {"CompressorPlugin", "Dynamics"},
    {"EnvelopePlugin", "Dynamics"},     {"ExpanderPlugin", "Dynamics"},
    {"GatePlugin", "Dynamics"},         {"LimiterPlugin", "Dynamics"},
    {"FilterPlugin", "Filter"},         {"AllpassPlugin", "Filter"},
    {"BandpassPlugin", "Filter"},       {"CombPlugin", "Filter"},
    {"EQPlugin", "Filter"},             {"MultiEQPlugin", "Filter"},
    {"ParaEQPlugin", "Filter"},         {"HighpassPlugin", "Filter"},
    {"LowpassPlugin", "Filter"},        {"GeneratorPlugin", "Generator"},
    {"ConstantPlugin", "Generator"},    {"OscillatorPlugin", "Generator"},
    {"SpatialPlugin", "Panner"},        {"UtilityPlugin", "Util"},
    {"AnalyserPlugin", "Util"},         {"ConverterPlugin", "Util"},
    {"FunctionPlugin", "Util"},         {"MixerPlugin", "Util"},
    {"DistortionPlugin", "Effect"},     {"WaveshaperPlugin", "Effect"},
    {"ModulatorPlugin", "Effect"},      {"ChorusPlugin", "Effect"},
    {"FlangerPlugin", "Effect"},        {"PhaserPlugin", "Effect"},
    {"SimulatorPlugin", "Effect"},      {"SpectralPlugin", "Effect"},
    {"PitchPlugin", "Effect"},
};

// A null word, no match, or a match only at index 0 all give 0, so category 0 can never be chosen
// from a word.
uint32_t CategoryOfWord(const char* word) {
  int32_t category = word != nullptr ? FindCategoryHolding(word) : -1;
  return category > 0 ? uint32_t(category) : 0;
}

}  // namespace

// The word is found anywhere in a name and without regard to case, so the first name holding it
// wins; "Filter" would match a name such as "Filters".
int32_t FindCategoryHolding(const char* word) {
  Str255 first = {};
  GetCategoryName(0, first);
  for (int32_t n = 0; n < kMaxCategories; ++n) {
    Str255 text = {};
    GetCategoryName(uint32_t(n), text);
    // Past index 0, a name equal to the first one (length byte and text) ends the scan, so the
    // search gives -1 if nothing matched before it.
    if (n > 0 && std::memcmp(text, first, size_t(first[0]) + 1) == 0) break;
    std::string name(reinterpret_cast<const char*>(text + 1), text[0]);
    if (strcasestr(name.c_str(), word) != nullptr) return n;
  }
  return -1;
}

// Case does not matter in the later search, so "synth" and "Synth" find the same name; an unlisted
// constant gives null and so category 0.
const char* VstCategoryWord(intptr_t category) {
  switch (category) {
    case kPlugCategEffect: return "Effect";
    case kPlugCategSynth: return "synth";
    case kPlugCategAnalysis: return "util";
    case kPlugCategMastering: return "Dynamics";
    case kPlugCategSpacializer: return "Panners";
    case kPlugCategRoomFx: return "Reverbs";
    case kPlugSurroundFx: return "surround";
    case kPlugCategRestoration: return "Noise";
    case kPlugCategGenerator: return "Generator";
    default: return nullptr;
  }
}

// Class names compare exactly, case included, and the first entry in table order gives the word.
const char* ComponentClassWord(const std::string& kind) {
  for (const ClassWord& c : kClassWords)
    if (kind == c.kind) return c.word;
  return nullptr;
}

uint32_t CategoryOfVst(intptr_t category) { return CategoryOfWord(VstCategoryWord(category)); }

uint32_t CategoryOfComponentClass(const std::string& kind) { return CategoryOfWord(ComponentClassWord(kind)); }
