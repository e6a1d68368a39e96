// The event list's bar field in the real program, with a real MIDI file (Debian's
// planetblupi-music-midi, 4/4 throughout), the list opened from the Window menu and every event
// of it selected (Control-A): a bar typed into the field and Return moves the song position to that bar
// and the list to its first event, and the field stays open on that bar; the keys typed while
// the field is open are the field's alone: the Backspaces after Return empty it, End leaves it
// open and the Backspaces after it edit the typed number, never the song; Space after Return,
// nothing typed, plays the song.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shell/program/event_list_view.h"
#include "tests/shell/program/program_session.h"
#include "tests/test_support.h"

namespace {

using namespace program_test;

const std::string kSong = "/usr/share/planetblupi/music/music000.mid";  // planetblupi-music-midi

// The bar field's rectangle in the event list window (the header's third rectangle).
std::vector<int> BarField(const std::string& dump) {
  std::vector<std::string> header = DumpLines(dump, "eventheader");
  std::vector<int> field;
  if (header.empty()) return field;
  std::istringstream in(header[0]);
  int v = 0;
  for (int k = 0; k < 12 && in >> v; ++k)
    if (k >= 8) field.push_back(v);
  return field;
}

long SongPosition(const std::string& dump) {
  std::vector<std::string> line = DumpLines(dump, "transport");
  long playing = 0, position = -1;
  if (!line.empty()) std::istringstream(line[0]) >> playing >> position;
  return position;
}

int Resolution(const std::string& dump) {
  std::vector<std::string> line = DumpLines(dump, "eventtrack");
  int track = 0, resolution = 0;
  if (!line.empty()) std::istringstream(line[0]) >> track >> resolution;
  return resolution;
}

// The bar of a row ("17|01|192|||Note|..."), 0 when it has none.
int RowBar(const std::string& row) { return std::atoi(row.substr(row.find(' ') + 1).c_str()); }

// The first row the list holds at or after the bar (its "eventlisted" text), "" when none.
std::string FirstListedFrom(const std::string& dump, int bar) {
  for (const std::string& line : DumpLines(dump, "eventlisted"))
    if (RowBar(line) >= bar) return line.substr(line.find(' ') + 1);
  return "";
}

class EventListBarField : public ProgramCase {};

TEST_F(EventListBarField, ReturnGoesToTheTypedBarAndTheFieldKeepsItsKeys) {
  if (!std::filesystem::exists(kSong)) GTEST_SKIP() << kSong << " is not installed";
  std::string dump;
  ASSERT_TRUE(StartProgram({kSong}, &dump, "8")) << dump;
  ASSERT_TRUE(ChooseEventListItem(x, program.Dump(dumpFile)));
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return ParseList(d).cells.size() >= 5; });
  ASSERT_GE(ParseList(dump).cells.size(), 5u) << "no event list\n" << dump;
  // Every event of the list chosen: a Backspace that reached the window would clear them.
  x.Chord({"Control_L"}, "a");
  auto selected = [](const std::string& d) {
    std::vector<std::string> line = DumpLines(d, "selection");
    long start = 0, end = 0;
    if (!line.empty()) std::istringstream(line[0]) >> start >> end;
    return end > start;
  };
  dump = DumpUntil(program, dumpFile, selected);
  ASSERT_TRUE(selected(dump)) << "Control-A chose nothing\n" << dump;
  const std::vector<std::string> events = DumpLines(dump, "events");
  const long ticksPerBar = 4L * Resolution(dump);
  ASSERT_GT(ticksPerBar, 0) << dump;
  const WindowLine w = WindowOfKind(dump, kEventListKind);
  const std::vector<int> bar = BarField(dump);
  ASSERT_EQ(4u, bar.size()) << dump;
  const int barX = w.left + (bar[0] + bar[2]) / 2, barY = w.top + (bar[1] + bar[3]) / 2;

  // The list's first row is the first event of the bar or after it, the song at the bar's start.
  auto expectAtBar = [&](int typed) {
    dump = DumpUntil(program, dumpFile, [&](const std::string& d) { return SongPosition(d) == (typed - 1) * ticksPerBar + 1; });
    EXPECT_EQ((typed - 1) * ticksPerBar + 1, SongPosition(dump)) << "the song is not at bar " << typed << "\n" << dump;
    const ListPlaces list = ParseList(dump);
    ASSERT_FALSE(list.cells.empty()) << "the list shows no rows\n" << dump;
    EXPECT_EQ(FirstListedFrom(dump, typed), list.cells[0].substr(list.cells[0].find(' ') + 1)) << dump;
  };
  x.Click(barX, barY);
  x.Type("12");
  x.Chord({}, "Return");
  expectAtBar(12);
  // The field stays open on bar 12: the Backspaces empty it.
  for (int k = 0; k < 3; ++k) x.Chord({}, "BackSpace");

  x.Click(barX, barY);
  x.Chord({}, "End");
  for (int k = 0; k < 3; ++k) x.Chord({}, "BackSpace");
  x.Type("5");
  x.Chord({}, "Return");
  expectAtBar(5);
  EXPECT_EQ(events, DumpLines(program.Dump(dumpFile), "events")) << "the keys changed the song's events";
  // Nothing typed since Return: Space is no typing for the kept field, it plays; Space stops.
  x.Chord({}, "space");
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return TransportPlaying(d); });
  EXPECT_TRUE(TransportPlaying(dump)) << "Space after Return did not play\n" << dump;
  x.Chord({}, "space");
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return !TransportPlaying(d); });
  EXPECT_FALSE(TransportPlaying(dump)) << "Space did not stop\n" << dump;
  EXPECT_EQ(0, QuitDiscardingChanges(program, x, dumpFile)) << Errors();
}

}  // namespace
