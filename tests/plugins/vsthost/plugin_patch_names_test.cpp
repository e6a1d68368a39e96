// A plug-in instrument's own patch names: the assignments a MIDI-receiving instance makes for
// itself from its programs, as a track on it lists them.
#include "plugins/host/plugin_patch_names.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "plugins/host/insert_chains.h"
#include "plugins/host/plugin_instances.h"
#include "plugins/library/plugin_table.h"
#include "tests/plugins/instances/component_entry.h"
#include "tests/plugins/vsthost/vst_test_instance.h"
#include "tests/sequencer/patch_names/patch_names_fixture.h"

namespace {

using namespace patch_names_test;

// Debian package mda-lv2: an FM synthesiser and the preset file that names its programs.
constexpr const char* kDx10Name = "David Robillard: MDA DX10";
constexpr const char* kDx10Presets = "/usr/lib/lv2/mda.lv2/DX10-presets.ttl";

// The preset labels of an LV2 preset file, read from its text.
std::vector<std::string> PresetLabels(const char* path) {
  std::ifstream in(path);
  std::vector<std::string> labels;
  const std::regex label("rdfs:label\\s+\"([^\"]*)\"");
  std::smatch m;
  for (std::string line; std::getline(in, line);)
    if (std::regex_search(line, m, label)) labels.push_back(m[1]);
  return labels;
}

AssignmentOutput OutputOf(const PluginInstance* p) { return AssignmentOutput{kAsgKindPlugin, p->deviceId, p->id, 0}; }

std::vector<std::string> ListedNames(const AssignmentOutput& output) {
  std::vector<std::string> names;
  for (const auto& [name, view] : ListsOf(output))
    for (const auto& [n, patch] : view.names) names.push_back(patch);
  return names;
}

class PluginPatchNamesTest : public PatchNamesTest {
 protected:
  void TearDown() override {
    if (head_) ReleaseChainPlugins(head_);
    PatchNamesTest::TearDown();
  }
  PluginInstance* OpenComponent(const char* name, uint8_t kind) {
    int32_t index = instances_test::AppendComponentEntry(name, kind, FourCC("tpn1"));
    if (index < 0) return nullptr;
    OSErr err = 1;
    if (!OpenPluginInstance(nullptr, 512, &head_, index, 0, PluginInfoAt(index), kOpenQuietly, nullptr, 48000.0, &err))
      return nullptr;
    return GetChainPlugin(head_, 0);
  }
  uint32_t head_ = 0;
};

// The synthesiser's presets are its patch list: every name its preset file gives, once, in
// one list of its own instance that every channel of a track on it finds; registering again
// replaces the list, and the instance's closing takes it away.
TEST_F(PluginPatchNamesTest, AnInstrumentListsItsPresetsAsItsPatches) {
  PluginInstance* synth = OpenComponent(kDx10Name, kPluginKindAuMusic);
  ASSERT_NE(nullptr, synth) << kDx10Name << " (Debian package mda-lv2)";
  synth->deviceId = 9;
  ASSERT_TRUE(synth->receivesMidi);
  std::vector<std::string> expected = PresetLabels(kDx10Presets);
  ASSERT_GT(expected.size(), 2u);

  // Lists a program-names file kept from an earlier run that no instance played on reading:
  // the one of this device is replaced, the other device's stays.
  const AssignmentOutput keptHere{kAsgKindPlugin, 9, 0, 0}, keptElsewhere{kAsgKindPlugin, 7, 0, 0};
  for (const auto& [kept, name] : {std::pair{keptHere, "\x04Kept"}, std::pair{keptElsewhere, "\x05Other"}})
    ASSERT_GE(AddAssignmentForNames(NewPatchNameList(), -1, reinterpret_cast<const uint8_t*>(name),
                                    kPluginInstanceListKind, kept), 0);

  EXPECT_EQ(1, RegisterInstancePatchNames(synth->id));
  EXPECT_EQ(0u, ListsOf(keptHere).count("Kept"));
  EXPECT_EQ(1u, ListsOf(keptElsewhere).count("Other"));
  std::vector<std::string> listed = ListedNames(OutputOf(synth));
  std::sort(expected.begin(), expected.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(expected, listed);
  for (int32_t channel : {0, 9, 15}) EXPECT_GE(FindNextAssignment(OutputOf(synth), channel, 0), 0) << channel;
  const AssignmentOutput another{kAsgKindPlugin, 9, synth->id + 1, 0};
  EXPECT_TRUE(ListsOf(another).empty()) << "another instance on the same device";

  EXPECT_EQ(1, RegisterInstancePatchNames(synth->id));
  EXPECT_EQ(2, CountNamedAssignments()) << "registering again replaces the list";
  uint32_t id = synth->id;
  ReleaseChainPlugins(head_);
  head_ = 0;
  EXPECT_TRUE(ListsOf(AssignmentOutput{kAsgKindPlugin, 9, id, 0}).empty()) << "the closed instance's lists stay";
  EXPECT_EQ(1, CountNamedAssignments());
}

// Plug-ins that give no patch list keep the track's numbered programs: an effect, a
// synthesiser with a single program, one that names none of its programs by number, and an
// instance that does not take MIDI.
TEST_F(PluginPatchNamesTest, PluginsWithoutAPatchListMakeNone) {
  struct Case {
    const char* path;  // Debian packages dpf-plugins-vst and amsynth
    bool receivesMidi;
  } cases[] = {{"/usr/lib/vst/Kars-vst.so", true},
               {"/usr/lib/vst/amsynth_vst.so", true},
               {"/usr/lib/vst/MaBitcrush-vst.so", true},
               {"/usr/lib/vst/Nekobi-vst.so", false}};
  for (const Case& c : cases) {
    // Kept loaded for the life of the test program, so that what a plug-in of the machine's
    // keeps for good is named by its library in a leak report (tools/lsan.supp).
    dlopen(c.path, RTLD_NOW | RTLD_NODELETE);
    vsthost_test::TestVstInstance plugin(c.path);
    ASSERT_TRUE(plugin.ok()) << c.path;
    plugin.instance()->receivesMidi = c.receivesMidi;
    EXPECT_EQ(0, RegisterInstancePatchNames(plugin.instance()->id)) << c.path;
    EXPECT_EQ(0, CountNamedAssignments()) << c.path;
  }
}

}  // namespace
