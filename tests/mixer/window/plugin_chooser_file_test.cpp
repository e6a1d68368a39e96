// The chooser's Show File: the folder the desktop's file viewer is asked to open for a plug-in,
// for a component's bundle folder, a shared object, a path that ends in a slash, an entry that
// only knows its code file, and one that names no file. The chooser's Rescan Plug-ins keeps the
// plug-ins the table holds where they are.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mixer/window/plugin_chooser.h"
#include "plugins/library/plugin_chooser_order.h"
#include "plugins/library/plugin_table.h"
#include "mixer/window/plugin_placing.h"

namespace {

struct FolderCase {
  const char* path;
  const char* codePath;
  const char* folder;
};

TEST(PluginChooserFile, ShowFileOpensTheFolderThatHoldsThePluginsFile) {
  const FolderCase cases[] = {
      {"/usr/lib/lv2/gain.lv2", "/usr/lib/lv2/gain.lv2/gain.so", "/usr/lib/lv2"},
      {"/home/u/.vst/Delay.so", "", "/home/u/.vst"},
      {"/opt/lv2/eq.lv2/", "", "/opt/lv2"},
      {"", "/srv/plug/code.so", "/srv/plug"},
      {"/top.so", "", "/"},
      {"", "", ""},
      {"relative.so", "", ""},
  };
  for (const FolderCase& c : cases) {
    PluginInfo entry;
    std::strncpy(entry.path, c.path, sizeof entry.path - 1);
    std::strncpy(entry.codePath, c.codePath, sizeof entry.codePath - 1);
    EXPECT_EQ(c.folder, GetPluginFileFolder(&entry)) << "path \"" << c.path << "\" code \"" << c.codePath << "\"";
  }
  EXPECT_EQ("", GetPluginFileFolder(nullptr));
}

// A rescan with no plug-in folder finds nothing new: the entries the table holds keep their
// indexes (plug-ins in use name them) and the chooser's order lists them all again.
TEST(PluginChooserFile, RescanKeepsTheTablesEntriesWhereTheyAre) {
  char folder[] = "/tmp/zarin-rescan-XXXXXX";
  ASSERT_TRUE(mkdtemp(folder));
  const char* oldHome = std::getenv("HOME");
  const std::string keptHome = oldHome ? oldHome : "";
  setenv("HOME", folder, 1);
  setenv("VST_PATH", "", 1);
  ResetPluginTable();
  const char* names[] = {"Delay", "Reverb"};
  for (const char* name : names) {
    PluginInfo entry;
    entry.kind = kPluginKindVstBundle;
    entry.entryFlags = kPluginEntryUsable;
    entry.name[0] = uint8_t(std::strlen(name));
    std::memcpy(entry.name + 1, name, entry.name[0]);
    std::snprintf(entry.path, sizeof entry.path, "%s/%s.so", folder, name);
    AppendPluginInfo(entry);
  }
  EXPECT_EQ(noErr, PlacePluginInTarget(kPlaceRescan, -1, false));
  ASSERT_EQ(2, CountPlugins());
  for (int32_t i = 0; i < 2; ++i)
    EXPECT_EQ(0, std::memcmp(PluginInfoAt(i)->name + 1, names[i], std::strlen(names[i]))) << names[i];
  EXPECT_EQ(2, CountChooserOrder());
  ResetPluginTable();
  unsetenv("VST_PATH");
  if (oldHome) setenv("HOME", keptHome.c_str(), 1);
  std::system(("rm -rf '" + std::string(folder) + "'").c_str());
}

}  // namespace
