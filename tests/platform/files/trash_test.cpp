// The desktop's trash: items moved there keep what the desktop needs to put them back (an info
// file with the escaped original path and the deletion date), take a free name when the trash
// already holds one of theirs, carry their sidecar along, and a failed move leaves nothing
// behind.
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/files/host_files.h"
#include "platform/files/trash.h"
#include "tests/platform/files/files_test_support.h"

using files_test::Exists;
using files_test::PStr;
using files_test::SpecOf;
using zarin_test::ReadWholeFile;
using zarin_test::ScopedEnv;
using zarin_test::SmallDisk;
using zarin_test::TempFolder;
using zarin_test::WriteWholeFile;

namespace {

// Turns the path into an FSRef first, so a missing path fails there with its own error and the
// trash is never touched. The moved item's path is stored only on success.
OSStatus Trash(const std::string& path, std::string* trashed = nullptr) {
  FSRef ref;
  if (OSErr err = FSPathMakeRef(path, &ref); err != noErr) return err;
  FSRef target;
  OSStatus err = FSMoveObjectToTrashSync(&ref, &target, 0);
  if (err == noErr && trashed) *trashed = RefToPath(&target);
  return err;
}

// Returns the names HostListFolder finds; the tests compare against lists of one name, so order
// plays no part.
std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  HostListFolder(folder, &names);
  return names;
}

TEST(TrashTest, FilesGoToTheHomeTrashWithWhereTheyCameFromAndAFreeName) {
  TempFolder tmp;
  // With XDG_DATA_HOME inside the temporary folder, the home trash is the Trash folder there, and
  // the test never reaches the user's own trash.
  ScopedEnv data("XDG_DATA_HOME", tmp.File("data"));
  const std::string trash = tmp.File("data/Trash");
  ASSERT_EQ(0, mkdir(tmp.File("one").c_str(), 0755));
  ASSERT_EQ(0, mkdir(tmp.File("two 2").c_str(), 0755));
  // The rows run in order. The second file has the same name as the first, so it takes
  // "Song.mp3.2", and the space in its folder's name is written as %20 in the recorded path.
  struct Case {
    std::string path;
    std::string trashedName;
    std::string recordedPath;
  } cases[] = {
      {tmp.File("one/Song.mp3"), "Song.mp3", tmp.File("one/Song.mp3")},
      {tmp.File("two 2/Song.mp3"), "Song.mp3.2", tmp.File("two%202/Song.mp3")},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteWholeFile(c.path, "sound of " + c.path));
    // Type and creator are set before the move, so the check below shows that they travel with the
    // file.
    FInfo info{};
    info.fdType = FourCC("MPG3");
    info.fdCreator = FourCC("TVOD");
    FSSpec original = SpecOf(c.path);
    ASSERT_EQ(noErr, FSpSetFInfo(&original, &info));
    std::string trashed;
    ASSERT_EQ(noErr, Trash(c.path, &trashed)) << c.path;
    EXPECT_FALSE(Exists(c.path));
    EXPECT_EQ(trashed, trash + "/files/" + c.trashedName);
    EXPECT_EQ(ReadWholeFile(trashed), "sound of " + c.path);
    FInfo moved{};
    FSSpec inTrash = SpecOf(trashed);
    ASSERT_EQ(noErr, FSpGetFInfo(&inTrash, &moved)) << "the Finder info goes along";
    EXPECT_EQ(moved.fdType, FourCC("MPG3"));
    const std::string record = ReadWholeFile(trash + "/info/" + c.trashedName + ".trashinfo");
    // The record must begin with the header, the escaped original path and the key for the date.
    EXPECT_EQ(record.rfind("[Trash Info]\nPath=" + c.recordedPath + "\nDeletionDate=", 0), 0u) << record;
    // The expected length is the template's length plus the path's. The sample timestamp in the
    // template fixes only the width of the date, not its value.
    EXPECT_EQ(record.size(), std::string("[Trash Info]\nPath=\nDeletionDate=2026-12-13T17:30:00\n").size() +
                                 c.recordedPath.size());
  }
}

TEST(TrashTest, AMoveThatCannotBeMadeLeavesNothingBehind) {
  TempFolder tmp;
  ScopedEnv data("XDG_DATA_HOME", tmp.File("data"));
  const std::string trash = tmp.File("data/Trash");
  ASSERT_TRUE(WriteWholeFile(tmp.File("kept.aif"), "x"));
  std::string trashed;
  // A first item is trashed so that the files and info folders exist and hold one entry each
  // before the failing moves.
  ASSERT_EQ(noErr, Trash(tmp.File("kept.aif"), &trashed));
  struct Case {
    std::string path;
    OSStatus result;
  } cases[] = {
      {tmp.File("missing.aif"), fnfErr},
      {trashed, badMovErr},  // already in the trash
  };
  // After each failed move both folders must still hold only that first item and its record, with
  // no half-made entry.
  for (const Case& c : cases) {
    EXPECT_EQ(Trash(c.path), c.result) << c.path;
    EXPECT_EQ(Listing(trash + "/files"), std::vector<std::string>{"kept.aif"});
    EXPECT_EQ(Listing(trash + "/info"), std::vector<std::string>{"kept.aif.trashinfo"});
  }
}

TEST(TrashTest, AnItemOnAnotherFileSystemGoesToThatFileSystemsTrash) {
  TempFolder tmp;
  ScopedEnv data("XDG_DATA_HOME", tmp.File("data"));
  // A 1 MiB file system of the test's own, mounted only if the host allows it.
  SmallDisk disk(1 << 20);
  if (!disk.mounted()) GTEST_SKIP() << "the host refuses a disk of the test's own";
  ASSERT_EQ(0, mkdir(disk.File("Band").c_str(), 0755));
  ASSERT_TRUE(WriteWholeFile(disk.File("Band/Take.ogg"), "take"));
  std::string trashed;
  ASSERT_EQ(noErr, Trash(disk.File("Band/Take.ogg"), &trashed));
  // That file system keeps its own trash at its top, named after the user's id.
  const std::string trash = disk.File(".Trash-" + std::to_string(getuid()));
  EXPECT_EQ(trashed, trash + "/files/Take.ogg");
  // There the recorded path is relative to the file system's top, not absolute.
  EXPECT_EQ(ReadWholeFile(trash + "/info/Take.ogg.trashinfo").rfind("[Trash Info]\nPath=Band/Take.ogg\n", 0), 0u);
  // The home trash gets nothing.
  EXPECT_FALSE(Exists(tmp.File("data/Trash/files/Take.ogg")));
}

}  // namespace
