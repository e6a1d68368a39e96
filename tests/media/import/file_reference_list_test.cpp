// The song's media files as the file-references dialog lists them, the byte sizes it shows,
// and pointing a reference at a moved copy of its file (a file of another sample layout is
// refused and the reference kept).
#include <gtest/gtest.h>

#include <string>

#include "base/error_report_hooks.h"
#include "media/import/audio_import.h"
#include "media/import/file_reference_list.h"
#include "media/import/import_hooks.h"
#include "media/import/movie_references.h"
#include "platform/files/file_faults.h"
#include "platform/files/file_locations.h"
#include "platform/files/forks.h"
#include "platform/memory/byte_order.h"
#include "song/documents/document_file.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_database.h"
#include "tests/media/ogg_files.h"
#include "tests/test_support.h"

using namespace zarin_test;

namespace {

std::string Text(const Str255 s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

TEST(FileReferenceSizes, BytesKilobytesAndMegabytesWithOneDecimal) {
  const struct {
    uint64_t bytes;
    const char* want;
  } cases[] = {{0, "0"},           {1024, "1024"},      {1025, "1KB"},       {1048576, "1024KB"},
               {1048577, "1MB"},   {1572864, "1.5MB"},  {10590618, "10.1MB"}, {10590617, "10MB"}, {5000000000ull, "4768.3MB"}};
  for (const auto& c : cases) {
    Str255 s = {3, 'a', '=', ' '};
    AppendByteSize(c.bytes, s);
    EXPECT_EQ(std::string("a= ") + c.want, Text(s)) << c.bytes;
  }
}

class FileReferenceList : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSongDatabase();
    ASSERT_EQ(noErr, CreateInstrumentTable(0, kDeviceKindMidiPort));
    SetDocumentSlot(kReferencedFilesSlot, Handle());
    gMediaImportHooks = MediaImportHooks{};
    forks_ = CountOpenForks();
  }
  void TearDown() override {
    for (int32_t i = 0; i < CountMovieRefs(); ++i) FreeMovieRef(i);
    EXPECT_EQ(forks_, CountOpenForks());
  }
  std::string Make(const std::string& name, const std::string& format) {
    std::string path = folder_.File(name);
    EXPECT_TRUE(RunCommand("sox -n " + format + " '" + path + "' synth 0.3 sine 300-900"));
    return path;
  }
  OSErr Import(const std::string& path) {
    FSSpec spec = SpecFor(path);
    return ImportAudioFile(&spec, 0, false, false, true, 0, nullptr);
  }
  std::string ForkName(int32_t index) {
    FSSpec spec{};
    if (GetForkSpec(GetMovieRefFork(GetMovieRef(index)), &spec) != noErr) return "";
    return std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
  }
  TempFolder folder_;
  int forks_ = 0;
};

TEST_F(FileReferenceList, EveryFileOfTheSongIsListedAndARelinkFollowsAMovedCopy) {
  for (const char* name : {"one.aif", "two.aif", "three.aif"}) ASSERT_EQ(noErr, Import(Make(name, "-r 44100 -c 1 -b 16")));
  ASSERT_EQ(3, CountAllListedRefs());
  EXPECT_EQ(3, CountListedRefs(false));
  for (int32_t row = 0; row < 3; ++row) {
    Handle alias;
    EXPECT_EQ(row, GetListedRef(row, &alias));
    EXPECT_TRUE(alias);
  }
  EXPECT_EQ(-1, GetListedRef(3, nullptr));

  // A moved copy of the second file takes its place; the entry opens it and is marked changed.
  const std::string moved = folder_.File("moved-two.aif");
  ASSERT_TRUE(WriteWholeFile(moved, ReadWholeFile(folder_.File("two.aif"))));
  FSSpec spec = SpecFor(moved);
  ASSERT_EQ(noErr, RelinkAudioReference(1, &spec));
  EXPECT_EQ("moved-two.aif", ForkName(1));
  EXPECT_TRUE(GetMovieRefFlags(GetMovieRef(1)) & kMovieRefChanged);

  // A stereo file would be read with the mono file's frame size: refused, the copy kept.
  FSSpec stereo = SpecFor(Make("stereo.aif", "-r 44100 -c 2 -b 16"));
  const Handle before = GetMovieRefAlias(GetMovieRef(1));
  EXPECT_EQ(kRelinkFormatDiffers, RelinkAudioReference(1, &stereo));
  EXPECT_EQ(before, GetMovieRefAlias(GetMovieRef(1)));
  EXPECT_EQ("moved-two.aif", ForkName(1));
  EXPECT_EQ(paramErr, RelinkAudioReference(7, &spec));
}

}  // namespace
