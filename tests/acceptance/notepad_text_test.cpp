// A song's notepad text as a user keeps it: a document whose notepad section holds RTF (put in
// with the song code, as another machine's program would have saved it), opened by the
// program and saved under a new name, holds the same bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "platform/files/file_locations.h"
#include "platform/memory/memory.h"
#include "song/documents/document_file.h"
#include "song/documents/document_open.h"
#include "song/documents/document_writer.h"
#include "song/model/song_database.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/saved_notes.h"

namespace acceptance {
namespace {

const std::string kSong = "/usr/share/planetblupi/music/music001.mid";

// RTF with every byte value from 1 to 255 in its text, escaped where RTF needs it, and a
// byte that is not text at the end: what the program keeps is the section, not its reading.
std::string NotepadBytes() {
  std::string rtf = "{\\rtf1\\mac\\ansicpg10000{\\fonttbl\\f0\\fswiss Helvetica;}\\f0\\fs24 Verse: ";
  for (int b = 1; b < 256; ++b) {
    if (b == '\\' || b == '{' || b == '}') rtf += '\\';
    rtf += char(b);
  }
  rtf += "\\par \\u8212 -}";
  rtf += '\0';
  return rtf;
}

// The notepad section of the document at path ("" when it has none, a message when it cannot
// be read); with put, that section is first replaced by put and the document saved.
std::string NotepadSection(const std::string& path, const std::string& put = "") {
  FSSpec document;
  PathToSpec(path, &document);
  std::string text;
  OSErr err = OpenSongFile(&document, 0, false);
  if (err != noErr) text = "not read: " + std::to_string(err);
  if (err == noErr) {
    if (!put.empty()) {
      Handle h = NewHandle(Size(put.size()));
      if (h) {
        BlockMoveData(put.data(), *h, Size(put.size()));
        SetDocumentSlot(kNotepadSlot, h);
        if (SaveSongDocument(&document, 0) != noErr) text = "not saved";
      }
    }
    Handle h = GetDocumentSlot(kNotepadSlot);
    if (h && *h && text.empty()) text.assign(reinterpret_cast<const char*>(*h), size_t(GetHandleSize(h)));
    CloseSongDocument();
  }
  ResetSongDatabase();
  return text;
}

bool TitleHolds(UserSession& session, const std::string& text) {
  return WaitUntil([&] { return session.x().WindowTitle().find(text) != std::string::npos; });
}

// Save As under name once the command line's MIDI file is open; its path ("" when none came).
// The file opens at the program's next idle pass after start-up, so a Save As typed as the
// screen settles may save the empty untitled song first (and the import that follows would
// make Quit ask about it): each further Save As shows by its notes whether it has opened.
std::string SaveImportAs(UserSession& session, const std::string& name) {
  for (int i = 1; i <= 5; ++i) {
    const std::string file = name + std::to_string(i);
    if (!session.NameInDialog("s", {"Control_L", "Shift_L"}, file)) return "";
    std::string path;
    if (!WaitUntil([&] { return !(path = FindBelow(session.home().path(), file + ".msd")).empty(); })) return "";
    if (!program_test::DocumentNotes(path).empty()) return path;
  }
  return "";
}

// Control-Q on a saved song: the program ends without a question.
void QuitSaved(UserSession& session) {
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("q", {"Control_L"});
  ASSERT_EQ(session.program().Wait(kStepWait), 0) << "still running, titled " << session.x().WindowTitle() << "\n"
                                                  << session.Errors();
}

TEST(NotepadText, ASongsNotepadTextSurvivesSaveAsByteForByte) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  if (access(kSong.c_str(), R_OK) != 0) GTEST_SKIP() << kSong << " is not installed";
  ASSERT_TRUE(session.StartProgram({kSong}));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  const std::string noted = SaveImportAs(session, "noted");
  ASSERT_FALSE(noted.empty()) << "the imported song was not saved\n" << session.Errors();
  ASSERT_NO_FATAL_FAILURE(QuitSaved(session));

  const std::string text = NotepadBytes();
  NotepadSection(noted, text);
  ASSERT_EQ(text, NotepadSection(noted)) << "the test could not put the notepad text in";

  // Opened from the command line (the window then bears its name) and saved under another.
  ASSERT_TRUE(session.StartProgram({noted}));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  const std::string name = noted.substr(noted.rfind('/') + 1);
  ASSERT_TRUE(TitleHolds(session, name)) << session.x().WindowTitle();
  ASSERT_TRUE(session.NameInDialog("s", {"Control_L", "Shift_L"}, "again"));
  ASSERT_TRUE(TitleHolds(session, "again.msd")) << session.x().WindowTitle();
  std::string again;
  ASSERT_TRUE(WaitUntil([&] { return !(again = FindBelow(session.home().path(), "again.msd")).empty(); }))
      << session.Errors();
  ASSERT_NO_FATAL_FAILURE(QuitSaved(session));
  EXPECT_EQ(text, NotepadSection(again)) << "the notepad text changed on its way through the program";
}

}  // namespace
}  // namespace acceptance
