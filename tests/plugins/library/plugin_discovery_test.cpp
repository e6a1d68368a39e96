// Discovery: real VST plug-ins in a folder the test names, the layouts of bundle folders, and
// the information file that spares later scans the examination.
#include <elf.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/catalog.h"
#include "platform/files/folders.h"
#include "platform/files/sidecars.h"
#include "platform/files/file_locations.h"
#include "platform/files/host_files.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "plugins/library/plugin_bundles.h"
#include "plugins/library/plugin_discovery.h"
#include "plugins/library/plugin_examination.h"
#include "plugins/library/plugin_info_file.h"
#include "plugins/library/plugin_list_state.h"
#include "plugins/library/plugin_name_split.h"
#include "plugins/library/plugin_probe.h"
#include "base/busy_cursor.h"
#include "base/progress_hooks.h"
#include "tests/plugins/library/plugin_library_fixture.h"

namespace {

using PluginDiscoveryTest = PluginLibraryTest;

// Examining every installed plug-in takes each one a process of its own: in a sanitizer build
// on a busy machine that runs to minutes.
constexpr int32_t kExaminationWait = 420000;

struct RealPlugin {
  const char* name;
  const char* shown;  // the name the plug-in gives itself
  const char* maker;
  const char* id;
  uint16_t inputs;
  uint16_t outputs;
  bool instrument;
  bool vstMain;
};

// What the installed plug-ins say about themselves. A file's name split only at its '-'
// ("Kars-vst") takes the maker the plug-in names instead, in front of the file's name. The
// table keeps the file's name (the key of the plug-in's information); the user sees the name
// the plug-in gives.
const RealPlugin kRealPlugins[] = {
    {"falkTX-Kars-vst", "Kars", "falkTX", "DKrs", 0, 1, true, false},
    {"Sean Bolton, falkTX-Nekobi-vst", "Nekobi", "Sean Bolton, falkTX", "DNek", 0, 1, true, false},
    {"DISTRHO-MaBitcrush-vst", "MaBitcrush", "DISTRHO", "DMbc", 1, 2, false, false},
    {"DISTRHO-3BandSplitter-vst", "3 Band Splitter", "DISTRHO", "D3ES", 2, 6, false, false},
    {"DISTRHO-ProM", "ProM", "DISTRHO", "DPrM", 2, 2, false, false},
    {"lsp-plugins-comp-delay-mono", "Delay Compensator Mono", "lsp-plugins", nullptr, 1, 1, false, true},
    {"lsp-plugins-crossover-lr", "Crossover LeftRight x8", "lsp-plugins", nullptr, 2, 18, false, true},
};

std::string Text(const uint8_t* pascal) { return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]); }

// ownNames: the plug-ins' own names are known (else they are shown by their table names).
void ExpectRealPlugins(const char* when, bool ownNames = true) {
  for (const RealPlugin& real : kRealPlugins) {
    SCOPED_TRACE(std::string(when) + ": " + real.name);
    int32_t index = PluginLibraryTest::FindEntry(real.name);
    ASSERT_GE(index, 0);
    PluginInfo* entry = PluginInfoAt(index);
    Str255 maker;
    Str255 product;
    SplitPluginName(entry, maker, product);
    EXPECT_EQ(real.maker, std::string(reinterpret_cast<char*>(maker + 1), maker[0]));
    EXPECT_EQ(real.name, PluginLibraryTest::EntryName(entry));
    const std::string shown = ownNames ? real.shown : real.name;
    Str255 text;
    PluginShownName(entry, text);
    EXPECT_EQ(shown, Text(text));
    PluginShownParts(entry, maker, text);  // the chooser's columns
    EXPECT_EQ(real.maker, Text(maker));
    EXPECT_EQ(ownNames ? real.shown : PluginLibraryTest::EntryName(entry).substr(std::strlen(real.maker) + 1), Text(text));
    if (real.id != nullptr) {
      EXPECT_EQ(ReadU32BE(real.id), entry->uniqueId);
    }
    EXPECT_NE(0u, entry->uniqueId);
    EXPECT_EQ(real.inputs, entry->inputCount);
    EXPECT_EQ(real.outputs, entry->outputCount);
    EXPECT_EQ(real.instrument, (entry->entryFlags & kPluginEntryInstrument) != 0);
    EXPECT_EQ(real.vstMain, (entry->pluginFlags & kPluginFlagVstMain) != 0);
    EXPECT_NE(0, entry->entryFlags & kPluginEntryUsable);
    EXPECT_EQ(kPluginKindVstBundle, entry->kind);
  }
}

// Real plug-ins (Debian's dpf-plugins-vst and lsp-plugins-vst) in a VST folder the test names,
// as a user's folder holds them: LSP's in a sub-folder of their own with the library they share.
void LinkRealPlugins(const std::string& folder) {
  const std::string lsp = folder + "/lsp-plugins";
  ASSERT_EQ(0, system(("mkdir -p '" + lsp + "'").c_str()));
  for (const char* name : {"Kars-vst.so", "Nekobi-vst.so", "MaBitcrush-vst.so", "3BandSplitter-vst.so", "ProM.vst"}) {
    const std::string from = std::string("/usr/lib/vst/") + name;
    ASSERT_EQ(0, access(from.c_str(), R_OK)) << from << " is not installed (dpf-plugins-vst)";
    ASSERT_EQ(0, symlink(from.c_str(), (folder + "/" + name).c_str()));
  }
  for (const char* name : {"comp-delay-mono.so", "crossover-lr.so"}) {
    const std::string from = std::string("/usr/lib/vst/lsp-plugins/") + name;
    ASSERT_EQ(0, access(from.c_str(), R_OK)) << from << " is not installed (lsp-plugins-vst)";
    ASSERT_EQ(0, symlink(from.c_str(), (lsp + "/" + name).c_str()));
  }
  for (const auto& item : std::filesystem::directory_iterator("/usr/lib/vst/lsp-plugins"))
    if (item.path().filename().string().rfind("lsp-plugins-vst", 0) == 0)
      ASSERT_EQ(0, symlink(item.path().c_str(), (lsp + "/" + item.path().filename().string()).c_str()));
}

// The information file as an earlier version wrote it: its records end at their code paths.
std::string WithoutOwnNames(const std::string& file) {
  std::string records;
  for (size_t at = 8; at + 2 + kCacheIdentity <= file.size();) {
    const uint8_t* r = reinterpret_cast<const uint8_t*>(file.data()) + at;
    const uint16_t length = ReadU16BE(r);
    const uint16_t paths = uint16_t(kCacheIdentity + ReadU16BE(r + 2 + kCacheIdentityLength) +
                                    ReadU16BE(r + 2 + kCacheCodePathLength));
    uint8_t word[2];
    WriteU16BE(word, paths);
    records.append(reinterpret_cast<const char*>(word), 2);
    records.append(file, at + 2, paths);
    at += 2 + length;
  }
  uint8_t header[8];
  WriteU32BE(header, 2);
  WriteU32BE(header + 4, uint32_t(records.size()));
  return std::string(reinterpret_cast<const char*>(header), 8) + records;
}

// The installed plug-ins are examined once; a second run knows them from the information
// file alone and examines nothing. The file of an earlier version, without the plug-ins' own
// names, is read as it is: they are shown by their table names.
TEST_F(PluginDiscoveryTest, TheInstalledPluginsAreListedAndRememberedWithoutASecondExamination) {
  ASSERT_EQ(0, system(("mkdir -p '" + home_.File(".vst") + "'").c_str()));
  ASSERT_NO_FATAL_FAILURE(LinkRealPlugins(plugins_.path()));
  zarin_test::ScopedEnv named("VST_PATH", plugins_.path());
  ASSERT_EQ(noErr, ScanAllPlugins(false));
  ASSERT_TRUE(WaitForPluginExaminations(kExaminationWait));
  ExpectRealPlugins("examined");
  int32_t count = CountPlugins();
  // The folder holding the lsp-plugins core library is listed, but it is no plug-in.
  int32_t core = -1;
  for (int32_t i = 0; i < count; ++i)
    if (EntryName(PluginInfoAt(i)).find("lsp-plugins-vst2") != std::string::npos) core = i;
  if (core >= 0) {
    EXPECT_EQ(0, PluginInfoAt(core)->entryFlags & kPluginEntryUsable);
    EXPECT_NE(std::string(), PluginInfoAt(core)->message);
  }

  ResetPluginTable();
  ASSERT_EQ(noErr, ScanAllPlugins(false));
  // Nothing is examined again, what failed before neither.
  for (int32_t i = 0; i < CountPlugins(); ++i)
    EXPECT_NE(kPluginBeingExaminedErr, PluginInfoAt(i)->failure) << EntryName(PluginInfoAt(i));
  EXPECT_EQ(count, CountPlugins());
  ExpectRealPlugins("remembered");

  // A rescan adds nothing that is listed already, and leaves the menus to be built again.
  gPluginMenusStale = 0;
  ASSERT_EQ(noErr, ScanAllPlugins(false));
  EXPECT_EQ(count, CountPlugins());
  EXPECT_EQ(1, gPluginMenusStale);

  const std::string earlier = WithoutOwnNames(zarin_test::ReadWholeFile(InfoFilePath()));
  ASSERT_LT(earlier.size(), zarin_test::ReadWholeFile(InfoFilePath()).size()) << "no own name was kept";
  ASSERT_TRUE(zarin_test::WriteWholeFile(InfoFilePath(), earlier));
  ResetPluginTable();
  ASSERT_EQ(noErr, ScanAllPlugins(false));
  EXPECT_FALSE(std::filesystem::exists(InfoFilePath() + ".damaged"));
  for (int32_t i = 0; i < CountPlugins(); ++i)
    EXPECT_NE(kPluginBeingExaminedErr, PluginInfoAt(i)->failure) << EntryName(PluginInfoAt(i));
  EXPECT_EQ(count, CountPlugins());
  ExpectRealPlugins("an earlier version's file", false);
}

// A rescan lists a VST put into the folder since; one listed before whose file was taken away
// keeps its row (its index numbers it elsewhere) but can no longer be chosen or loaded.
TEST_F(PluginDiscoveryTest, ARescanListsANewVstAndLeavesOneTakenAwayOutOfUse) {
  zarin_test::ScopedEnv named("VST_PATH", plugins_.path());
  std::string bytes;
  ASSERT_EQ(noErr, HostReadFile(FixturePlugin("synth"), &bytes, 64 << 20));
  ASSERT_TRUE(zarin_test::WriteWholeFile(plugins_.File("first.so"), bytes));
  ASSERT_EQ(noErr, ScanAllPlugins(false));
  ASSERT_TRUE(WaitForPluginExaminations(kExaminationWait));
  auto listed = [](const std::string& file) {
    for (int32_t i = 0; i < CountPlugins(); ++i)
      if (std::filesystem::path(PluginInfoAt(i)->path).filename() == file) return i;
    return int32_t(-1);
  };
  const int32_t first = listed("first.so");
  ASSERT_GE(first, 0);
  ASSERT_TRUE(PluginInfoAt(first)->entryFlags & kPluginEntryUsable) << PluginInfoAt(first)->message;

  ASSERT_TRUE(zarin_test::WriteWholeFile(plugins_.File("second.so"), bytes));
  ASSERT_EQ(0, unlink(plugins_.File("first.so").c_str()));
  ASSERT_EQ(noErr, ScanAllPlugins(false));
  ASSERT_TRUE(WaitForPluginExaminations(kExaminationWait));
  const int32_t second = listed("second.so");
  ASSERT_GE(second, 0) << "the new one is listed";
  EXPECT_TRUE(PluginInfoAt(second)->entryFlags & kPluginEntryUsable) << PluginInfoAt(second)->message;
  EXPECT_EQ(first, listed("first.so")) << "the one taken away keeps its row";
  EXPECT_FALSE(PluginInfoAt(first)->entryFlags & kPluginEntryUsable);
  EXPECT_NE(std::string::npos, std::string(PluginInfoAt(first)->message).find("no longer installed"));
  EXPECT_EQ(2, CountPlugins());
}

// A VST taken away and put back at the same place is usable again after the next rescan, as
// it is after a restart: one put back unchanged (Debian's dpf-plugins-vst bitcrusher, linked in
// again) keeps its answer and is not examined again, one whose code changed meanwhile is
// examined again. A setting the user changed while it was gone (its category) does not make
// the information file remember it as gone.
TEST_F(PluginDiscoveryTest, AVstPutBackIsUsableAgainAfterARescan) {
  const std::string kBitcrush = "/usr/lib/vst/MaBitcrush-vst.so";
  ASSERT_EQ(0, access(kBitcrush.c_str(), R_OK)) << kBitcrush << " is not installed (dpf-plugins-vst)";
  zarin_test::ScopedEnv named("VST_PATH", plugins_.path());
  std::string synth;
  ASSERT_EQ(noErr, HostReadFile(FixturePlugin("synth"), &synth, 64 << 20));
  const std::string linked = plugins_.File("MaBitcrush-vst.so"), copied = plugins_.File("changed.so");
  auto putBack = [&](const std::string& code) {
    ASSERT_EQ(0, symlink(kBitcrush.c_str(), linked.c_str()));
    ASSERT_TRUE(zarin_test::WriteWholeFile(copied, code));
  };
  ASSERT_NO_FATAL_FAILURE(putBack(synth));
  ASSERT_EQ(noErr, ScanAllPlugins(false));
  ASSERT_TRUE(WaitForPluginExaminations(kExaminationWait));
  auto listed = [](const std::string& path) {
    for (int32_t i = 0; i < CountPlugins(); ++i)
      if (PluginInfoAt(i)->path == path) return i;
    return int32_t(-1);
  };
  const int32_t unchanged = listed(linked), changed = listed(copied);
  ASSERT_GE(unchanged, 0);
  ASSERT_GE(changed, 0);
  const int32_t count = CountPlugins();
  auto expectUsable = [&](const char* when) {
    for (const std::string& path : {linked, copied}) {
      SCOPED_TRACE(std::string(when) + ": " + path);
      const int32_t index = listed(path);
      ASSERT_GE(index, 0);
      EXPECT_EQ(noErr, PluginInfoAt(index)->failure) << PluginInfoAt(index)->message;
      EXPECT_TRUE(PluginInfoAt(index)->entryFlags & kPluginEntryUsable);
      EXPECT_NE(0u, PluginInfoAt(index)->uniqueId);
    }
    EXPECT_EQ(count, CountPlugins()) << when << ": the rows are the same";
  };
  expectUsable("examined");

  ASSERT_EQ(0, unlink(linked.c_str()));
  ASSERT_EQ(0, unlink(copied.c_str()));
  ASSERT_EQ(noErr, ScanAllPlugins(false));
  for (int32_t index : {unchanged, changed}) {
    EXPECT_FALSE(PluginInfoAt(index)->entryFlags & kPluginEntryUsable);
    EXPECT_NE(std::string::npos, std::string(PluginInfoAt(index)->message).find("no longer installed"));
  }
  PluginInfoAt(unchanged)->category = 3;  // the chooser's category menu, meanwhile
  ASSERT_EQ(noErr, AccessCachedPluginRecord(PluginInfoAt(unchanged), kCacheStore, nullptr, Handle()));

  ASSERT_NO_FATAL_FAILURE(putBack(synth + std::string(64, '\0')));
  ASSERT_EQ(noErr, ScanAllPlugins(false));
  EXPECT_EQ(1, CountPendingPluginExaminations()) << "only the changed code is examined again";
  EXPECT_EQ(noErr, PluginInfoAt(unchanged)->failure) << "the unchanged one keeps its answer at once";
  ASSERT_TRUE(WaitForPluginExaminations(kExaminationWait));
  expectUsable("put back");

  ResetPluginTable();  // a restart
  ASSERT_EQ(noErr, ScanAllPlugins(false));
  EXPECT_EQ(0, CountPendingPluginExaminations());
  expectUsable("restarted");
}

// An information file an earlier build wrote kept a plug-in's "no longer installed" as its
// answer (under the probe's refusal code): with its code unchanged it is examined again at the
// next start, not left unusable.
TEST_F(PluginDiscoveryTest, AGoneAnswerAnEarlierFileKeptIsExaminedAgain) {
  const std::string kBitcrush = "/usr/lib/vst/MaBitcrush-vst.so";
  ASSERT_EQ(0, access(kBitcrush.c_str(), R_OK)) << kBitcrush << " is not installed (dpf-plugins-vst)";
  zarin_test::ScopedEnv named("VST_PATH", plugins_.path());
  const std::string linked = plugins_.File("MaBitcrush-vst.so");
  ASSERT_EQ(0, symlink(kBitcrush.c_str(), linked.c_str()));
  ASSERT_EQ(noErr, ScanAllPlugins(false));
  ASSERT_TRUE(WaitForPluginExaminations(kExaminationWait));
  ASSERT_EQ(1, CountPlugins());
  PluginInfo* entry = PluginInfoAt(0);
  ASSERT_EQ(noErr, entry->failure);
  entry->failure = kProbeRefusedErr;
  std::snprintf(entry->message, sizeof entry->message, "%s", "it is no longer installed");
  entry->entryFlags &= uint8_t(~kPluginEntryUsable);
  ASSERT_EQ(noErr, AccessCachedPluginRecord(entry, kCacheStore, nullptr, Handle()));

  ResetPluginTable();  // a restart with that file
  ASSERT_EQ(noErr, ScanAllPlugins(false));
  EXPECT_EQ(1, CountPendingPluginExaminations());
  ASSERT_TRUE(WaitForPluginExaminations(kExaminationWait));
  ASSERT_EQ(1, CountPlugins());
  EXPECT_EQ(noErr, PluginInfoAt(0)->failure) << PluginInfoAt(0)->message;
  EXPECT_TRUE(PluginInfoAt(0)->entryFlags & kPluginEntryUsable);
}

struct LayoutCase {
  const char* path;     // inside the scanned folder; the synth fixture is copied there
  const char* listedAs; // nullptr: not listed. A name without a vendor part takes the
                        // vendor the plug-in names ("Tiny Works").
};

TEST_F(PluginDiscoveryTest, BundleFoldersNamesPrefixesAndDisabledFolders) {
  const LayoutCase kCases[] = {
      {"Echo.VST/Echo.so", "Tiny Works-Echo"},
      {"Plain.so", "Tiny Works-Plain"},
      {"Echo.plugin/Inner.so", "Echo.plugin-Inner"},
      {"Vendor/Deeper/Deep.so", "Deeper-Deep"},
      {"Old Disabled Stuff/Gone.so", nullptr},
      {"disabled/Gone2.so", nullptr},
  };
  std::string synth;
  ASSERT_EQ(noErr, HostReadFile(FixturePlugin("synth"), &synth, 64 << 20));
  for (const LayoutCase& c : kCases) {
    std::string path = plugins_.File(c.path);
    std::string folder = HostParentPath(path);
    ASSERT_EQ(0, system(("mkdir -p '" + folder + "'").c_str()));
    ASSERT_TRUE(zarin_test::WriteWholeFile(path, synth));
  }
  ASSERT_TRUE(zarin_test::WriteWholeFile(plugins_.File("notes.txt"), "not a plug-in"));
  ScanFolder(plugins_.path());
  int32_t listed = 0;
  for (const LayoutCase& c : kCases) {
    SCOPED_TRACE(c.path);
    if (c.listedAs == nullptr) continue;
    ++listed;
    int32_t index = FindEntry(c.listedAs);
    ASSERT_GE(index, 0);
    EXPECT_EQ(FourCC("TySy"), PluginInfoAt(index)->uniqueId);
  }
  EXPECT_EQ(listed, CountPlugins());
}

// A shared object built for another machine is not listed at all; the scan goes on.
TEST_F(PluginDiscoveryTest, AForeignExecutableIsNotListed) {
  std::string bytes;
  ASSERT_EQ(noErr, HostReadFile(FixturePlugin("synth"), &bytes, 64 << 20));
  std::string foreign = bytes;
  Elf64_Ehdr header;
  std::memcpy(&header, foreign.data(), sizeof header);
  header.e_machine = header.e_machine == EM_AARCH64 ? EM_X86_64 : EM_AARCH64;
  std::memcpy(foreign.data(), &header, sizeof header);
  ASSERT_TRUE(zarin_test::WriteWholeFile(plugins_.File("Foreign.so"), foreign));
  ASSERT_TRUE(zarin_test::WriteWholeFile(plugins_.File("Native.so"), bytes));
  uint32_t bundle = CreatePluginBundle(plugins_.File("Foreign.so").c_str());
  EXPECT_EQ(0, CheckNativeExecutable(bundle));
  ReleasePluginBundle(bundle);
  ScanFolder(plugins_.path());
  EXPECT_EQ(1, CountPlugins());
  EXPECT_GE(FindEntry("Tiny Works-Native"), 0);
}

// A linked folder is searched as a folder: its bundles by the folder scan, its resource-file
// plug-ins by the walk, which also follows a link it meets as an item.
TEST_F(PluginDiscoveryTest, LinkedFoldersAreSearchedLikeFolders) {
  zarin_test::TempFolder elsewhere;
  std::string synth;
  ASSERT_EQ(noErr, HostReadFile(FixturePlugin("synth"), &synth, 64 << 20));
  ASSERT_TRUE(zarin_test::WriteWholeFile(elsewhere.File("Far.so"), synth));
  ASSERT_TRUE(zarin_test::WriteWholeFile(elsewhere.File("Old Effect"), "code"));
  FSSpec old;
  ASSERT_EQ(noErr, PathToSpec(elsewhere.File("Old Effect"), &old));
  FInfo info{};
  ASSERT_EQ(noErr, FSpGetFInfo(&old, &info));
  info.fdType = FourCC("vst ");
  ASSERT_EQ(noErr, FSpSetFInfo(&old, &info));
  ASSERT_EQ(0, symlink(elsewhere.path().c_str(), plugins_.File("Linked").c_str()));
  ScanFolder(plugins_.path());
  EXPECT_GE(FindEntry("Linked-Far"), 0);

  FoundPlugin found;
  found.cache = Handle();
  SetCursorResource(kArrowCursorId);
  ASSERT_EQ(noErr, WalkPluginFolder(&found, -1, DirIDForPath(plugins_.path()), 0, 3, nullptr));
  EXPECT_GE(GetCursorResourceId(), kBusyCursorFirstId) << "the walk turns the busy cursor";
  EXPECT_LT(GetCursorResourceId(), kBusyCursorFirstId + kBusyCursorFrames);
  RestoreArrowCursor();
  int32_t index = FindEntry("Old Effect");
  ASSERT_GE(index, 0);
  EXPECT_EQ(kPluginKindVstResource, PluginInfoAt(index)->kind);
  // At the deepest level a folder is an item, and no plug-in.
  int32_t before = CountPlugins();
  ASSERT_EQ(noErr, WalkPluginFolder(&found, -1, DirIDForPath(plugins_.path()), 0, 0, nullptr));
  EXPECT_EQ(before, CountPlugins());
}

// The scan's progress names every 16th item as "count. name", a plug-in for another machine
// as "name not native, ignored", and a program asked to quit stops listing.
TEST_F(PluginDiscoveryTest, TheScanShowsItsItemsAndStopsWhenTheProgramQuits) {
  static std::vector<std::string> lines;
  static bool quitting = false;
  lines.clear();
  quitting = false;
  ProgressHooks saved = gProgressHooks;
  gProgressHooks.setValue = [](int32_t) -> int16_t { return 0; };
  gProgressHooks.setText = [](const unsigned char* text) {
    lines.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
  };
  gProgressHooks.isQuitting = [] { return quitting; };
  ResetScanProgressCount();
  for (int32_t i = 1; i < 16; ++i) EXPECT_EQ(noErr, ShowScanProgress(true, reinterpret_cast<const unsigned char*>("\x01x")));
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(noErr, ShowScanProgress(true, reinterpret_cast<const unsigned char*>("\x04" "Echo")));
  EXPECT_EQ(std::vector<std::string>{"16. Echo"}, lines);

  std::string bytes;
  ASSERT_EQ(noErr, HostReadFile(FixturePlugin("synth"), &bytes, 64 << 20));
  Elf64_Ehdr header;
  std::memcpy(&header, bytes.data(), sizeof header);
  header.e_machine = header.e_machine == EM_AARCH64 ? EM_X86_64 : EM_AARCH64;
  std::memcpy(bytes.data(), &header, sizeof header);
  ASSERT_TRUE(zarin_test::WriteWholeFile(plugins_.File("Foreign.so"), bytes));
  FoundPlugin found;
  found.cache = Handle();
  ASSERT_EQ(noErr, EnumerateBundlesInFolder(true, &found, plugins_.path(), nullptr));
  EXPECT_EQ("Foreign not native, ignored", lines.back());

  ASSERT_EQ(noErr, HostReadFile(FixturePlugin("synth"), &bytes, 64 << 20));
  ASSERT_TRUE(zarin_test::WriteWholeFile(plugins_.File("Native.so"), bytes));
  quitting = true;
  ASSERT_EQ(noErr, EnumerateBundlesInFolder(false, &found, plugins_.path(), nullptr));
  EXPECT_EQ(0, CountPlugins());
  gProgressHooks = saved;
}

struct VersionCase {
  const char* text;
  uint32_t version;
};

TEST(PluginBundleVersion, VersionStringsAndTheirLimits) {
  const VersionCase kCases[] = {
      {"1.2.3", 0x123},   {"v1.25", 0x125},  {"2.5", 0x250},    {"Version 15.15.15", 0xfff},
      {"16.0", 0},        {"1.160", 0},      {"1.2.16", 0},     {"", 0},
      {"beta", 0},        {"3", 0x300},
  };
  for (const VersionCase& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.version, ParseBundleVersion(c.text));
  }
}

// A ".vst" folder may name its executable and version in its Info file.
TEST_F(PluginDiscoveryTest, AVstFolderTakesItsInfo) {
  std::string synth;
  ASSERT_EQ(noErr, HostReadFile(FixturePlugin("synth"), &synth, 64 << 20));
  ASSERT_EQ(0, system(("mkdir -p '" + plugins_.File("Named.vst") + "'").c_str()));
  ASSERT_TRUE(zarin_test::WriteWholeFile(plugins_.File("Named.vst/code.so"), synth));
  ASSERT_TRUE(zarin_test::WriteWholeFile(plugins_.File("Named.vst/Info"),
                                         "CFBundleExecutable = code.so\n"
                                         "CFBundleShortVersionString = v1.25\n"));
  ScanFolder(plugins_.path());
  int32_t index = FindEntry("Tiny Works-Named");
  ASSERT_GE(index, 0);
  EXPECT_EQ(0x125u, PluginInfoAt(index)->version);
  EXPECT_EQ(FourCC("TySy"), PluginInfoAt(index)->uniqueId);
}

// The Linux VST folders beside the VST ones, each searched once: a folder tree stands for the
// system's (/usr/local/lib/lxvst, /usr/lib/lxvst, with /usr/lib/vst a link to the latter) and
// the user's (~/.lxvst). VST_PATH, once set, is the whole search path: the system folders are
// left out, and a folder it names twice (or through a link) counts once.
TEST_F(PluginDiscoveryTest, TheLinuxVstFoldersAreSearchedEachOnce) {
  unsetenv("VST_PATH");
  zarin_test::TempFolder root;
  std::string synth;
  ASSERT_EQ(noErr, HostReadFile(FixturePlugin("synth"), &synth, 64 << 20));
  const std::string lxvst = root.File("usr/lib/lxvst"), local = root.File("usr/local/lib/lxvst");
  const std::string mine = home_.File(".lxvst");
  for (const std::string& folder : {lxvst, local, mine}) ASSERT_EQ(0, system(("mkdir -p '" + folder + "'").c_str()));
  ASSERT_TRUE(zarin_test::WriteWholeFile(lxvst + "/Linux.so", synth));
  ASSERT_TRUE(zarin_test::WriteWholeFile(local + "/Local.so", synth));
  ASSERT_TRUE(zarin_test::WriteWholeFile(mine + "/Mine.so", synth));
  ASSERT_EQ(0, symlink(lxvst.c_str(), root.File("usr/lib/vst").c_str()));

  EXPECT_EQ((std::vector<std::string>{local, root.File("usr/lib/vst")}), GetVstFolders(kOnSystemDisk, root.path()));
  EXPECT_EQ(std::vector<std::string>{mine}, GetVstFolders(kUserDomain, root.path()));

  zarin_test::ScopedEnv named("VST_PATH", root.File("usr/lib/vst") + ":" + local + ":" + lxvst + ":" + mine);
  std::vector<std::string> system = GetVstFolders(kOnSystemDisk, root.path());
  std::vector<std::string> user = GetVstFolders(kUserDomain, root.path());
  EXPECT_TRUE(system.empty());
  EXPECT_EQ((std::vector<std::string>{root.File("usr/lib/vst"), local, mine}), user);
  FoundPlugin found;
  found.cache = Handle();
  for (const std::vector<std::string>* folders : {&system, &user})
    for (const std::string& folder : *folders) ASSERT_EQ(noErr, EnumerateBundlesInFolder(false, &found, folder, nullptr));
  ExamineNewPlugins(0);
  ASSERT_TRUE(WaitForPluginExaminations(kExaminationWait));
  EXPECT_EQ(3, CountPlugins());
  for (const char* name : {"Tiny Works-Linux", "Tiny Works-Local", "Tiny Works-Mine"}) {
    int32_t index = FindEntry(name);
    ASSERT_GE(index, 0) << name;
    EXPECT_NE(0, PluginInfoAt(index)->entryFlags & kPluginEntryUsable) << name;
  }
}

}  // namespace
