// Opening a MIDI file (from the command line, with File > Open, or dropped on the main editor
// from the desktop) and pressing Space: the user hears it, on the JACK server when one runs,
// else on the ALSA default device, with nothing set up beforehand. A brand-new user's home
// (`KeepHomeBare`): the first start examines a few real plug-ins meanwhile.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "tests/acceptance/jack_audio_recorder.h"
#include "tests/acceptance/sound_checks.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/xdnd_drag_source.h"

namespace acceptance {
namespace {

const std::string kSong = "/usr/share/planetblupi/music/music000.mid";  // Debian's planetblupi-music-midi
constexpr size_t kFirstNotes = 7;  // a piano line alone: 0, 0.37, 0.5, 1, 1.37, 1.5 and 2 s
// What a loaded machine's server may do to them: a note lost, the others 50 ms off.
constexpr size_t kMayMiss = 1;
constexpr double kOnsetTolerance = 0.05;
// A point of the main editor's panes as a first start places the editor (below the track
// window) on the screen.
constexpr int kEditorX = 400, kEditorY = 380;

size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The info panel's Rewind button where a first start places the panel.
constexpr int kRewindX = 115, kButtonRow = 591;
// Plays from the start this many times at most while the server overruns in the stretch heard.
constexpr int kAttempts = 3;

// Space, then the song's first notes heard from the recorder; whether they came at their times
// (but mayMiss), why not, and how often the server overran meanwhile.
bool HeardTheFirstNotesAfterSpace(UserSession& session, JackAudioRecorder& recorder, const std::vector<double>& notes,
                                  size_t mayMiss, std::string* why, int* overruns) {
  const int overrunsBefore = recorder.Overruns();
  const size_t atPlay = recorder.FrameCount();
  session.Key("space");

  const double rate = recorder.SampleRate();
  size_t firstSound = 0;
  if (!WaitUntil([&] {
        std::vector<float> frames = recorder.Frames();
        for (size_t i = atPlay; i < frames.size() && !firstSound; ++i)
          if (std::fabs(frames[i]) >= 0.01f) firstSound = i;
        return firstSound != 0;
      }))
    return *why = "nothing heard after Space\n" + session.Errors(), *overruns = 0, false;
  const size_t wanted = firstSound + size_t((notes[kFirstNotes - 1] - notes[0] + 0.5) * rate);
  if (!WaitUntil([&] { return recorder.FrameCount() >= wanted; })) return *why = "the recording stopped", false;

  std::vector<float> frames = recorder.Frames();
  std::vector<float> heard(frames.begin() + long(atPlay), frames.end());
  *overruns = recorder.Overruns() - overrunsBefore;
  return OnsetsMatchNotes(FindOnsets(heard, rate), notes, kFirstNotes, mayMiss, kOnsetTolerance, why);
}

// The first notes at their times. A server that overruns drops cycles and its clock swings for
// a while after, so onsets heard in that stretch are off by up to a tenth of a second whatever
// the program did: such a stretch is not judged, and the song is played again from its start
// (Space stops, Rewind goes to the start), at most kAttempts times. A stretch the server ran
// clean through must be right.
void ExpectTheFirstNotesAfterSpace(UserSession& session, JackAudioRecorder& recorder, const std::vector<double>& notes,
                                   size_t mayMiss) {
  EXPECT_FALSE(HasSound(recorder.Frames())) << "sound before Play";
  std::string why, tried;
  int overruns = 0;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    if (HeardTheFirstNotesAfterSpace(session, recorder, notes, mayMiss, &why, &overruns)) break;
    tried += "play " + std::to_string(attempt) + ": " + why + "(server overruns: " + std::to_string(overruns) + ")\n";
    if (overruns == 0 || attempt == kAttempts) {
      ADD_FAILURE() << tried;
      break;
    }
    session.Key("space");
    session.x().Drag(kRewindX, kButtonRow, kRewindX, kButtonRow);
    const size_t stopped = recorder.FrameCount();
    ASSERT_TRUE(WaitUntil([&] { return !HasSound(recorder.Frames(), 0.01f, std::max(stopped, recorder.FrameCount()) - size_t(recorder.SampleRate() / 4)); }))
        << "the song sounds on after Space stopped it";
  }
  EXPECT_EQ(CountOf(session.Errors(), "Zarin: sound plays through JACK"), 1u) << session.Errors();
}

// How the song comes and when Space is pressed: named on the command line, Space once the
// screen settled or as soon as the song's window shows; or dropped from the desktop on the
// main editor of a program started without a document (a drag source of the test's own on the
// X display, as a file manager drops files), Space once the screen settled.
enum SongStart { kSettled, kAsSoonAsShown, kDroppedOnEditor };

// Starts the program while the recorder listens to it on the JACK server (the test is skipped
// when it cannot run here), brings the song in, then Space and the first notes. Right after
// the start the first note may wait while the synth reads its instrument: it must sound, but
// may be late.
void HearTheFirstNotes(SongStart start) {
  JackAudioRecorder recorder;
  if (!recorder.Open()) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  session.KeepHomeBare();
  session.UsePlugins(kRealPlugins);
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  std::vector<double> notes = NoteOnSeconds(zarin_test::ReadWholeFile(kSong));
  if (notes.empty()) GTEST_SKIP() << kSong << " is not installed";
  ASSERT_GE(notes.size(), kFirstNotes);
  ASSERT_TRUE(session.StartProgram(start == kDroppedOnEditor ? std::vector<std::string>{} : std::vector{kSong}));
  ASSERT_TRUE(recorder.ConnectToProgram(session.pid(), kStepWait))
      << "no active audio client of the program to listen to (" << recorder.Seen() << ")\n"
      << session.Errors();
  if (start == kDroppedOnEditor) {
    ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
    program_test::XServer& x = session.x();
    ASSERT_TRUE(program_test::DropFilesWithXdnd(x.name(), x.originX() + kEditorX, x.originY() + kEditorY, {kSong}, kStepWait, &why))
        << why << "\n" << session.Errors();
  }
  if (start != kAsSoonAsShown) ASSERT_TRUE(session.WaitUntilSettled());
  else ASSERT_TRUE(session.WaitUntilWindowsShown(kStepWait, false)) << "the song's window never showed";
  ExpectTheFirstNotesAfterSpace(session, recorder, notes, start == kAsSoonAsShown ? kMayMiss + 1 : kMayMiss);
}

TEST(HearAMidiFile, ItsFirstNotesSoundOnTheJackServerAtTheirTimes) { HearTheFirstNotes(kSettled); }

// The synth opens its sound font, and reads an instrument's samples, behind the start: Space
// pressed as soon as the song's window shows still plays the first notes, none lost.
TEST(HearAMidiFile, ItsFirstNotesSoundWhenPlayedAsSoonAsTheSongShows) { HearTheFirstNotes(kAsSoonAsShown); }

// Dropped on the main editor, the file becomes the song.
TEST(HearAMidiFile, DroppedOnTheEditorFromTheDesktopItsFirstNotesSound) { HearTheFirstNotes(kDroppedOnEditor); }

// The frames (interleaved float samples) a raw capture file holds from a byte offset on.
std::vector<float> RawSamples(const std::string& path, size_t fromByte) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(0, std::ios::end);
  size_t size = in ? size_t(in.tellg()) : 0;
  if (size <= fromByte) return {};
  std::vector<float> samples((size - fromByte) / sizeof(float));
  in.seekg(std::streamoff(fromByte));
  in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
  return samples;
}

size_t FileSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? size_t(in.tellg()) : 0;
}

TEST(HearAMidiFile, WithoutJackItSoundsOnTheAlsaDefaultDevice) {
  UserSession session;
  session.KeepHomeBare();
  session.UsePlugins(kRealPlugins);
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  if (access(kSong.c_str(), R_OK) != 0) GTEST_SKIP() << kSong << " is not installed";
  // The user's ALSA default device writes what it plays to a file (as float samples, the
  // format the program asks for) and plays it nowhere.
  const std::string raw = session.home().File("heard.raw");
  ASSERT_TRUE(zarin_test::WriteWholeFile(session.home().File(".asoundrc"),
                                         "pcm.!default { type file; slave.pcm \"null\"; file \"" + raw +
                                             "\"; format \"raw\" }\n"));
  ASSERT_TRUE(session.StartProgram({}, {{"JACK_DEFAULT_SERVER", "none-" + std::to_string(getpid())}}));
  constexpr size_t kSecondOfStereo = 48000 * 2 * sizeof(float);
  ASSERT_TRUE(WaitUntil([&] { return FileSize(raw) >= kSecondOfStereo; }))
      << "the default device never ran\n" << session.Errors();
  ASSERT_TRUE(session.OpenWithDialog(kSong));
  ASSERT_TRUE(session.WaitUntilSettled());
  const size_t atPlay = FileSize(raw);
  EXPECT_FALSE(HasSound(RawSamples(raw, 0))) << "sound before Play";
  session.Key("space");
  EXPECT_TRUE(WaitUntil([&] { return HasSound(RawSamples(raw, atPlay)); })) << "nothing heard after Space";
  EXPECT_EQ(CountOf(session.Errors(), "Zarin: sound plays through ALSA default"), 1u) << session.Errors();
}

}  // namespace
}  // namespace acceptance
