// Keyboard audition as a user meets it: a song whose tracks play to a JACK MIDI client of the
// test's own (chosen in the Missing Outputs dialog, missing_outputs.h), the main editor
// brought to the front by its title bar, the button pressed on the note pane's keyboard column
// where a first start draws it, held still, then moved down an octave and released. The
// client hears the pitch under the pointer once while it is held, each pitch's note-off
// before the next pitch sounds, the pitches falling as the pointer goes down, and the last
// note's end with the release.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/acceptance/missing_outputs.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/jack_midi_clients.h"

namespace acceptance {
namespace {

// The main editor's title bar and its note pane's keyboard column (about 3.3 pixels a
// semitone) where a first start draws them on the 1280 x 800 screen.
constexpr int kEditorTitleX = 700, kEditorTitleY = 220;
constexpr int kKeysX = 22, kPressY = 330, kReleaseY = 370;

struct NoteMessage {
  bool on;
  int pitch;
};

std::vector<NoteMessage> Notes(const std::vector<program_test::CapturedEvent>& events) {
  std::vector<NoteMessage> notes;
  for (const program_test::CapturedEvent& e : events) {
    if (e.size != 3) continue;
    int kind = e.bytes[0] & 0xF0;
    if (kind == 0x90 && e.bytes[2] > 0) notes.push_back({true, e.bytes[1]});
    else if (kind == 0x80 || kind == 0x90) notes.push_back({false, e.bytes[1]});
  }
  return notes;
}

TEST(KeyboardAudition, TheKeysUnderThePointerSoundOneAtATimeAndEndWithTheRelease) {
  program_test::MidiCapture capture;
  if (!capture.Open("auditioncap-")) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string document = session.home().File("elsewhere.msd");
  ASSERT_EQ("", MakeDocumentOnMidiOut1(document, {60, 64, 67, 72}));
  ASSERT_TRUE(session.StartProgram({document}));
  ASSERT_EQ("", ChooseOutputForMissing(session, capture.Name()));
  ASSERT_TRUE(WaitUntil([&] { return capture.FedByProcess(session.pid()); })) << "the program does not feed the client";

  session.x().Click(kEditorTitleX, kEditorTitleY);
  ASSERT_TRUE(session.WaitUntilSettled());
  const int32_t stallsBefore = capture.Stalls();
  session.x().Drag(kKeysX, kPressY, kKeysX, kReleaseY, {}, 0.5);
  std::vector<NoteMessage> heard;
  ASSERT_TRUE(WaitUntil([&] {
    heard = Notes(capture.Events());
    int sounding = 0;
    for (const NoteMessage& n : heard) sounding += n.on ? 1 : -1;
    // (With a cycle overrun a message may be lost: the release is the last message then.)
    bool released = sounding == 0 || (capture.Stalls() != stallsBefore && !heard.back().on);
    return heard.size() >= 4 && released;
  })) << "no auditioned notes, or the last one was not released\n" << session.Errors();
  std::string heardText;
  for (const NoteMessage& n : heard) heardText += (n.on ? "on " : "off ") + std::to_string(n.pitch) + " ";
  SCOPED_TRACE(heardText);
  std::vector<int> ons;
  for (const NoteMessage& n : heard)
    if (n.on) ons.push_back(n.pitch);
  for (size_t i = 1; i < ons.size(); ++i) EXPECT_LT(ons[i], ons[i - 1]) << "each pitch once, falling: " << i;
  // A cycle the loaded server overran may lose a message; without one, on and off alternate,
  // each off ending the pitch sounding before the next one sounds.
  if (capture.Stalls() == stallsBefore) {
    for (size_t i = 0; i < heard.size(); ++i) {
      EXPECT_EQ(i % 2 == 0, heard[i].on) << i;
      if (i % 2 == 1) { EXPECT_EQ(heard[i - 1].pitch, heard[i].pitch) << "the note ended is the one sounding: " << i; }
    }
  }
  ASSERT_FALSE(ons.empty());
  const int octave = ons.front() - ons.back();
  EXPECT_GE(octave, 10) << "the pointer went down about an octave";
  EXPECT_LE(octave, 14) << "the pointer went down about an octave";
}

}  // namespace
}  // namespace acceptance
