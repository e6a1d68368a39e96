// A track dragged out of the program as a MIDI file, as a user does it: a real multi-track
// MIDI file named on the command line opens as a song; a drag across the main editor's note
// pane selects a time range, and a press inside that selection drags it onto a window of
// another application that takes dropped files (as a file manager's does). What it is handed
// is a file named after the track with ".MID": a Standard MIDI File whose track of that name
// holds a run of the source track's notes, at the same distances in time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/acceptance/user_session.h"
#include "tests/acceptance/xdnd_drop_target.h"

namespace acceptance {
namespace {

const char kSongFile[] = "/usr/share/planetblupi/music/music007.mid";  // Debian's planetblupi-music-midi

// A Standard MIDI File as this test needs it: the division, and each chunk's name and
// note-ons (tick, key) in time order, keys rising within a tick.
struct NoteOn {
  uint32_t tick;
  int key;
  bool operator<(const NoteOn& o) const { return tick != o.tick ? tick < o.tick : key < o.key; }
};
struct MidiChunk {
  std::string name;
  std::vector<NoteOn> notes;
};
struct MidiFile {
  int format = -1, division = 0;
  std::vector<MidiChunk> chunks;
};

uint32_t Number(const std::string& b, size_t* at, size_t end) {
  uint32_t n = 0;
  for (int i = 0; i < 4 && *at < end; ++i) {
    const uint8_t c = uint8_t(b[(*at)++]);
    n = (n << 7) | (c & 0x7F);
    if (!(c & 0x80)) break;
  }
  return n;
}

MidiChunk ReadChunk(const std::string& b, size_t at, size_t end) {
  MidiChunk chunk;
  uint32_t tick = 0;
  uint8_t status = 0;
  while (at < end) {
    tick += Number(b, &at, end);
    if (at >= end) break;
    uint8_t c = uint8_t(b[at]);
    if (c == 0xFF) {
      const uint8_t type = uint8_t(b[at + 1]);
      at += 2;
      const uint32_t n = Number(b, &at, end);
      if (type == 0x03) chunk.name = b.substr(at, n);
      while (!chunk.name.empty() && chunk.name.back() == ' ') chunk.name.pop_back();  // the padding of a name
      at += n;
      continue;
    }
    if (c == 0xF0 || c == 0xF7) {
      ++at;
      at += Number(b, &at, end);
      continue;
    }
    if (c & 0x80) status = c, ++at;
    const uint8_t d1 = uint8_t(b[at]);
    const bool two = (status & 0xE0) != 0xC0;
    const uint8_t d2 = two ? uint8_t(b[at + 1]) : 0;
    at += two ? 2 : 1;
    if ((status & 0xF0) == 0x90 && d2 > 0) chunk.notes.push_back({tick, d1});
  }
  std::stable_sort(chunk.notes.begin(), chunk.notes.end());
  return chunk;
}

MidiFile ReadMidiFile(const std::string& path) {
  const std::string b = zarin_test::ReadWholeFile(path);
  MidiFile f;
  if (b.size() < 14 || b.compare(0, 4, "MThd") != 0) return f;
  auto u16 = [&](size_t at) { return (uint8_t(b[at]) << 8) | uint8_t(b[at + 1]); };
  f.format = u16(8);
  f.division = u16(12);
  for (size_t at = 14; at + 8 <= b.size();) {
    const size_t n = (size_t(uint8_t(b[at + 4])) << 24) | (size_t(uint8_t(b[at + 5])) << 16) |
                     (size_t(uint8_t(b[at + 6])) << 8) | uint8_t(b[at + 7]);
    if (b.compare(at, 4, "MTrk") == 0) f.chunks.push_back(ReadChunk(b, at + 8, std::min(b.size(), at + 8 + n)));
    at += 8 + n;
  }
  return f;
}

// Whether the notes are a run of the source's: the same keys one after the other, each at the
// same distance from the run's first note (on the source's time scale, within a tick).
bool IsRunOf(const std::vector<NoteOn>& run, int runDivision, const std::vector<NoteOn>& source, int division) {
  if (run.empty() || run.size() > source.size()) return false;
  for (size_t from = 0; from + run.size() <= source.size(); ++from) {
    bool same = true;
    for (size_t i = 0; same && i < run.size(); ++i) {
      const double want = double(source[from + i].tick - source[from].tick);
      const double got = double(run[i].tick - run[0].tick) * division / runDivision;
      same = run[i].key == source[from + i].key && std::abs(want - got) <= 1.0;
    }
    if (same) return true;
  }
  return false;
}

// A file URI's path with its %XX escapes undone.
std::string UriPath(const std::string& uri) {
  std::string path;
  for (size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] == '%' && i + 2 < uri.size()) {
      path.push_back(char(std::stoi(uri.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      path.push_back(uri[i]);
    }
  }
  return path;
}

TEST(DragTrackOut, OntoAnotherApplicationItIsHandedOverAsAMidiFile) {
  // The main editor's title bar, a stretch of its note pane, and a bare spot of the desktop
  // where a first start draws them.
  constexpr int kEditorTitleX = 700, kEditorTitleY = 220, kPaneLeft = 300, kPaneRight = 520, kPaneY = 330;
  constexpr int kDesktopX = 800, kDesktopY = 680;
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string source = session.home().File("music007.mid");
  if (!zarin_test::WriteWholeFile(source, zarin_test::ReadWholeFile(kSongFile))) GTEST_SKIP() << kSongFile << " is not installed";
  ASSERT_TRUE(session.StartProgram({source}));
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  session.x().Click(kEditorTitleX, kEditorTitleY);
  ASSERT_TRUE(session.WaitUntilSettled());
  session.x().Drag(kPaneLeft, kPaneY, kPaneRight, kPaneY, {}, 0.2);
  ASSERT_TRUE(session.WaitUntilSettled());

  XdndDropTarget target;
  ASSERT_TRUE(target.Show(session.x().name(), session.x().originX() + kDesktopX - 100,
                          session.x().originY() + kDesktopY - 50, 200, 100, &why)) << why;
  session.x().Drag(kPaneLeft + 20, kPaneY, kDesktopX, kDesktopY, {}, 0.5);
  std::string list;
  ASSERT_TRUE(WaitUntil([&] { return !(list = target.Dropped()).empty(); })) << "nothing dropped\n" << session.Errors();
  const std::string scheme = "file://";
  ASSERT_EQ(0u, list.find(scheme)) << list;
  const std::string written = UriPath(list.substr(scheme.size(), list.find_first_of("\r\n") - scheme.size()));
  ASSERT_GT(written.size(), 4u);
  ASSERT_EQ(".MID", written.substr(written.size() - 4)) << written;
  const std::string base = written.substr(written.rfind('/') + 1, written.size() - 4 - written.rfind('/') - 1);

  const MidiFile song = ReadMidiFile(source), file = ReadMidiFile(written);
  ASSERT_EQ(1, file.format) << written;
  ASSERT_GE(file.chunks.size(), 2u) << "a tempo chunk and the track's";
  const MidiChunk& track = file.chunks[1];
  EXPECT_EQ(base, track.name) << "the file is named after its track";
  ASSERT_FALSE(track.notes.empty()) << "the selection's notes";
  const auto from = std::find_if(song.chunks.begin(), song.chunks.end(), [&](const MidiChunk& c) { return c.name == track.name; });
  ASSERT_NE(song.chunks.end(), from) << "no track " << track.name << " in the source";
  EXPECT_LT(track.notes.size(), from->notes.size()) << "the whole track was written, not the selection";
  EXPECT_TRUE(IsRunOf(track.notes, file.division, from->notes, song.division))
      << track.notes.size() << " notes from " << track.notes.front().tick << " are no run of the source's " << track.name;
}

}  // namespace
}  // namespace acceptance
