// A MIDI file opened as a user opens it (File > Open by its key, the path typed into the
// dialog; a fresh home folder, nothing in the environment but the display, the home, the path
// and the JACK server's name)
// shows its first track's notes in the main editor once the user pages on to them and scrolls
// the pitch view with the mouse wheel. Nothing is asked of the program: the test
// finds the pane by its keyboard column on the screen, takes the coloured boxes in it as the
// notes, and matches them with the notes it reads from the file itself: each box starts at a
// note's time on one time scale, its row follows the note's pitch, and every note of a
// pitch shown whose time lies in view has its box.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/acceptance/user_session.h"
#include "tests/shell/program/main_editor_view.h"

namespace {

using namespace program_test;
using acceptance::UserSession;

const char kSongFile[] = "/usr/share/planetblupi/music/music000.mid";
constexpr int kFewestNotes = 8;

// The program's screen as the X server shows it.
struct Screen {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  uint32_t At(int x, int y) const {
    return x < 0 || y < 0 || x >= width || y >= height ? 0 : pixels[size_t(y) * width + x];
  }
};

Screen Grab(UserSession& s) { return Screen{s.Screen(), s.x().windowWidth(), s.x().windowHeight()}; }

bool Dark(uint32_t c) { return ((c >> 16) & 0xFF) < 0x50 && ((c >> 8) & 0xFF) < 0x50 && (c & 0xFF) < 0x50; }
bool Light(uint32_t c) { return ((c >> 16) & 0xFF) > 0xE0 && ((c >> 8) & 0xFF) > 0xE0 && (c & 0xFF) > 0xE0; }
// A note's ink: a colour, where everything else in a note pane is grey.
bool Coloured(uint32_t c) {
  int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  return std::max({r, g, b}) - std::min({r, g, b}) > 40;
}

// The note pane as the screen shows it: the piano keyboard column at its left (many changes
// between black and white keys down one column), the rows it spans, and the event area right
// of it.
struct Pane {
  int keyX = -1, top = 0, bottom = 0, left = 0, right = 0;
};

// The changes between black and white down column x within its densest stretch (no gap of
// more than 12 pixels), and that stretch.
int KeyChanges(const Screen& s, int x, int* top, int* bottom) {
  int best = 0, changes = 0, start = 0, last = -100;
  for (int y = 1; y < s.height; ++y) {
    uint32_t a = s.At(x, y - 1), b = s.At(x, y);
    if (!((Dark(a) && Light(b)) || (Light(a) && Dark(b)))) continue;
    if (y - last > 12) changes = 0, start = y;
    ++changes;
    last = y;
    if (changes > best) best = changes, *top = start, *bottom = y;
  }
  return best;
}

Pane FindPane(const Screen& s) {
  Pane p;
  int best = 20;  // a keyboard changes colour several times an octave
  for (int x = 0; x < 120; ++x) {
    int top = 0, bottom = 0, changes = KeyChanges(s, x, &top, &bottom);
    if (changes > best) best = changes, p.keyX = x, p.top = top, p.bottom = bottom;
  }
  if (p.keyX < 0) return p;
  int y = (p.top + p.bottom) / 2, ignored = 0;
  p.left = p.keyX;
  while (p.left < s.width / 2 && KeyChanges(s, p.left, &ignored, &ignored) > 4) ++p.left;
  p.left += 2;
  p.right = p.left;
  while (p.right < s.width - 1 && !Dark(s.At(p.right, y - 30)) && !Dark(s.At(p.right, y + 30))) ++p.right;
  p.right -= 20;  // the pane's scroll bar
  return p;
}

// The coloured boxes in the pane: runs of a row that the next rows repeat.
std::vector<Box> NoteBoxes(const Screen& s, const Pane& p) {
  std::vector<Box> open, done;
  for (int y = p.top; y <= p.bottom + 1; ++y) {
    std::vector<Box> next;
    for (int x = p.left; x < p.right; ++x) {
      if (!Coloured(s.At(x, y))) continue;
      int end = x;
      while (end < p.right && Coloured(s.At(end, y))) ++end;
      auto same = std::find_if(open.begin(), open.end(), [&](const Box& b) { return b.left == x && b.right == end; });
      if (same != open.end()) {
        same->bottom = y + 1;
        next.push_back(*same);
        open.erase(same);
      } else {
        next.push_back(Box{x, y, end, y + 1});
      }
      x = end;
    }
    done.insert(done.end(), open.begin(), open.end());
    open = std::move(next);
  }
  done.insert(done.end(), open.begin(), open.end());
  std::sort(done.begin(), done.end(), [](const Box& a, const Box& b) { return a.left < b.left || (a.left == b.left && a.top < b.top); });
  return done;
}

// One time scale: x = offset + scale * file tick.
struct Fit {
  double offset = 0, scale = 0;
  int explained = 0;
  double X(int64_t tick) const { return offset + scale * double(tick); }
};

// The notes starting where a box starts.
std::vector<const FileNote*> NotesAt(const Fit& f, const std::vector<FileNote>& notes, const Box& b) {
  std::vector<const FileNote*> at;
  for (const FileNote& n : notes)
    if (std::abs(f.X(n.start) - b.left) <= 1.5) at.push_back(&n);
  return at;
}

// The scale and offset under which most boxes start at a note's time: from each pairing of
// the first boxes with early notes.
Fit FitTimeScale(const std::vector<Box>& boxes, const std::vector<FileNote>& notes) {
  Fit best;
  std::vector<int64_t> starts;
  for (const FileNote& n : notes)
    if (starts.empty() || starts.back() != n.start) starts.push_back(n.start);
  size_t second = 1;
  while (second < boxes.size() && boxes[second].left == boxes[0].left) ++second;
  if (boxes.empty() || second >= boxes.size()) return best;
  for (size_t k = 0; k < std::min<size_t>(starts.size(), 60); ++k)
    for (size_t l = k + 1; l < std::min(starts.size(), k + 30); ++l) {
      Fit f;
      f.scale = double(boxes[second].left - boxes[0].left) / double(starts[l] - starts[k]);
      f.offset = boxes[0].left - f.scale * double(starts[k]);
      for (const Box& b : boxes) f.explained += NotesAt(f, notes, b).empty() ? 0 : 1;
      if (f.explained > best.explained) best = f;
    }
  return best;
}

// The first track of the file that has notes, with its notes in time order.
std::vector<FileNote> FirstTrackNotes() {
  int division = 0;
  std::vector<FileTrack> tracks;
  if (!ReadMidiFileNotes(kSongFile, &division, &tracks)) return {};
  for (FileTrack& t : tracks) {
    if (t.notes.empty()) continue;
    std::sort(t.notes.begin(), t.notes.end(), [](const FileNote& a, const FileNote& b) { return a.start < b.start; });
    return t.notes;
  }
  return {};
}

// What the pane shows of the track: the boxes, the time scale that puts them at the notes'
// times, and the top of each pitch's row (pitches whose box stands whole in the pane).
struct Seen {
  std::vector<Box> boxes;
  Fit fit;
  std::map<int, int> rowOf;
};

Seen Look(UserSession& session, const Pane& pane, const std::vector<FileNote>& notes, Screen* screen) {
  Seen seen;
  *screen = Grab(session);
  seen.boxes = NoteBoxes(*screen, pane);
  seen.fit = FitTimeScale(seen.boxes, notes);
  for (const Box& b : seen.boxes) {
    std::vector<const FileNote*> at = NotesAt(seen.fit, notes, b);
    // A chord's box could be any of its notes; a box the pane's edge cuts has no row top.
    if (at.size() == 1 && b.top > pane.top + 1 && b.bottom < pane.bottom) seen.rowOf.emplace(at.front()->pitch, b.top);
  }
  return seen;
}

// The highest pitch among the notes that start inside the pane's width.
int HighestPitchInView(const Seen& seen, const Pane& pane, const std::vector<FileNote>& notes) {
  int highest = -1;
  for (const FileNote& n : notes) {
    double x = seen.fit.X(n.start);
    if (x >= pane.left + 2 && x < pane.right - 2) highest = std::max(highest, n.pitch);
  }
  return highest;
}

TEST(SeeNotes, AnOpenedMidiFilesFirstTrackShowsItsNotesOnceThePitchViewIsScrolledToThem) {
  if (access(kSongFile, R_OK) != 0) GTEST_SKIP() << kSongFile << " (planetblupi-music-midi) is missing";
  std::vector<FileNote> notes = FirstTrackNotes();
  ASSERT_GT(notes.size(), size_t(kFewestNotes));
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.StartProgram({})) << session.Errors();
  XServer& x = session.x();
  // The splash gives way to the windows: the editor's pane shows its keyboard.
  Screen screen;
  Pane pane;
  ASSERT_TRUE(acceptance::WaitUntil([&] { return (pane = FindPane(screen = Grab(session))).keyX >= 0; }))
      << "no keyboard column on the screen\n" << session.Errors();
  ASSERT_TRUE(session.OpenWithDialog(kSongFile)) << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  pane = FindPane(screen = Grab(session));
  ASSERT_GE(pane.keyX, 0) << "no keyboard column on the screen";
  ASSERT_GT(pane.right - pane.left, 200);
  ASSERT_GT(pane.bottom - pane.top, 60);

  // The editor to the front by a click in its pane, below the rows the notes take; then page
  // on through the song to where the track's notes begin.
  int cx = pane.right - 30, cy = pane.bottom - 3;
  x.Drag(cx, cy, cx, cy);
  session.WaitUntilSettled();
  Seen seen = Look(session, pane, notes, &screen);
  for (int page = 0; page < 12 && seen.boxes.size() < 3; ++page) {
    session.Key("Next");
    session.WaitUntilSettled();
    seen = Look(session, pane, notes, &screen);
  }
  ASSERT_GE(seen.fit.explained, 2) << seen.boxes.size() << " boxes in the pane\n" << session.Errors();
  // Two octaves down by the wheel: the highest note of the bars in view goes up or out of the
  // pane. Then the wheel takes the rows back up until it shows.
  int highest = HighestPitchInView(seen, pane, notes);
  Seen before = seen;
  x.Wheel((pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2, false, 24);
  session.WaitUntilSettled();
  seen = Look(session, pane, notes, &screen);
  if (before.rowOf.count(highest) && seen.rowOf.count(highest)) {
    EXPECT_LT(seen.rowOf[highest], before.rowOf[highest]) << "the wheel moved no row";
  }
  EXPECT_NE(seen.boxes.size() == before.boxes.size() && seen.rowOf == before.rowOf, true) << "the wheel moved nothing";
  for (int step = 0; step < 30 && !seen.rowOf.count(highest); ++step) {
    x.Wheel((pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2, true, 4);
    session.WaitUntilSettled();
    seen = Look(session, pane, notes, &screen);
  }
  ASSERT_TRUE(seen.rowOf.count(highest)) << "pitch " << highest << " never came into view\n" << session.Errors();
  ASSERT_GE(seen.fit.explained, kFewestNotes) << seen.boxes.size() << " boxes in the pane";
  EXPECT_EQ(seen.fit.explained, int(seen.boxes.size())) << "every coloured box is a note of the track";

  // Rows: a higher note lies higher, the notes of one pitch in one row.
  for (auto a = seen.rowOf.begin(), b = std::next(a); b != seen.rowOf.end(); ++a, ++b)
    EXPECT_GT(a->second, b->second) << "pitch " << a->first << " is not below pitch " << b->first;
  for (const Box& b : seen.boxes) {
    std::vector<const FileNote*> at = NotesAt(seen.fit, notes, b);
    auto row = at.size() == 1 ? seen.rowOf.find(at.front()->pitch) : seen.rowOf.end();
    if (row != seen.rowOf.end() && b.top > pane.top + 1 && b.bottom < pane.bottom) {
      EXPECT_LE(std::abs(row->second - b.top), 1) << "pitch " << row->first << " in two rows";
    }
  }

  // Every note of a pitch shown whose box lies in view is drawn where the fit puts it.
  int checked = 0;
  for (const FileNote& n : notes) {
    auto row = seen.rowOf.find(n.pitch);
    int left = int(std::lround(seen.fit.X(n.start))), right = int(std::lround(seen.fit.X(n.end)));
    if (row == seen.rowOf.end() || left < pane.left + 2 || right > pane.right - 2 || right - left < 4) continue;
    int mid = (left + right) / 2;
    EXPECT_TRUE(Coloured(screen.At(mid, row->second))) << "no note at " << mid << "," << row->second << " for pitch "
                                                       << n.pitch << " at file tick " << n.start;
    ++checked;
  }
  EXPECT_GE(checked, kFewestNotes);
}

}  // namespace
