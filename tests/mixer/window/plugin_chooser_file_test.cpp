// The chooser's Show File: the folder the desktop's file viewer is asked to open for a plug-in,
// for a component's bundle folder, a shared object, a path that ends in a slash, an entry that
// only knows its code file, and one that names no file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mixer/window/plugin_chooser.h"
#include "plugins/library/plugin_table.h"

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

}  // namespace
