// Audio processing as a user reaches it: alsa-utils' Front_Center.wav named on the command
// line (the import writes an AIFF copy beside it), Select All, then Edit > Audio Processing >
// Fade… and OK (a fade out along the square law, the dialog's first settings), and after Undo
// Edit > Audio Processing > Change Gain… with 50 typed. Each command writes a new file beside
// the song's audio, whose samples are checked one by one against the test's own computation
// over the file as libsndfile reads it; the source files are never changed. And the region's
// handles dragged in the editor trim it by the frames the pixels hold at the editor's zoom; a
// sample's mark dragged at the closest zoom changes that one frame. A stereo file the test
// writes goes through Strip Silence and a Fade: only the frames quiet in both channels go. A
// click track through Audio to MIDI, saved, holds one note a click where the click lies.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "tests/acceptance/sound_checks.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/saved_notes.h"

namespace acceptance {
namespace {

const std::string kWave = "/usr/share/sounds/alsa/Front_Center.wav";  // Debian's alsa-utils

// Where a first start draws them: the Edit menu's title, its Audio Processing item and the
// submenu's items.
constexpr int kEditX = 129, kAudioItemX = 180, kAudioItemY = 220;
constexpr int kSubmenuX = 360, kNormalizeEachY = 220, kChangeGainY = 271, kFadeY = 292, kConsolidateY = 343;
constexpr int kStripSilenceY = 385, kAudioToMidiY = 406;
constexpr int kSelectionRangeY = 427;  // the Edit menu's Selection Range… item
// The part of the editor where a first start draws the imported file's region: its handles,
// black squares in the frame's top-left and bottom-right corners.
constexpr int kRegionLeft = 30, kRegionRight = 400, kTopHandleTop = 316, kTopHandleBottom = 340;
constexpr int kBottomHandleTop = 462, kBottomHandleBottom = 484;
constexpr int kEditorTitleX = 620, kEditorTitleY = 217;
constexpr size_t kMenuPixels = 2000;
// The tool bar's zoom-in button, the steps from the first zoom to the closest, and the part of
// the audio lane the marks are looked for in (right of the region's frame and the channel label).
constexpr int kZoomInX = 146, kZoomInY = 235, kZoomInSteps = 9;
constexpr int kLaneLeft = 60, kLaneRight = 600, kLaneTop = 330, kLaneBottom = 470;
constexpr int kBandLeft = kSubmenuX - 40, kBandRight = kSubmenuX + 60;
constexpr int kBandTop = kAudioItemY + 40, kBandBottom = kAudioItemY + 80;
constexpr size_t kBandPixels = 200;
// The region dialog's Format button.
constexpr int kFormatButtonX = 273, kFormatButtonY = 415;


std::vector<int16_t> ReadFile(const std::string& path, SF_INFO* info) {
  *info = SF_INFO{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, info);
  if (!f) return {};
  std::vector<int16_t> samples(size_t(info->frames * info->channels));
  sf_count_t got = sf_read_short(f, samples.data(), sf_count_t(samples.size()));
  sf_close(f);
  samples.resize(size_t(got));
  return samples;
}

int16_t Stored(double v) { return int16_t(std::clamp(std::trunc(double(float(v))), -32768.0, 32767.0)); }

class AudioProcessing : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
    PrepareStartFile();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(session.StartProgram({copy}));
    ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
    ASSERT_TRUE(WaitUntil([&] { return AiffFiles(session.home().path()).size() == 1; }))
        << "no import\n" << session.Errors();
    imported = *AiffFiles(session.home().path()).begin();
    ASSERT_TRUE(session.WaitUntilSettled());
  }
  // The file named on the command line (copy) and its samples (source): a copy of alsa-utils'
  // mono file.
  virtual void PrepareStartFile() {
    SF_INFO info;
    source = ReadFile(kWave, &info);
    if (source.empty() || info.channels != 1) GTEST_SKIP() << kWave << " is not installed";
    copy = session.home().File("Front_Center.wav");
    ASSERT_TRUE(zarin_test::WriteWholeFile(copy, zarin_test::ReadWholeFile(kWave)));
  }
  // A 16-bit WAV of the samples (interleaved) at 48 kHz (or rate) in the home folder as the start file.
  void WriteStartFile(const std::string& name, int channels, int rate = 48000) {
    copy = session.home().File(name);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(copy.c_str(), SFM_WRITE, &info);
    ASSERT_TRUE(f) << sf_strerror(nullptr);
    ASSERT_EQ(sf_count_t(source.size()), sf_write_short(f, source.data(), sf_count_t(source.size())));
    sf_close(f);
  }
  // Edit > Audio Processing > the item at y: the menu opened by a click (a quick one: a press
  // held on the title closes the menu at its release), the pointer on Audio
  // Processing until its submenu is seen, then along into it and a click on the item; then
  // the item's dialog up (with dialog) or the screen settled. "" when all went so, else the
  // step that did not come.
  std::string ChooseAudioItem(int y, bool dialog = true) {
    program_test::XServer& x = session.x();
    if (!session.WaitUntilSettled()) return "the program did not settle before the menu";
    const std::vector<uint32_t> before = session.Screen();
    x.Click(kEditX, 10);
    if (!WaitUntil([&] { return session.ChangedPixels(before) > kMenuPixels; })) return "no Edit menu";
    session.WaitUntilSettled();
    auto band = [&] { return x.Grab(kBandLeft, kBandTop, kBandRight, kBandBottom); };
    const std::vector<uint32_t> without = band();
    x.Wheel(kAudioItemX, kAudioItemY, false, 0);
    if (!WaitUntil([&] { return Differing(band(), without) > kBandPixels; })) return "no Audio Processing submenu";
    session.WaitUntilSettled();
    x.Wheel((kAudioItemX + kSubmenuX) / 2, kAudioItemY, false, 0);
    x.Wheel(kSubmenuX, kAudioItemY, false, 0);
    x.Wheel(kSubmenuX, y, false, 0);
    session.WaitUntilSettled();
    x.Drag(kSubmenuX, y, kSubmenuX, y);
    if (dialog) return session.WaitUntilDialogUp(before) ? "" : "no dialog";
    return session.WaitUntilSettled() ? "" : "the program did not settle after the item";
  }
  // A handle: a black square of at least 6 x 6 pixels in a part of the screen, its top-left
  // corner (the leftmost one, or with last the rightmost).
  bool FindHandle(int left, int top, int right, int bottom, bool last, int* x, int* y) {
    std::vector<uint32_t> px = session.x().Grab(left, top, right, bottom);
    const int width = right - left, height = bottom - top;
    auto black = [&](int cx, int cy) { return (px[size_t(cy * width + cx)] & 0xFFFFFF) == 0; };
    bool found = false;
    for (int cx = 0; cx + 6 <= width; ++cx)
      for (int cy = 0; cy + 6 <= height; ++cy) {
        bool square = true;
        for (int i = 0; i < 6 && square; ++i)
          for (int j = 0; j < 6 && square; ++j) square = black(cx + i, cy + j);
        if (!square || (found && !last)) continue;
        *x = left + cx;
        *y = top + cy;
        found = true;
      }
    return found;
  }
  // The new file the command wrote beside the audio, once its header counts all its frames
  // (with orMore, at least that many: its first frames).
  std::vector<int16_t> NewFileSamples(const std::set<std::string>& known, size_t frames, bool orMore = false) {
    std::vector<int16_t> samples;
    EXPECT_TRUE(WaitUntil([&] {
      for (const std::string& name : AiffFiles(session.home().path())) {
        if (known.count(name)) continue;
        SF_INFO info;
        samples = ReadFile(session.home().File(name), &info);
        if (samples.size() == frames || (orMore && samples.size() > frames)) return true;
      }
      return false;
    })) << "no new file of " << frames << " frames (" << Listing() << ")\n"
        << session.Errors();
    if (samples.size() > frames) samples.resize(frames);
    return samples;
  }
  std::string Listing() {
    std::string text;
    for (const std::string& name : AiffFiles(session.home().path())) {
      SF_INFO info;
      text += name + ": " + std::to_string(ReadFile(session.home().File(name), &info).size()) + " ";
    }
    return text;
  }
  UserSession session;
  std::vector<int16_t> source;
  std::string copy, imported;
};

TEST_F(AudioProcessing, FadeAndGainChangeWriteTheProcessedSamplesIntoNewFiles) {
  const std::string importedBytes = zarin_test::ReadWholeFile(session.home().File(imported));
  const size_t n = source.size();
  session.Key("a", {"Control_L"});  // Select All: the whole song, longer than the audio
  ASSERT_EQ("", ChooseAudioItem(kFadeY)) << "fade\n" << session.Errors();
  session.Key("Return");  // the first settings: a fade out from 100 to 0 percent, square law
  std::vector<int16_t> faded = NewFileSamples({imported}, n);
  ASSERT_EQ(n, faded.size());
  for (size_t i = 0; i < n; ++i) {
    double g = 1.0 - double(i) / double(n);
    ASSERT_EQ(Stored(std::clamp(source[i] * g * g, -32768.0, 32767.0)), faded[i]) << "frame " << i;
  }
  std::set<std::string> known = AiffFiles(session.home().path());
  session.Key("z", {"Control_L"});  // Undo: the track's audio as imported
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_EQ("", ChooseAudioItem(kChangeGainY)) << "change gain\n" << session.Errors();
  session.Type("50");
  session.Key("Return");
  std::vector<int16_t> halved = NewFileSamples(known, n);
  ASSERT_EQ(n, halved.size());
  for (size_t i = 0; i < n; ++i) {
    double v = source[i] * 32767.0 * 50.0 / (32768.0 * 100.0);
    v += source[i] >= 0 ? 0.5 : -0.5;
    ASSERT_EQ(Stored(v), halved[i]) << "frame " << i << ": the gain applies to the audio Undo gave back";
  }
  EXPECT_EQ(importedBytes, zarin_test::ReadWholeFile(session.home().File(imported))) << "the imported file changed";
  EXPECT_EQ(zarin_test::ReadWholeFile(kWave), zarin_test::ReadWholeFile(copy));
}


// A faded file a saved song names outlives the purge of the undo step that also held it (Undo,
// then Change Gain drops that step), and quitting without saving the later changes takes only
// the files made after the save with it: the imported file and the saved song's file stay.
TEST_F(AudioProcessing, QuittingUnsavedKeepsTheSavedSongsFileAndDropsTheLaterOnes) {
  const size_t n = source.size();
  session.Key("a", {"Control_L"});
  ASSERT_EQ("", ChooseAudioItem(kFadeY)) << "fade\n" << session.Errors();
  session.Key("Return");
  ASSERT_EQ(n, NewFileSamples({imported}, n).size());
  std::set<std::string> faded = AiffFiles(session.home().path());
  ASSERT_EQ(2u, faded.size());
  const std::string song = session.SaveAs("kept");
  ASSERT_FALSE(song.empty()) << session.Errors();
  session.Key("z", {"Control_L"});  // Undo: the fade waits in the redo step
  ASSERT_TRUE(session.WaitUntilSettled());
  std::set<std::string> known = AiffFiles(session.home().path());
  ASSERT_EQ("", ChooseAudioItem(kChangeGainY)) << "change gain\n" << session.Errors();
  session.Type("50");
  session.Key("Return");  // the redo step goes, and with the idle pass its files unless kept
  ASSERT_EQ(n, NewFileSamples(known, n).size());
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_EQ(3u, AiffFiles(session.home().path()).size()) << "the saved song's file went: " << Listing();

  const std::vector<uint32_t> before = session.Screen();
  session.Key("q", {"Control_L"});
  ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no question about the changes\n" << session.Errors();
  session.Key("d");  // Don't Save
  ASSERT_EQ(0, session.program().Wait(kStepWait)) << session.Errors();
  EXPECT_EQ(faded, AiffFiles(session.home().path())) << "the files made after the save stayed";
  EXPECT_TRUE(std::filesystem::exists(song));
}

// Normalize Each Track… with OK (the target of 100 percent): the selection's peak goes to full
// scale, each sample scaled and rounded half away from zero. After Undo, Consolidate writes
// the imported samples unchanged.
TEST_F(AudioProcessing, NormalizeAndConsolidate) {
  const size_t n = source.size();
  double peak = 0;
  for (int16_t v : source) peak = std::max(peak, std::fabs(double(v)));
  session.Key("a", {"Control_L"});
  ASSERT_EQ("", ChooseAudioItem(kNormalizeEachY)) << "normalize\n" << session.Errors();
  session.Key("Return");
  std::vector<int16_t> loud = NewFileSamples({imported}, n);
  ASSERT_EQ(n, loud.size());
  for (size_t i = 0; i < n; ++i) {
    double v = source[i] * 32767.0 / peak;
    v += source[i] >= 0 ? 0.5 : -0.5;
    ASSERT_EQ(Stored(v), loud[i]) << "frame " << i;
  }
  std::set<std::string> known = AiffFiles(session.home().path());
  session.Key("z", {"Control_L"});
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_EQ("", ChooseAudioItem(kConsolidateY, false)) << "consolidate\n" << session.Errors();
  EXPECT_EQ(source, NewFileSamples(known, n));
}

// A file one frame longer than a bar at the tempo its import sets (80001 frames at 44.1 kHz:
// 132.3 bpm, a bar of 80000 frames), so that its last frame lies inside the tick at the bar
// line. Select All, or a Selection Range… ending at that bar line, and Normalize cover it to
// its last frame. A ramp up to its last frame, the peak there; sox (Debian's sox) reads the
// frames and the peak of the new file.
class NormalizeToTheLastFrame : public AudioProcessing {
 protected:
  static constexpr size_t kFrames = 80001;
  void PrepareStartFile() override {
    source.resize(kFrames);
    for (size_t i = 0; i < kFrames; ++i) source[i] = int16_t((i % 2 ? -1 : 1) * int64_t(i * 16000 / (kFrames - 1)));
    WriteStartFile("ramp.wav", 1, 44100);
  }
  void CheckNormalized();
  std::string Sox(const std::string& args) {
    const std::string out = session.home().File("sox.txt");
    if (std::system(("sox " + args + " > '" + out + "' 2>&1").c_str()) != 0) return "";
    return zarin_test::ReadWholeFile(out);
  }
};

TEST_F(NormalizeToTheLastFrame, SelectAllCoversTheWholeFile) {
  session.Key("a", {"Control_L"});
  CheckNormalized();
}

TEST_F(NormalizeToTheLastFrame, ARangeEndingAtTheBarLineInTheLastTickCoversTheWholeFile) {
  program_test::XServer& x = session.x();
  session.Key("a", {"Control_L"});
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::vector<uint32_t> before = session.Screen();
  x.Click(kEditX, 10);
  ASSERT_TRUE(WaitUntil([&] { return session.ChangedPixels(before) > kMenuPixels; })) << "no Edit menu";
  session.WaitUntilSettled();
  x.Drag(kAudioItemX, kSelectionRangeY, kAudioItemX, kSelectionRangeY);
  ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no Selection Range dialog\n" << session.Errors();
  for (int i = 0; i < 3; ++i) session.Key("Tab");  // from the start's bar to the end's
  session.Type("2");
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  CheckNormalized();
}

void NormalizeToTheLastFrame::CheckNormalized() {
  ASSERT_EQ("", ChooseAudioItem(kNormalizeEachY)) << "normalize\n" << session.Errors();
  session.Key("Return");
  std::vector<int16_t> loud = NewFileSamples({imported}, kFrames / 2, true);
  ASSERT_FALSE(loud.empty());
  ASSERT_TRUE(session.WaitUntilSettled());
  std::string made;
  for (const std::string& name : AiffFiles(session.home().path()))
    if (name != imported) made = session.home().File(name);
  ASSERT_FALSE(made.empty()) << Listing();
  EXPECT_EQ(std::to_string(kFrames) + "\n", Sox("--i -s '" + made + "'"));
  std::string stat = Sox("'" + made + "' -n stat");
  size_t at = stat.find("Maximum amplitude:");
  ASSERT_NE(std::string::npos, at) << stat;
  EXPECT_NEAR(1.0, std::strtod(stat.c_str() + at + 18, nullptr), 1e-4) << stat;
  at = stat.find("Minimum amplitude:");
  ASSERT_NE(std::string::npos, at) << stat;
  EXPECT_NEAR(-1.0, std::strtod(stat.c_str() + at + 18, nullptr), 1e-4) << stat;
}

// The region's handles dragged with the mouse: its start 40 pixels to the right and its end
// 30 pixels to the left; the region then plays the file's audio from and to there, by as
// many frames as the pixels hold at the editor's zoom. Select All and Consolidate write what
// the track then plays: silence up to the new start, the file's audio to the new end.
TEST_F(AudioProcessing, DraggingTheRegionsHandlesTrimsItByTheDraggedAmount) {
  const size_t n = source.size();
  int left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_TRUE(FindHandle(kRegionLeft, kTopHandleTop, kRegionRight, kTopHandleBottom, false, &left, &top))
      << "no start handle";
  ASSERT_TRUE(FindHandle(kRegionLeft, kBottomHandleTop, kRegionRight, kBottomHandleBottom, true, &right, &bottom))
      << "no end handle";
  right += 5;  // the column of the region's end: the end handle's last column
  bottom += 5;
  ASSERT_GT(right - left, 80) << "the region is drawn too narrow to trim";
  const double framesPerPixel = double(n) / double(right - left);
  program_test::XServer& x = session.x();
  x.Click(kEditorTitleX, kEditorTitleY);  // the editor comes to the front: a click on a window behind only activates it
  ASSERT_TRUE(session.WaitUntilSettled());
  // The dragged edge follows the pointer: it ends where the pointer is released.
  const int startTo = left + 40, endTo = right - 30;
  x.Drag(left + 6, top + 6, startTo, top + 6);
  ASSERT_TRUE(session.WaitUntilSettled());
  x.Drag(right - 2, bottom - 2, endTo, bottom - 2);
  ASSERT_TRUE(session.WaitUntilSettled());
  // Select All and Consolidate: what the track plays up to its end, written into one file.
  session.Key("a", {"Control_L"});
  ASSERT_EQ("", ChooseAudioItem(kConsolidateY, false)) << "consolidate\n" << session.Errors();
  std::vector<int16_t> played;
  ASSERT_TRUE(WaitUntil([&] {
    for (const std::string& name : AiffFiles(session.home().path()))
      if (name != imported) {
        SF_INFO info;
        played = ReadFile(session.home().File(name), &info);
      }
    return !played.empty();
  })) << "Consolidate wrote no file (" << Listing() << ")\n" << session.Errors();
  // Silence up to the new start, the file's own audio from there to the new end, and the
  // silence the trimmed end left.
  size_t end = std::min(played.size(), n);
  while (end > 0 && played[end - 1] == 0) --end;
  size_t start = end;
  while (start > 0 && played[start - 1] == source[start - 1]) --start;
  ASSERT_LT(start, end) << "the region does not play the file's own audio";
  for (size_t i = 0; i < start; ++i) ASSERT_EQ(0, played[i]) << "frame " << i << " before the new start";
  EXPECT_NEAR(double(start), (startTo - left) * framesPerPixel, 1.5 * framesPerPixel);
  EXPECT_NEAR(double(end), (endTo - left) * framesPerPixel, 1.5 * framesPerPixel);
}

// At the closest zoom (the tool bar's zoom-in button pressed nine times) every sample is
// drawn 4 pixels from the next and marked with a cross; one mark dragged 40 pixels up lowers
// that sample alone: a file of that one frame is written, and Select All and Consolidate
// write the imported samples with only that frame changed.
TEST_F(AudioProcessing, DraggingASamplesMarkChangesThatFrameAlone) {
  const size_t n = source.size();
  program_test::XServer& x = session.x();
  x.Click(kEditorTitleX, kEditorTitleY);
  ASSERT_TRUE(session.WaitUntilSettled());
  for (int i = 0; i < kZoomInSteps; ++i) {
    x.Click(kZoomInX, kZoomInY);
    ASSERT_TRUE(session.WaitUntilSettled());
  }
  // The row of the marks: the one with the most black pixels across the lane.
  std::vector<uint32_t> px = x.Grab(kLaneLeft, kLaneTop, kLaneRight, kLaneBottom);
  const int width = kLaneRight - kLaneLeft, height = kLaneBottom - kLaneTop;
  auto black = [&](int cx, int cy) { return (px[size_t(cy * width + cx)] & 0xFFFFFF) == 0; };
  int row = -1, most = 0;
  for (int cy = 1; cy + 1 < height; ++cy) {
    int count = 0;
    for (int cx = 0; cx < width; ++cx) count += black(cx, cy);
    if (count > most) most = count, row = cy;
  }
  ASSERT_GT(most, width / 4) << "no row of sample marks";
  // A mark: the cross's upright arm above and below the row.
  int column = -1;
  for (int cx = width / 2; cx < width && column < 0; ++cx)
    if (black(cx, row - 1) && black(cx, row + 1) && black(cx, row)) column = cx;
  ASSERT_GE(column, 0) << "no mark on the row";
  const std::set<std::string> before = AiffFiles(session.home().path());
  x.Drag(kLaneLeft + column, kLaneTop + row, kLaneLeft + column, kLaneTop + row - 40);
  ASSERT_TRUE(session.WaitUntilSettled());
  std::set<std::string> known = AiffFiles(session.home().path());
  ASSERT_EQ(before.size() + 1, known.size()) << "no file for the frame\n" << session.Errors();
  for (const std::string& name : known)
    if (!before.count(name)) {
      SF_INFO info;
      EXPECT_EQ(1u, ReadFile(session.home().File(name), &info).size()) << "the edit's file holds one frame";
    }
  session.Key("a", {"Control_L"});
  ASSERT_EQ("", ChooseAudioItem(kConsolidateY, false)) << "consolidate\n" << session.Errors();
  std::vector<int16_t> played = NewFileSamples(known, n);
  ASSERT_EQ(n, played.size());
  std::vector<size_t> changed;
  for (size_t i = 0; i < n; ++i)
    if (played[i] != source[i]) changed.push_back(i);
  ASSERT_EQ(1u, changed.size()) << "frames changed";
  EXPECT_LT(played[changed[0]], source[changed[0]] - 8000) << "the sample went down with its mark going up";
}

// The rate a file's header gives: an AIFF file's 80-bit extended float in its COMM chunk, a
// CAF file's 64-bit float in its desc chunk; 0 when it has neither.
double HeaderRate(const std::string& path) {
  const std::string bytes = zarin_test::ReadWholeFile(path);
  auto byte = [&](size_t at) { return uint64_t(uint8_t(bytes[at])); };
  auto big = [&](size_t at, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | byte(at + size_t(i));
    return v;
  };
  if (bytes.compare(0, 4, "caff") == 0 && bytes.size() >= 28) {
    uint64_t bits = big(20, 8);
    double rate;
    std::memcpy(&rate, &bits, sizeof rate);
    return rate;
  }
  size_t comm = bytes.find("COMM");
  if (comm == std::string::npos || comm + 28 > bytes.size()) return 0;
  const size_t at = comm + 16;  // chunk id, size, channels, frames, bits
  int exponent = int(big(at, 2) & 0x7FFF) - 16383 - 63;
  return std::ldexp(double(big(at + 2, 8)), exponent);
}

// The region's dialog (an Option-double-click on the region), its Format button clicked with
// Option: the sample format dialog comes up with the track's rate selected, a rate typed (a
// whole one, then one with a fraction) and OK. Select All and Consolidate then write a file
// whose header gives that rate (the first time, the region's very samples).
TEST_F(AudioProcessing, TheRegionDialogsFormatButtonSetsTheTracksRate) {
  const size_t n = source.size();
  program_test::XServer& x = session.x();
  int left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_TRUE(FindHandle(kRegionLeft, kTopHandleTop, kRegionRight, kTopHandleBottom, false, &left, &top));
  ASSERT_TRUE(FindHandle(kRegionLeft, kBottomHandleTop, kRegionRight, kBottomHandleBottom, true, &right, &bottom));
  struct Case {
    const char* typed;
    double rate;
  };
  for (const Case& c : {Case{"24000", 24000.0}, Case{"22254.545", 22254.545}}) {
    SCOPED_TRACE(c.typed);
    x.Click(kEditorTitleX, kEditorTitleY);
    ASSERT_TRUE(session.WaitUntilSettled());
    std::vector<uint32_t> before = session.Screen();
    x.KeyState("Alt_L", true);
    x.DoubleClick((left + right) / 2, (top + bottom) / 2);
    x.KeyState("Alt_L", false);
    ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no region dialog\n" << session.Errors();
    before = session.Screen();
    x.Drag(kFormatButtonX, kFormatButtonY, kFormatButtonX, kFormatButtonY, {"Alt_L"});
    ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no format dialog\n" << session.Errors();
    x.Type(c.typed);
    session.Key("Return");
    ASSERT_TRUE(session.WaitUntilSettled());
    const std::set<std::string> known = AiffFiles(session.home().path());
    session.Key("a", {"Control_L"});
    ASSERT_EQ("", ChooseAudioItem(kConsolidateY, false)) << "consolidate\n" << session.Errors();
    // The second change is checked for its rate alone: the file of its consolidation starts
    // with silence before the region's samples.
    std::vector<int16_t> got = NewFileSamples(known, n, c.rate != 24000.0);
    if (c.rate == 24000.0) {
      EXPECT_EQ(source, got);
    }
    for (const std::string& name : AiffFiles(session.home().path())) {
      if (!known.count(name)) {
        EXPECT_NEAR(c.rate, HeaderRate(session.home().File(name)), 0.001) << name;
      }
    }
  }
}

// A stereo file of two ramps, each channel with a long run of zeros of its own, the runs
// overlapping: Strip Silence with its first settings (runs of exact zeros longer than 6144
// frames) silences only the frames where both channels are zero, and keeps each channel's
// audio where the other is silent. The Fade that follows writes the audible regions alone into
// its file: every frame but those, faded.
class StereoStripSilence : public AudioProcessing {
 protected:
  static constexpr sf_count_t kFrames = 60000;
  void PrepareStartFile() override {
    source.resize(size_t(kFrames * 2));
    for (sf_count_t i = 0; i < kFrames; ++i) {
      source[size_t(i * 2)] = i >= 10000 && i < 30000 ? 0 : int16_t(100 + (i * 7) % 20000);
      source[size_t(i * 2 + 1)] = i >= 18000 && i < 40000 ? 0 : int16_t(-100 - (i * 5) % 20000);
    }
    WriteStartFile("stereo gaps.wav", 2);
  }
};

TEST_F(StereoStripSilence, OnlyFramesQuietInBothChannelsGo) {
  session.Key("a", {"Control_L"});
  ASSERT_EQ("", ChooseAudioItem(kStripSilenceY, false)) << "strip silence\n" << session.Errors();
  session.Key("a", {"Control_L"});
  ASSERT_EQ("", ChooseAudioItem(kFadeY)) << "fade\n" << session.Errors();
  session.Key("Return");  // a fade out from 100 to 0 percent along the square law
  const sf_count_t silencedFrom = 18000, silencedTo = 30000;
  const size_t kept = size_t(kFrames - (silencedTo - silencedFrom));
  std::vector<int16_t> faded = NewFileSamples({imported}, kept * 2);
  ASSERT_EQ(kept * 2, faded.size());
  size_t k = 0;
  for (sf_count_t i = 0; i < kFrames; ++i) {
    if (i >= silencedFrom && i < silencedTo) continue;
    double g = 1.0 - double(i) / double(kFrames);
    for (int c = 0; c < 2; ++c, ++k) {
      double s = source[size_t(i * 2 + c)];
      ASSERT_EQ(Stored(std::clamp(s * g * g, -32768.0, 32767.0)), faded[k]) << "frame " << i << " channel " << c;
    }
  }
}

// A click track: each click one loud sample and a short ringing tail, and between the clicks a
// faint sawtooth (its peaks far too weak for notes, and the running average of the levels
// low again before the next click). Audio to MIDI with the first settings makes one note 60 a
// click on a new track; saved and read back, the notes lie where the clicks do: each note's
// tick is its click's frame at one rate of ticks a frame, within a tick.
class AudioToMidi : public AudioProcessing {
 protected:
  static constexpr int64_t kFrames = 96000;
  const std::vector<int64_t> onsets = {4000, 19000, 37500, 52000, 70000, 88000};
  void PrepareStartFile() override {
    source.assign(size_t(kFrames), 0);
    for (size_t n = 0; n < onsets.size(); ++n) {
      const int64_t at = onsets[n];
      source[size_t(at)] = int16_t(20000 - 1500 * int(n));
      for (int64_t k = 1; k < 40; ++k) source[size_t(at + k)] = int16_t((k % 2 ? -1 : 1) * (400 - k * 9));
      const int64_t quietEnd = n + 1 < onsets.size() ? onsets[n + 1] - 1000 : kFrames - 1000;
      for (int64_t k = at + 2000; k < quietEnd; ++k) source[size_t(k)] = int16_t((k % 90) * 2 - 90);
    }
    WriteStartFile("clicks.wav", 1);
  }
};

TEST_F(AudioToMidi, EachClickBecomesANoteWhereItLies) {
  session.Key("a", {"Control_L"});
  ASSERT_EQ("", ChooseAudioItem(kAudioToMidiY, false)) << "audio to MIDI\n" << session.Errors();
  const std::string path = session.SaveAs("hits");
  ASSERT_FALSE(path.empty()) << session.Errors();
  std::multiset<program_test::NoteKey> notes;
  ASSERT_TRUE(WaitUntil([&] { return (notes = program_test::DocumentNotes(path)).size() >= onsets.size(); }))
      << notes.size() << " notes\n" << session.Errors();
  ASSERT_EQ(onsets.size(), notes.size());
  std::vector<long> ticks;
  for (const program_test::NoteKey& n : notes) {
    EXPECT_EQ(60, std::get<1>(n));
    ticks.push_back(std::get<0>(n));
  }
  const double perFrame = double(ticks.back() - ticks.front()) / double(onsets.back() - onsets.front());
  ASSERT_GT(perFrame, 0.0);
  for (size_t i = 0; i < ticks.size(); ++i)
    EXPECT_NEAR(double(ticks[i]), double(onsets[i]) * perFrame, 1.0) << "click " << i << " (ticks from the start)";
}

}  // namespace
}  // namespace acceptance
