// A song whose track repeats a section, opened and played as a user plays it (Space): the
// notes before the section, the section its count of times, then the track behind the
// repeats, as the JACK MIDI client of the test hears them. The section is stored in the
// document by the song code of the test, as the loop dialog leaves it in a song saved. While
// such a song plays, the main editor's strip of section markers shows the repeat now playing.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/files/file_locations.h"
#include "platform/memory/byte_order.h"
#include "song/documents/document_open.h"
#include "song/documents/document_writer.h"
#include "song/model/song_context.h"
#include "song/model/song_database.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/utility_track_access.h"
#include "song/sections/track_sections.h"
#include "tests/acceptance/missing_outputs.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/jack_midi_clients.h"
#include "tests/shell/program/saved_notes.h"

namespace acceptance {
namespace {

// Gives every track of the document that holds events the section start..end (the tick at
// which it wraps back to its start), count times, and saves it again; false when the document
// could not be read or written.
bool AddSectionToDocument(const std::string& path, uint32_t start, uint32_t end, uint32_t count) {
  FSSpec document;
  PathToSpec(path, &document);
  if (OpenSongFile(&document, 0, false) != noErr) return false;
  bool added = false;
  for (int32_t t = 0; t < GetSongTrackCount(); ++t) {
    SetCurrentTrackIndex(t);
    if (ReadU32BE(gCurrentTrack + kTrackTickLength) > start) added = InsertSection(start, end, count) == noErr || added;
  }
  bool saved = added && SaveSongDocument(&document, 0) == noErr;
  CloseSongDocument();
  ResetSongDatabase();
  return saved;
}

TEST(TrackSections, ASectionPlaysItsRepeatsAndTheTrackGoesOnBehindThem) {
  program_test::MidiCapture synth;
  if (!synth.Open("sectioncap-")) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string document = session.home().File("sections.msd");
  ASSERT_EQ("", MakeDocumentOnMidiOut1(document, {60, 62, 64, 65, 67, 69, 71, 72}));
  const std::multiset<program_test::NoteKey> notes = program_test::DocumentNotes(document);
  ASSERT_EQ(notes.size(), 8u);
  const long first = std::get<0>(*notes.begin()), quarter = std::get<0>(*std::next(notes.begin())) - first;
  // The second and third notes three times: the repeats stand where the next four notes were,
  // and the track goes on at the last one.
  ASSERT_TRUE(AddSectionToDocument(document, uint32_t(first + quarter), uint32_t(first + 3 * quarter), 3));
  ASSERT_TRUE(session.StartProgram({document})) << session.Errors();
  ASSERT_EQ("", ChooseOutputForMissing(session, synth.Name()));
  EXPECT_EQ("", HearSongOn(session, synth, {60, 62, 64, 62, 64, 62, 64, 72}));
}

// Where the main editor shows a section's start marker (its bar's left column, as the marker
// picture draws it in 0x14284A, the bar beside it in 0x1F3A68 and the flag in 0x4F86C6), left
// to right; each as its left column and top row.
struct MarkerPlace {
  int left = 0, top = 0;
};
std::vector<MarkerPlace> StartMarkers(UserSession& session) {
  const std::vector<uint32_t> screen = session.Screen();
  const int width = session.x().windowWidth(), height = session.x().windowHeight();
  std::vector<MarkerPlace> found;
  for (int x = 0; x + 3 < width; ++x)
    for (int y = 0; y < height; ++y) {
      const uint32_t* p = &screen[size_t(y) * size_t(width) + size_t(x)];
      if (p[0] == 0x14284A && p[1] == 0x1F3A68 && p[2] == 0x1F3A68 && p[3] == 0x4F86C6) {
        // The flag's widest row lies four below the picture's top.
        found.push_back({x, y - 4});
        break;
      }
    }
  return found;
}

// The place right of a start marker where the repeat now playing is drawn.
constexpr int kRepeatLeft = 12, kRepeatTop = 4, kRepeatWidth = 20, kRepeatHeight = 12;
std::vector<uint32_t> RepeatShown(UserSession& session, const MarkerPlace& m) {
  return session.x().Grab(m.left + kRepeatLeft, m.top + kRepeatTop, m.left + kRepeatLeft + kRepeatWidth,
                          m.top + kRepeatTop + kRepeatHeight);
}

// Whether a number is drawn there: dark pixels in more than two columns (the play cursor, a
// line left where the song stopped, takes one).
bool ShowsNumber(const std::vector<uint32_t>& place) {
  std::set<size_t> columns;
  for (size_t i = 0; i < place.size(); ++i) {
    const uint32_t p = place[i];
    if (((p >> 16) & 0xFF) < 0x50 && ((p >> 8) & 0xFF) < 0x50 && (p & 0xFF) < 0x50) columns.insert(i % kRepeatWidth);
  }
  return columns.size() > 2;
}

// What the two sections' repeat places show.
struct Strip {
  std::vector<uint32_t> first, second;
  bool operator==(const Strip&) const = default;
};

// Polls the strip until it shows a picture that stayed the same over three grabs (the moving
// play cursor passes nowhere over it) and that `wanted` accepts, up to the time; that picture
// in `*shown`.
template <typename Wanted>
bool WaitForStrip(UserSession& session, const std::vector<MarkerPlace>& markers, Wanted wanted, Strip* shown,
                  double seconds = kStepWait) {
  std::vector<Strip> grabs;
  return WaitUntil(
      [&] {
        grabs.push_back({RepeatShown(session, markers[0]), RepeatShown(session, markers[1])});
        const size_t n = grabs.size();
        if (n < 3 || !(grabs[n - 1] == grabs[n - 2]) || !(grabs[n - 1] == grabs[n - 3]) || !wanted(grabs[n - 1]))
          return false;
        *shown = grabs[n - 1];
        return true;
      },
      seconds);
}

// A song whose track repeats bar 2 twice and, behind it, bar 5 twice, opened from its
// document and played (Space) as a user plays it: the main editor's strip along the track's
// pane shows beside the first section's start its first repeat, then its second; then the
// first section's number goes and the second section shows its repeats. Stopped (Space) the
// strip stays as it is for longer than a repeat; played on, it moves on.
TEST(TrackSections, TheSectionStripFollowsPlaybackAndStopsWithIt) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string document = session.home().File("strip.msd");
  std::vector<int> pitches;
  for (int i = 0; i < 28; ++i) pitches.push_back(60 + i % 12);  // seven bars of quarter notes
  ASSERT_EQ("", MakeDocumentOnMidiOut1(document, pitches));
  const std::multiset<program_test::NoteKey> notes = program_test::DocumentNotes(document);
  ASSERT_EQ(notes.size(), pitches.size());
  const long first = std::get<0>(*notes.begin()), bar = 4 * (std::get<0>(*std::next(notes.begin())) - first);
  ASSERT_TRUE(AddSectionToDocument(document, uint32_t(first + bar), uint32_t(first + 2 * bar), 2));
  ASSERT_TRUE(AddSectionToDocument(document, uint32_t(first + 4 * bar), uint32_t(first + 5 * bar), 2));
  // A bar at the song's 120 quarters a minute.
  constexpr double kRepeatSeconds = 2;
  ASSERT_TRUE(session.StartProgram({document})) << session.Errors();
  ASSERT_EQ("", AcceptProposedOutputs(session));
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  std::vector<MarkerPlace> markers;
  ASSERT_TRUE(WaitUntil([&] { return (markers = StartMarkers(session)).size() == 2; }))
      << "the editor shows " << markers.size() << " section starts";
  ASSERT_LT(markers[0].left, markers[1].left);

  Strip shown;
  ASSERT_TRUE(WaitForStrip(session, markers, [](const Strip&) { return true; }, &shown));
  ASSERT_FALSE(ShowsNumber(shown.first) || ShowsNumber(shown.second)) << "a repeat is shown before the song plays";
  auto lit = [](bool first, bool second) {
    return [=](const Strip& s) { return ShowsNumber(s.first) == first && ShowsNumber(s.second) == second; };
  };
  session.Key("space");
  Strip firstRepeat;
  ASSERT_TRUE(WaitForStrip(session, markers, lit(true, false), &firstRepeat))
      << "the first section's first repeat is never shown";

  // Stopped: nothing on the strip moves any more, for longer than a repeat lasts (judged
  // once the program has taken the key).
  session.Key("space");
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_TRUE(WaitForStrip(session, markers, [](const Strip&) { return true; }, &shown));
  const Strip atStop = shown;
  EXPECT_FALSE(WaitForStrip(session, markers, [&](const Strip& s) { return !(s == atStop); }, &shown,
                            2 * kRepeatSeconds))
      << "the strip moved on after the stop";

  // Played on: the first section's second repeat (another number), then the second section's
  // two, the first section's number gone.
  session.Key("space");
  EXPECT_TRUE(WaitForStrip(
      session, markers, [&](const Strip& s) { return lit(true, false)(s) && s.first != firstRepeat.first; }, &shown))
      << "the first section's second repeat is never shown";
  Strip nextSection;
  EXPECT_TRUE(WaitForStrip(session, markers, lit(false, true), &nextSection)) << "the second section never takes over";
  EXPECT_TRUE(WaitForStrip(
      session, markers, [&](const Strip& s) { return lit(false, true)(s) && s.second != nextSection.second; }, &shown))
      << "the second section's second repeat is never shown";
  session.Key("space");
}

}  // namespace
}  // namespace acceptance
