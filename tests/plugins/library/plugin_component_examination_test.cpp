// Components (LV2 plug-ins) are examined in a process of their own before the program may
// start them: one that crashes or hangs while it is made or while it processes, or whose code
// file is missing, is listed as failed with the reason and refused; the answer is remembered
// for the code it was given, so that the next run examines nothing. Each plug-in keeps a record
// of its own in the information file, however long the beginning its name shares with others.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "song/instruments/plugin_records.h"
#include "plugins/devices/plugin_devices.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/library/insert_menu.h"
#include "plugins/library/plugin_chooser_order.h"
#include "plugins/library/plugin_discovery.h"
#include "plugins/library/plugin_examination.h"
#include "plugins/library/plugin_info_file.h"
#include "plugins/library/plugin_loading.h"
#include "plugins/library/plugin_name_split.h"
#include "plugins/library/plugin_probe.h"
#include "tests/plugins/library/plugin_library_fixture.h"

namespace {

constexpr const char* kUnsafe = "http://zarin.invalid/lv2/unsafe/";
constexpr int32_t kExaminationWait = 120000;
constexpr uint32_t kQuiet = kLoadSilent | kLoadNoInsert;
// Set in the process a case runs in on its own.
constexpr const char* kOwnProcessMark = "ZARIN_TEST_COMPONENT_CASE_PROCESS";
constexpr std::chrono::seconds kOwnProcessLimit{600};

// Whether the process ended with success before the limit; it is ended when it did not.
bool EndedWell(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + kOwnProcessLimit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "the case's own process did not end in time";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ComponentExaminationTest : public PluginLibraryTest {
 protected:
  void SetUp() override {
    PluginLibraryTest::SetUp();
    // Before anything looks at the components: they are read once per process. No VST
    // folder is searched (the scan says so with fnfErr).
    lv2Path_ = std::make_unique<zarin_test::ScopedEnv>("LV2_PATH", ZARIN_TEST_LV2_UNSAFE);
    vstSystemPath_ = std::make_unique<zarin_test::ScopedEnv>("VST_PATH", "");
  }
  void TearDown() override {
    vstSystemPath_.reset();
    lv2Path_.reset();
    PluginLibraryTest::TearDown();
  }
  // The components are read once a process, from LV2_PATH as it is then, and another case of
  // the program may have read them before: a case runs again in a process of its own, which
  // it passes or fails. True here, false in that process.
  static bool RanInAProcessOfItsOwn() {
    if (std::getenv(kOwnProcessMark)) return false;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    zarin_test::ScopedEnv mark(kOwnProcessMark, "1");
    std::string program = "/proc/self/exe";
    char* argv[] = {program.data(), filter.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
      ADD_FAILURE() << "the case's own process did not start";
      return true;
    }
    EXPECT_TRUE(EndedWell(pid)) << "the case failed in its own process (its output is above)";
    return true;
  }
  static int32_t FindIdentity(const std::string& identity) {
    for (int32_t i = 0; i < CountPlugins(); ++i)
      if (identity == PluginInfoAt(i)->identity) return i;
    return -1;
  }
  void ScanAndWait() {
    ASSERT_EQ(fnfErr, ScanAllPlugins(false));
    ASSERT_TRUE(WaitForPluginExaminations(kExaminationWait));
  }
  // The records of the information file as the program reads them.
  std::vector<PluginCacheRecord> Records() {
    OSErr err = noErr;
    Handle cache = OpenPluginInfoFile(false, &err);
    std::vector<PluginCacheRecord> records;
    ForEachCachedRecord(cache, [](const PluginCacheRecord& r, void* to) {
      static_cast<std::vector<PluginCacheRecord>*>(to)->push_back(r);
    }, &records);
    if (cache) DisposeHandle(cache);
    return records;
  }

 private:
  std::unique_ptr<zarin_test::ScopedEnv> lv2Path_;
  std::unique_ptr<zarin_test::ScopedEnv> vstSystemPath_;
};

struct UnsafeCase {
  const char* identity;
  OSErr failure;
  const char* message;  // part of the reason
};

const UnsafeCase kUnsafeCases[] = {
    {"http://zarin.invalid/lv2/unsafe/crash", kProbeCrashedErr, "crashed"},
    {"http://zarin.invalid/lv2/unsafe/hang", kProbeTimedOutErr, "did not answer in time"},
    {"http://zarin.invalid/lv2/missing", kProbeRefusedErr, "zarin_lv2_missing.so is missing"},
    {"http://zarin.invalid/lv2/unsafe/crash-run", kProbeCrashedErr, "while it processed sound"},
    {"http://zarin.invalid/lv2/unsafe/hang-run", kProbeTimedOutErr, "while it processed sound"},
};

void ExpectUnsafeRefused(const char* when) {
  for (const UnsafeCase& c : kUnsafeCases) {
    SCOPED_TRACE(std::string(when) + ": " + c.identity);
    int32_t index = -1;
    for (int32_t i = 0; i < CountPlugins(); ++i)
      if (std::string(c.identity) == PluginInfoAt(i)->identity) index = i;
    PluginLibraryTest::ExpectFailedAndRefused(index, c.failure, c.message);
  }
}

TEST_F(ComponentExaminationTest, UnsafeComponentsAreListedAsFailedRefusedAndRemembered) {
  if (RanInAProcessOfItsOwn()) return;
  ScanAndWait();
  ExpectUnsafeRefused("examined");
  int32_t steady = FindIdentity(std::string(kUnsafe) + "steady");
  ASSERT_GE(steady, 0);
  EXPECT_EQ(noErr, PluginInfoAt(steady)->failure) << PluginInfoAt(steady)->message;
  EXPECT_NE(0, PluginInfoAt(steady)->entryFlags & kPluginEntryUsable);
  uint32_t head = 0;
  ASSERT_EQ(noErr, LoadPlugin(steady, 44100.0, 0, &head, kQuiet));
  EXPECT_NE(0u, head);
  ReleaseChainPlugins(head);

  // The next run: the answers come from the information file, nothing is examined again.
  int32_t count = CountPlugins();
  ResetPluginTable();
  ASSERT_EQ(fnfErr, ScanAllPlugins(false));
  EXPECT_EQ(count, CountPlugins());
  for (int32_t i = 0; i < CountPlugins(); ++i)
    EXPECT_NE(kPluginBeingExaminedErr, PluginInfoAt(i)->failure) << PluginInfoAt(i)->identity;
  ExpectUnsafeRefused("remembered");
  EXPECT_EQ(noErr, PluginInfoAt(FindIdentity(std::string(kUnsafe) + "steady"))->failure);
}

// Twenty plug-ins whose names share their first 31 characters and more keep twenty records; a
// record an earlier version kept under that name is taken over by one of them, not shared.
TEST_F(ComponentExaminationTest, PluginsSharingALongNameBeginningKeepARecordEach) {
  if (RanInAProcessOfItsOwn()) return;
  const std::string key = "Zarin Tests: Gain with a very l";  // the first 31 characters
  std::string classic(8 + 128, '\0');
  auto* bytes = reinterpret_cast<uint8_t*>(classic.data());
  WriteU32BE(bytes, 1);
  WriteU32BE(bytes + 4, 128);
  bytes[8 + kCacheName] = uint8_t(key.size());
  std::memcpy(bytes + 8 + kCacheName + 1, key.data(), key.size());
  WriteU32BE(bytes + 8 + kCacheUniqueId, 1);  // it was loaded: its counts are taken over
  WriteU32BE(bytes + 8 + kCacheLoadCount, 5);
  ASSERT_TRUE(zarin_test::WriteWholeFile(InfoFilePath(), classic));

  ScanAndWait();
  std::vector<std::string> identities;
  uint32_t loads = 0;
  for (const PluginCacheRecord& r : Records()) {
    std::string identity = CacheRecordIdentity(r);
    if (identity.find(std::string(kUnsafe) + "long-") != 0) continue;
    identities.push_back(identity);
    loads += CacheRecordU32(r, kCacheLoadCount);
  }
  std::sort(identities.begin(), identities.end());
  ASSERT_EQ(20u, identities.size());
  EXPECT_EQ(identities.end(), std::adjacent_find(identities.begin(), identities.end()));
  EXPECT_EQ(5u, loads);  // the earlier record went to one of them
  EXPECT_EQ(2u, ReadU32BE(zarin_test::ReadWholeFile(InfoFilePath()).data()));
  for (int32_t n = 0; n < 20; ++n) {
    char identity[80];
    std::snprintf(identity, sizeof identity, "%slong-%02d", kUnsafe, int(n));
    int32_t index = FindIdentity(identity);
    ASSERT_GE(index, 0) << identity;
    EXPECT_EQ(noErr, PluginInfoAt(index)->failure) << identity;
  }
}

// The plug-in menus grouped by category: each LV2 plug-in goes into the submenu of the category
// its class names (a reverb, a compressor, a delay, an equaliser: Debian's dragonfly-reverb-lv2
// and zam-plugins), each VST into that of the category its examination told, not all into one
// list.
class ComponentCategoryTest : public ComponentExaminationTest {
 protected:
  void SetUp() override {
    ComponentExaminationTest::SetUp();
    for (const char* bundle : kBundles) {
      std::string from = std::string("/usr/lib/lv2/") + bundle;
      if (access(from.c_str(), R_OK) != 0) missing_ = from;
      std::string to = folder_.path() + "/" + bundle;
      if (symlink(from.c_str(), to.c_str()) != 0) missing_ = to;
    }
    lv2Path_.reset();  // the folder the examination case named goes first: its value is put back
    lv2Path_ = std::make_unique<zarin_test::ScopedEnv>("LV2_PATH", folder_.path());
    for (const char* vst : kVsts) {
      std::string from = std::string("/usr/lib/vst/") + vst;
      if (access(from.c_str(), R_OK) != 0) missing_ = from;
      std::string to = vstFolder_.path() + "/" + vst;
      if (symlink(from.c_str(), to.c_str()) != 0) missing_ = to;
    }
    vstPath_ = std::make_unique<zarin_test::ScopedEnv>("VST_PATH", vstFolder_.path());
  }
  void TearDown() override {
    vstPath_.reset();
    lv2Path_.reset();
    ComponentExaminationTest::TearDown();
  }
  static constexpr const char* kBundles[] = {"DragonflyRoomReverb.lv2", "ZamComp.lv2", "ZamDelay.lv2",
                                             "ZamEQ2.lv2"};
  // A VST synthesiser and a VST effect (Debian's dpf-plugins-vst), each saying its category.
  static constexpr const char* kVsts[] = {"Nekobi-vst.so", "MVerb-vst.so"};
  std::string missing_;

 private:
  zarin_test::TempFolder folder_, vstFolder_;
  std::unique_ptr<zarin_test::ScopedEnv> lv2Path_, vstPath_;
};

std::string MenuItemString(MenuRef menu, MenuItemIndex item) {
  Str255 text = {};
  GetMenuItemText(menu, item, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

TEST_F(ComponentCategoryTest, TheMenuByCategoryHasASubmenuPerCategory) {
  if (!missing_.empty()) GTEST_SKIP() << missing_ << " is not installed";
  if (RanInAProcessOfItsOwn()) return;
  ASSERT_EQ(noErr, ScanAllPlugins(false));
  ASSERT_TRUE(WaitForPluginExaminations(kExaminationWait));
  RebuildChooserOrder(0);
  gChooserSettings.viewMode = kGroupByCategory;
  Handle rack = NewHandleClear(kPluginRecordBytes);
  MenuRef menu = BuildInsertMenu(rack, 0, kPluginClassAll);
  ASSERT_NE(nullptr, menu);
  // Each submenu below the separator, by its title, with the plug-ins it holds.
  std::map<std::string, std::string> groups;
  std::vector<std::string> loose;
  for (MenuItemIndex item = kInsertFirstPluginItem; item <= CountMenuItems(menu); ++item) {
    MenuRef sub = nullptr;
    if (GetMenuItemHierarchicalMenu(menu, item, &sub) != noErr || sub == nullptr) {
      loose.push_back(MenuItemString(menu, item));
      continue;
    }
    std::string& members = groups[MenuItemString(menu, item)];
    for (MenuItemIndex n = 1; n <= CountMenuItems(sub); ++n) members += MenuItemString(sub, n) + "; ";
  }
  DisposeInsertMenu(menu);
  DisposeHandle(rack);
  EXPECT_TRUE(loose.empty()) << "outside any submenu: " << loose.front();
  const std::pair<const char*, const char*> expected[] = {
      {"Reverbs", "Room"},       {"Dynamics", "ZamComp"}, {"Delays", "ZamDelay"},
      {"Filters and EQ", "ZamEQ2"}, {"Synths", "Nekobi"},  {"Effects", "MVerb"}};
  for (const auto& [category, plugin] : expected) {
    ASSERT_TRUE(groups.count(category)) << "no submenu " << category;
    EXPECT_NE(std::string::npos, groups[category].find(plugin)) << category << " holds " << groups[category];
  }
}

// A case whose own LV2 and VST folders, named by LV2_PATH and VST_PATH, hold links to the
// installed plug-ins it names (missing_: the last of them not installed).
class LinkedPluginsTest : public ComponentExaminationTest {
 protected:
  // The LV2 bundles (".lv2") and VST files the case links into its folders.
  virtual std::vector<std::string> Installed() const = 0;
  void SetUp() override {
    ComponentExaminationTest::SetUp();
    for (const std::string& from : Installed()) {
      const bool lv2 = from.size() > 4 && from.compare(from.size() - 4, 4, ".lv2") == 0;
      const std::string to = (lv2 ? lv2Folder_ : vstFolder_).path() + "/" + std::filesystem::path(from).filename().string();
      if (access(from.c_str(), R_OK) != 0 || symlink(from.c_str(), to.c_str()) != 0) missing_ = from;
    }
    lv2Path_.reset();  // the folder the examination case named goes first: its value is put back
    lv2Path_ = std::make_unique<zarin_test::ScopedEnv>("LV2_PATH", lv2Folder_.path());
    vstPath_ = std::make_unique<zarin_test::ScopedEnv>("VST_PATH", vstFolder_.path());
  }
  void TearDown() override {
    vstPath_.reset();
    lv2Path_.reset();
    ComponentExaminationTest::TearDown();
  }
  std::string missing_;

 private:
  zarin_test::TempFolder lv2Folder_, vstFolder_;
  std::unique_ptr<zarin_test::ScopedEnv> lv2Path_, vstPath_;
};

// Names as a user sees them: swh-lv2's u-law compressor names itself with a Greek mu (UTF-8),
// shown in Mac Roman with the micro sign; Debian's Kars-vst.so (dpf-plugins-vst) shows the
// maker it names itself, not "Kars" split from its file's name. The table and the information
// file keep each name as it was: their records are found by it.
class PluginNameShownTest : public LinkedPluginsTest {
 protected:
  std::vector<std::string> Installed() const override {
    return {"/usr/lib/lv2/u_law-swh.lv2", "/usr/lib/vst/Kars-vst.so"};
  }
  static std::string Cell(int32_t index, int32_t column) {
    Str255 text = {};
    GetChooserCellText(index, column, text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
  }
  static int32_t FindNamed(const std::string& end) {
    for (int32_t i = 0; i < CountPlugins(); ++i) {
      const std::string name = EntryName(PluginInfoAt(i));
      if (name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0) return i;
    }
    return -1;
  }
};

TEST_F(PluginNameShownTest, NamesAreShownInMacRomanAndWithThePluginsOwnMaker) {
  if (!missing_.empty()) GTEST_SKIP() << missing_ << " is not installed (swh-lv2, dpf-plugins-vst)";
  if (RanInAProcessOfItsOwn()) return;
  ASSERT_EQ(noErr, ScanAllPlugins(false));
  ASSERT_TRUE(WaitForPluginExaminations(kExaminationWait));
  RebuildChooserOrder(0);

  const std::string utf8Mu = "\xCE\xBC-Law Compressor", romanMu = "\xB5-Law Compressor";
  const int32_t ulaw = FindNamed(utf8Mu);
  ASSERT_GE(ulaw, 0) << "the table keeps the name as the plug-in gives it";
  EXPECT_EQ("Steve Harris", Cell(ulaw, kChooserColumnVendor));
  EXPECT_EQ(romanMu, Cell(ulaw, kChooserColumnProduct));
  Handle rack = NewHandleClear(kPluginRecordBytes);
  gChooserSettings.viewMode = 0;
  MenuRef menu = BuildInsertMenu(rack, 0, kPluginClassAll);
  ASSERT_NE(nullptr, menu);
  std::vector<std::string> items;
  for (MenuItemIndex item = kInsertFirstPluginItem; item <= CountMenuItems(menu); ++item)
    items.push_back(MenuItemString(menu, item));
  DisposeInsertMenu(menu);
  DisposeHandle(rack);
  EXPECT_NE(items.end(), std::find(items.begin(), items.end(), "Steve Harris: " + romanMu + "..."))
      << "the insert menu shows the Mac Roman name";
  PluginInstance instance;  // a strip's or an editor window's name for an instance of it
  instance.tableIndex = uint32_t(ulaw);
  uint8_t shown[256] = {};
  GetPluginInstanceName(&instance, shown);
  EXPECT_EQ("Steve Harris: " + romanMu, std::string(reinterpret_cast<const char*>(shown + 1), shown[0]));

  const int32_t kars = FindNamed("Kars-vst");
  ASSERT_GE(kars, 0) << "the file's name stays the name's end";
  const PluginInfo* entry = PluginInfoAt(kars);
  EXPECT_EQ("falkTX", Cell(kars, kChooserColumnVendor)) << EntryName(entry);
  EXPECT_EQ("Kars", Cell(kars, kChooserColumnProduct)) << "the name the plug-in gives, not its file's";

  // The information file's records are found by the names without their makers, as before.
  std::vector<std::string> keys;
  for (const PluginCacheRecord& r : Records()) {
    const uint8_t* key = CacheRecordText(r, kCacheName);
    keys.emplace_back(reinterpret_cast<const char*>(key + 1), key[0]);
  }
  EXPECT_NE(keys.end(), std::find(keys.begin(), keys.end(), "Kars-vst"));
  EXPECT_NE(keys.end(), std::find_if(keys.begin(), keys.end(), [&](const std::string& k) {
              return k.find("\xCE\xBC-Law") != std::string::npos;
            })) << "the u-law compressor's record keeps its UTF-8 key";
}

// One package's LV2 and VST of a plug-in (Debian's dragonfly-reverb-lv2 and -vst) name
// themselves alike: the insert menu tells the two apart by their kinds after the name, each
// item still choosing its own plug-in, while a plug-in whose name no other shares (zam-plugins'
// ZamComp) shows its name alone.
class PluginMenuNameTest : public LinkedPluginsTest {
 protected:
  std::vector<std::string> Installed() const override {
    return {"/usr/lib/lv2/DragonflyRoomReverb.lv2", "/usr/lib/lv2/ZamComp.lv2",
            "/usr/lib/lxvst/DragonflyRoomReverb-vst.so"};
  }
};

TEST_F(PluginMenuNameTest, PluginsOfOneNameShowTheirKinds) {
  if (!missing_.empty()) GTEST_SKIP() << missing_ << " is not installed (dragonfly-reverb-lv2, -vst, zam-plugins)";
  if (RanInAProcessOfItsOwn()) return;
  ASSERT_EQ(noErr, ScanAllPlugins(false));
  ASSERT_TRUE(WaitForPluginExaminations(kExaminationWait));
  RebuildChooserOrder(0);
  Handle rack = NewHandleClear(kPluginRecordBytes);
  gChooserSettings.viewMode = kGroupFlat;
  MenuRef menu = BuildInsertMenu(rack, 0, kPluginClassAll);
  ASSERT_NE(nullptr, menu);
  std::map<std::string, int32_t> reverbs;  // the items naming the reverb, with their plug-ins
  std::string zamComp, all;
  for (MenuItemIndex item = kInsertFirstPluginItem; item <= CountMenuItems(menu); ++item) {
    const std::string text = MenuItemString(menu, item);
    all += text + "; ";
    URefCon index = 0;
    GetMenuItemRefCon(menu, item, &index);
    if (text.find("Dragonfly Room Reverb") != std::string::npos) reverbs[text] = int32_t(index);
    if (text.find("ZamComp") != std::string::npos) zamComp = text;
  }
  DisposeInsertMenu(menu);
  DisposeHandle(rack);
  ASSERT_EQ(2u, reverbs.size()) << "two items that read alike: " << all;
  for (const auto& [text, index] : reverbs) {
    const PluginInfo* entry = PluginInfoAt(index);
    ASSERT_NE(nullptr, entry) << text;
    const bool lv2 = IsAudioUnitKind(entry->kind);
    const std::string kind = lv2 ? " (LV2 effect)..." : " (VST)...";
    EXPECT_TRUE(text.size() > kind.size() && text.compare(text.size() - kind.size(), kind.size(), kind) == 0)
        << text << " chooses the " << (lv2 ? "LV2" : "VST");
  }
  EXPECT_EQ(std::string::npos, zamComp.find('(')) << zamComp << " shares its name with none";
  EXPECT_NE("", zamComp) << all;
}

// A rescan reads the components again from LV2_PATH as it is then, however the process read
// them before: a bundle linked into the folder since is listed, examined and opens; one taken
// out is no longer usable, and usable again once it is put back; the one examined before is
// not examined again; nothing installed elsewhere comes in. Debian's swh-lv2 (its amplifier, then its decay).
class ComponentRescanTest : public ComponentExaminationTest {
 protected:
  void SetUp() override {
    ComponentExaminationTest::SetUp();
    for (const char* bundle : {kAmp, kDecay})
      if (access((std::string("/usr/lib/lv2/") + bundle).c_str(), R_OK) != 0) missing_ = bundle;
    lv2Path_ = std::make_unique<zarin_test::ScopedEnv>("LV2_PATH", folder_.path());
  }
  void TearDown() override {
    lv2Path_.reset();
    ComponentExaminationTest::TearDown();
  }
  void Link(const char* bundle) {
    ASSERT_EQ(0, symlink((std::string("/usr/lib/lv2/") + bundle).c_str(), folder_.File(bundle).c_str()));
  }
  static constexpr const char* kAmp = "amp-swh.lv2";
  static constexpr const char* kDecay = "decay-swh.lv2";
  static constexpr const char* kAmpUri = "http://plugin.org.uk/swh-plugins/amp";
  static constexpr const char* kDecayUri = "http://plugin.org.uk/swh-plugins/decay";
  std::string missing_;
  zarin_test::TempFolder folder_;

 private:
  std::unique_ptr<zarin_test::ScopedEnv> lv2Path_;
};

TEST_F(ComponentRescanTest, ARescanListsTheBundlesAddedSinceDropsThoseGoneAndTakesBackThosePutBack) {
  if (!missing_.empty()) GTEST_SKIP() << missing_ << " is not installed (swh-lv2)";
  Link(kAmp);
  ScanAndWait();  // the components may have been read in this process before, from elsewhere
  const int32_t amp = FindIdentity(kAmpUri);
  ASSERT_GE(amp, 0);
  EXPECT_EQ(noErr, PluginInfoAt(amp)->failure) << PluginInfoAt(amp)->message;
  EXPECT_EQ(-1, FindIdentity(kDecayUri));
  ASSERT_EQ(1, CountPlugins()) << "only the folder's plug-in is listed";
  uint32_t head = 0;
  ASSERT_EQ(noErr, LoadPlugin(amp, 44100.0, 0, &head, kQuiet)) << "the program's LV2 world is read now";
  ReleaseChainPlugins(head);

  Link(kDecay);
  ASSERT_EQ(0, unlink(folder_.File(kAmp).c_str()));
  ASSERT_EQ(fnfErr, ScanAllPlugins(false));
  EXPECT_EQ(1, CountPendingPluginExaminations()) << "only the new plug-in is examined";
  ASSERT_TRUE(WaitForPluginExaminations(kExaminationWait));
  ASSERT_EQ(2, CountPlugins()) << "the rescan adds the new one to the table, which keeps its rows";
  const int32_t decay = FindIdentity(kDecayUri);
  ASSERT_GE(decay, 0) << "the bundle linked in since is listed";
  EXPECT_EQ(noErr, PluginInfoAt(decay)->failure) << PluginInfoAt(decay)->message;
  EXPECT_TRUE(PluginInfoAt(decay)->entryFlags & kPluginEntryUsable);
  head = 0;
  EXPECT_EQ(noErr, LoadPlugin(decay, 44100.0, 0, &head, kQuiet)) << "the new plug-in opens";
  EXPECT_EQ(1, CountChainPlugins(head));
  ReleaseChainPlugins(head);
  EXPECT_EQ(amp, FindIdentity(kAmpUri));
  EXPECT_FALSE(PluginInfoAt(amp)->entryFlags & kPluginEntryUsable) << "the bundle taken out is gone";
  EXPECT_NE(noErr, PluginInfoAt(amp)->failure);
  head = 0;
  EXPECT_NE(noErr, LoadPlugin(amp, 44100.0, 0, &head, kQuiet));
  EXPECT_EQ(0, CountChainPlugins(head));

  // Put back (the package installed again), the same bundle is usable again in its own row:
  // its code is the one examined, so its answer is taken without another examination.
  Link(kAmp);
  ASSERT_EQ(fnfErr, ScanAllPlugins(false));
  EXPECT_EQ(0, CountPendingPluginExaminations()) << "the unchanged plug-in is not examined again";
  ASSERT_EQ(2, CountPlugins());
  EXPECT_EQ(amp, FindIdentity(kAmpUri));
  EXPECT_EQ(noErr, PluginInfoAt(amp)->failure) << PluginInfoAt(amp)->message;
  EXPECT_TRUE(PluginInfoAt(amp)->entryFlags & kPluginEntryUsable) << "the bundle put back is usable";
  head = 0;
  EXPECT_EQ(noErr, LoadPlugin(amp, 44100.0, 0, &head, kQuiet)) << "the plug-in put back opens";
  EXPECT_EQ(1, CountChainPlugins(head));
  ReleaseChainPlugins(head);
}

// A folder that holds an instrument and no effect (Debian's avldrums.lv2, from x42-plugins)
// lists its plug-ins as instruments: the older component types are looked for only where no
// newer kind at all is installed.
TEST_F(ComponentRescanTest, AFolderOfInstrumentsAloneListsThemAsInstruments) {
  constexpr const char* kDrums = "avldrums.lv2";
  if (access((std::string("/usr/lib/lv2/") + kDrums).c_str(), R_OK) != 0)
    GTEST_SKIP() << kDrums << " is not installed (x42-plugins)";
  Link(kDrums);
  ScanAndWait();
  ASSERT_GT(CountPlugins(), 0) << "the folder's instruments are listed";
  for (int32_t i = 0; i < CountPlugins(); ++i) {
    const std::string identity = PluginInfoAt(i)->identity;
    EXPECT_EQ(0u, identity.rfind("http://gareus.org/oss/lv2/avldrums#", 0)) << identity << " is not the folder's";
    EXPECT_EQ(kPluginKindAuMusic, PluginInfoAt(i)->kind) << identity;
  }
}

}  // namespace
