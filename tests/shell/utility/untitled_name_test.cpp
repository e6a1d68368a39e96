// The default document name: the application's 'STR ' 129 when a resource file holds it,
// else the built-in "Untitled"; a damaged resource is not taken.
#include <gtest/gtest.h>

#include <string>

#include "platform/resources/resource_files.h"
#include "platform/resources/resource_manager.h"
#include "base/untitled_name.h"
#include "tests/test_support.h"

namespace {

// Reads a Pascal string: byte 0 is the length and that many characters follow it.
std::string Text(ConstStringPtr s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

TEST(UntitledName, TheResourceNamesNewDocumentsAndTheBuiltInNameStandsInForAMissingOrDamagedOne) {
  zarin_test::TempFolder folder;
  struct Case {
    const char* label;
    std::string data;
    std::string expected;
  } cases[] = {
      {"the resource", std::string("\x0aSans titre", 11), "Sans titre"},
      {"a length past the resource's end", std::string("\x20Short", 6), "Untitled"},
      {"an empty resource", std::string(), "Untitled"},
  };
  // With no resource file open the built-in name is returned.
  EXPECT_EQ("Untitled", Text(GetUntitledName())) << "no resource file";
  for (const Case& c : cases) {
    ResourceForkImage image;
    ResourceRecord record;
    record.type = FourCC("STR ");
    record.id = 129;
    record.data = c.data;
    image.resources.push_back(record);
    // Each case gets its own file, named from its index in cases; for example, the second case
    // writes "names1.rsrc".
    std::string path = folder.File(std::string("names") + std::to_string(&c - cases) + ".rsrc");
    ASSERT_EQ(noErr, WriteDataForkResourceFile(path, image));
    SInt16 refNum = -1;
    // While the file stays open its 'STR ' 129 is visible to GetUntitledName, and CloseResFile
    // below takes it away again.
    ASSERT_EQ(noErr, OpenResourceFileAtPath(path, 1, true, &refNum));
    EXPECT_EQ(c.expected, Text(GetUntitledName())) << c.label;
    CloseResFile(refNum);
  }
  EXPECT_EQ("Untitled", Text(GetUntitledName())) << "the file closed again";
}

}  // namespace
