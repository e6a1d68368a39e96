// Preset files of components (LSP's delay compensator behind the component layer): a preset
// saved from one instance and loaded into a fresh one gives the same parameters and the same
// output for a ramp, sample for sample; where the files go, their names, the replace refusal,
// and files that are not presets changing nothing; the save dialog's Save: a new file, a replace
// asked and declined or accepted, an empty name, and a folder the user may not write to; the
// program pop-up's Load Preset: the open dialog's answer loaded, cancelled, or no preset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/error_report_hooks.h"
#include "platform/audiounit/audio_unit.h"
#include "platform/dialogs/param_text.h"
#include "platform/resources/resource_files.h"
#include "platform/resources/resource_manager.h"
#include "platform/files/folders.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/plugin_instances.h"
#include "plugins/host/plugin_parameters.h"
#include "mixer/presets/component_preset_dialog.h"
#include "mixer/presets/program_lists.h"
#include "mixer/presets/program_popup.h"
#include "platform/files/file_locations.h"
#include "platform/menus/menus.h"
#include "plugins/library/component_presets.h"
#include "plugins/library/plugin_table.h"
#include "plugins/render/chain_render.h"
#include "tests/plugins/instances/chain_fixture.h"
#include "tests/plugins/instances/component_entry.h"
#include "tests/test_support.h"

namespace {

using instances_test::AppendComponentEntry;
using instances_test::kDelayName;

// Frames per render; the ramp rises by 1/512 a sample.
constexpr int32_t kFrames = 512;
// The standard folder under which the user domain's presets are found; tests point it at a
// temporary folder.
constexpr OSType kAudioFolder = FourCC("adio");

// Gives the user domain, the local domain and the network domain a fresh temporary folder each.
// index_ stays -1 when the delay is not installed, and each test that needs it skips.
class ComponentPresetFiles : public ChainLeakTest {
 protected:
  void SetUp() override {
    ResetPluginTable();
    AppendPluginInfo(PluginInfo());
    CountOpenState();
    RegisterStandardFolder(kAudioFolder, user_.path());
    // The local domain comes first in XDG_DATA_DIRS and the network domain second.
    setenv("XDG_DATA_DIRS", (local_.path() + ":" + network_.path()).c_str(), 1);
    index_ = AppendComponentEntry(kDelayName, kPluginKindAuEffect, FourCC("tstp"));
  }
  // Undoes the folder registration and the environment before the base teardown.
  void TearDown() override {
    RegisterStandardFolder(kAudioFolder, "");
    unsetenv("XDG_DATA_DIRS");
    ChainLeakTest::TearDown();
  }
  // Opens the table entry appended in SetUp and returns the newest plug-in in the chain.
  PluginInstance* Open() {
    uint32_t before = head_;
    OSErr err = 1;
    OpenPluginInstance(nullptr, kFrames, &head_, index_, 0, PluginInfoAt(index_), kOpenQuietly, nullptr, 48000.0, &err);
    EXPECT_EQ(noErr, err);
    return GetChainPlugin(head_, before == 0 ? 0 : CountChainPlugins(head_) - 1);
  }
  // Every parameter in index order, for comparing whole states.
  std::vector<float> Values(PluginInstance* p) {
    std::vector<float> values;
    for (int32_t i = 0; i < int32_t(p->parameterCount); ++i) values.push_back(GetPluginParameterChecked(p, i));
    return values;
  }
  // A ramp through the plug-in alone; its first output channel.
  std::vector<float> RenderRamp(PluginInstance* p) {
    // Resumed before every render, so a fresh instance renders under the same conditions as the
    // first.
    ResumePlugin(p, 1);
    std::vector<float> in(kFrames), out(kFrames * 2, 99.0f), spare(kFrames * 2);
    for (int32_t i = 0; i < kFrames; ++i) in[size_t(i)] = float(i + 1) / kFrames;
    float* inputs[kMaxPluginChannels] = {in.data(), in.data()};
    float* outputs[kMaxPluginChannels] = {out.data(), spare.data()};
    p->enabledOutputs = 1;
    RenderPlugin(p, inputs, outputs, kFrames, int32_t(p->outputChannels));
    out.resize(kFrames);
    return out;
  }
  zarin_test::TempFolder user_, local_, network_;
  int32_t index_ = -1;
};

// The values cycle through seven steps: parameter 0 gets 0.1, parameter 3 gets 0.1 + 0.8 × 3/7 ≈
// 0.443.
TEST_F(ComponentPresetFiles, APresetLoadedIntoAFreshInstanceGivesItsParametersAndItsSound) {
  if (index_ < 0) GTEST_SKIP() << kDelayName << " is not installed";
  PluginInstance* first = Open();
  ASSERT_NE(nullptr, first);
  ASSERT_GT(first->parameterCount, 3u);
  // Values away from the defaults: a delay that shows in the output, and its mix.
  for (int32_t i = 0; i < int32_t(first->parameterCount); ++i)
    SetPluginParameterChecked(first, i, 0.1f + 0.8f * float(i % 7) / 7.0f, kSetParameterNormal);
  std::string path;
  ASSERT_EQ(noErr, SaveComponentPresetFile(first, "Warm Pad", kPresetDomainUser, false, &path));
  // The folder names come from the component's name split into maker and plug-in: "LSP LV2" and
  // "LSP Delay Compensator Mono".
  EXPECT_EQ(user_.path() + "/Presets/LSP LV2/LSP Delay Compensator Mono/Warm Pad.aupreset", path);
  std::vector<float> saved = Values(first);
  std::vector<float> heard = RenderRamp(first);

  PluginInstance* fresh = Open();
  ASSERT_NE(nullptr, fresh);
  // Without this the restore could pass without changing anything.
  EXPECT_NE(saved, Values(fresh)) << "a fresh instance starts elsewhere";
  ASSERT_EQ(noErr, RestoreComponentPresetFile(fresh, path));
  EXPECT_EQ(saved, Values(fresh));
  EXPECT_EQ(heard, RenderRamp(fresh)) << "the same output, sample for sample";

  // The user domain's list holds just this file, and the display name drops the extension.
  EXPECT_EQ(std::vector<std::string>{path}, ListComponentPresetFiles(PluginInfoAt(index_), kPresetDomainUser));
  EXPECT_EQ("Warm Pad", ComponentPresetDisplayName(path));
}

TEST_F(ComponentPresetFiles, NamesFoldersAndRefusals) {
  if (index_ < 0) GTEST_SKIP() << kDelayName << " is not installed";
  PluginInstance* p = Open();
  ASSERT_NE(nullptr, p);
  // The extension is added once whatever its case, and a name of 300 characters is cut to
  // kComponentPresetNameMax before it is added.
  EXPECT_EQ("Lead.aupreset", ComponentPresetFileName("Lead"));
  EXPECT_EQ("Lead.AUPreset", ComponentPresetFileName("Lead.AUPreset")) << "no second extension";
  EXPECT_EQ(std::string(kComponentPresetNameMax, 'x') + ".aupreset", ComponentPresetFileName(std::string(300, 'x')));
  // An empty name fails even with no path to return.
  EXPECT_EQ(kPresetEmptyNameErr, SaveComponentPresetFile(p, "", kPresetDomainUser, false, nullptr));

  std::string path;
  ASSERT_EQ(noErr, SaveComponentPresetFile(p, "b", kPresetDomainLocal, false, &path));
  // The local and network domains keep presets under the data folder's Zarin/Audio/Presets.
  EXPECT_EQ(0u, path.find(local_.path() + "/Zarin/Audio/Presets/")) << path;
  ASSERT_EQ(noErr, SaveComponentPresetFile(p, "a", kPresetDomainNetwork, false, &path));
  EXPECT_EQ(0u, path.find(network_.path() + "/Zarin/Audio/Presets/")) << path;
  // An existing file is kept unless the user says to replace it.
  std::string before = zarin_test::ReadWholeFile(path);
  // A changed parameter makes a rewritten file differ; with replace false the save returns
  // userCanceledErr and keeps the old bytes, with replace true it rewrites them.
  SetPluginParameterChecked(p, 0, 0.77f, kSetParameterNormal);
  EXPECT_EQ(userCanceledErr, SaveComponentPresetFile(p, "a", kPresetDomainNetwork, false, nullptr));
  EXPECT_EQ(before, zarin_test::ReadWholeFile(path));
  EXPECT_EQ(noErr, SaveComponentPresetFile(p, "a", kPresetDomainNetwork, true, nullptr));
  EXPECT_NE(before, zarin_test::ReadWholeFile(path));

  // Sub-folders are walked, everything sorted by name without regard to case.
  std::string folder = GetComponentPresetFolder(PluginInfoAt(index_), kPresetDomainUser, true, nullptr);
  std::filesystem::create_directories(folder + "/b-sub");
  ASSERT_EQ(noErr, SaveComponentPresetToPath(p, folder + "/b-sub/inner.aupreset"));
  ASSERT_EQ(noErr, SaveComponentPresetToPath(p, folder + "/C.aupreset"));
  ASSERT_EQ(noErr, SaveComponentPresetToPath(p, folder + "/a.aupreset"));
  ASSERT_TRUE(zarin_test::WriteWholeFile(folder + "/notes.txt", "not a preset"));
  // Sorted by name ignoring case: "a", then the "b-sub" folder's file, then "C"; notes.txt is left
  // out.
  EXPECT_EQ((std::vector<std::string>{folder + "/a.aupreset", folder + "/b-sub/inner.aupreset", folder + "/C.aupreset"}),
            ListComponentPresetFiles(PluginInfoAt(index_), kPresetDomainUser));

  // Files that are no presets change nothing.
  std::vector<float> values = Values(p);
  // An empty file, a plist with no dictionary, text that is not XML, and a dictionary with no
  // state: each gives kPresetUnreadableErr and leaves the values as they were, as does a missing
  // file.
  for (const char* text : {"", "<?xml version=\"1.0\"?><plist><array/></plist>", "not xml at all",
                           "<?xml version=\"1.0\"?><plist><dict><key>name</key><data>YQ==</data></dict></plist>"}) {
    ASSERT_TRUE(zarin_test::WriteWholeFile(folder + "/bad.aupreset", text));
    EXPECT_EQ(kPresetUnreadableErr, RestoreComponentPresetFile(p, folder + "/bad.aupreset")) << text;
    EXPECT_EQ(values, Values(p));
  }
  EXPECT_EQ(kPresetUnreadableErr, RestoreComponentPresetFile(p, folder + "/missing.aupreset"));

  // The name here has no maker part to split off, so no folder names can be made from it.
  PluginInfo unnamed;
  unnamed.name[0] = 5;
  std::memcpy(unnamed.name + 1, "Plain", 5);
  std::string maker, plugin;
  EXPECT_EQ(kPresetNamesErr, GetComponentPresetNames(&unnamed, &maker, &plugin));
}

// The replace question's answer and what it was asked about.
bool gReplaceAnswer = false;
std::string gAskedFile, gAskedFolder;
// Records the file and folder of the replace question and answers with gReplaceAnswer, so each
// step picks the answer.
bool AnswerReplace(const std::string& file, const std::string& folder) {
  gAskedFile = file;
  gAskedFolder = folder;
  return gReplaceAnswer;
}

TEST_F(ComponentPresetFiles, TheSaveDialogsSaveAsksBeforeReplacingAndSendsAccessErrorsToTheUserDomain) {
  if (index_ < 0) GTEST_SKIP() << kDelayName << " is not installed";
  PluginInstance* p = Open();
  ASSERT_NE(nullptr, p);
  // The local domain lies where nothing may be made.
  setenv("XDG_DATA_DIRS", ("/sys/zarin-none:" + network_.path()).c_str(), 1);
  // asked: the replace question was put; stay: the dialog stays open; backToUser: the choice goes
  // back to the user domain; written: a path came back.
  struct Step {
    const char* name;
    int16_t domain;
    bool replace;  // the answer to the replace question
    float value;   // parameter 0 before the save
    OSErr err;
    bool asked, stay, backToUser, written;
  };
  // New file written with no question; replace declined, so userCanceledErr and the file
  // unchanged; replace accepted and written; empty name refused before any question; unwritable
  // local domain, so permErr and back to the user domain; new network file written with no
  // question.
  const Step steps[] = {
      {"Warm Pad", kPresetDomainUser, false, 0.2f, noErr, false, false, false, true},
      {"Warm Pad", kPresetDomainUser, false, 0.6f, userCanceledErr, true, true, false, false},
      {"Warm Pad", kPresetDomainUser, true, 0.7f, noErr, true, false, false, true},
      {"", kPresetDomainUser, true, 0.3f, kPresetEmptyNameErr, false, true, false, false},
      {"Warm Pad", kPresetDomainLocal, true, 0.4f, permErr, false, true, true, false},
      {"Warm Pad", kPresetDomainNetwork, true, 0.5f, noErr, false, false, false, true},
  };
  std::string userFile = GetComponentPresetFolder(PluginInfoAt(index_), kPresetDomainUser, true, nullptr) +
                         "/Warm Pad.aupreset";
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.name) + " in domain " + std::to_string(s.domain));
    SetPluginParameterChecked(p, 0, s.value, kSetParameterNormal);
    // Read before the save so an unwritten step can show the user file unchanged.
    std::string before = zarin_test::ReadWholeFile(userFile);
    gReplaceAnswer = s.replace;
    // Cleared so a step that asks nothing leaves it empty.
    gAskedFile.clear();
    PresetSaveAnswer answer = SaveComponentPresetChoice(p, s.name, s.domain, AnswerReplace);
    EXPECT_EQ(s.err, answer.err);
    EXPECT_EQ(s.asked, !gAskedFile.empty());
    if (s.asked) {
      EXPECT_EQ("Warm Pad.aupreset", gAskedFile);
      EXPECT_EQ(0u, gAskedFolder.find(user_.path())) << gAskedFolder;
    }
    EXPECT_EQ(s.stay, answer.stay);
    EXPECT_EQ(s.backToUser, answer.backToUser);
    EXPECT_EQ(s.written, !answer.path.empty());
    if (s.domain == kPresetDomainUser && !s.written) { EXPECT_EQ(before, zarin_test::ReadWholeFile(userFile)); }
    // Every written file loaded into a fresh instance must give p's current values, so it holds
    // the state at the save.
    if (!answer.path.empty()) {
      EXPECT_EQ("Warm Pad.aupreset", std::filesystem::path(answer.path).filename().string());
      PluginInstance* fresh = Open();
      ASSERT_NE(nullptr, fresh);
      ASSERT_EQ(noErr, RestoreComponentPresetFile(fresh, answer.path));
      EXPECT_EQ(Values(p), Values(fresh)) << "the file holds the state saved";
    }
  }
}

int32_t gAlertsShown = 0;
// Counts caution alerts and returns 1.
int16_t CountAlert(int16_t) {
  ++gAlertsShown;
  return 1;
}

// A save that fails on a full disk ends the dialog with an alert naming the cause; the preset
// saved before stays whole.
TEST_F(ComponentPresetFiles, AFailedSaveIsToldAndKeepsTheOldPreset) {
  if (index_ < 0) GTEST_SKIP() << kDelayName << " is not installed";
  // A tmpfs of 256 KiB; the test skips where none can be mounted.
  zarin_test::SmallDisk disk(256 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  RegisterStandardFolder(kAudioFolder, disk.path());
  PluginInstance* p = Open();
  ASSERT_NE(nullptr, p);
  std::string path;
  ASSERT_EQ(noErr, SaveComponentPresetFile(p, "Warm Pad", kPresetDomainUser, false, &path));
  const std::string before = zarin_test::ReadWholeFile(path);
  {
    // Written in 4 KiB blocks until a write or flush fails, which leaves the disk full.
    std::ofstream filler(disk.File("filler"), std::ios::binary);
    std::string block(4096, 'x');
    while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {}
  }
  SetPluginParameterChecked(p, 0, 0.9f, kSetParameterNormal);
  // Installed just for this save and cleared right after it.
  gErrorReportHooks.showCautionAlert = CountAlert;
  gAlertsShown = 0;
  gReplaceAnswer = true;
  PresetSaveAnswer answer = SaveComponentPresetChoice(p, "Warm Pad", kPresetDomainUser, AnswerReplace);
  gErrorReportHooks.showCautionAlert = nullptr;
  // The replace fails with dskFulErr and one alert, the dialog does not stay, and the old preset's
  // bytes are unchanged.
  EXPECT_EQ(dskFulErr, answer.err) << "the cause, not a bare input/output error";
  EXPECT_FALSE(answer.stay);
  EXPECT_EQ(1, gAlertsShown) << "the failure is told";
  EXPECT_EQ(before, zarin_test::ReadWholeFile(path));
  // Points the user domain back at its temporary folder.
  RegisterStandardFolder(kAudioFolder, user_.path());
}

// A link inside the preset folder to a folder above it is not walked round and round.
TEST_F(ComponentPresetFiles, ALinkToAFolderAboveIsListedOnce) {
  if (index_ < 0) GTEST_SKIP() << kDelayName << " is not installed";
  PluginInstance* p = Open();
  ASSERT_NE(nullptr, p);
  std::string folder = GetComponentPresetFolder(PluginInfoAt(index_), kPresetDomainUser, true, nullptr);
  std::filesystem::create_directories(folder + "/sub");
  ASSERT_EQ(noErr, SaveComponentPresetToPath(p, folder + "/a.aupreset"));
  ASSERT_EQ(noErr, SaveComponentPresetToPath(p, folder + "/sub/b.aupreset"));
  // "up" leads back to the preset folder by a relative path and "top" by an absolute one; each
  // preset must still be listed once.
  std::filesystem::create_directory_symlink("..", folder + "/sub/up");
  std::filesystem::create_directory_symlink(folder, folder + "/sub/top");
  EXPECT_EQ((std::vector<std::string>{folder + "/a.aupreset", folder + "/sub/b.aupreset"}),
            ListComponentPresetFiles(PluginInfoAt(index_), kPresetDomainUser));
}

// Needs no installed plug-in: only a name ending in ".aupreset", in any case, is a preset file; a
// bare "aupreset" and a ".bak" after the extension give 0.
TEST_F(ComponentPresetFiles, TheOpenDialogShowsFoldersAndPresetFilesOnly) {
  zarin_test::TempFolder folder;
  struct Case {
    const char* name;
    OSType type;
  } cases[] = {{"Warm Pad.aupreset", kComponentPresetFileType},
               {"LOUD.AUPRESET", kComponentPresetFileType},
               {"notes.txt", 0},
               {"aupreset", 0},
               {"Warm Pad.aupreset.bak", 0}};
  for (const Case& c : cases) {
    std::string path = folder.path() + "/" + c.name;
    ASSERT_TRUE(zarin_test::WriteWholeFile(path, "x"));
    FSSpec spec;
    ASSERT_EQ(noErr, PathToSpec(path, &spec));
    EXPECT_EQ(c.type, ComponentPresetFileType(&spec, 0, nullptr)) << c.name;
  }
}

TEST_F(ComponentPresetFiles, LoadPresetInTheProgramPopupGivesTheChosenFilesStateAndMarksItsPreset) {
  if (index_ < 0) GTEST_SKIP() << kDelayName << " is not installed";
  PluginInstance* p = Open();
  ASSERT_NE(nullptr, p);
  for (int32_t i = 0; i < int32_t(p->parameterCount); ++i)
    SetPluginParameterChecked(p, i, 0.15f + 0.7f * float(i % 5) / 5.0f, kSetParameterNormal);
  std::string saved;
  ASSERT_EQ(noErr, SaveComponentPresetFile(p, "Bright", kPresetDomainUser, false, &saved));
  std::vector<float> wanted = Values(p);
  // Placed at the top of the user folder, outside the plug-in's preset folder.
  std::string bad = user_.path() + "/broken.aupreset";
  ASSERT_TRUE(zarin_test::WriteWholeFile(bad, "not a preset"));

  PluginInstance* fresh = Open();
  ASSERT_NE(nullptr, fresh);
  // Opened with the user preset lists so that the pop-up holds them.
  ASSERT_EQ(noErr, OpenInsertInstance(fresh, Handle(), nullptr, kProgramListsWithUser));
  MenuRef menu = NewProgramMenu(fresh);
  ASSERT_NE(nullptr, menu);
  EXPECT_TRUE(IsMenuItemEnabled(menu, kProgramItemLoadPreset)) << "a component loads a preset file there";
  DisposeMenu(menu);
  std::vector<float> before = Values(fresh);
  ASSERT_NE(wanted, before);
  struct Step {
    std::string answer;  // the open dialog's answer ("-": Cancel)
    bool loaded;
  } steps[] = {{"-", false}, {bad, false}, {saved, true}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.answer);
    // Set to -1 before each step, so a failed load can be seen to leave it untouched.
    fresh->programWord = -1;
    // The reply variable stands in for the open dialog's answer.
    zarin_test::ScopedEnv reply("ZARIN_NAV_REPLY", s.answer);
    EXPECT_EQ(s.loaded, DoProgramPopupItem(fresh, kProgramItemLoadPreset));
    EXPECT_EQ(s.loaded ? wanted : before, Values(fresh));
    if (!s.loaded) {
      EXPECT_EQ(-1, fresh->programWord);
    }
  }
  // After the load the instance takes the file's display name, and programWord is the index of the
  // file's user preset, which comes after the factory presets.
  EXPECT_EQ("Bright", std::string(reinterpret_cast<const char*>(fresh->name + 1), fresh->name[0]));
  EXPECT_EQ(FindUserPresetFile(fresh, saved.c_str()), fresh->programWord);
  EXPECT_GE(fresh->programWord, CountFactoryPresets(fresh)) << "the user preset of the file is the current one";
}

// A preset file that cannot be given to the plug-in is reported naming the file and saying
// why in words, whether chosen in the open dialog or from the pop-up's list of user presets;
// the plug-in's parameters stay as they were.
TEST_F(ComponentPresetFiles, ADamagedPresetIsReportedByNameInWords) {
  if (index_ < 0) GTEST_SKIP() << kDelayName << " is not installed";
  SInt16 resources = -1;
  // The application's resources are opened for the alert's text and closed at the end.
  ASSERT_EQ(noErr, OpenAppResourceFile(ZARIN_TEST_APP_RESOURCES, &resources));
  ErrorReportHooks savedHooks = gErrorReportHooks;
  gErrorReportHooks = ErrorReportHooks();  // the alert's text is read back, not shown
  PluginInstance* p = Open();
  ASSERT_NE(nullptr, p);
  std::string saved;
  ASSERT_EQ(noErr, SaveComponentPresetFile(p, "Kept", kPresetDomainUser, false, &saved));
  std::string good = zarin_test::ReadWholeFile(saved);
  const std::string kWhy = "It is not a plug-in preset, or it is damaged: it holds no settings this plug-in can take.";
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"no XML", "not a preset"},
      {"no dictionary", "<?xml version=\"1.0\"?><plist><array/></plist>"},
      {"no state", "<?xml version=\"1.0\"?><plist><dict><key>name</key><data>YQ==</data></dict></plist>"},
      {"cut short", good.substr(0, good.size() / 2)},
  };
  PluginInstance* fresh = Open();
  ASSERT_NE(nullptr, fresh);
  ASSERT_EQ(noErr, OpenInsertInstance(fresh, Handle(), nullptr, kProgramListsWithUser));
  int32_t kept = FindUserPresetFile(fresh, saved.c_str());
  ASSERT_GE(kept, 0);
  std::vector<float> before = Values(fresh);
  const unsigned char kNone[] = "";
  // Reads the first parameter text back as a length-prefixed string.
  auto said = [] { return std::string(reinterpret_cast<const char*>(GetParamText(0) + 1), GetParamText(0)[0]); };
  // Each case is tried twice: as the open dialog's answer it must report "could not be opened",
  // and written over the listed preset "Kept" it must report "could not be read"; neither attempt
  // changes the parameters.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string name = std::string(c.what) + ".aupreset";  // a file of its own: each answer is taken once
    std::string bad = user_.path() + "/" + name;
    ASSERT_TRUE(zarin_test::WriteWholeFile(bad, c.text));
    ParamText(kNone, kNone, kNone, kNone);
    zarin_test::ScopedEnv reply("ZARIN_NAV_REPLY", bad);
    EXPECT_FALSE(DoProgramPopupItem(fresh, kProgramItemLoadPreset));
    EXPECT_EQ(said().find("\"" + name + "\" could not be opened. " + kWhy), 0u) << said();
    // The same damage in a user preset picked from the list.
    ASSERT_TRUE(zarin_test::WriteWholeFile(saved, c.text));
    ParamText(kNone, kNone, kNone, kNone);
    EXPECT_NE(noErr, ApplyPluginPreset(fresh, kept));
    EXPECT_EQ(said().find("\"Kept.aupreset\" could not be read. " + kWhy), 0u) << said();
    EXPECT_EQ(before, Values(fresh));
  }
  // The hooks and the resource file are put back for the next test.
  gErrorReportHooks = savedHooks;
  CloseResFile(resources);
}

}  // namespace

namespace {

// The texts of a menu's items, a submenu's as "name>[...]".
std::string MenuTree(MenuRef menu, int16_t from) {
  // Walks items from `from` to the end, joining their texts with commas and adding each submenu's
  // items recursively, as in "rooms>[Hall,Small>[Booth],Arena]".
  std::string out;
  for (int16_t item = from; item <= int16_t(CountMenuItems(menu)); ++item) {
    Str255 text;
    GetMenuItemText(menu, item, text);
    out += (out.empty() ? "" : ",") + std::string(reinterpret_cast<const char*>(text + 1), text[0]);
    MenuRef sub = nullptr;
    if (GetMenuItemHierarchicalMenu(menu, item, &sub) == noErr && sub) out += ">[" + MenuTree(sub, 1) + "]";
  }
  return out;
}

}  // namespace

// Preset files in sub-folders of the preset folders show as submenus named after the folders,
// nested as they are and sorted without regard to case at every level, a folder of the same
// name in two domains as one; a preset chosen in a submenu gives the plug-in its state and is
// the one marked when the pop-up is built again.
TEST_F(ComponentPresetFiles, ThePopUpShowsPresetFoldersAsSubmenusAndAPresetThereIsApplied) {
  // Presets are saved at the domain's top and then moved into their sub-folders, so each subfolder
  // must be made first.
  if (index_ < 0) GTEST_SKIP() << kDelayName << " is not installed";
  PluginInstance* p = Open();
  ASSERT_NE(nullptr, p);
  const PluginInfo* info = PluginInfoAt(index_);
  struct Saved {
    int16_t domain;
    std::string folder, name;
  } saves[] = {{kPresetDomainUser, "", "bright"},
               {kPresetDomainUser, "rooms/Small", "Booth"},
               {kPresetDomainUser, "rooms", "Hall"},
               {kPresetDomainLocal, "rooms", "Arena"},
               {kPresetDomainUser, "Echoes", "Slap"},
               {kPresetDomainUser, "", "Zebra"}};
  std::vector<float> booth;
  // Each save gets its own values, (v + 3i) mod 7 steps, so every preset differs; Booth's values
  // are kept to compare after the choice.
  for (size_t i = 0; i < std::size(saves); ++i) {
    const Saved& s = saves[i];
    for (int32_t v = 0; v < int32_t(p->parameterCount); ++v)
      SetPluginParameterChecked(p, v, 0.05f + 0.9f * float((v + 3 * int32_t(i)) % 7) / 7.0f, kSetParameterNormal);
    std::string written;
    ASSERT_EQ(noErr, SaveComponentPresetFile(p, s.name, s.domain, false, &written)) << s.name;
    if (s.folder.empty()) continue;
    OSErr err = noErr;
    const std::string folder = GetComponentPresetFolder(info, s.domain, false, &err) + "/" + s.folder;
    std::filesystem::create_directories(folder);
    std::filesystem::rename(written, folder + "/" + s.name + ".aupreset");
    if (s.name == "Booth") booth = Values(p);
  }

  PluginInstance* fresh = Open();
  ASSERT_NE(nullptr, fresh);
  ASSERT_EQ(noErr, OpenInsertInstance(fresh, Handle(), nullptr, kProgramListsWithUser));
  // The first user item comes after kProgramItemsBefore items, the factory presets and two more
  // items.
  const int16_t userFrom = int16_t(kProgramItemsBefore + CountFactoryPresets(fresh) + 2);
  MenuRef menu = NewProgramMenu(fresh);
  ASSERT_NE(nullptr, menu);
  // "rooms" of the user and local domains merge into one submenu, the local "Arena" after the
  // user's presets.
  EXPECT_EQ("bright,Echoes>[Slap],rooms>[Hall,Small>[Booth],Arena],Zebra", MenuTree(menu, userFrom))
      << "the local domain's rooms folder is the user's, its presets after the user's";
  DisposeMenu(menu);
  // Built again to reach the submenus: "rooms" is the third user item after "bright" and "Echoes",
  // and "Small" is the second item in it.
  menu = NewProgramMenu(fresh);
  MenuRef rooms = nullptr, small = nullptr;
  ASSERT_EQ(noErr, GetMenuItemHierarchicalMenu(menu, int16_t(userFrom + 2), &rooms));
  ASSERT_NE(nullptr, rooms);
  ASSERT_EQ(noErr, GetMenuItemHierarchicalMenu(rooms, 2, &small));
  ASSERT_NE(nullptr, small);
  const MenuID smallId = GetMenuID(small);
  DisposeMenu(menu);

  ASSERT_NE(booth, Values(fresh));
  // A folder's item, the heading and an item past the submenu's one preset all apply nothing.
  EXPECT_FALSE(DoProgramPopupItem(fresh, int16_t(userFrom + 2))) << "a folder's item applies nothing";
  EXPECT_FALSE(DoProgramPopupItem(fresh, kProgramItemHeading)) << "nor does the heading";
  EXPECT_FALSE(DoProgramPopupChoice(fresh, smallId, 2)) << "nor an item past a submenu's end";
  // The one item of "Small" is Booth; choosing it gives the instance Booth's values and name.
  ASSERT_TRUE(DoProgramPopupChoice(fresh, smallId, 1));
  EXPECT_EQ(booth, Values(fresh));
  EXPECT_EQ("Booth", std::string(reinterpret_cast<const char*>(fresh->name + 1), fresh->name[0]));
  // Built once more, the pop-up must mark Booth in its submenu.
  menu = NewProgramMenu(fresh);
  ASSERT_EQ(noErr, GetMenuItemHierarchicalMenu(menu, int16_t(userFrom + 2), &rooms));
  ASSERT_EQ(noErr, GetMenuItemHierarchicalMenu(rooms, 2, &small));
  int16_t mark = 0;
  GetItemMark(small, 1, &mark);
  EXPECT_NE(0, mark) << "the chosen preset is marked in its submenu";
  DisposeProgramMenu(menu);
}
