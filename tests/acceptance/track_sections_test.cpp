// A song whose track repeats a section, opened and played as a user plays it (Space): the
// notes before the section, the section its count of times, then the track behind the
// repeats, as the JACK MIDI client of the test hears them. The section is stored in the
// document by the song code of the test, as the loop dialog leaves it in a song saved.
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

}  // namespace
}  // namespace acceptance
