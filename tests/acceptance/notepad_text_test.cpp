// A song's notepad text as a user keeps it: a document whose notepad section holds RTF (put in
// with the song code, as another machine's program would have saved it), opened by the
// program and saved under a new name, holds the same bytes; the notepad (Window > Notepad,
// where a first start draws the menu) shows that text, takes what the user types, and the
// song saved holds it and shows it again after a restart; its Select All and Copy leave the
// song unchanged; File > New empties it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>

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

// The command line's MIDI file saved by the program under name, then its notepad section
// filled with rtf by the song code (as another machine's program would have saved it); the
// program has quit.
void SaveSongWithNotepad(UserSession& session, const std::string& name, const std::string& rtf, std::string* path) {
  ASSERT_TRUE(session.StartProgram({kSong}));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  *path = SaveImportAs(session, name);
  ASSERT_FALSE(path->empty()) << "the imported song was not saved\n" << session.Errors();
  ASSERT_NO_FATAL_FAILURE(QuitSaved(session));
  NotepadSection(*path, rtf);
  ASSERT_EQ(rtf, NotepadSection(*path)) << "the test could not put the notepad text in";
}

// Window > Notepad: the menu's title and the item, where a first start draws them; the
// notepad's text area where a first start places the window.
constexpr int kWindowMenuX = 445, kNotepadItemX = 470, kNotepadItemY = 337;
constexpr int kPadLeft = 300, kPadTop = 160, kPadRight = 690, kPadBottom = 450;
// The first line of the notepad's text.
constexpr int kFirstLineBottom = 185;

size_t Count(const std::vector<uint32_t>& pixels, bool (*test)(uint32_t)) {
  size_t n = 0;
  for (uint32_t p : pixels) n += test(p) ? 1 : 0;
  return n;
}
size_t Share(const std::vector<uint32_t>& pixels, bool (*test)(uint32_t)) {
  size_t n = 0;
  for (uint32_t p : pixels) n += test(p) ? 1 : 0;
  return pixels.empty() ? 0 : n * 100 / pixels.size();
}
bool IsWhite(uint32_t p) { return (p & 0xF0F0F0) == 0xF0F0F0; }
bool IsDark(uint32_t p) { return ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60; }

std::vector<uint32_t> PadArea(UserSession& session, int bottom = kPadBottom) {
  return session.x().Grab(kPadLeft, kPadTop, kPadRight, bottom);
}

// Window > Notepad until the notepad shows (its white text area where it opens): a document
// may bring it open already, and the item hides a notepad that is in front.
bool ShowNotepad(UserSession& session) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!session.WaitUntilSettled()) return false;
    const std::vector<uint32_t> before = PadArea(session);
    if (Share(before, IsWhite) > 80) return true;
    session.x().Drag(kWindowMenuX, kMenuBarY, kNotepadItemX, kNotepadItemY);
    WaitUntil([&] { return Differing(PadArea(session), before) > 1000; });
  }
  return false;
}

// The text of RTF as a reader of the test's own makes it out (enough for ASCII text): groups
// of the font and colour tables and ignorable groups skipped, \par a line feed, other control
// words dropped, escaped characters kept.
std::string PlainText(const std::string& rtf) {
  std::string out;
  size_t k = 0;
  auto word = [&] {
    std::string w;
    while (k < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[k]))) w += rtf[k++];
    while (k < rtf.size() && (std::isdigit(static_cast<unsigned char>(rtf[k])) || rtf[k] == '-')) ++k;
    if (k < rtf.size() && rtf[k] == ' ') ++k;
    return w;
  };
  auto skipGroup = [&] {  // k just after the group's '{'
    for (int depth = 1; k < rtf.size() && depth > 0; ++k) {
      if (rtf[k] == '\\') ++k;
      else if (rtf[k] == '{') ++depth;
      else if (rtf[k] == '}') --depth;
    }
  };
  while (k < rtf.size()) {
    char c = rtf[k++];
    if (c == '{') {
      auto opens = [&](const std::string& w) { return rtf.compare(k, w.size(), w) == 0; };
      if (opens("\\fonttbl") || opens("\\colortbl") || opens("\\*")) skipGroup();
      continue;
    }
    if (c == '}') continue;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (k < rtf.size() && !std::isalpha(static_cast<unsigned char>(rtf[k]))) {
      out += rtf[k++];
      continue;
    }
    if (word() == "par") out += '\n';
  }
  return out;
}

TEST(NotepadText, TheNotepadShowsTheSongsTextAndWhatIsTypedIsSavedWithIt) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  if (access(kSong.c_str(), R_OK) != 0) GTEST_SKIP() << kSong << " is not installed";
  std::string noted;
  ASSERT_NO_FATAL_FAILURE(SaveSongWithNotepad(
      session, "pad", "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}\\f0\\fs24 Verse: {\\b one}}", &noted));

  // The song's text shows in the notepad; a click below it puts the caret at its end, and
  // what is typed there is in the song once it is saved.
  ASSERT_TRUE(session.StartProgram({noted}));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  ASSERT_TRUE(TitleHolds(session, "pad")) << session.x().WindowTitle();
  ASSERT_TRUE(ShowNotepad(session)) << "Window > Notepad showed no notepad\n" << session.Errors();
  EXPECT_GT(Count(PadArea(session, kFirstLineBottom), IsDark), 40u) << "the song's notepad text is not shown";
  session.x().Click(kPadRight - 10, kPadBottom - 10);
  session.Type(" and two");
  session.Key("Return");
  session.Type("chorus");
  // Edit > Select All and Copy, the caret put at the end again, Paste: the text twice.
  session.Key("a", {"Control_L"});
  session.Key("c", {"Control_L"});
  session.x().Click(kPadRight - 10, kPadBottom - 10);
  session.Key("v", {"Control_L"});
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::vector<uint32_t> typed = PadArea(session);
  session.Key("s", {"Control_L"});
  std::string saved;
  const std::string text = "Verse: one and two\nchorus";
  EXPECT_TRUE(WaitUntil([&] { return PlainText(saved = NotepadSection(noted)) == text + text; }))
      << "saved: " << saved << "\n" << session.Errors();
  ASSERT_NO_FATAL_FAILURE(QuitSaved(session));

  // After a restart the notepad shows the same text again.
  ASSERT_TRUE(session.StartProgram({noted}));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  ASSERT_TRUE(ShowNotepad(session)) << session.Errors();
  EXPECT_LT(Differing(PadArea(session), typed), 200u) << "the notepad does not show the saved text";

  // Select All and Copy in the notepad change nothing: the song quits without a question.
  session.Key("a", {"Control_L"});
  session.Key("c", {"Control_L"});
  ASSERT_NO_FATAL_FAILURE(QuitSaved(session)) << "Select All and Copy marked the song changed";
  ASSERT_TRUE(session.StartProgram({noted}));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();

  // File > New empties the notepad: the new song saved has no notepad text.
  session.Key("n", {"Control_L"});
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_TRUE(session.NameInDialog("s", {"Control_L", "Shift_L"}, "fresh"));
  std::string fresh;
  ASSERT_TRUE(WaitUntil([&] { return !(fresh = FindBelow(session.home().path(), "fresh.msd")).empty(); }))
      << session.Errors();
  ASSERT_NO_FATAL_FAILURE(QuitSaved(session));
  EXPECT_EQ("", NotepadSection(fresh)) << "a new song kept the notepad text of the song before";
}

TEST(NotepadText, ASongsNotepadTextSurvivesSaveAsByteForByte) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  if (access(kSong.c_str(), R_OK) != 0) GTEST_SKIP() << kSong << " is not installed";
  const std::string text = NotepadBytes();
  std::string noted;
  ASSERT_NO_FATAL_FAILURE(SaveSongWithNotepad(session, "noted", text, &noted));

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
