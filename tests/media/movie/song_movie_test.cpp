// The song's movie: movies made by ffmpeg (pictures that count their frames in their first row,
// a sound that counts its samples) opened as the document opener opens them, their sound heard
// through the engine on the null device sample for sample from where Play starts, their pictures
// drawn at the movie's time, and movie times set from song positions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/devices/coreaudio_io.h"
#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_play_state.h"
#include "audio/engine/engine_state.h"
#include "audio/streams/stream_decoders.h"
#include "audio/streams/stream_media_hooks.h"
#include "editing/clipboard/event_clipboard.h"
#include "editing/clipboard/movie_scrap_paste.h"
#include "media/import/import_hooks.h"
#include "media/import/media_file_names.h"
#include "media/import/unused_media.h"
#include "media/import/movie_references.h"
#include "media/movie/movie_media_marks.h"
#include "media/movie/movie_paste.h"
#include "media/movie/movie_time.h"
#include "media/movie/song_movie.h"
#include "media/track_audio/track_audio_hooks.h"
#include "platform/quickdraw/gworlds.h"
#include "platform/quickdraw/ports.h"
#include "sequencer/transport/movie_sync_hooks.h"
#include "sequencer/transport/playback_control.h"
#include "sequencer/transport/sync_source.h"
#include "sequencer/transport/transport_engine.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/sample_position.h"
#include "song/documents/document_file.h"
#include "song/documents/document_hooks.h"
#include "song/documents/media_references.h"
#include "platform/files/aliases.h"
#include "platform/files/file_locations.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/quicktime/movie_export.h"
#include "platform/windows/scrap.h"
#include "media/import/source_movies.h"
#include "song/model/song_context.h"
#include "song/model/song_database.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/undo/undo_ring.h"
#include "tests/audio/transport/capture_fixture.h"
#include "tests/media/ogg_files.h"

namespace {

constexpr int32_t kPictureSide = 64;
constexpr int32_t kFramesPerSecond = 25;
constexpr double kSeconds = 2.0;
constexpr int32_t kCountCycle = 32768;  // the sound's count: sample n is n mod 32768

// Pixel x of row 0 is white when bit x/8 of the frame's number is set.
std::string PictureSource() {
  return "color=c=black:s=" + std::to_string(kPictureSide) + "x" + std::to_string(kPictureSide) +
         ":r=" + std::to_string(kFramesPerSecond) + ":d=" + std::to_string(kSeconds) +
         ",format=yuv444p,geq=lum='if(mod(floor(N/pow(2\\,floor(X/8)))\\,2)\\,235\\,16)':cb=128:cr=128";
}

std::string CountingSound(int rate) {
  return "aevalsrc='mod(n\\," + std::to_string(kCountCycle) + ")/" + std::to_string(kCountCycle) +
         "':s=" + std::to_string(rate) + ":d=" + std::to_string(kSeconds);
}

bool MakeMovie(const std::string& path, int rate, bool pictures) {
  std::string inputs = "-f lavfi -i \"" + CountingSound(rate) + "\"";
  if (pictures) inputs = "-f lavfi -i \"" + PictureSource() + "\" " + inputs + " -c:v ffv1";
  return zarin_test::RunCommand("ffmpeg -nostdin -loglevel error -y " + inputs + " -c:a pcm_s16le '" + path + "'") &&
         std::filesystem::exists(path);
}

// The number the movie's picture in the port shows.
int32_t DrawnNumber(GWorldPtr world) {
  PixMapHandle pixels = GetGWorldPixMap(world);
  const auto* row = reinterpret_cast<const uint32_t*>(GetPixBaseAddr(pixels));
  int32_t number = 0;
  for (int32_t bit = 0; bit < kPictureSide / 8; ++bit)
    if ((row[bit * 8 + 4] & 0xFF) > 0x80) number |= 1 << bit;
  return number;
}

class SongMovieTest : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    // The media layer on its own, as this program starts: no routes to the windows and menus
    // (their sync mode update), whatever an earlier case installed.
    gMediaImportHooks = MediaImportHooks();
    gStreamBufferBytes = 1024;  // small halves: many refills over the sound
    OpenCapture(64, "heard.wav");
    ResetSongDatabase();
    gTransportSong = gCurrentSongHandle;
    savedTable_ = GetDocumentSlot(kReferencedFilesSlot);
    SetDocumentSlot(kReferencedFilesSlot, Handle());
    gMediaFolderVRefNum = 0;
    InstallTrackAudioHooks();
    gDocumentHooks.openReferencedMovie = ReopenSongMovie;
    rate_ = int(gCoreAudioDriver.sampleRate);
  }
  void TearDown() override {
    if (gCurrentMovie) DetachSongMovie(gCurrentMovie);
    SetSyncSource(kSyncSourceInternal);
    for (int32_t i = 0; i < CountMovieRefs(); ++i) FreeMovieRef(i);
    gStreamMediaHooks.getActiveTrackAudio = nullptr;
    gDocumentHooks.openReferencedMovie = nullptr;
    SetDocumentSlot(kReferencedFilesSlot, savedTable_);
    CaptureTest::TearDown();
    gStreamBufferBytes = kDefaultStreamBufferBytes;
  }
  // The movie of the test's folder opened as the document opener opens it.
  void Open(const std::string& name, bool pictures) {
    std::string path = folder_.File(name);
    ASSERT_TRUE(MakeMovie(path, rate_, pictures)) << "ffmpeg cannot make the movie";
    FSSpec movieFile = zarin_test::SpecFor(path);
    SetSyncSource(kSyncSourceInternal);
    ASSERT_EQ(noErr, OpenMovieAsDocument(&movieFile));
  }
  Handle savedTable_;
  int rate_ = 0;
};

// Sound only (a WAVE file): its sound becomes a track, nothing is left of the movie, and the
// reference movie made for the open is gone. With pictures the movie stays with them alone and
// becomes the sync source.
TEST_F(SongMovieTest, OpeningTakesTheSoundAndKeepsOnlyPictures) {
  struct Case {
    const char* name;
    bool pictures;
    bool kept;
  };
  for (const Case& c : {Case{"talk.wav", false, false}, Case{"scene.mkv", true, true}}) {
    SCOPED_TRACE(c.name);
    Open(c.name, c.pictures);
    std::string base = std::string(c.name).substr(0, std::string(c.name).find('.'));
    EXPECT_TRUE(std::filesystem::exists(folder_.File(base + ".AIF")));
    EXPECT_FALSE(std::filesystem::exists(folder_.File(base + ".Mov")));
    EXPECT_EQ(c.kept, gCurrentMovie != 0);
    if (!c.kept) continue;
    EXPECT_EQ(1, GetMovieTrackCount(gCurrentMovie));
    EXPECT_EQ(kVideoMediaType, GetTrackMediaType(GetMovieIndTrack(gCurrentMovie, 1)));
    EXPECT_EQ(kSyncSourceMovie, GetSyncSource());
    DetachSongMovie(gCurrentMovie);
    EXPECT_EQ(kSyncSourceInternal, GetSyncSource());
  }
}

// Play from the start and from a later tick hears the movie's count from the sample of that
// tick on, none twice and none missing.
TEST_F(SongMovieTest, ItsSoundIsHeardSampleForSampleFromWherePlayStarts) {
  Open("scene.mkv", true);
  gCurrentTrack[kTrackFlags] |= kTrackFlagAudible;
  SetSyncSource(kSyncSourceInternal);  // the program plays a song with audio by its sample clock
  const int32_t later = SamplePositionToTick(rate_ / 3 + 1000, float(rate_));
  for (uint32_t tick : {1u, uint32_t(later)}) {
    SCOPED_TRACE(tick);
    if (tick != 1) OpenCapture(64, "heard-later.wav");
    ::Play(tick);
    ASSERT_EQ(gEngineChannelCount, 1);
    EngineChannel* c = gEngineChannelLists[0];
    SetChannelGains(32768, 64, &c->gainLeft, &c->gainRight);
    const int32_t frames = rate_ / 4;
    PlayServedCycles(c, frames / 64 + 40);
    StopTransport(false);
    std::vector<float> heard = Heard();
    const int64_t start = TickToSamplePosition(int32_t(tick), float(rate_));
    size_t first = 0;
    while (first < heard.size() && heard[first] == 0.0f) ++first;
    int64_t from = start == 0 ? 1 : start;  // the count's sample 0 is silent
    ASSERT_GE(heard.size(), first + size_t(frames));
    for (int32_t i = 0; i < frames; ++i)
      ASSERT_EQ(float((from + i) % kCountCycle) / 32768.0f, heard[first + size_t(i)]) << "sample " << i;
  }
  EXPECT_EQ(gEngineError.load(), 0);
}

// With cycle playback on, the movie's sound plays from the cycle's start to its end and comes
// round to its start again, sample for sample: no block twice and none missing at the wrap.
TEST_F(SongMovieTest, ItsSoundComesRoundTheCycleSampleForSample) {
  Open("scene.mkv", true);
  gCurrentTrack[kTrackFlags] |= kTrackFlagAudible;
  SetSyncSource(kSyncSourceInternal);
  const uint32_t startTick = SamplePositionToTick(rate_ / 5, float(rate_));
  const uint32_t stopTick = SamplePositionToTick(rate_ / 5 + rate_ / 10, float(rate_));
  const int64_t from = TickToSamplePosition(int32_t(startTick), float(rate_));
  const int64_t loop = TickToSamplePosition(int32_t(stopTick), float(rate_)) - from;
  ASSERT_GT(loop, 1000);
  SetCycleStart(startTick);
  SetCycleStop(stopTick);
  SetCycleMode(true);
  SetLocatePoint(startTick);
  OpenCapture(64, "heard-cycle.wav");
  ::Play(startTick);
  ASSERT_EQ(gEngineChannelCount, 1);
  EngineChannel* c = gEngineChannelLists[0];
  SetChannelGains(32768, 64, &c->gainLeft, &c->gainRight);
  PlayServedCycles(c, int32_t(3 * loop / 64) + 40);
  StopTransport(false);
  SetCycleMode(false);
  std::vector<float> heard = Heard();
  size_t first = 0;
  while (first < heard.size() && heard[first] == 0.0f) ++first;
  const int64_t frames = 2 * loop + loop / 2;
  ASSERT_GE(int64_t(heard.size()), int64_t(first) + frames);
  for (int64_t i = 0; i < frames; ++i)
    ASSERT_EQ(float((from + i % loop) % kCountCycle) / 32768.0f, heard[first + size_t(i)]) << "sample " << i;
  EXPECT_EQ(gEngineError.load(), 0);
}

// A movie pasted at a tick: its sound lands there and the paste ends where the movie's end
// falls from there, for a paste at the start and one later on.
TEST_F(SongMovieTest, APastedMovieEndsWhereItsEndFallsFromThePastePoint) {
  const std::string path = folder_.File("pasted.mkv");
  ASSERT_TRUE(MakeMovie(path, rate_, true)) << "ffmpeg cannot make the movie";
  const FSSpec file = zarin_test::SpecFor(path);
  const int64_t length = int64_t(kSeconds * rate_);
  // The first paste's sound, a loop of eight beats in a song of one track, sets the song's
  // tempo to its own: the end must be found under that tempo, not the one before.
  ASSERT_EQ(noErr, SetTempoAt(1000, 1));
  for (int64_t at : {int64_t(0), int64_t(rate_ / 2)}) {
    SCOPED_TRACE(at);
    const uint32_t tick = SamplePositionToTick(at, float(rate_));
    uint32_t end = 0;
    ASSERT_EQ(noErr, PasteSongMovie(&file, tick, &end));
    ASSERT_NE(gCurrentMovie, 0u) << "the pictures stay as the song's movie";
    const int64_t from = TickToSamplePosition(int32_t(tick), float(rate_));
    const double heardEnd = double(TickToSamplePosition(int32_t(end), float(rate_)));
    EXPECT_NEAR(double(from + length), heardEnd, double(TickToSamplePosition(2, float(rate_))))
        << "the end lies one movie length after the paste point";
  }
}

// Pasted over a selection, a movie file is written scaled to the selection into a new movie
// file beside it (the user's file left as it is) and that one becomes the song's movie, ending
// where the selection ends; over no selection the file itself is pasted. A movie's bytes (the
// desktop's copy of a movie) always become a new file, named "Untitled" for a song never saved;
// bytes that are no movie leave no file behind.
TEST_F(SongMovieTest, APastedMovieIsScaledToTheSelectionInANewFile) {
  const std::string path = folder_.File("scene.mkv");
  ASSERT_TRUE(MakeMovie(path, rate_, true)) << "ffmpeg cannot make the movie";
  const std::string original = zarin_test::ReadWholeFile(path);
  const FSSpec file = zarin_test::SpecFor(path);
  ASSERT_EQ(noErr, SetMediaDestinationFolder(&file));
  auto at = [&](int64_t sample) { return TimePosition{SamplePositionToTick(sample, float(rate_)), uint64_t(sample), float(rate_)}; };
  const struct {
    const char* what;
    int64_t start, end;  // samples of the selection
    bool bytes;          // pasted as bytes, not as the file
    const char* made;    // the new file; "" for none
  } cases[] = {
      {"a file over a second and a half", rate_ / 2, 2 * rate_, false, "scene.Mov"},
      {"a file over no selection", rate_, rate_, false, ""},
      {"bytes over half a second", 0, rate_ / 2, true, "Untitled.Mov"},
      {"bytes over no selection", rate_, rate_, true, "Untitled1.Mov"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t end = 0;
    const std::string bytes = zarin_test::ReadWholeFile(path);
    ASSERT_EQ(noErr, c.bytes ? PasteMovieData(bytes, at(c.start), at(c.end), &end)
                             : PasteMovieFile(&file, at(c.start), at(c.end), &end));
    ASSERT_NE(0u, gCurrentMovie);
    const std::string shown = MovieFilePath(gCurrentMovie);
    const int64_t length = c.end > c.start ? c.end - c.start : int64_t(kSeconds * rate_);
    EXPECT_EQ(c.made[0] ? folder_.File(c.made) : path, shown) << "another file became the song's movie";
    EXPECT_EQ(length, GetMovieDuration(gCurrentMovie)) << "the movie is not as long as the selection";
    EXPECT_NEAR(double(c.start + length), double(TickToSamplePosition(int32_t(end), float(rate_))),
                double(TickToSamplePosition(2, float(rate_))))
        << "the paste does not end where the movie ends";
    EXPECT_EQ(original, zarin_test::ReadWholeFile(path)) << "the user's file changed";
    DetachSongMovie(gCurrentMovie);
  }
  const int32_t tracks = GetSongTrackCount();
  std::vector<std::string> before;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) before.push_back(entry.path().string());
  uint32_t end = 0;
  EXPECT_NE(noErr, PasteMovieData("\x1a\x45\xdf\xa3 no movie", at(0), at(rate_), &end));
  EXPECT_EQ(0u, gCurrentMovie);
  EXPECT_EQ(tracks, GetSongTrackCount());
  std::vector<std::string> after;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) after.push_back(entry.path().string());
  EXPECT_EQ(before.size(), after.size()) << "a file was left behind";
}

// The scrap's movie, written to a file of the test's folder; "" when the scrap holds none.
std::string ScrapMovieFile(const std::string& path) {
  ScrapRef scrap = nullptr;
  Size size = 0;
  if (GetCurrentScrap(&scrap) != noErr || GetScrapFlavorSize(scrap, kScrapFlavorTypeMovie, &size) != noErr || size <= 0)
    return "";
  std::string bytes(size_t(size), '\0');
  if (GetScrapFlavorData(scrap, kScrapFlavorTypeMovie, &size, bytes.data()) != noErr) return "";
  return zarin_test::WriteWholeFile(path, bytes) ? path : "";
}

// A copied range of the song's movie goes to the scrap when the program goes to the background:
// a movie of that range, whose sound an independent decoder (ffmpeg) reads as the movie's count
// from the range's start on. The same copy goes once (the scrap is not made anew for it); and
// nothing goes while the clipboard is not the program's own, or when the copy holds no part
// of the movie.
TEST_F(SongMovieTest, ACopiedRangeOfItGoesToTheScrapWhileTheClipboardIsTheProgramsOwn) {
  Open("copied.mkv", true);
  ASSERT_NE(0u, gCurrentMovie);
  ASSERT_EQ(noErr, NewClipboard(1, 100, 0));
  const int64_t from = rate_ / 2, to = rate_ * 3 / 2;
  SetTimeRangeFromSamples(uint64_t(from), uint64_t(to), float(rate_));
  KeepClipboardMovie();
  ASSERT_EQ(noErr, ClearCurrentScrap());
  ScrapRef cleared = nullptr, now = nullptr;
  GetCurrentScrap(&cleared);

  gClipboardOwned = 0;
  ExportClipboardToScrap();
  GetCurrentScrap(&now);
  EXPECT_EQ(cleared, now) << "a clipboard that is not the program's own went to the scrap";
  EXPECT_EQ("", ScrapMovieFile(folder_.File("none.mov")));

  gClipboardOwned = 1;
  ExportClipboardToScrap();
  const std::string part = ScrapMovieFile(folder_.File("part.mov"));
  ASSERT_NE("", part) << "no movie on the scrap";
  const std::vector<int16_t> sound = zarin_test::DecodedSound(part);
  ASSERT_EQ(size_t(to - from), sound.size()) << "the movie on the scrap is not the copied range";
  for (size_t k : {size_t(0), size_t(1), sound.size() / 2, sound.size() - 1})
    EXPECT_NEAR(double((from + int64_t(k)) % kCountCycle), double(sound[k]), 1) << "sample " << k;
  GetCurrentScrap(&now);
  ScrapRef exported = now;
  ExportClipboardToScrap();
  GetCurrentScrap(&now);
  EXPECT_EQ(exported, now) << "the same copy went to the scrap again";

  // A copy after the movie's end holds none of it: the scrap stays as it is.
  SetTimeRangeFromSamples(uint64_t(3 * rate_), uint64_t(4 * rate_), float(rate_));
  KeepClipboardMovie();
  ASSERT_EQ(noErr, ClearCurrentScrap());
  ExportClipboardToScrap();
  EXPECT_EQ("", ScrapMovieFile(folder_.File("after.mov"))) << "a copy without the movie put one on the scrap";
  gClipboardOwned = 0;
  ClipboardCommand(true, true);
}

// The picture drawn is the frame of the movie's time; a time beyond the movie is kept pending.
TEST_F(SongMovieTest, ThePictureIsTheFrameOfTheSongPosition) {
  Open("scene.mkv", true);
  GWorldPtr world = nullptr;
  Rect box{0, 0, kPictureSide, kPictureSide};
  ASSERT_EQ(noErr, NewGWorld(&world, 32, &box, nullptr, nullptr, 0));
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(world, nullptr);
  // Forward, back again (a seek), a jump ahead, the last frame.
  for (int32_t frame : {0, 7, 3, 30, 49}) {
    SCOPED_TRACE(frame);
    const int64_t sample = int64_t(frame) * rate_ / kFramesPerSecond + rate_ / 100;  // inside the frame
    ASSERT_EQ(0, SeekMovieToPosition(SamplePositionToTick(sample, float(rate_))));
    ASSERT_TRUE(UpdateMovie(gCurrentMovie, &box));
    EXPECT_EQ(frame, DrawnNumber(world));
    EXPECT_EQ(frame, GetMovieDrawnFrame(gCurrentMovie));
  }
  SetGWorld(savedPort, savedDevice);
  DisposeGWorld(world);
  const int32_t before = GetMovieTime(gCurrentMovie);
  EXPECT_EQ(1, SeekMovieToPosition(SamplePositionToTick(int64_t(3 * kSeconds * rate_), float(rate_))));
  EXPECT_EQ(before, GetMovieTime(gCurrentMovie));
  EXPECT_GT(gPendingMovieTime, GetMovieDuration(gCurrentMovie));
  // The movie's end itself lies past its last unit: outside, kept pending; the unit before it
  // is inside.
  const int32_t duration = GetMovieDuration(gCurrentMovie);
  auto timeOf = [](uint32_t tick) {
    RatedPosition at;
    return PositionToMovieTime(gCurrentMovie, &at, int32_t(tick));
  };
  const uint32_t endTick = MovieTimeToTick(gCurrentMovie, duration);
  ASSERT_EQ(duration, timeOf(endTick)) << "no tick falls on the end";
  EXPECT_EQ(1, SeekMovieToPosition(endTick)) << "the end counted as inside the movie";
  EXPECT_EQ(duration, gPendingMovieTime);
  uint32_t lastTick = endTick;
  for (int32_t step = 0; step < 1000 && timeOf(lastTick) >= duration; ++step) --lastTick;
  ASSERT_LT(timeOf(lastTick), duration);
  EXPECT_EQ(0, SeekMovieToPosition(lastTick));
  EXPECT_EQ(timeOf(lastTick), GetMovieTime(gCurrentMovie));
}

// A movie time becomes the tick of the same moment: 300 units of a 600 scale are the tick of
// 500 ms, and the conversion turns back into the same movie time.
TEST_F(SongMovieTest, MovieTimesAndTicksMeetAtTheSameMoment) {
  Open("scene.mkv", true);
  SetMovieTimeScale(gCurrentMovie, 600);
  struct Case {
    int32_t time;
    int64_t samples;  // at the engine's rate
  };
  for (const Case& c : {Case{300, rate_ / 2}, Case{0, 0}, Case{1200, 2 * rate_}, Case{7, rate_ * 7 / 600}}) {
    SCOPED_TRACE(c.time);
    uint32_t tick = MovieTimeToTick(gCurrentMovie, c.time);
    EXPECT_EQ(SamplePositionToTick(c.samples, float(rate_)), tick);
    RatedPosition position;
    EXPECT_NEAR(c.time, PositionToMovieTime(gCurrentMovie, &position, int32_t(tick)), 1);
  }
}

// A movie extended to a time ends exactly there; one that reaches the time already keeps its
// length, also when the time is its end.
TEST_F(SongMovieTest, AnExtendedMovieEndsAtTheTimeAskedFor) {
  Open("scene.mkv", true);
  const int32_t duration = GetMovieDuration(gCurrentMovie);
  ASSERT_GT(duration, 10);
  struct Case {
    const char* what;
    int32_t time, want;
  };
  for (const Case& c : {Case{"before its end", duration - 5, duration}, Case{"at its end", duration, duration},
                        Case{"one unit on", duration + 1, duration + 1}, Case{"further on", duration + 250, duration + 250}}) {
    SCOPED_TRACE(c.what);
    ExtendMovieToTime(gCurrentMovie, c.time);
    EXPECT_EQ(c.want, GetMovieDuration(gCurrentMovie));
  }
}

// With cycle playback on the movie loops the cycle: running fast, its time wraps from the
// cycle's end to its start and never leaves the cycle; with it off the whole movie plays.
TEST_F(SongMovieTest, TheCycleLoopsInTheMovie) {
  Open("scene.mkv", true);
  const int32_t scale = GetMovieTimeScale(gCurrentMovie);
  SetCycleStart(SamplePositionToTick(rate_ / 2, float(rate_)));
  SetCycleStop(SamplePositionToTick(rate_, float(rate_)));
  SetCycleMode(true);
  SetMovieLoopSegment(true);
  ASSERT_EQ(0, SeekMovieToPosition(SamplePositionToTick(rate_ * 3 / 4, float(rate_))));
  SetMovieRate(gCurrentMovie, 16 << 16);
  int32_t last = GetMovieTime(gCurrentMovie);
  bool wrapped = false;
  for (int i = 0; i < 200000 && !wrapped; ++i) {
    int32_t now = GetMovieTime(gCurrentMovie);
    ASSERT_GE(now, scale / 2 - 1);
    ASSERT_LE(now, scale + 1);
    wrapped = now < last;
    last = now;
    if (!wrapped) usleep(100);
  }
  EXPECT_TRUE(wrapped) << "the movie never came round the cycle";
  SetCycleMode(false);
  SetMovieLoopSegment(false);
  EXPECT_EQ(0, GetTimeBaseFlags(gMovieTimeBase));
  SetMovieRate(gCurrentMovie, 0);
  ASSERT_EQ(0, SeekMovieToPosition(SamplePositionToTick(rate_ / 4, float(rate_))));
  EXPECT_NEAR(scale / 4, GetMovieTime(gCurrentMovie), 2);
}

// A movie let go while the engine plays is kept until the engine stops.
TEST_F(SongMovieTest, AMovieLetGoWhileTheEnginePlaysIsDisposedWhenItStops) {
  Open("scene.mkv", true);
  const Movie movie = gCurrentMovie;
  gAudioEnginePlayState = 1;
  DetachSongMovie(movie);
  EXPECT_EQ(0u, gCurrentMovie);
  EXPECT_GT(GetMovieTimeScale(movie), 0) << "disposed while the engine plays";
  gAudioEnginePlayState = 0;
  DisposePendingMovies();
  EXPECT_EQ(0, GetMovieTimeScale(movie));
}

// The program's way: a movie let go while the song plays (none attached after it) is kept
// while the engine runs and disposed when the transport stops.
TEST_F(SongMovieTest, AMovieLetGoWhileTheSongPlaysIsDisposedAtStop) {
  Open("scene.mkv", true);
  const MovieSyncHooks savedSync = gMovieSyncHooks;
  const UnusedMovieHooks savedUnused = gUnusedMovieHooks;
  const DocumentHooks savedDocument = gDocumentHooks;
  const StreamMediaHooks savedStream = gStreamMediaHooks;
  InstallSongMovieHooks();
  const Movie movie = gCurrentMovie;
  gCurrentTrack[kTrackFlags] |= kTrackFlagAudible;
  SetSyncSource(kSyncSourceInternal);
  ::Play(1);
  ASSERT_NE(0, gAudioEnginePlayState) << "the engine does not run";
  DetachSongMovie(movie);
  EXPECT_GT(GetMovieTimeScale(movie), 0) << "disposed while the engine plays";
  StopTransport(false);
  EXPECT_EQ(0, GetMovieTimeScale(movie)) << "still kept after Stop";
  gMovieSyncHooks = savedSync;
  gUnusedMovieHooks = savedUnused;
  gDocumentHooks = savedDocument;
  gStreamMediaHooks = savedStream;
}

// A file FFmpeg cannot read as a movie is refused with an error: the song, the file and its
// folder stay as they were.
TEST_F(SongMovieTest, AFileThatIsNoMovieChangesNothing) {
  const std::string path = folder_.File("broken.mkv");
  const std::string bytes = "\x1a\x45\xdf\xa3 not a movie at all, only its first four bytes";
  ASSERT_TRUE(zarin_test::WriteWholeFile(path, bytes));
  const int32_t tracks = GetSongTrackCount();
  FSSpec movieFile = zarin_test::SpecFor(path);
  EXPECT_NE(noErr, OpenMovieAsDocument(&movieFile));
  EXPECT_EQ(0u, gCurrentMovie);
  EXPECT_EQ(tracks, GetSongTrackCount());
  EXPECT_EQ(bytes, zarin_test::ReadWholeFile(path));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
    if (entry.path().filename().string()[0] != '.') left.push_back(entry.path().filename().string());
  EXPECT_EQ(std::vector<std::string>{"broken.mkv"}, left);
}

// The movie entries of the referenced-file table: the song's movie is kept as its own file's
// entry and, as song loading leaves it (no movie, the entry resolved afresh), opened again
// without its sound; a movie file gone meanwhile is kept as missing; a detached movie leaves
// the table.
class SongMovieEntryTest : public SongMovieTest {
 protected:
  // The movie entries of the table, with the index of the one whose movie is the song's.
  int32_t MovieEntries(int32_t* songs, int32_t* last = nullptr) {
    int32_t count = 0;
    *songs = -1;
    for (int32_t i = 0; i < CountMovieRefs(); ++i) {
      const uint8_t* entry = GetMovieRef(i);
      if (entry[kRefKind] != kRefKindMovie || !GetMovieRefAlias(entry)) continue;
      ++count;
      if (last) *last = i;
      if (gCurrentMovie && ReadU32BE(entry + kRefMovieId) == gCurrentMovie) *songs = i;
    }
    return count;
  }
  // What song loading leaves: the movie of the last run gone, the entry read back unresolved.
  void ForgetMovieAsAfterSaving() {
    DisposeMovie(gCurrentMovie);
    gCurrentMovie = 0;
    SetSyncSource(kSyncSourceInternal);
    for (int32_t i = 0; i < CountMovieRefs(); ++i) {
      uint8_t* entry = GetMovieRef(i);
      if (entry[kRefKind] != kRefKindMovie) continue;
      WriteU32BE(entry + kRefMovieId, 0);
      SetMovieRefFlags(entry, uint16_t(GetMovieRefFlags(entry) & ~kRefResolved));
    }
  }
};

TEST_F(SongMovieEntryTest, TheSavedSongOpensItsMovieAgain) {
  Open("scene.mkv", true);
  int32_t songs = -1;
  ASSERT_EQ(1, MovieEntries(&songs));
  ASSERT_GE(songs, 0);
  FSSpec named{};
  Boolean changed = false;
  ASSERT_EQ(noErr, ResolveAlias(nullptr, AliasHandle(GetMovieRefAlias(GetMovieRef(songs)).id), &named, &changed));
  EXPECT_EQ(folder_.File("scene.mkv"), SpecToPath(&named)) << "the entry names the reference movie";
  EXPECT_EQ(0, GetMovieRefFlags(GetMovieRef(songs)) & kMovieRefProgramMade) << "the user's movie is not the program's";

  enum Left { kThere, kGone, kNoMovie };
  struct Case {
    const char* what;
    Left left;
  };
  for (const Case& c : {Case{"found", kThere}, Case{"gone", kGone}, Case{"no movie any more", kNoMovie}}) {
    SCOPED_TRACE(c.what);
    ForgetMovieAsAfterSaving();
    if (c.left == kGone) std::filesystem::rename(folder_.File("scene.mkv"), folder_.File("elsewhere.mkv"));
    if (c.left == kNoMovie) { ASSERT_TRUE(zarin_test::WriteWholeFile(folder_.File("scene.mkv"), "not a movie")); }
    FSSpec document = zarin_test::SpecFor(folder_.File("song.zar"));
    OSErr err = OpenMovieEntries(&document);
    int32_t kept = -1;
    if (c.left != kThere) {
      EXPECT_EQ(0u, gCurrentMovie);
      ASSERT_EQ(1, MovieEntries(&songs, &kept)) << "the movie is no longer referred to";
      EXPECT_EQ(c.left == kGone, (GetMovieRefFlags(GetMovieRef(kept)) & kRefMissing) != 0);
      EXPECT_EQ(c.left == kNoMovie, err != noErr) << "a file that is no movie goes untold";
      if (c.left == kGone) std::filesystem::rename(folder_.File("elsewhere.mkv"), folder_.File("scene.mkv"));
      continue;
    }
    EXPECT_EQ(noErr, err);
    ASSERT_NE(0u, gCurrentMovie);
    EXPECT_EQ(1, GetMovieTrackCount(gCurrentMovie)) << "the sound came back into the movie";
    EXPECT_EQ(kVideoMediaType, GetTrackMediaType(GetMovieIndTrack(gCurrentMovie, 1)));
    EXPECT_EQ(kSyncSourceMovie, GetSyncSource());
    EXPECT_EQ(1, MovieEntries(&songs));
    EXPECT_GE(songs, 0) << "the entry does not name the opened movie";
    ASSERT_EQ(0, SeekMovieToPosition(SamplePositionToTick(rate_, float(rate_))));
    EXPECT_EQ(GetMovieTimeScale(gCurrentMovie), GetMovieTime(gCurrentMovie));
  }
}

TEST_F(SongMovieEntryTest, ADetachedMovieLeavesTheTableAndAnotherReplacesIt) {
  Open("scene.mkv", true);
  Open("other.mkv", true);
  int32_t songs = -1;
  EXPECT_EQ(1, MovieEntries(&songs)) << "the first movie's entry stayed";
  ASSERT_GE(songs, 0);
  DetachSongMovie(gCurrentMovie);
  EXPECT_EQ(0, MovieEntries(&songs));
  EXPECT_TRUE(std::filesystem::exists(folder_.File("other.mkv"))) << "the user's movie was deleted";
}

// A movie that cannot take the song movie's place (a damaged file, one without sound) leaves
// the song's movie, its entry and the song's modified state as they were, opened or pasted.
TEST_F(SongMovieEntryTest, AFailedOpenOrPasteKeepsTheSongsMovie) {
  Open("scene.mkv", true);
  const Movie movie = gCurrentMovie;
  int32_t songs = -1;
  ASSERT_EQ(1, MovieEntries(&songs));
  ASSERT_GE(songs, 0);
  const std::string damaged = folder_.File("damaged.mkv");
  ASSERT_TRUE(zarin_test::WriteWholeFile(damaged, "\x1a\x45\xdf\xa3 the first four bytes of a movie only"));
  const std::string silent = folder_.File("silent.mkv");
  ASSERT_TRUE(zarin_test::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i \"" + PictureSource() +
                                     "\" -c:v ffv1 '" + silent + "'"));
  struct Case {
    const char* what;
    std::string path;
    bool paste;
  };
  for (const Case& c : {Case{"damaged, opened", damaged, false}, Case{"damaged, pasted", damaged, true},
                        Case{"without sound, opened", silent, false}, Case{"without sound, pasted", silent, true}}) {
    SCOPED_TRACE(c.what);
    gSongModified = 0;
    FSSpec file = zarin_test::SpecFor(c.path);
    uint32_t end = 0;
    EXPECT_NE(noErr, c.paste ? PasteSongMovie(&file, 0, &end) : OpenMovieAsDocument(&file));
    EXPECT_EQ(movie, gCurrentMovie);
    EXPECT_EQ(1, MovieEntries(&songs));
    EXPECT_GE(songs, 0) << "the song's movie lost its entry";
    EXPECT_EQ(0, gSongModified);
    EXPECT_EQ(kSyncSourceMovie, GetSyncSource());
  }
}

// The marks of a movie's media: written with the file entry's flags, read back, cleared by
// song loading (the file then no longer the program's own), and a temporary marked file
// deleted when its media is released, which detaches the movie.
TEST_F(SongMovieEntryTest, MediaMarksTellWhichFilesAreTheProgramsOwn) {
  struct Case {
    const char* what;
    uint16_t flags;
    bool deleted;
  };
  for (const Case& c : {Case{"the user's", 0, false}, Case{"temporary", kMovieRefProgramMade, true}}) {
    SCOPED_TRACE(c.what);
    Open("scene.mkv", true);
    int32_t songs = -1;
    ASSERT_EQ(1, MovieEntries(&songs));
    uint8_t* entry = GetMovieRef(songs);
    SetMovieRefFlags(entry, c.flags);
    EXPECT_EQ(0u, ReadMovieMediaMark(gCurrentMovie));
    MarkMovieMediaFiles(gCurrentMovie, 7);
    EXPECT_EQ(uint32_t(c.flags), ReadMovieMediaMark(gCurrentMovie));
    ClearMovieMediaMarks(gCurrentMovie, true);
    EXPECT_EQ(0u, ReadMovieMediaMark(gCurrentMovie));
    EXPECT_EQ(0, GetMovieRefFlags(GetMovieRef(songs)) & kMovieRefProgramMade);
    ReleaseMarkedMovieMedia(gCurrentMovie);  // nothing marked: nothing happens
    ASSERT_NE(0u, gCurrentMovie);
    SetMovieRefFlags(GetMovieRef(songs), c.flags);
    MarkMovieMediaFiles(gCurrentMovie, 7);
    ReleaseMarkedMovieMedia(gCurrentMovie);
    EXPECT_EQ(0u, gCurrentMovie);
    EXPECT_EQ(!c.deleted, std::filesystem::exists(folder_.File("scene.mkv")));
  }
}

// The sample description of a movie's first sound track; none for a movie of pictures only.
TEST_F(SongMovieEntryTest, TheSoundDescriptionIsTheFirstSoundTracks) {
  const std::string path = folder_.File("talk.wav");
  ASSERT_TRUE(MakeMovie(path, rate_, false));
  FSSpec file = zarin_test::SpecFor(path);
  Movie movie = 0;
  ASSERT_EQ(noErr, OpenSourceMovie(&file, &movie));
  Handle description = GetMovieSoundDescription(movie);
  ASSERT_TRUE(description);
  ASSERT_EQ(kSoundDescriptionSize, GetHandleSize(description));
  const auto* p = reinterpret_cast<const uint8_t*>(HandleData(description));
  EXPECT_EQ(1, ReadU16BE(p + kSoundDescriptionChannels));
  EXPECT_EQ(16, ReadU16BE(p + kSoundDescriptionSampleSize));
  EXPECT_EQ(uint32_t(rate_) << 16, ReadU32BE(p + kSoundDescriptionRate));
  DisposeHandle(description);
  RemoveTracksOfType(movie, kSoundMediaType);
  EXPECT_FALSE(GetMovieSoundDescription(movie));
  DisposeMovie(movie);
}

// The count of unused media files and movies: the song's movie keeps its entry and the files
// its media refer to (kept with it when it is kept); a movie the songs no longer show is let
// go with its entry, and the program's file that only it kept is deleted.
class UnusedMovieTest : public SongMovieEntryTest {
 protected:
  void SetUp() override {
    SongMovieEntryTest::SetUp();
    gUnusedMovieHooks.songMovie = [] { return shown_ ? gCurrentMovie : 0u; };
    gUnusedMovieHooks.forEachMediaFile = [](uint32_t movie, void (*visit)(const FSSpec*, void*), void* data) {
      for (int32_t i = 1; i <= GetMovieTrackCount(movie); ++i) {
        FSSpec file{};
        OSType type = 0;
        if (GetMediaDataRefFile(GetMovieIndTrack(movie, i), 1, &file, &type) == noErr) visit(&file, data);
      }
    };
    gUnusedMovieHooks.detachMovie = DetachSongMovie;
    gUnusedMovieHooks.disposePendingMovies = DisposePendingMovies;
    shown_ = true;
    ResetUndoHistory();  // songs of earlier tests kept by undo name other files by the same indexes
  }
  void TearDown() override {
    gUnusedMovieHooks = UnusedMovieHooks();
    SongMovieEntryTest::TearDown();
  }
  // An audio entry of the file that no region uses.
  int32_t AddAudioEntry(const std::string& path, uint16_t flags) {
    int32_t i = NewMovieRefEntry();
    FSSpec file = zarin_test::SpecFor(path);
    Handle alias;
    EXPECT_EQ(noErr, NewAlias(nullptr, &file, &alias));
    uint8_t* entry = GetMovieRef(i);
    std::memset(entry, 0, kReferencedFileSize);
    WriteU32BE(entry + kRefAlias, alias.id);
    entry[kRefKind] = kRefKindAudio;
    SetMovieRefFlags(entry, flags);
    return i;
  }
  static bool shown_;
};
bool UnusedMovieTest::shown_ = true;

TEST_F(UnusedMovieTest, TheSongsMovieKeepsItsEntryAndItsFiles) {
  struct Case {
    const char* what;
    bool kept;   // the movie's entry is kept
    bool shown;  // the songs show the movie
  };
  for (const Case& c : {Case{"used", false, true}, Case{"kept", true, true}, Case{"let go", false, false}}) {
    SCOPED_TRACE(c.what);
    const std::string path = folder_.File("scene.mkv");
    ASSERT_TRUE(MakeMovie(path, rate_, true));
    const int32_t audio = AddAudioEntry(path, kMovieRefProgramMade);
    Open("scene.mkv", true);
    int32_t songs = -1;
    ASSERT_EQ(1, MovieEntries(&songs));
    if (c.kept) SetMovieRefFlags(GetMovieRef(songs), uint16_t(GetMovieRefFlags(GetMovieRef(songs)) | kMovieRefKept));
    shown_ = c.shown;
    DeleteUnusedMediaFile();
    DeleteUnusedMediaFile();  // the second run changes nothing
    EXPECT_EQ(c.shown, gCurrentMovie != 0);
    EXPECT_EQ(c.shown ? 1 : 0, MovieEntries(&songs));
    EXPECT_EQ(c.shown, GetMovieRefAlias(GetMovieRef(audio)).id != 0) << "the movie's file entry";
    EXPECT_EQ(c.shown, std::filesystem::exists(path));
    if (c.shown) {
      EXPECT_EQ(c.kept, (GetMovieRefFlags(GetMovieRef(audio)) & kMovieRefKept) != 0);
      EXPECT_EQ(c.kept ? 0u : 1u, ReadU32BE(GetMovieRef(audio) + kMovieRefUseCount));
      EXPECT_EQ(1, GetMovieRef(songs)[kMovieRefInUse]);
      DetachSongMovie(gCurrentMovie);
    }
    // A new song and table for the next case: the audio entry comes first again.
    for (int32_t i = 0; i < CountMovieRefs(); ++i) FreeMovieRef(i);
    DisposeHandle(GetDocumentSlot(kReferencedFilesSlot));
    SetDocumentSlot(kReferencedFilesSlot, Handle());
    ResetUndoHistory();
    ResetSongDatabase();
    gTransportSong = gCurrentSongHandle;
    std::filesystem::remove(path);
  }
}

// A program's file that cannot be deleted where it lies (a fork of it still open) goes to the
// desktop's trash.
TEST_F(UnusedMovieTest, AFileThatCannotBeDeletedGoesToTheTrash) {
  const std::string share = folder_.File("share");
  ASSERT_TRUE(std::filesystem::create_directory(share));
  const char* saved = std::getenv("XDG_DATA_HOME");
  const std::string savedValue = saved ? saved : "";
  setenv("XDG_DATA_HOME", share.c_str(), 1);
  const std::string path = folder_.File("take.aif");
  ASSERT_TRUE(zarin_test::WriteWholeFile(path, "FORM take"));
  AddAudioEntry(path, kMovieRefProgramMade);
  FSSpec file = zarin_test::SpecFor(path);
  FSIORefNum fork = 0;
  ASSERT_EQ(noErr, FSpOpenDF(&file, fsRdPerm, &fork));
  DeleteUnusedMediaFile();
  FSClose(fork);
  if (saved) setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(std::filesystem::exists(share + "/Trash/files/take.aif"));
}

}  // namespace
