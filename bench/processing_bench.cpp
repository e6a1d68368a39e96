// Destructive processing of a 10-minute stereo 16-bit 48 kHz AIFF file (a ramp on one
// channel, a sine on the other) imported onto a track, the whole file selected: a fade and a
// normalise (which reads the selection twice, once to measure its peak), each into a new file
// as the audio menu's commands write it, beside the plain work of reading the same file and
// writing its samples into a new file with libsndfile. After each run the step is undone and
// the history dropped, so the processed file is deleted by the unused-file purge outside the
// timed part. The file's pages are in the page cache for all of them (each is run after a
// warm-up). Reported: bytes per second of each; the commands should stay within twice the
// time of the plain read and write.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "application/app/program_hooks.h"
#include "bench/ramp_sine_frames.h"
#include "audio/recording/audio_file_header.h"
#include "audio/regions/region_track_edits.h"
#include "media/import/audio_import.h"
#include "media/import/unused_media.h"
#include "media/processing/gain_processing.h"
#include "media/track_audio/track_audio.h"
#include "platform/files/file_locations.h"
#include "platform/files/forks.h"
#include "platform/memory/byte_order.h"
#include "song/conductor/sample_position.h"
#include "song/documents/document_file.h"
#include "song/documents/media_references.h"
#include "song/events/time_selection.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_context.h"
#include "song/model/song_database.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_entries.h"
#include "song/model/track_numbers.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "song/undo/undo_exchange.h"
#include "song/undo/undo_ring.h"

namespace {

constexpr int64_t kFrames = 48000LL * 600;
constexpr int32_t kFrameBytes = 4;
const char* const kFolder = "/var/tmp/zarin_processing_bench";

std::string SourcePath() { return std::string(kFolder) + "/source.aif"; }

void WriteSource() {
  std::string mkdir = std::string("mkdir -p ") + kFolder;
  if (std::system(mkdir.c_str()) != 0) return;
  FSSpec file;
  std::fclose(std::fopen(SourcePath().c_str(), "wb"));
  PathToSpec(SourcePath(), &file);
  FSIORefNum fork = 0;
  FSpOpenDF(&file, fsRdWrPerm, &fork);
  WriteAudioFileHeader(int16_t(fork), 2, 16, FourCC("NONE"), uint64_t(kFrames) * kFrameBytes, 48000.0, kAiffFileType);
  std::vector<uint8_t> chunk(48000 * kFrameBytes);
  for (int64_t f = 0; f < kFrames; f += 48000) {
    FillRampSineFrames(&chunk, f);
    FSWriteFork(fork, fsAtMark, 0, chunk.size(), chunk.data(), nullptr);
  }
  FSCloseFork(fork);
}

// A song of one track with the file imported onto it, the track selected and the whole file
// selected in time.
bool PrepareSong() {
  static bool ready = [] {
    WriteSource();
    InstallProgramHooks();
    ResetSongDatabase();
    if (AllocateUndoRing(4) != noErr) return false;
    AssignUniqueSongId();
    gCurrentSongIndex = 0;
    if (AddSong(SongBlockSize(0)) != noErr || CreateSongTracks(1, 1) != noErr) return false;
    RebuildTrackNumberMap();
    SetCurrentTrackIndex(0);
    if (CreateInstrumentTable(0, kDeviceKindMidiPort) != noErr) return false;
    SetDocumentSlot(kReferencedFilesSlot, Handle());
    FSSpec spec;
    PathToSpec(SourcePath(), &spec);
    if (ImportAudioFile(&spec, 0, false, false, true, 0, nullptr) != noErr) return false;
    ClearTrackSelectionMask();
    SetTrackSelectionBounds(0, kMaxTrackNumbers - 1);
    SelectTrackSlot(TrackEntryView(gCurrentTrack).Number());
    float rate = ViewTrackAudio(CurrentTrackAudio()).SampleRate();
    SetTimeRange(SamplePositionToTick(0, rate), SamplePositionToTick(kFrames, rate));
    return true;
  }();
  return ready;
}

// The processed file goes: the step undone, the history dropped, the unused file deleted.
void DropProcessedFile() {
  UndoLastEdit();
  FlushUndo(1);
  DeleteUnusedMediaFile();
}

template <typename Command>
void RunCommand(benchmark::State& state, Command command) {
  if (!PrepareSong()) {
    state.SkipWithError("the song could not be prepared");
    return;
  }
  for (auto _ : state) {
    command();
    state.PauseTiming();
    DropProcessedFile();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kFrames * kFrameBytes);
}

void BM_Fade(benchmark::State& state) {
  gFadeCurve = kCurveSquareLaw;
  gFadeStartPercent = 100.0f;
  gFadeEndPercent = 0.0f;
  RunCommand(state, RunFadeCommand);
}
BENCHMARK(BM_Fade)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

void BM_Normalize(benchmark::State& state) {
  gNormalizeTargetPercent = 50;
  RunCommand(state, [] { RunNormalizeCommand(false); });
}
BENCHMARK(BM_Normalize)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

// The anchor: the same file read and its samples written into a new file by libsndfile.
void BM_SndfileReadAndWrite(benchmark::State& state) {
  if (!PrepareSong()) {
    state.SkipWithError("the source could not be written");
    return;
  }
  std::string out = std::string(kFolder) + "/anchor.aif";
  std::vector<short> buffer(4096 * 2);
  for (auto _ : state) {
    SF_INFO info{};
    SNDFILE* in = sf_open(SourcePath().c_str(), SFM_READ, &info);
    SF_INFO outInfo = info;
    SNDFILE* target = in ? sf_open(out.c_str(), SFM_WRITE, &outInfo) : nullptr;
    if (!target) {
      if (in) sf_close(in);
      state.SkipWithError("libsndfile could not open the files");
      return;
    }
    sf_count_t n = 0;
    while ((n = sf_readf_short(in, buffer.data(), 4096)) > 0) sf_writef_short(target, buffer.data(), n);
    sf_close(target);
    sf_close(in);
    state.PauseTiming();
    std::remove(out.c_str());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kFrames * kFrameBytes);
}
BENCHMARK(BM_SndfileReadAndWrite)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

}  // namespace

BENCHMARK_MAIN();
