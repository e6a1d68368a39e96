// A document's notepad text through Save As and Save: the section is kept byte for byte, every
// byte value included, whatever its text says.
#include <string>

#include "platform/memory/memory.h"
#include "song/documents/document_file.h"
#include "song/documents/document_open.h"
#include "song/model/song_database.h"
#include "tests/song/documents/document_fixture.h"

namespace doc_test {
namespace {

// RTF holding every byte value from 1 to 255 (escaped where RTF needs it), a zero byte at its
// end; and the bare 256 byte values with no RTF around them.
std::string RtfWithEveryByte() {
  std::string rtf = "{\\rtf1\\mac\\ansicpg10000{\\fonttbl\\f0\\fswiss Helvetica;}\\f0\\fs24 Verse: ";
  for (int b = 1; b < 256; ++b) {
    if (b == '\\' || b == '{' || b == '}') rtf += '\\';
    rtf += char(b);
  }
  return rtf + "\\par \\u8212 -}" + '\0';
}

std::string EveryByte() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += char(255 - b);
  return bytes;
}

void PutNotepad(const std::string& bytes) {
  Handle h = NewHandle(Size(bytes.size()));
  ASSERT_TRUE(h);
  BlockMoveData(bytes.data(), *h, Size(bytes.size()));
  SetDocumentSlot(kNotepadSlot, h);
}

std::string NotepadNow() {
  Handle h = GetDocumentSlot(kNotepadSlot);
  if (!h || !IsValidHandle(h)) return "(no notepad section)";
  return std::string(reinterpret_cast<const char*>(*h), size_t(GetHandleSize(h)));
}

TEST_F(DocumentTest, NotepadTextSurvivesSaveAsAndSaveByteForByte) {
  for (const std::string& text : {RtfWithEveryByte(), EveryByte(), std::string(1, '\0')}) {
    SCOPED_TRACE(text.size());
    BuildSmallDocument();
    PutNotepad(text);
    ASSERT_EQ(noErr, Save("first.bysq"));
    CloseSongDocument();
    ResetSongDatabase();

    // Opened, saved under a new name (Save As), opened from that name and saved in place.
    ASSERT_EQ(noErr, Open("first.bysq"));
    EXPECT_EQ(text, NotepadNow()) << "read back";
    ASSERT_EQ(noErr, Save("again.bysq"));
    CloseSongDocument();
    ResetSongDatabase();
    ASSERT_EQ(noErr, Open("again.bysq"));
    EXPECT_EQ(text, NotepadNow()) << "after Save As";
    ASSERT_EQ(noErr, Save("again.bysq"));
    CloseSongDocument();
    ResetSongDatabase();
    ASSERT_EQ(noErr, Open("again.bysq"));
    EXPECT_EQ(text, NotepadNow()) << "after Save";
    CloseSongDocument();
    ResetSongDatabase();
  }
}

}  // namespace
}  // namespace doc_test
