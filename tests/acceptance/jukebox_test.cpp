// The jukebox as a user meets it: a folder of the user's holding MIDI files (Debian's
// planetblupi-music-midi) and Ogg Vorbis sounds (sound-theme-freedesktop), opened with
// Window > Jukebox and the preset pop-up's Add Folder… where a first start draws them. The list
// takes the audio files and leaves the MIDI files out; the Title header clicked twice sorts it
// by title the other way; "ph" typed marks the entry whose title begins so; at quit the
// jukebox's preferences file holds all of it, each entry's duration what ffprobe reads. Space
// plays the list: each file is heard after the one before it, in list order, on the JACK server.
// The list's contextual menu shows a file in its folder and moves it to the user's trash; a row
// dragged out onto an application that takes it with a move goes there too. A
// play list opened as a document becomes the jukebox's list. A search keeps the order the
// rows were given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/acceptance/jack_audio_recorder.h"
#include "tests/acceptance/user_session.h"
#include "tests/acceptance/xdnd_drop_target.h"

namespace acceptance {
namespace {

// More missed server cycles than this while the list plays: the recording is not the program's.
constexpr int kStarvedServerOverruns = 100;

const std::string kMidiFolder = "/usr/share/planetblupi/music";          // planetblupi-music-midi
const std::string kSoundFolder = "/usr/share/sounds/freedesktop/stereo";  // sound-theme-freedesktop
// In name order, which is the order a folder is added in.
const std::vector<std::string> kSounds = {"alarm-clock-elapsed.oga", "phone-outgoing-busy.oga", "service-login.oga"};
const std::vector<std::string> kMidiFiles = {"music000.mid", "music001.mid", "music002.mid"};

// Where a first start draws them: the Window menu and its Jukebox item; the jukebox's content
// (dialog 565 at its resource place), its preset pop-up, the Title header, the pop-up's rows.
constexpr int kWindowMenuX = 452, kWindowItemX = 505, kJukeboxItemY = 56;
constexpr int kJukeboxLeft = 200, kJukeboxTop = 120;
constexpr int kPresetX = kJukeboxLeft + 565, kPresetY = kJukeboxTop + 256;
constexpr int kPopUpRow = 21;
constexpr int kAddFolderRowsBelow = 3;  // Save is current; Add Folder… is the fourth item
constexpr int kTitleHeaderX = kJukeboxLeft + 4 + 28 + 40, kHeaderY = kJukeboxTop + 12;
constexpr int kNumberHeaderX = kJukeboxLeft + 4 + 12;
// The search field (item 40) and the button that empties it (item 42).
constexpr int kSearchX = kJukeboxLeft + 335, kSearchY = kJukeboxTop + 314;
constexpr int kClearSearchX = kJukeboxLeft + 435, kClearSearchY = kJukeboxTop + 315;
// The number and Title columns' widths at a first start, and the divider at the Title
// column's right edge (a press up to 4 pixels left of the Artist column takes it).
constexpr int kFirstWidths[2] = {28, 148};
constexpr int kTitleDividerX = kJukeboxLeft + 4 + kFirstWidths[0] + kFirstWidths[1] - 3;
// The first row's title cell (the rows begin below the 18-pixel header band).
constexpr int kTitleCellX = kJukeboxLeft + 4 + 28 + 30, kFirstRowY = kJukeboxTop + 4 + 18 + 5;

// The list's contextual menu (a right-button press on a row, the control-click) opens with its
// top at the click and stays open: 5 pixels of padding, 21-pixel items and a 9-pixel separator;
// the centres of Show File (item 2) and Move to Trash (item 5, after a separator) below the
// click. The menu covers more than this many pixels.
constexpr int kMenuItemX = 40, kShowFileBelow = 5 + 21 + 10, kMoveToTrashBelow = 5 + 3 * 21 + 9 + 10;
constexpr size_t kMenuPixels = 5000;

// The stored form of the jukebox's state (its preferences file) as far as the test reads it.
constexpr size_t kRecordBytes = 656, kEntryBytes = 298;
constexpr size_t kSortColumnAt = 12, kCurrentRowAt = 20, kFlagsAt = 88, kListPresentAt = 640, kOrderPresentAt = 648;
constexpr size_t kColumnWidthsAt = 24;
constexpr size_t kEntryFlagsAt = 71, kMinutesAt = 72, kSecondsAt = 73, kTitleAt = 74, kAliasAt = 290;

uint32_t U32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
         uint32_t(uint8_t(b[at + 3]));
}

struct StoredEntry {
  std::string title;
  int seconds = 0;
  bool marked = false;
};

struct StoredJukebox {
  int32_t sortColumn = -2;
  int32_t currentRow = -2;
  std::vector<int32_t> widths;
  uint16_t flags = 0;
  std::vector<StoredEntry> entries;
  std::vector<int> order;
};

// Reads the file as the format says; false when it does not hold what it announces.
bool ReadStoredJukebox(const std::string& bytes, StoredJukebox* out) {
  if (bytes.size() < kRecordBytes || U32(bytes, 0) != 6) return false;
  out->sortColumn = int32_t(U32(bytes, kSortColumnAt));
  out->currentRow = int32_t(U32(bytes, kCurrentRowAt));
  for (size_t c = 0; c < 12; ++c) out->widths.push_back(int32_t(U32(bytes, kColumnWidthsAt + 4 * c)));
  out->flags = uint16_t(uint8_t(bytes[kFlagsAt]) << 8 | uint8_t(bytes[kFlagsAt + 1]));
  size_t at = kRecordBytes;
  if (U32(bytes, kListPresentAt) == 0) return true;
  if (at + 4 > bytes.size()) return false;
  size_t listBytes = U32(bytes, at);
  at += 4;
  if (listBytes % kEntryBytes || at + listBytes > bytes.size()) return false;
  std::vector<bool> aliases;
  for (size_t e = 0; e < listBytes / kEntryBytes; ++e) {
    const size_t p = at + e * kEntryBytes;
    StoredEntry entry;
    entry.title = bytes.substr(p + kTitleAt + 1, uint8_t(bytes[p + kTitleAt]));
    entry.seconds = 60 * uint8_t(bytes[p + kMinutesAt]) + uint8_t(bytes[p + kSecondsAt]);
    entry.marked = (uint8_t(bytes[p + kEntryFlagsAt]) & 1) != 0;
    out->entries.push_back(entry);
    aliases.push_back(U32(bytes, p + kAliasAt) != 0);
  }
  at += listBytes;
  for (bool has : aliases) {
    if (!has) continue;
    if (at + 4 > bytes.size()) return false;
    at += 4 + U32(bytes, at);
  }
  if (U32(bytes, kOrderPresentAt) == 0) return true;
  if (at + 4 > bytes.size()) return false;
  size_t orderBytes = U32(bytes, at);
  at += 4;
  if (at + orderBytes > bytes.size()) return false;
  for (size_t i = 0; i + 1 < orderBytes; i += 2)
    out->order.push_back(int16_t(uint16_t(uint8_t(bytes[at + i]) << 8 | uint8_t(bytes[at + i + 1]))));
  return true;
}

// What a command prints, "" when it fails.
std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  return pclose(pipe) == 0 ? out : "";
}

// The duration ffprobe reads, in seconds; negative when it cannot.
double ProbedSeconds(const std::string& path) {
  std::string out = Output("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + path + "'");
  return out.empty() ? -1.0 : std::stod(out);
}

// The file decoded by ffmpeg to mono at the rate, as floats.
std::vector<float> Decoded(const std::string& path, double rate) {
  std::string out = Output("ffmpeg -v error -i '" + path + "' -ac 1 -ar " + std::to_string(int(rate)) + " -f f32le -");
  std::vector<float> samples(out.size() / 4);
  std::memcpy(samples.data(), out.data(), samples.size() * 4);
  return samples;
}

size_t FirstAbove(const std::vector<float>& x, size_t from, float level) {
  for (size_t i = from; i < x.size(); ++i)
    if (std::fabs(x[i]) >= level) return i;
  return x.size();
}

// The sound's first loud sample (a tenth of its peak).
size_t LoudStart(const std::vector<float>& sound) {
  float peak = 0;
  for (float v : sound) peak = std::max(peak, std::fabs(v));
  return FirstAbove(sound, 0, peak / 10);
}

// How alike the recording at `at` is to `length` samples of the sound from `start`: the
// normalised correlation of each piece of 25 ms where the sound is not near silent, and of
// those the value that all but three pieces reach. A server cycle the program missed on a
// loaded machine (a block of silence, or one played twice) spoils a piece, not the whole;
// a sound that ends or starts inside the stretch leaves most pieces unlike.
double Likeness(const std::vector<float>& heard, size_t at, const std::vector<float>& sound, size_t start, size_t length,
                double rate) {
  const size_t piece = std::max<size_t>(size_t(0.025 * rate), 1);
  std::vector<double> energy, alike;
  for (size_t p = 0; p + piece <= length; p += piece) {
    double xy = 0, xx = 0, yy = 0;
    for (size_t k = p; k < p + piece; ++k) {
      double a = sound[start + k], b = heard[at + k];
      xy += a * b;
      xx += a * a;
      yy += b * b;
    }
    energy.push_back(xx);
    alike.push_back(xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0);
  }
  double mean = 0;
  for (double e : energy) mean += e / double(energy.size());
  std::vector<double> counted;
  for (size_t i = 0; i < alike.size(); ++i)
    if (energy[i] >= mean / 100) counted.push_back(alike[i]);
  if (counted.size() < 5) return 0;
  std::sort(counted.begin(), counted.end());
  return counted[3];
}

// Where in the recording, from `from` on and within `span` frames of it, `length` samples of
// the sound from its first loud sample are first heard (its likeness above `enough`, at the
// best place within 10 ms of there): the first, since a sound that repeats itself (an alarm's
// beeps, a busy tone) is as alike at each repetition. The recording's size when not heard; the
// likeness found in *best.
size_t FirstPlace(const std::vector<float>& heard, size_t from, size_t span, const std::vector<float>& sound,
                  size_t length, double rate, double enough, double* best) {
  const size_t start = LoudStart(sound);
  *best = 0;
  if (start + length > sound.size()) return heard.size();
  size_t place = heard.size(), until = from + span;
  for (size_t at = from; at < until && at + length <= heard.size(); ++at) {
    double likeness = Likeness(heard, at, sound, start, length, rate);
    if (likeness <= *best) continue;
    *best = likeness;
    place = at;
    if (likeness > enough) until = std::min(until, at + size_t(0.01 * rate));
  }
  return place;
}

class Jukebox : public ::testing::Test {
 protected:
  // The user's folder of MIDI files and sounds; false (skipped) when a package is missing.
  bool MakeMusicFolder() {
    folder_ = session_.home().File("Music");
    std::filesystem::create_directories(folder_);
    for (const std::string& f : kMidiFiles)
      if (!zarin_test::WriteWholeFile(folder_ + "/" + f, zarin_test::ReadWholeFile(kMidiFolder + "/" + f)) ||
          zarin_test::ReadWholeFile(kMidiFolder + "/" + f).empty())
        return Skip("planetblupi-music-midi is not installed");
    for (const std::string& f : kSounds)
      if (zarin_test::ReadWholeFile(kSoundFolder + "/" + f).empty() ||
          !zarin_test::WriteWholeFile(folder_ + "/" + f, zarin_test::ReadWholeFile(kSoundFolder + "/" + f)))
        return Skip("sound-theme-freedesktop is not installed");
    if (ProbedSeconds(folder_ + "/" + kSounds[0]) < 0) return Skip("ffprobe (ffmpeg) is not installed");
    return true;
  }
  bool Skip(const std::string& why) {
    skipped_ = why;
    return false;
  }
  // Window > Jukebox, then the preset pop-up's Add Folder… and the music folder typed into the
  // folder chooser.
  // The list's contextual menu opened on the first row, and the item that far below chosen.
  void ChooseFromListMenu(int below) {
    const std::vector<uint32_t> before = session_.Screen();
    session_.x().Drag(kTitleCellX, kFirstRowY, kTitleCellX, kFirstRowY, {}, 0.2, 3);
    ASSERT_TRUE(WaitUntil([&] { return session_.ChangedPixels(before) > kMenuPixels; }) && session_.WaitUntilSettled())
        << "the list's menu did not open\n" << session_.Errors();
    session_.x().Click(kTitleCellX + kMenuItemX, kFirstRowY + below);
  }
  // Quits as a user does (Command-Q) and reads the jukebox's preferences file kept at quit.
  void QuitAndReadStoredJukebox(StoredJukebox* jukebox) {
    session_.Key("q", {"Control_L"});
    ASSERT_EQ(0, session_.program().Wait(kStepWait)) << session_.Errors();
    const std::string stored = FindBelow(session_.home().path(), " Jukebox 651 Prefs");
    ASSERT_FALSE(stored.empty()) << "the jukebox kept nothing at quit";
    ASSERT_TRUE(ReadStoredJukebox(zarin_test::ReadWholeFile(stored), jukebox)) << "the jukebox's file is malformed";
  }
  // The first sound file went to the user's trash whole, with the record of where it lay, and
  // left the folder; the list kept at quit holds the other two rows (`why` says which left).
  void ExpectFirstSoundTrashed(const std::string& why) {
    const std::string file = folder_ + "/" + kSounds[0];
    const std::string trash = session_.home().File(".local/share/Trash");
    const std::string trashed = trash + "/files/" + kSounds[0];
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(trashed); })) << "nothing in the trash\n" << session_.Errors();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(zarin_test::ReadWholeFile(trashed), zarin_test::ReadWholeFile(kSoundFolder + "/" + kSounds[0]));
    EXPECT_EQ(zarin_test::ReadWholeFile(trash + "/info/" + kSounds[0] + ".trashinfo").rfind(
                  "[Trash Info]\nPath=" + file + "\nDeletionDate=", 0),
              0u);
    ASSERT_TRUE(session_.WaitUntilSettled());
    StoredJukebox jukebox;
    QuitAndReadStoredJukebox(&jukebox);
    if (HasFatalFailure()) return;
    std::vector<std::string> titles;
    for (const StoredEntry& e : jukebox.entries) titles.push_back(e.title);
    EXPECT_EQ(titles, (std::vector<std::string>{kSounds[1], kSounds[2]})) << why;
  }
  void OpenJukeboxAndAddTheFolder() {
    session_.x().Drag(kWindowMenuX, kMenuBarY, kWindowItemX, kJukeboxItemY);
    ASSERT_TRUE(session_.WaitUntilSettled()) << session_.Errors();
    const std::vector<uint32_t> before = session_.Screen();
    session_.x().Drag(kPresetX, kPresetY, kPresetX, kPresetY + kAddFolderRowsBelow * kPopUpRow, {}, 0.3);
    ASSERT_TRUE(session_.WaitUntilDialogUp(before)) << "no folder chooser\n" << session_.Errors();
    session_.Type(folder_);
    session_.Key("Return");
    ASSERT_TRUE(session_.WaitUntilSettled()) << session_.Errors();
  }
  UserSession session_;
  std::string folder_;
  std::string skipped_;
};

TEST_F(Jukebox, AFoldersSoundsAreListedSortedAndFoundByTypingAndKeptAtQuit) {
  std::string why;
  if (!session_.StartDisplay(&why)) GTEST_SKIP() << why;
  if (!MakeMusicFolder()) GTEST_SKIP() << skipped_;
  ASSERT_TRUE(session_.StartProgram({})) << session_.Errors();
  ASSERT_TRUE(session_.WaitUntilWindowsShown()) << session_.Errors();
  OpenJukeboxAndAddTheFolder();
  // The Title header twice: by title, then by title the other way.
  for (int i = 0; i < 2; ++i) {
    session_.x().Click(kTitleHeaderX, kHeaderY);
    ASSERT_TRUE(session_.WaitUntilSettled());
  }
  session_.Type("ph");
  ASSERT_TRUE(session_.WaitUntilSettled());
  session_.Key("q", {"Control_L"});
  ASSERT_EQ(0, session_.program().Wait(kStepWait)) << session_.Errors();

  const std::string stored = FindBelow(session_.home().path(), " Jukebox 651 Prefs");
  ASSERT_FALSE(stored.empty()) << "the jukebox kept nothing at quit";
  StoredJukebox jukebox;
  ASSERT_TRUE(ReadStoredJukebox(zarin_test::ReadWholeFile(stored), &jukebox)) << "the jukebox's file is malformed";
  // The sounds, in the order they were added, and none of the MIDI files.
  ASSERT_EQ(jukebox.entries.size(), kSounds.size());
  for (size_t i = 0; i < kSounds.size(); ++i) {
    SCOPED_TRACE(kSounds[i]);
    EXPECT_EQ(jukebox.entries[i].title, kSounds[i]) << "untagged: the title is the file's name";
    EXPECT_EQ(jukebox.entries[i].seconds, int(ProbedSeconds(folder_ + "/" + kSounds[i])));
    EXPECT_EQ(jukebox.entries[i].marked, kSounds[i] == "phone-outgoing-busy.oga");
  }
  EXPECT_EQ(jukebox.sortColumn, 1) << "sorted by title";
  EXPECT_TRUE(jukebox.flags & 0x800) << "the other way";
  EXPECT_EQ(jukebox.order, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(jukebox.currentRow, 1) << "the entry found by typing is the current one";
}

// A play list kept by the jukebox, given to the program as a document to open (as the desktop
// does), becomes the jukebox's list: a later start without the jukebox's preferences file
// opens it and the list kept at quit holds its sounds.
TEST_F(Jukebox, APlayListOpenedAsADocumentFillsTheJukebox) {
  std::string why;
  if (!session_.StartDisplay(&why)) GTEST_SKIP() << why;
  if (!MakeMusicFolder()) GTEST_SKIP() << skipped_;
  ASSERT_TRUE(session_.StartProgram({})) << session_.Errors();
  ASSERT_TRUE(session_.WaitUntilWindowsShown()) << session_.Errors();
  OpenJukeboxAndAddTheFolder();
  session_.Key("q", {"Control_L"});
  ASSERT_EQ(0, session_.program().Wait(kStepWait)) << session_.Errors();
  const std::string stored = FindBelow(session_.home().path(), " Jukebox 651 Prefs");
  ASSERT_FALSE(stored.empty()) << "the jukebox kept nothing at quit";
  // The kept file (and the sidecar that names its kind) becomes a play list of the user's; the
  // jukebox's own file goes, so that only the play list can bring the sounds back.
  const std::filesystem::path kept(stored);
  const std::string playList = session_.home().File("Party Mix");
  const std::filesystem::path keptSidecar = kept.parent_path() / ("._" + kept.filename().string());
  ASSERT_TRUE(std::filesystem::exists(keptSidecar)) << "the kept file has no kind";
  std::filesystem::copy_file(kept, playList);
  std::filesystem::copy_file(keptSidecar, session_.home().File("._Party Mix"));
  std::filesystem::remove(kept);
  std::filesystem::remove(keptSidecar);

  ASSERT_TRUE(session_.StartProgram({playList})) << session_.Errors();
  ASSERT_TRUE(session_.WaitUntilWindowsShown()) << session_.Errors();
  ASSERT_TRUE(session_.WaitUntilSettled()) << session_.Errors();
  StoredJukebox jukebox;
  QuitAndReadStoredJukebox(&jukebox);
  ASSERT_EQ(jukebox.entries.size(), kSounds.size()) << session_.Errors();
  for (size_t i = 0; i < kSounds.size(); ++i) EXPECT_EQ(jukebox.entries[i].title, kSounds[i]);
}

// The folder holds each sound five times: as Ogg Vorbis; as WAVE, which plays through a movie
// whose sound the engine extracts as it plays; as a WAVE file of mu-law samples, which the
// engine decodes as it plays; as MP3 and as FLAC, sound compressed at a variable rate that
// the jukebox decodes ahead of the engine. The list plays them in name order.
TEST_F(Jukebox, SpacePlaysTheListFileAfterFile) {
  JackAudioRecorder recorder;
  if (!recorder.Open()) GTEST_SKIP() << "no JACK server runs";
  std::string why;
  if (!session_.StartDisplay(&why)) GTEST_SKIP() << why;
  if (!MakeMusicFolder()) GTEST_SKIP() << skipped_;
  struct Copy {
    const char* prefix;
    const char* extension;
    const char* codec;  // ffmpeg's encoder
  };
  const Copy copies[] = {
      {"", ".wav", "pcm_s16le"}, {"z-", ".wav", "pcm_mulaw"}, {"", ".mp3", "libmp3lame"}, {"", ".flac", "flac"}};
  std::vector<std::string> listed = kSounds;
  for (const std::string& f : kSounds) {
    for (const Copy& c : copies) {
      const std::string copy = c.prefix + f.substr(0, f.rfind('.')) + c.extension;
      ASSERT_TRUE(std::system(("ffmpeg -nostdin -v error -i '" + folder_ + "/" + f + "' -c:a " + c.codec + " '" +
                               folder_ + "/" + copy + "'").c_str()) == 0) << copy;
      listed.push_back(copy);
    }
  }
  std::sort(listed.begin(), listed.end());
  ASSERT_TRUE(session_.StartProgram({})) << session_.Errors();
  ASSERT_TRUE(recorder.ConnectToProgram(session_.pid(), kStepWait)) << recorder.Seen() << "\n" << session_.Errors();
  ASSERT_TRUE(session_.WaitUntilWindowsShown()) << session_.Errors();
  OpenJukeboxAndAddTheFolder();
  const double rate = recorder.SampleRate();
  std::vector<std::vector<float>> sounds;
  double total = 0;
  for (const std::string& f : listed) {
    sounds.push_back(Decoded(folder_ + "/" + f, rate));
    ASSERT_FALSE(sounds.back().empty()) << f;
    total += double(sounds.back().size()) / rate;
  }
  const size_t atPlay = recorder.FrameCount(), rawAtPlay = recorder.RawFrameCount();
  const int overrunsAtPlay = recorder.Overruns();
  session_.Key("space");
  size_t first = 0;
  ASSERT_TRUE(WaitUntil([&] {
    std::vector<float> heard = recorder.Frames();
    first = FirstAbove(heard, atPlay, 0.01f);
    return first < heard.size();
  })) << "nothing heard after Space\n" << session_.Errors();
  // Room for a gap of up to two seconds before each sound.
  const double room = 2.0 * double(sounds.size()) + 1.0;
  // The recorder counts the server's frames: a loaded machine's server runs its cycles late, so
  // the frames take longer than their time on the clock. The list has ended once the sounds'
  // whole length has been heard and a stretch longer than any gap allowed between two of them
  // (and than any pause inside one) stayed quiet; at the latest after all the room.
  const size_t quiet = size_t(2.5 * rate);
  ASSERT_TRUE(WaitUntil([&] {
    const size_t frames = recorder.FrameCount();
    if (frames >= first + size_t((total + room) * rate)) return true;
    if (frames < first + size_t(total * rate)) return false;
    const std::vector<float> heard = recorder.Frames();
    return heard.size() > quiet && FirstAbove(heard, heard.size() - quiet, 0.01f) >= heard.size();
  }, 3 * (total + room) + kStepWait));
  // The order is judged on the frames as the program's cycles brought them. Placed on the
  // host's clock, a cycle that follows an overrun can land a second off (the server's estimate
  // of its start swings) and cover a sound's start; the stream the program played has no such
  // jumps, and its gaps between sounds are no longer than they were in time.
  const std::vector<float> heard = recorder.RawFrames();
  const size_t firstRaw = FirstAbove(heard, rawAtPlay, 0.01f);
  ASSERT_LT(firstRaw, heard.size()) << "nothing recorded after Space";
  // Each sound's start is heard after the one before it ended, within two seconds of it.
  const size_t length = size_t(0.2 * rate);
  size_t from = firstRaw > rawAtPlay + size_t(0.1 * rate) ? firstRaw - size_t(0.1 * rate) : rawAtPlay;
  for (size_t i = 0; i < sounds.size(); ++i) {
    SCOPED_TRACE(listed[i]);
    double likeness = 0;
    size_t place = FirstPlace(heard, from, size_t(2.0 * rate), sounds[i], length, rate, 0.8, &likeness);
    // A server starved of the processor for many of its cycles recorded gaps, not the program:
    // what such a recording holds says nothing of the order played.
    if (likeness <= 0.8 && recorder.Overruns() - overrunsAtPlay > kStarvedServerOverruns)
      GTEST_SKIP() << "the JACK server overran " << recorder.Overruns() - overrunsAtPlay
                   << " times while the list played: the machine is too busy for this test";
    ASSERT_GT(likeness, 0.8) << "not heard where the list puts it, " << double(from - rawAtPlay) / rate
                             << " s after Space or within two seconds after (the server overran "
                             << recorder.Overruns() - overrunsAtPlay << " times)";
    // The next one starts after this one's end (its loud start found at place).
    from = place + (sounds[i].size() - LoudStart(sounds[i])) - std::min(sounds[i].size(), size_t(0.1 * rate));
  }
}

// An MP3 file made by lame and tagged by id3v2: option-clicked, its title cell opens an editor;
// the title typed there is written into the file's tags, as id3v2 reads them back.
TEST_F(Jukebox, ATitleEditedInPlaceIsWrittenIntoTheFilesTags) {
  std::string why;
  if (!session_.StartDisplay(&why)) GTEST_SKIP() << why;
  folder_ = session_.home().File("Tagged");
  std::filesystem::create_directories(folder_);
  const std::string wav = session_.home().File("tone.wav"), mp3 = folder_ + "/tone.mp3";
  if (Output("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 3 sine 440 && echo made").empty())
    GTEST_SKIP() << "sox is not installed";
  if (Output("lame --quiet '" + wav + "' '" + mp3 + "' && echo made").empty()) GTEST_SKIP() << "lame is not installed";
  if (Output("id3v2 -t 'Old Title' -a 'Some Band' '" + mp3 + "' && echo made").empty())
    GTEST_SKIP() << "id3v2 is not installed";
  ASSERT_TRUE(session_.StartProgram({})) << session_.Errors();
  ASSERT_TRUE(session_.WaitUntilWindowsShown()) << session_.Errors();
  OpenJukeboxAndAddTheFolder();
  const std::vector<uint32_t> before = session_.Screen();
  session_.x().Drag(kTitleCellX, kFirstRowY, kTitleCellX, kFirstRowY, {"Alt_L"});
  ASSERT_TRUE(session_.WaitUntilDialogUp(before)) << "no editor over the title\n" << session_.Errors();
  session_.Type("New Title");
  session_.Key("Return");
  ASSERT_TRUE(session_.WaitUntilSettled());
  EXPECT_TRUE(WaitUntil([&] { return Output("id3v2 -l '" + mp3 + "'").find("New Title") != std::string::npos; }))
      << Output("id3v2 -l '" + mp3 + "'") << session_.Errors();
  EXPECT_NE(Output("id3v2 -l '" + mp3 + "'").find("Some Band"), std::string::npos) << "the artist is kept";
}

// The list's contextual menu on the first row: Show File hands the folder that holds that
// file to the desktop's opener (an xdg-open of the user's own on PATH that notes what it was
// asked to open); Move to Trash moves the file into the user's trash, with the record of where
// it was, and takes its row out of the list, which the preferences file kept at quit shows.
TEST_F(Jukebox, TheListsMenuShowsAFileInItsFolderAndMovesItToTheTrash) {
  std::string why;
  if (!session_.StartDisplay(&why)) GTEST_SKIP() << why;
  if (!MakeMusicFolder()) GTEST_SKIP() << skipped_;
  const std::string bin = session_.home().File("bin"), noted = session_.home().File("opened.txt");
  std::filesystem::create_directories(bin);
  ASSERT_TRUE(zarin_test::WriteWholeFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + noted + "'\n"));
  std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
  const char* path = std::getenv("PATH");
  ASSERT_TRUE(session_.StartProgram({}, {{"PATH", bin + ":" + (path ? path : "/usr/bin:/bin")}})) << session_.Errors();
  ASSERT_TRUE(session_.WaitUntilWindowsShown()) << session_.Errors();
  OpenJukeboxAndAddTheFolder();
  ChooseFromListMenu(kShowFileBelow);
  ASSERT_TRUE(WaitUntil([&] { return !zarin_test::ReadWholeFile(noted).empty(); }))
      << "nothing opened\n" << session_.Errors();
  EXPECT_EQ(zarin_test::ReadWholeFile(noted), folder_ + "\n");
  ASSERT_TRUE(session_.WaitUntilSettled());

  ChooseFromListMenu(kMoveToTrashBelow);
  ExpectFirstSoundTrashed("the trashed file's row is gone");
}

// The first row dragged out of the window onto another application's window (as onto a file
// manager's trash or folder, which take files with a move): taken as a copy, the row and its
// file stay; taken with the move the drag asks for, the file the target left in place goes to
// the user's trash with the record of where it was, and its row leaves the list, as the
// preferences file kept at quit shows.
TEST_F(Jukebox, ARowDraggedOutAndTakenWithAMoveLeavesTheListForTheTrash) {
  constexpr int kDesktopX = 800, kDesktopY = 680;  // a bare spot of the desktop at a first start
  std::string why;
  if (!session_.StartDisplay(&why)) GTEST_SKIP() << why;
  if (!MakeMusicFolder()) GTEST_SKIP() << skipped_;
  ASSERT_TRUE(session_.StartProgram({})) << session_.Errors();
  ASSERT_TRUE(session_.WaitUntilWindowsShown()) << session_.Errors();
  OpenJukeboxAndAddTheFolder();
  XdndDropTarget target;
  ASSERT_TRUE(target.Show(session_.x().name(), session_.x().originX() + kDesktopX - 100,
                          session_.x().originY() + kDesktopY - 50, 200, 100, &why)) << why;
  const std::string file = folder_ + "/" + kSounds[0];
  const std::string trash = session_.home().File(".local/share/Trash");

  target.TakeAsCopy(true);
  session_.x().Drag(kTitleCellX, kFirstRowY, kDesktopX, kDesktopY, {}, 0.5);
  ASSERT_TRUE(WaitUntil([&] { return !target.Dropped().empty(); })) << "nothing dropped\n" << session_.Errors();
  EXPECT_EQ(target.Dropped(), "file://" + file + "\r\n");
  ASSERT_TRUE(session_.WaitUntilSettled());
  EXPECT_TRUE(std::filesystem::exists(file)) << "a copy took the file away";
  EXPECT_FALSE(std::filesystem::exists(trash + "/files/" + kSounds[0]));

  target.TakeAsCopy(false);
  session_.x().Drag(kTitleCellX, kFirstRowY, kDesktopX, kDesktopY, {}, 0.5);
  ExpectFirstSoundTrashed("only the moved file's row is gone");
}

// The list reversed by its number header keeps that order through a search: a word typed
// into the search field leaves one row, and the field emptied by its button shows them all
// again, still reversed, as the preferences file kept at quit holds the order.
TEST_F(Jukebox, ASearchKeepsTheOrderTheRowsWereGiven) {
  std::string why;
  if (!session_.StartDisplay(&why)) GTEST_SKIP() << why;
  if (!MakeMusicFolder()) GTEST_SKIP() << skipped_;
  ASSERT_TRUE(session_.StartProgram({})) << session_.Errors();
  ASSERT_TRUE(session_.WaitUntilWindowsShown()) << session_.Errors();
  OpenJukeboxAndAddTheFolder();
  session_.x().Click(kNumberHeaderX, kHeaderY);
  ASSERT_TRUE(session_.WaitUntilSettled());
  session_.x().Click(kSearchX, kSearchY);
  ASSERT_TRUE(session_.WaitUntilSettled());
  session_.Type("busy");
  ASSERT_TRUE(session_.WaitUntilSettled());
  session_.x().Click(kClearSearchX, kClearSearchY);
  ASSERT_TRUE(session_.WaitUntilSettled());
  StoredJukebox jukebox;
  QuitAndReadStoredJukebox(&jukebox);
  if (HasFatalFailure()) return;
  ASSERT_EQ(jukebox.entries.size(), kSounds.size());
  EXPECT_EQ(jukebox.sortColumn, 0);
  EXPECT_EQ(jukebox.order, (std::vector<int>{2, 1, 0})) << "still reversed";
}

// The divider between the Title and Artist headers dragged 40 pixels to the right: the Title
// column is that much wider, as the preferences file kept at quit holds it.
TEST_F(Jukebox, ADividerDraggedWidensTheColumnBeforeIt) {
  std::string why;
  if (!session_.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session_.StartProgram({})) << session_.Errors();
  ASSERT_TRUE(session_.WaitUntilWindowsShown()) << session_.Errors();
  session_.x().Drag(kWindowMenuX, kMenuBarY, kWindowItemX, kJukeboxItemY);
  ASSERT_TRUE(session_.WaitUntilSettled()) << session_.Errors();
  session_.x().Drag(kTitleDividerX, kHeaderY, kTitleDividerX + 40, kHeaderY, {}, 0.2);
  ASSERT_TRUE(session_.WaitUntilSettled());
  StoredJukebox jukebox;
  QuitAndReadStoredJukebox(&jukebox);
  if (HasFatalFailure()) return;
  ASSERT_EQ(jukebox.widths.size(), 12u);
  EXPECT_EQ(jukebox.widths[0], kFirstWidths[0]) << "the number column stays";
  EXPECT_EQ(jukebox.widths[1], kFirstWidths[1] + 40);
}

}  // namespace
}  // namespace acceptance
