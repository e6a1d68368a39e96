// A song made where its tracks played through "MIDI Out 1" (a serial port, which nothing serves
// here) opened from the command line: the program asks for a replacement in its Missing
// Outputs dialog; the user clicks a JACK MIDI synth of the test's own among the outputs that
// are here, then OK, then Space; the synth receives the song's notes.
//
// The song is a document the program saved itself (a MIDI file opened and saved under a name
// the user types), its tracks then moved to that port with the song code, as another machine
// would have saved them.
#include <gtest/gtest.h>
#include <jack/jack.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/file_locations.h"
#include "song/documents/document_open.h"
#include "song/documents/document_writer.h"
#include "song/model/song_context.h"
#include "song/model/song_database.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/utility_track_access.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/jack_midi_clients.h"
#include "tests/shell/program/saved_notes.h"

namespace acceptance {
namespace {

// The dialog's two lists, 442 pixels wide with a one-pixel black frame (its top line hidden
// under the selected row, shown inverted): the missing outputs above the outputs here (first
// "no output", then the built-in synth, then the MIDI ports of the server), rows of 16
// pixels, and OK to the right below them. Places from the first list's bottom line.
constexpr int kListWidth = 442, kBottomLines = 120, kChoiceTop = 9, kRowHeight = 16;
constexpr int kOkX = 401, kOkY = 139;
constexpr uint32_t kBlack = 0x000000;

// Moves every track of the saved document to "MIDI Out 1" (device kind 0, port 0), playing
// its own output rather than an instrument of the table, and saves it again; false when the
// document could not be read or written.
bool MoveTracksToMidiOut1(const std::string& path) {
  FSSpec document;
  PathToSpec(path, &document);
  if (OpenSongFile(&document, 0, false) != noErr) return false;
  for (int32_t t = 0; t < GetSongTrackCount(); ++t) {
    SetCurrentTrackIndex(t);
    gCurrentTrack[kTrackType] = 0;
    gCurrentTrack[kTrackMidiOutput] = 0;
    gCurrentTrack[kTrackFlags] &= uint8_t(~kTrackFlagPlaysInstrument);
  }
  bool saved = SaveSongDocument(&document, 0) == noErr;
  CloseSongDocument();
  ResetSongDatabase();
  return saved;
}

// The left end of the bottom line of the dialog's first list on the screen: a black line as
// wide as the list, the second list's bottom line below it, and the dialog between; false
// when none shows.
bool FindEntryList(UserSession& session, int* left, int* bottom) {
  const int width = session.x().windowWidth(), height = session.x().windowHeight();
  std::vector<uint32_t> screen = session.Screen();
  if (screen.size() != size_t(width) * size_t(height)) return false;
  auto black = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < width && y < height && screen[size_t(y) * width + x] == kBlack;
  };
  auto line = [&](int x, int y) {
    for (int i = 0; i < kListWidth; ++i)
      if (!black(x + i, y)) return false;
    return true;
  };
  for (int y = 0; y + kBottomLines < height; ++y)
    for (int x = 0; x + kListWidth <= width; ++x)
      if (black(x, y) && !black(x - 1, y) && !black(x + 1, y + 3) && line(x, y) && line(x, y + kBottomLines)) {
        *left = x;
        *bottom = y;
        return true;
      }
  return false;
}

// The MIDI input ports of the server's clients other than the program's, in the server's
// order: the outputs the program lists after "no output".
std::vector<std::string> MidiDestinations() {
  std::vector<std::string> found;
  jack_client_t* client = jack_client_open("remaplist", JackNoStartServer, nullptr);
  if (!client) return found;
  const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
  for (const char** p = ports; p && *p; ++p)
    if (std::string(*p).rfind("Zarin", 0) != 0) found.push_back(*p);
  if (ports) jack_free(ports);
  jack_client_close(client);
  return found;
}

std::vector<int> NoteOnPitches(const std::vector<program_test::CapturedEvent>& events) {
  std::vector<int> pitches;
  for (const program_test::CapturedEvent& e : events)
    if (e.size == 3 && (e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] > 0) pitches.push_back(e.bytes[1]);
  return pitches;
}

TEST(RemapMissingOutputs, TheOutputChosenInTheDialogPlaysTheSong) {
  program_test::MidiCapture synth;
  if (!synth.Open("remapsynth-")) GTEST_SKIP() << "no JACK server runs";
  std::string why;
  const std::vector<int> pitches = {60, 62, 64, 65, 67, 69};

  // Made elsewhere: the MIDI file opened and saved, its tracks then on MIDI Out 1.
  UserSession session;
  const std::string document = session.home().File("elsewhere.msd");
  {
    UserSession maker;
    if (!maker.StartDisplay(&why)) GTEST_SKIP() << why;
    const std::string song = program_test::WriteQuarterNotes(maker.home().File("scale.mid"), pitches,
                                                             std::vector<int>(pitches.size(), 100));
    ASSERT_TRUE(maker.StartProgram({song}));
    ASSERT_TRUE(maker.WaitUntilWindowsShown()) << maker.Errors();
    // The windows come up before the command line's song is open: the window is titled by it.
    ASSERT_TRUE(WaitUntil([&] { return maker.x().WindowTitle().find("Untitled") != std::string::npos; }));
    ASSERT_TRUE(maker.NameInDialog("s", {"Control_L"}, "elsewhere")) << maker.Errors();
    std::string saved;
    ASSERT_TRUE(WaitUntil([&] {
      saved = FindBelow(maker.home().path(), "elsewhere.msd");
      return !saved.empty() && !program_test::DocumentNotes(saved).empty();
    })) << "the song was not saved\n" << maker.Errors();
    maker.Key("q", {"Control_L"});
    ASSERT_EQ(maker.program().Wait(kStepWait), 0) << maker.Errors();
    std::filesystem::copy_file(saved, document);
  }
  ASSERT_TRUE(MoveTracksToMidiOut1(document));

  ASSERT_TRUE(session.StartDisplay(&why)) << why;
  ASSERT_TRUE(session.StartProgram({document}));
  int left = 0, bottom = 0;
  ASSERT_TRUE(WaitUntil([&] { return FindEntryList(session, &left, &bottom); }))
      << "the Missing Outputs dialog did not come\n" << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
  // The synth's row among the outputs here, after "no output" and the built-in synth.
  const std::vector<std::string> destinations = MidiDestinations();
  const auto ours = std::find_if(destinations.begin(), destinations.end(),
                                 [&](const std::string& p) { return p.rfind(synth.Name() + ":", 0) == 0; });
  ASSERT_NE(ours, destinations.end()) << "the synth's port is not on the server";
  const int row = 2 + int(ours - destinations.begin());
  session.x().Click(left + 40, bottom + kChoiceTop + row * kRowHeight + kRowHeight / 2);
  ASSERT_TRUE(session.WaitUntilSettled());
  session.x().Click(left + kOkX, bottom + kOkY);
  ASSERT_TRUE(WaitUntil([&] {
    int l = 0, t = 0;
    return !FindEntryList(session, &l, &t);
  })) << "OK did not close the dialog";
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_TRUE(WaitUntil([&] { return synth.FedBy("Zarin"); })) << "the program does not feed the synth";

  const int32_t stallsAtPlay = synth.Stalls();
  session.Key("space");
  std::vector<int> heard;
  EXPECT_TRUE(WaitUntil([&] {
    heard = NoteOnPitches(synth.Events());
    return !heard.empty() && heard.back() == pitches.back();
  })) << "the song's last note did not reach the synth\n" << session.Errors();
  // A cycle the loaded server overran may lose a note; the others come in their order.
  if (synth.Stalls() != stallsAtPlay) {
    // (The scale rises: the pitches heard rise too, each one of the song's.)
    EXPECT_TRUE(std::adjacent_find(heard.begin(), heard.end(), std::greater_equal<int>()) == heard.end() &&
                std::includes(pitches.begin(), pitches.end(), heard.begin(), heard.end()));
  } else {
    EXPECT_EQ(heard, pitches);
  }
}

}  // namespace
}  // namespace acceptance
