/*
 * Builds the shared state for the processing tests and tears it down. SetUp resets the timebase
 * and conductor, adds a song with one current track and an instrument table, clears the referenced
 * files and media folder, and sends caution alerts to CountAlert so errorsShown_ counts them.
 * TearDown removes that hook before the undo ring and movie references are freed. Test audio is
 * written as big-endian 16-bit AIFF into folder_ and imported onto the current track. Samples
 * reads it back by decoding the track's region list, so it returns what the regions play rather
 * than the file's bytes.
 */
#include "tests/media/processing/processing_fixture.h"

#include <dirent.h>

#include <algorithm>

#include "audio/recording/audio_file_header.h"
#include "base/error_report_hooks.h"
#include "media/import/audio_import.h"
#include "media/import/movie_references.h"
#include "media/track_audio/sample_access.h"
#include "media/track_audio/track_audio.h"
#include "audio/regions/region_track_edits.h"
#include "platform/files/forks.h"
#include "platform/memory/byte_order.h"
#include "song/documents/document_file.h"
#include "song/documents/media_references.h"
#include "song/events/time_selection.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/sample_position.h"
#include "song/conductor/tempo_tables.h"
#include "song/conductor/timebase.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_selection.h"
#include "tests/media/ogg_files.h"

namespace {

// Points at the running fixture's errorsShown_ only between SetUp and TearDown, and is null
// otherwise, so an alert outside a test counts nothing.
int32_t* gShownCounter = nullptr;
// Takes the place of the caution alert: it counts each call while a counter is set and returns 1
// for any argument.
int16_t CountAlert(int16_t) {
  if (gShownCounter) ++*gShownCounter;
  return 1;
}

}  // namespace

// info is reset before sf_open, and a file it cannot open gives an empty vector. The buffer holds
// frames × channels values, so 1000 stereo frames give 2000. The count sf_read_short returns is
// not checked.
std::vector<int16_t> ReadWithSndfile(const std::string& path, SF_INFO* info) {
  *info = SF_INFO{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, info);
  if (!f) return {};
  std::vector<int16_t> samples(size_t(info->frames * info->channels));
  sf_read_short(f, samples.data(), sf_count_t(samples.size()));
  sf_close(f);
  return samples;
}

void ProcessingFixture::SetUp() {
  // The timebase and frame rate a program starts with, whatever an earlier case left: the
  // selection's frames go to ticks and back through them.
  SetSmpteFrameRate(3);
  gResolutionBeforeChange = gTicksPerQuarter = kDefaultTicksPerQuarter;
  gConductorState = ConductorState();
  ApplyTimebase();
  // The base fixture's SetUp runs after the timebase is reset and before the song is added to slot
  // 0.
  UndoFixture::SetUp();
  AddSongInSlot(0, 1);
  SetCurrentTrackIndex(0);
  // An ASSERT in SetUp returns early on failure, so the alert hook below is then never installed.
  ASSERT_EQ(noErr, CreateInstrumentTable(0, kDeviceKindMidiPort));
  SetDocumentSlot(kReferencedFilesSlot, Handle());
  gMediaFolderVRefNum = 0;
  gMediaFolderDirID = 0;
  InstallAudioImportHooks();
  // The counter is set before the hook, so the first alert already finds it. TearDown clears the
  // two in the reverse order.
  gShownCounter = &errorsShown_;
  gErrorReportHooks.showCautionAlert = CountAlert;
}

void ProcessingFixture::TearDown() {
  // Cleared before the undo ring and movie references are disposed, so alerts raised while freeing
  // them are not counted in errorsShown_.
  gErrorReportHooks.showCautionAlert = nullptr;
  gShownCounter = nullptr;
  DisposeUndoRing();
  for (int32_t i = 0; i < CountMovieRefs(); ++i) FreeMovieRef(i);
  gMediaFolderVRefNum = 0;
  gMediaFolderDirID = 0;
  UndoFixture::TearDown();
}

// Creates the file, writes the header through the program's own writer (compression NONE, with the
// samples' byte count), then writes the samples at the mark left after the header. Sample i goes
// to bytes 2i and 2i+1 big-endian, so -2 becomes FF FE. Failures are only EXPECTed, so the path is
// returned even when a step failed.
std::string ProcessingFixture::WriteSamples(const std::string& name, int16_t channels,
                                            const std::vector<int16_t>& samples, double rate) {
  std::string path = folder_.File(name);
  FSSpec file = zarin_test::SpecFor(path);
  EXPECT_EQ(noErr, FSpCreate(&file, FourCC("Test"), kAiffFileType, -1));
  std::vector<uint8_t> bytes(samples.size() * 2);
  for (size_t i = 0; i < samples.size(); ++i) WriteU16BE(&bytes[i * 2], uint16_t(samples[i]));
  FSIORefNum fork = 0;
  EXPECT_EQ(noErr, FSpOpenDF(&file, fsRdWrPerm, &fork));
  EXPECT_EQ(noErr, WriteAudioFileHeader(int16_t(fork), channels, 16, FourCC("NONE"), bytes.size(), rate, kAiffFileType));
  EXPECT_EQ(noErr, FSWriteFork(fork, fsAtMark, 0, bytes.size(), bytes.data(), nullptr));
  FSCloseFork(fork);
  return path;
}

std::string ProcessingFixture::WriteRamp(const std::string& name, int16_t channels, int64_t frames, int32_t step) {
  std::vector<int16_t> samples;
  for (int64_t i = 0; i < frames; ++i) {
    // The cast through uint16_t wraps the product modulo 65536: with step 7, frame 10000 gives
    // 70000, which wraps to 4464. The second channel holds the negated product, wrapped the same
    // way.
    samples.push_back(int16_t(uint16_t(i * step)));
    if (channels > 1) samples.push_back(int16_t(uint16_t(-i * step)));
  }
  return WriteSamples(name, channels, samples);
}

void ProcessingFixture::Import(const std::string& path) {
  FSSpec spec = zarin_test::SpecFor(path);
  // Fatal on a failed import, so the selection below is only set up for a track that was imported.
  ASSERT_EQ(noErr, ImportAudioFile(&spec, 0, false, false, true, 0, nullptr));
  ClearTrackSelectionMask();
  // The mask is cleared and the bounds span every track number, so after SelectTrackSlot only the
  // current track is selected.
  SetTrackSelectionBounds(0, kMaxTrackNumbers - 1);
  SelectTrackSlot(TrackEntryView(gCurrentTrack).Number());
  ASSERT_TRUE(IsCurrentTrackSlotSelected());
}

int16_t ProcessingFixture::Channels() { return ViewTrackAudio(CurrentTrackAudio()).Channels(); }

// Frames are turned into ticks at the track's rate and only ticks are kept. SelectionFrames can
// therefore return frames that differ from a and b by that conversion's rounding, which is why
// tests read them back.
void ProcessingFixture::SelectFrames(int64_t a, int64_t b) {
  float rate = ViewTrackAudio(CurrentTrackAudio()).SampleRate();
  SetTimeRange(SamplePositionToTick(a, rate), SamplePositionToTick(b, rate));
}

void ProcessingFixture::SelectionFrames(int64_t* a, int64_t* b) {
  GetTimeSelectionSamples(a, b, ViewTrackAudio(CurrentTrackAudio()).SampleRate());
}

std::vector<int16_t> ProcessingFixture::Samples(int64_t a, int64_t frames) {
  int16_t channels = Channels();
  // Two bytes per sample, so 1000 stereo frames need 4000 bytes. The byte count is passed on as
  // the buffer's limit.
  std::vector<uint8_t> raw(size_t(frames * channels * 2));
  Handle regions = ViewTrackAudio(CurrentTrackAudio()).Regions();
  EXPECT_EQ(noErr, ReadRegionListFrames(raw.data(), a, regions, frames, int32_t(raw.size())));
  std::vector<int16_t> samples(raw.size() / 2);
  // The region list delivers big-endian 16-bit samples, decoded the same way WriteSamples encoded
  // them.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(ReadU16BE(&raw[i * 2]));
  return samples;
}

std::vector<uint8_t> ProcessingFixture::RegionBytes() {
  Handle list = ViewTrackAudio(CurrentTrackAudio()).Regions();
  // A track without a region list gives an empty vector instead of reading through a null handle.
  if (!list) return {};
  const uint8_t* p = reinterpret_cast<const uint8_t*>(HandleData(list));
  return std::vector<uint8_t>(p, p + GetHandleSize(list));
}

std::vector<std::string> ProcessingFixture::FolderFiles() {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder_.path().c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  // Sorted so that two listings of the same files compare equal whatever order readdir returns.
  std::sort(names.begin(), names.end());
  return names;
}
