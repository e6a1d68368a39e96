// The event list of real MIDI files (Debian's planetblupi-music-midi) in the real program:
// each track chosen in the list's track box, the rows the list holds (the state dump's
// "eventlisted" lines, as the rows draw them) are the events an independent reader of the
// file (midicsv) finds in that track: the same kinds, channels and values, at the same bar,
// beat and tick, every note with its length and release velocity. The rows the window shows
// are the first of them. A note's pitch, velocity, length and bar typed into its cells change
// that note alone, and Undo gives back the saved document byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shell/program/event_list_view.h"
#include "tests/shell/program/program_session.h"
#include "tests/shell/program/saved_notes.h"
#include "tests/test_support.h"

namespace {

using namespace program_test;

// One record of midicsv's output: track, time, type and the fields after them.
struct CsvRecord {
  int track = 0;
  long time = 0;
  std::string type;
  std::vector<long> values;
};

std::vector<CsvRecord> ReadCsv(const std::string& path) {
  std::vector<CsvRecord> records;
  FILE* pipe = popen(("midicsv '" + path + "' 2>/dev/null").c_str(), "r");
  if (!pipe) return records;
  char line[4096];
  while (fgets(line, sizeof line, pipe)) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) {
      field.erase(0, field.find_first_not_of(" \r\n"));
      field.erase(field.find_last_not_of(" \r\n") + 1);
      fields.push_back(field);
    }
    if (fields.size() < 3) continue;
    CsvRecord r;
    r.track = std::atoi(fields[0].c_str());
    r.time = std::atol(fields[1].c_str());
    r.type = fields[2];
    for (size_t k = 3; k < fields.size(); ++k) r.values.push_back(std::atol(fields[k].c_str()));
    records.push_back(r);
  }
  pclose(pipe);
  return records;
}

// The file as the song keeps it: ticks rescaled to the song's resolution from 1, the meter
// changes, and the rows each track's events give.
class FileRows {
 public:
  FileRows(const std::vector<CsvRecord>& csv, int resolution) : resolution_(resolution) {
    for (const CsvRecord& r : csv) {
      if (r.type == "Header" && r.values.size() >= 3) division_ = std::max<long>(r.values[2], 1);
      if (r.type == "Time_signature" && r.values.size() >= 2) meters_.push_back({Tick(r.time), int(r.values[0]), 1 << r.values[1]});
      tracks_ = std::max(tracks_, r.track);
    }
    for (const CsvRecord& r : csv) AddEvent(r);
    for (auto& [key, on] : open_)  // notes never let go last to the end of their track
      for (const Open& o : on) Note(o, o.tick);
  }
  // The song's tracks: one per chunk after the first (midicsv counts chunks from 1).
  int Tracks() const { return tracks_ - 1; }
  // The rows of the song's track (from 1): its chunk's, and for the first track the first
  // chunk's too.
  std::vector<std::string> Rows(int track) const {
    auto found = rows_.find(track + 1);
    std::vector<std::string> rows = found == rows_.end() ? std::vector<std::string>() : found->second;
    if (track == 1) {
      auto first = rows_.find(1);
      if (first != rows_.end()) rows.insert(rows.end(), first->second.begin(), first->second.end());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  }

 private:
  struct Meter {
    long tick;
    int beats, denominator;
  };
  struct Open {
    long tick;
    int track, channel, pitch, velocity;
  };
  long Tick(long time) const { return std::lround(double(time) * resolution_ / division_) + 1; }
  // bar|beat|tick of a song tick by the meter changes (4/4 before the first).
  std::string Time(long tick) const {
    long start = 1, bar = 0;
    int beats = 4, denominator = 4;
    for (const Meter& m : meters_) {
      if (m.tick > tick) break;
      const long barLength = long(resolution_) * 4 / denominator * beats;
      bar += (m.tick - start) / barLength;
      start = m.tick;
      beats = m.beats;
      denominator = m.denominator;
    }
    const long beatLength = long(resolution_) * 4 / denominator;
    const long in = tick - start;
    bar += in / (beatLength * beats);
    char text[64];
    std::snprintf(text, sizeof text, "%ld|%02ld|%03ld|||", bar + 1, (in % (beatLength * beats)) / beatLength + 1, in % beatLength);
    return text;
  }
  static std::string NoteName(int pitch) {
    static const char* kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return kNames[pitch % 12] + std::to_string(pitch / 12 - 2);  // middle C is C3
  }
  void Add(int track, long tick, const std::string& rest) { rows_[track].push_back(Time(tick) + rest); }
  // A note-on of velocity 0 lets go at the usual release velocity, 64; a note ends at least a
  // tick after it starts.
  void Note(const Open& o, long off, int release = 64) {
    const long length = std::max(off - o.tick, 1L);
    Add(o.track, o.tick,
        "Note|" + std::to_string(o.channel + 1) + "|" + NoteName(o.pitch) + "|" + std::to_string(o.velocity) + "|" +
            std::to_string(release) + "|" + std::to_string(length));
  }
  void AddEvent(const CsvRecord& r) {
    const long tick = Tick(r.time);
    const std::vector<long>& v = r.values;
    if (v.empty()) return;
    const std::string channel = std::to_string(v[0] + 1);
    const long key = (long(r.track) << 16) | (v[0] << 8) | (v.size() > 1 ? v[1] : 0);
    if ((r.type == "Note_on_c" && v.size() >= 3 && v[2] > 0)) {
      open_[key].push_back({tick, r.track, int(v[0]), int(v[1]), int(v[2])});
    } else if ((r.type == "Note_on_c" || r.type == "Note_off_c") && v.size() >= 3) {
      auto& on = open_[key];
      if (on.empty()) return;
      Note(on.front(), tick, r.type == "Note_off_c" ? int(v[2]) : 64);
      on.erase(on.begin());
    } else if (r.type == "Control_c" && v.size() >= 3) {
      Add(r.track, tick, "Control|" + channel + "|" + std::to_string(v[1]) + "|" + std::to_string(v[2]) + "||");
    } else if (r.type == "Program_c" && v.size() >= 2) {
      Add(r.track, tick, "Program|" + channel + "|" + std::to_string(v[1]) + "|||");
    } else if (r.type == "Channel_aftertouch_c" && v.size() >= 2) {
      Add(r.track, tick, "Ch. Press.|" + channel + "|" + std::to_string(v[1]) + "|||");
    } else if (r.type == "Poly_aftertouch_c" && v.size() >= 3) {
      Add(r.track, tick, "Poly Press.|" + channel + "|" + NoteName(int(v[1])) + "|" + std::to_string(v[2]) + "||");
    } else if (r.type == "Pitch_bend_c" && v.size() >= 2) {
      Add(r.track, tick, "Bend|" + channel + "|" + std::to_string(v[1] - 8192) + "|||");
    }
  }
  int resolution_;
  long division_ = 1;
  int tracks_ = 0;
  std::vector<Meter> meters_;
  std::map<long, std::vector<Open>> open_;
  std::map<int, std::vector<std::string>> rows_;
};

// The cells of the dump's lines that begin with word ("<n> <cells>"), in their order.
std::vector<std::string> RowCells(const std::string& dump, const std::string& word) {
  std::vector<std::string> cells;
  for (const std::string& line : DumpLines(dump, word)) cells.push_back(line.substr(line.find(' ') + 1));
  return cells;
}

// A row's bar, beat and tick.
std::vector<long> TimeOf(const std::string& row) {
  std::vector<long> time;
  std::stringstream in(row);
  std::string cell;
  while (time.size() < 3 && std::getline(in, cell, '|')) time.push_back(std::atol(cell.c_str()));
  return time;
}

std::vector<int> TrackLine(const std::string& dump) {
  std::vector<std::string> line = DumpLines(dump, "eventtrack");
  std::vector<int> v(2, 0);
  if (!line.empty()) std::istringstream(line[0]) >> v[0] >> v[1];
  return v;
}

// The first rows where two sorted lists part, for the failure's message.
std::string FirstDifferences(const std::vector<std::string>& want, const std::vector<std::string>& got) {
  std::vector<std::string> missing, extra;
  std::set_difference(want.begin(), want.end(), got.begin(), got.end(), std::back_inserter(missing));
  std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(extra));
  std::string text = std::to_string(missing.size()) + " rows missing, " + std::to_string(extra.size()) + " rows too many\n";
  for (size_t k = 0; k < std::min<size_t>(missing.size(), 5); ++k) text += "  missing " + missing[k] + "\n";
  for (size_t k = 0; k < std::min<size_t>(extra.size(), 5); ++k) text += "  extra   " + extra[k] + "\n";
  return text;
}

class EventListOfRealFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(EventListOfRealFiles, EveryTracksRowsAreTheFilesEvents) {
  const std::string song = std::string("/usr/share/planetblupi/music/") + GetParam();
  if (access(song.c_str(), R_OK) != 0) GTEST_SKIP() << song << " is not installed";
  const std::vector<CsvRecord> csv = ReadCsv(song);
  if (csv.empty()) GTEST_SKIP() << "midicsv is not installed";
  XServer x;
  std::string why;
  if (!x.Start(&why)) GTEST_SKIP() << why;
  zarin_test::TempFolder home;
  std::string dumpFile = home.File("state.txt"), errors = home.File("errors.txt");
  Program program;
  ASSERT_TRUE(program.Start({song}, SessionEnvironment(x, home, dumpFile), errors));
  std::string dump = DumpUntil(program, dumpFile, [](const std::string& d) {
    std::vector<std::string> t = DumpLines(d, "tracks");
    return !t.empty() && t[0] != "0";
  });
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight)) << dump;
  ASSERT_TRUE(ChooseEventListItem(x, dump)) << dump;
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return TrackLine(d)[1] > 0 && ParseList(d).valid; });
  ASSERT_GT(TrackLine(dump)[1], 0) << "no event list\n" << dump;
  const FileRows file(csv, TrackLine(dump)[1]);
  ASSERT_GT(file.Tracks(), 0);
  const WindowLine w = WindowOfKind(dump, kEventListKind);
  ListPlaces places = ParseList(dump);
  for (int track = 1; track <= file.Tracks(); ++track) {
    SCOPED_TRACE("track " + std::to_string(track));
    if (TrackLine(dump)[0] != track) {
      // The track box: its number typed over the one it shows.
      x.Click(w.left + 60, w.top + 5 + places.lineHeight / 2 + 2);
      x.Type(std::to_string(track));
      x.Chord({}, "Return");
      dump = DumpUntil(program, dumpFile, [&](const std::string& d) { return TrackLine(d)[0] == track; });
      ASSERT_EQ(track, TrackLine(dump)[0]) << "the track box did not choose the track\n" << zarin_test::ReadWholeFile(errors);
    }
    std::vector<std::string> listed = RowCells(dump, "eventlisted");
    ASSERT_FALSE(listed.empty()) << dump;
    EXPECT_NE(std::string::npos, listed.back().find("|End|")) << "the end row is not last";
    listed.pop_back();
    // In time order, and the rows the window shows are the list's first rows.
    for (size_t k = 1; k < listed.size(); ++k)
      ASSERT_LE(TimeOf(listed[k - 1]), TimeOf(listed[k])) << "rows " << k - 1 << " and " << k << " out of order";
    std::vector<std::string> shown = RowCells(dump, "eventrow");
    for (size_t k = 0; k < shown.size() && k < listed.size(); ++k) EXPECT_EQ(listed[k], shown[k]) << "row " << k;
    std::vector<std::string> want = file.Rows(track);
    ASSERT_FALSE(want.empty());
    std::vector<std::string> got = listed;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(want.size(), got.size());
    EXPECT_TRUE(want == got) << FirstDifferences(want, got);
  }
  program.Terminate();
}

// The first row of a note among the rows shown, -1 when none.
int FirstNoteRow(const std::string& dump) {
  std::vector<std::string> shown = RowCells(dump, "eventrow");
  for (size_t k = 0; k < shown.size(); ++k)
    if (shown[k].find("|Note|") != std::string::npos) return int(k);
  return -1;
}

// A note of a real file: its pitch, velocity and length typed into its row's cells and then
// its bar; the saved song differs from the file's in that note alone; four Undos give back
// the document the file made, byte for byte.
TEST(EventListOfARealFile, TypedCellsChangeTheirNoteAloneAndUndoGivesTheSavedBytesBack) {
  const std::string song = "/usr/share/planetblupi/music/music001.mid";  // Debian's planetblupi-music-midi
  if (access(song.c_str(), R_OK) != 0) GTEST_SKIP() << song << " is not installed";
  XServer x;
  std::string why;
  if (!x.Start(&why)) GTEST_SKIP() << why;
  zarin_test::TempFolder home;
  std::string dumpFile = home.File("state.txt"), document = home.File("Typed Song.msd"), errors = home.File("errors.txt");
  std::map<std::string, std::string> env = SessionEnvironment(x, home, dumpFile);
  Program program;
  ASSERT_TRUE(program.Start({song}, env, errors));
  std::string dump = DumpUntil(program, dumpFile, [](const std::string& d) {
    std::vector<std::string> t = DumpLines(d, "tracks");
    return !t.empty() && t[0] != "0";
  });
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight)) << dump;
  // Control-S; the first one names the untitled song in the save dialog.
  auto save = [&] {
    if (SongUntitled(program.Dump(dumpFile))) EXPECT_TRUE(AnswerFileDialog(x, {"Control_L"}, "s", document));
    else x.Chord({"Control_L"}, "s");
    return DumpUntil(program, dumpFile, [](const std::string& d) {
      return HasLine(d, "document", "Typed Song") && HasLine(d, "modified", "0");
    });
  };
  dump = save();
  ASSERT_TRUE(HasLine(dump, "modified", "0")) << dump << zarin_test::ReadWholeFile(errors);
  const std::string original = zarin_test::ReadWholeFile(document);
  const std::multiset<NoteKey> before = DocumentNotes(document);
  ASSERT_FALSE(before.empty());

  ASSERT_TRUE(ChooseEventListItem(x, dump)) << dump;
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return FirstNoteRow(d) >= 0; });
  const int row = FirstNoteRow(dump);
  ASSERT_GE(row, 0) << "no note among the rows shown\n" << dump;
  const ListPlaces places = ParseList(dump);
  const WindowLine w = WindowOfKind(dump, kEventListKind);
  const std::string was = RowCells(dump, "eventrow")[size_t(row)];
  const struct {
    int column;
    const char* text;
  } kTyped[] = {{8, "G4"}, {9, "101"}, {11, "33"}, {1, "3"}};
  int changes = 0;
  for (const auto& t : kTyped) {
    SCOPED_TRACE(std::string("column ") + std::to_string(t.column) + " '" + t.text + "'");
    ClickCell(x, w, places, row, t.column);
    dump = DumpUntil(program, dumpFile, [](const std::string& d) { return ParseList(d).fieldOpen == 1; });
    ASSERT_EQ(1, ParseList(dump).fieldOpen) << "no field opened\n" << dump;
    x.Type(t.text);
    x.Chord({}, "Return");
    ++changes;
    dump = DumpUntil(program, dumpFile, [&](const std::string& d) {
      return ParseList(d).fieldOpen == 0 && HasLine(d, "modified", "1");
    });
  }
  dump = save();
  ASSERT_TRUE(HasLine(dump, "modified", "0")) << dump;
  // The note: G4 (middle C is C3), velocity 101, 33 ticks long, at the same beat and tick of
  // bar 3; every other note as it was.
  std::multiset<NoteKey> after = DocumentNotes(document), gone, added;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::inserter(gone, gone.end()));
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::inserter(added, added.end()));
  ASSERT_EQ(1u, gone.size()) << "not one note changed (row was " << was << ")";
  ASSERT_EQ(1u, added.size());
  EXPECT_EQ(79, std::get<1>(*added.begin()));
  EXPECT_EQ(101, std::get<2>(*added.begin()));
  EXPECT_EQ(33, std::get<3>(*added.begin()));
  EXPECT_NE(std::get<0>(*gone.begin()), std::get<0>(*added.begin())) << "the bar typed did not move the note";

  for (int k = 0; k < changes; ++k) x.Chord({"Control_L"}, "z");
  dump = DumpUntil(program, dumpFile, [&](const std::string& d) {
    std::vector<std::string> shown = RowCells(d, "eventrow");
    return size_t(row) < shown.size() && shown[size_t(row)] == was;
  });
  dump = save();
  ASSERT_TRUE(HasLine(dump, "modified", "0")) << dump;
  EXPECT_EQ(before, DocumentNotes(document));
  EXPECT_TRUE(original == zarin_test::ReadWholeFile(document)) << "Undo did not give the saved bytes back";
  x.Chord({"Control_L"}, "q");
  EXPECT_EQ(program.Wait(kProgramWait), 0) << zarin_test::ReadWholeFile(errors);
}

// The first five cells (the time) of the listed row whose cells hold text, "" when none.
std::string TimeOfRow(const std::string& dump, const std::string& text) {
  for (const std::string& row : RowCells(dump, "eventlisted"))
    if (row.find(text) != std::string::npos) {
      size_t at = 0;
      for (int k = 0; k < 5 && at != std::string::npos; ++k) at = row.find('|', at + 1);
      return at == std::string::npos ? "" : row.substr(0, at);
    }
  return "";
}

// With the info panel's time display switched to time code, the event list shows its times as
// time code through the file's tempo map: the note at bar 5 beat 3 of a file of tempo and
// meter changes (WriteTempoAndMeterChanges: 3 s at 120, 7 quarters at 90, 2 at 150) lies at
// 8.467 s, 8 s and 14 frames at 30 frames a second; the 90 typed over as 100 in the
// conductor list moves it to 8 s (7 quarters of 0.6 s).
TEST(EventListOfARealFile, TimeCodeFollowsATempoTypedIntoTheConductorList) {
  XServer x;
  std::string why;
  if (!x.Start(&why)) GTEST_SKIP() << why;
  zarin_test::TempFolder home;
  const std::string song = home.File("changes.mid");
  if (!WriteTempoAndMeterChanges(song)) GTEST_SKIP() << "csvmidi (midicsv) is not installed";
  std::string dumpFile = home.File("state.txt"), errors = home.File("errors.txt");
  Program program;
  ASSERT_TRUE(program.Start({song}, SessionEnvironment(x, home, dumpFile), errors));
  std::string dump = DumpUntil(program, dumpFile, [](const std::string& d) { return HasLine(d, "tracks", "1"); });
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight)) << dump;
  ASSERT_TRUE(ChooseEventListItem(x, dump)) << dump;
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return !TimeOfRow(d, "|E3|").empty(); });
  ASSERT_EQ("5|03|000||", TimeOfRow(dump, "|E3|")) << "the note is not at bar 5, beat 3\n" << dump;
  // The info panel's time display (a click on its label): bars, then time code.
  const WindowLine panel = WindowOfKind(dump, 3);
  ASSERT_TRUE(panel.visible) << dump;
  x.Click(panel.left + 274, panel.top + 63);
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return TimeOfRow(d, "|E3|") == "0|00|08|14|00"; });
  ASSERT_EQ("0|00|08|14|00", TimeOfRow(dump, "|E3|")) << "the list shows no time code\n" << dump;

  // Window > Conductor List; the first row's tempo (90) typed over as 100.
  ASSERT_TRUE(ChooseWindowMenuItem(x, dump, 9)) << dump;
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return DumpLines(d, "conductorrow").size() >= 3; });
  std::vector<std::string> head = DumpLines(dump, "conductorlist");
  ASSERT_FALSE(head.empty()) << dump;
  int visible = 0, top = 0, count = 0, listTop = 0, lineHeight = 0;
  std::istringstream(head[0]) >> visible >> top >> count >> listTop >> lineHeight;
  int left = 0, right = 0;
  for (const std::string& line : DumpLines(dump, "conductorcolumn")) {
    int c = 0, l = 0, r = 0;
    std::istringstream(line) >> c >> l >> r;
    if (c == 8) left = l, right = r;
  }
  const WindowLine conductor = WindowOfKind(dump, 8);
  ASSERT_GT(right, left) << dump;
  x.Click(conductor.left + (left + right) / 2, conductor.top + listTop + lineHeight / 2);
  x.Type("100");
  x.Chord({}, "Return");
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return TimeOfRow(d, "|E3|") == "0|00|08|00|00"; });
  EXPECT_EQ("0|00|08|00|00", TimeOfRow(dump, "|E3|")) << "the note's time did not follow the tempo\n" << dump;
  program.Terminate();
}

INSTANTIATE_TEST_SUITE_P(PlanetBlupiMusic, EventListOfRealFiles,
                         ::testing::Values("music000.mid", "music001.mid", "music005.mid"));

}  // namespace
