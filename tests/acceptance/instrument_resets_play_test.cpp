// An instrument's reset options as a user meets them at Play: a song whose track plays an
// instrument of the table, its reset options chosen, answered with a JACK synth of the test's
// in the Missing Outputs dialog; Space, and the synth hears the chosen resets first, then what
// the song sets before its start, then the song's first note.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/file_locations.h"
#include "song/documents/document_open.h"
#include "song/documents/document_writer.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_database.h"
#include "tests/acceptance/info_panel.h"
#include "tests/acceptance/missing_outputs.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/jack_midi_clients.h"
#include "tests/shell/program/saved_notes.h"

namespace acceptance {
namespace {

using Message = std::vector<int>;

// The saved document's one instrument takes part in set-up data and resets with the options
// given, as its dialog leaves them; false when the document could not be read or written.
bool SetResetOptions(const std::string& path, uint8_t options) {
  FSSpec document;
  PathToSpec(path, &document);
  if (OpenSongFile(&document, 0, false) != noErr) return false;
  uint8_t* record = GetInstrumentRecord(0);
  if (record) {
    record[kInstOptions] |= kInstOptionSetupData;
    record[kInstResetOptions] = options;
  }
  const bool saved = record && SaveSongDocument(&document, 0) == noErr;
  CloseSongDocument();
  ResetSongDatabase();
  return saved;
}

// The channel messages heard from the index on up to the first note-on (the note-on last),
// and the frames the first of them and the note-on came in.
std::vector<Message> HeardUpToFirstNote(const program_test::MidiCapture& synth, size_t from, uint64_t* firstFrame,
                                        uint64_t* noteFrame) {
  std::vector<Message> heard;
  const std::vector<program_test::CapturedEvent> events = synth.Events();
  for (size_t i = from; i < events.size(); ++i) {
    const program_test::CapturedEvent& e = events[i];
    if (e.size == 0 || e.bytes[0] < 0x80 || e.bytes[0] >= 0xF0) continue;
    if (heard.empty()) *firstFrame = e.frame;
    heard.push_back(Message(e.bytes, e.bytes + e.size));
    if ((e.bytes[0] & 0xF0) == 0x90 && e.size == 3 && e.bytes[2] > 0) {
      *noteFrame = e.frame;
      break;
    }
  }
  return heard;
}

// The reset options 0x8E: pitch bend centred, modulation and breath zeroed, channel pressure
// left alone (an instrument whose options were never chosen gets pressure and bend instead).
// At Play the synth hears them once, in that order, before the instrument's volume and the pan
// the song sets before its start, and those before the first note.
TEST(InstrumentResets, PlaySendsTheChosenResetsBeforeTheSetupDataAndTheFirstNote) {
  program_test::MidiCapture synth;
  if (!synth.Open("resetcap-")) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string document = session.home().File("resets.msd");
  ASSERT_EQ("", WriteDocumentOnMidiOut1(document, program_test::WriteQuarterNotes(session.home().File("setup.mid"), {60, 62, 64, 65},
                                                                              {100, 100, 100, 100}, {{10, 30}}), 0));
  ASSERT_TRUE(SetResetOptions(document, 0x8E));
  ASSERT_TRUE(session.StartProgram({document})) << session.Errors();
  ASSERT_EQ("", ChooseOutputForMissing(session, synth.Name()));
  ASSERT_TRUE(WaitUntil([&] { return synth.FedByProcess(session.pid()); })) << "the program does not feed the synth";

  const std::vector<Message> resets = {{0xE0, 0x00, 0x40}, {0xB0, 1, 0}, {0xB0, 2, 0}};
  auto isReset = [&](const Message& m) { return std::find(resets.begin(), resets.end(), m) != resets.end(); };
  auto isSetup = [](const Message& m) {
    return m[0] == 0xB0 && (m[1] == 7 || m[1] == 10);
  };
  // What a whole start brings: the first note, after every reset chosen and the song's pan.
  auto whole = [&](const std::vector<Message>& heard) {
    return !heard.empty() && heard.back()[0] == 0x90 &&
           std::all_of(resets.begin(), resets.end(),
                       [&](const Message& m) { return std::find(heard.begin(), heard.end(), m) != heard.end(); }) &&
           std::find(heard.begin(), heard.end(), Message{0xB0, 10, 30}) != heard.end();
  };
  // A cycle the loaded server overran may lose what the synth was sent then: when something
  // is missing and the server overran within a few cycles of the first message heard (what
  // Play sends before the clock runs goes out at once, in a cycle or two), the song is
  // located to bar 1 again and played again. An overrun excuses only what is missing, never
  // an order or a repeat.
  std::vector<Message> heard;
  bool complete = false, overran = false;
  for (int attempt = 0; attempt < 3 && !complete; ++attempt) {
    if (attempt > 0) {
      std::cout << "the server overran while the song started and the synth missed messages: Play again from bar 1\n";
      ASSERT_TRUE(TypeIntoBarField(session, "1")) << "the counter's bar field did not open\n" << session.Errors();
      session.Key("Return");
    }
    ASSERT_TRUE(session.WaitUntilSettled());
    const size_t atPlay = synth.Events().size();
    const int32_t stalls = synth.Stalls();
    uint64_t firstFrame = 0, noteFrame = 0;
    session.Key("space");
    WaitUntil([&] {
      heard = HeardUpToFirstNote(synth, atPlay, &firstFrame, &noteFrame);
      return noteFrame != 0;
    });
    PressPanelButton(session, kPanelStopX);
    ASSERT_TRUE(session.WaitUntilSettled());
    complete = whole(heard);
    const uint32_t cycles = 4 * synth.BufferSize();
    overran = firstFrame ? synth.StalledBetween(uint32_t(firstFrame - cycles), uint32_t(firstFrame + cycles))
                         : synth.Stalls() != stalls;
    if (!complete && !overran) break;
  }
  if (!complete && overran) GTEST_SKIP() << "the server overran at every Play and the synth missed messages";
  ASSERT_FALSE(heard.empty()) << "nothing reached the synth\n" << session.Errors();
  EXPECT_EQ((Message{0x90, 60, 100}), heard.back()) << "the song's first note";
  std::vector<Message> heardResets;
  std::copy_if(heard.begin(), heard.end(), std::back_inserter(heardResets), isReset);
  EXPECT_EQ(resets, heardResets) << "the chosen resets, once each and in order";
  const auto firstSetup = std::find_if(heard.begin(), heard.end(), isSetup);
  ASSERT_NE(heard.end(), firstSetup) << "no set-up data before the first note";
  const auto lastReset = std::find_if(heard.rbegin(), heard.rend(), isReset);
  ASSERT_NE(heard.rend(), lastReset);
  EXPECT_LT(std::distance(heard.begin(), lastReset.base()) - 1, std::distance(heard.begin(), firstSetup))
      << "a reset came after the set-up data began";
  EXPECT_NE(heard.end(), std::find(heard.begin(), heard.end(), Message{0xB0, 10, 30})) << "the song's pan";
  EXPECT_TRUE(std::none_of(heard.begin(), heard.end(), [](const Message& m) { return m[0] == 0xD0; }))
      << "channel pressure was reset although its option is off";
}

}  // namespace
}  // namespace acceptance
