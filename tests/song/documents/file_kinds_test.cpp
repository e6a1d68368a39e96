// File kinds by Finder type and, for untyped and text files, by extension; files that say
// neither, by their first bytes.
#include "song/documents/file_kinds.h"

#include <fstream>
#include <sstream>

#include "song/documents/document_file.h"
#include "tests/song/documents/document_fixture.h"

namespace doc_test {
namespace {

using FileKindTest = DocumentTest;

constexpr OSType kUntyped = 0xFFFFFFFF;  // leave the type to the file system (its extension)

// Each case writes a one-byte file and sets its Finder type unless the case is untyped. It then
// checks the kind and the type GetFileKind reports. A typed file keeps its own type, as "d.MID"
// with WXYZ shows, while type 0 lets the extension decide.
TEST_F(FileKindTest, KindsByTypeAndExtension) {
  struct Case {
    const char* name;
    OSType type;
    int16_t kind;
    OSType resultType;
  } cases[] = {
      {"a.MID", 0, kFileKindMidiFile, FourCC("Midi")},
      {"b.kar", 0, kFileKindMidiFile, FourCC("Midi")},
      {"c.bndl", FourCC("TEXT"), kFileKindBundle, FourCC("Mbun")},
      {"d.MID", FourCC("WXYZ"), kFileKindMidiFile, FourCC("WXYZ")},
      {"e.abcdef", FourCC("AIFF"), kFileKindAudioFile, FourCC("AIFF")},
      {"f.BYSQ", 0, kFileKindSongDocument, FourCC("BYSQ")},
      {"g.msd", FourCC("TEXT"), kFileKindSongDocument, FourCC("BYSQ")},
      {"h.wav", 0, kFileKindAudioFile, FourCC("WAVE")},
      {"i.caf", 0, kFileKindAudioFile, FourCC("AIFF")},
      {"j.txt", FourCC("TEXT"), kFileKindAudioFile, FourCC("TEXT")},
      {"k", FourCC("mRCd"), kFileKindPreset, FourCC("mRCd")},
      {"l", FourCC("MDAV"), kFileKindTrackAudio, FourCC("MDAV")},
      {"m", FourCC("mJBp"), kFileKindPlayList, FourCC("mJBp")},
      {"n", FourCC("MooV"), kFileKindMovie, FourCC("MooV")},
      {"o", FourCC("BSEQ"), kFileKindSongDocument, FourCC("BSEQ")},
      {"p.mid", kUntyped, kFileKindMidiFile, FourCC("Midi")},
      {"bell.oga", kUntyped, kFileKindAudioFile, FourCC("OggS")},
      {"tune.OGG", kUntyped, kFileKindAudioFile, FourCC("OggS")},
      {"q.xyz", 0, kFileKindMidiFile, FourCC("xyz ")},
      {"scene.mov", kUntyped, kFileKindMovie, FourCC("MooV")},
      {"scene.MP4", 0, kFileKindMovie, FourCC("MooV")},
      {"scene.mkv", 0, kFileKindMovie, FourCC("MooV")},
      {"scene.avi", FourCC("WAVE"), kFileKindAudioFile, FourCC("WAVE")},
  };
  for (const Case& c : cases) {
    WriteFile(c.name, "x");
    FSSpec fileSpec = FileSpecNamed(c.name);
    // An untyped case never calls FSpSetFInfo, so only the file system's view of the name remains.
    if (c.type != kUntyped) {
      FInfo info;
      info.fdType = c.type;
      ASSERT_EQ(noErr, FSpSetFInfo(&fileSpec, &info)) << c.name;
    }
    // Starting at 1 shows that GetFileKind writes the type, including 0 for files it cannot place.
    OSType type = 1;
    EXPECT_EQ(c.kind, GetFileKind(&fileSpec, &type)) << c.name;
    EXPECT_EQ(c.resultType, type) << c.name;
  }
}

// A path that does not open yields an empty string, which the size check in the next test reports.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Real files under names that say nothing (no extension, or one the program does not know)
// and without side files; what is none of the kinds keeps the answer the name gives.
TEST_F(FileKindTest, FilesThatNameNoTypeAreKnownByTheirFirstBytes) {
  // A document saved by the program supplies genuine document bytes for the first two cases.
  BuildSmallDocument();
  ASSERT_EQ(noErr, Save("doc.bysq"));
  const std::string document = ReadFile("doc.bysq");
  struct Case {
    const char* name;
    std::string bytes;
    int16_t kind;
    OSType type;
  } cases[] = {
      {"song", document, kFileKindSongDocument, kSongDocumentType},
      {"Song v1.2", document, kFileKindSongDocument, kSongDocumentType},
      {"tune", FileBytes("/usr/share/planetblupi/music/music001.mid"), kFileKindMidiFile, FourCC("Midi")},
      {"take.1", FileBytes("/usr/share/sounds/alsa/Front_Left.wav"), kFileKindAudioFile, FourCC("WAVE")},
      {"bell", FileBytes("/usr/share/sounds/freedesktop/stereo/bell.oga"), kFileKindAudioFile, FourCC("OggS")},
      {"clip", FileBytes(ZARIN_FUZZ_SEEDS "/audio_file_header/pluck_pcm8.aiff"), kFileKindAudioFile,
       FourCC("AIFF")},
      {"voice", FileBytes("/usr/lib/google-cloud-sdk/platform/gsutil/gslib/tests/test_data/test.mp3"),
       kFileKindAudioFile, FourCC("MPG3")},
      {"notes", "Hello, this is plain text and not a song.\n", kFileKindMidiFile, 0},
      {"notes.xyz", "Hello, this is plain text and not a song.\n", kFileKindMidiFile, FourCC("xyz ")},
      {"short", "MT", kFileKindMidiFile, 0},
  };
  for (const Case& c : cases) {
    // The sample files come from system folders. An empty one fails here with a message instead of
    // as a wrong kind.
    ASSERT_GE(c.bytes.size(), 2u) << c.name << ": the file it is made from is missing";
    WriteFile(c.name, c.bytes);
    FSSpec fileSpec = FileSpecNamed(c.name);
    OSType type = 1;
    EXPECT_EQ(c.kind, GetFileKind(&fileSpec, &type)) << c.name;
    EXPECT_EQ(c.type, type) << c.name;
  }
}

// The type pointer may be null. The missing file's error comes back as the result.
TEST_F(FileKindTest, MissingFileGivesTheFileManagersError) {
  FSSpec fileSpec = FileSpecNamed("absent.bysq");
  EXPECT_EQ(fnfErr, GetFileKind(&fileSpec, nullptr));
}

// Extensions are Pascal strings including the dot. ".MID" and ".KaR" match in any case, while
// ".midi" and the empty string do not.
TEST_F(FileKindTest, MidiExtensions) {
  const unsigned char mid[] = "\004.MID";
  const unsigned char kar[] = "\004.KaR";
  const unsigned char midi[] = "\005.midi";
  const unsigned char none[] = "";
  EXPECT_TRUE(IsMidiFileExtension(mid));
  EXPECT_TRUE(IsMidiFileExtension(kar));
  EXPECT_FALSE(IsMidiFileExtension(midi));
  EXPECT_FALSE(IsMidiFileExtension(none));
}

}  // namespace
}  // namespace doc_test
