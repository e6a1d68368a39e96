// An audio file at the engine's rate streams through the real engine bit-exact at unity gain:
// an audio track's channel prepared on the null device (the decoder opened on the file's
// description, the region walk refilling its small halves from the file many times over, a
// locate to the middle) is heard in the device's capture as the file's samples exactly, as
// libsndfile reads them, from the start of the pass, then from the located position, then
// silence after the file's end. The signal never repeats, so a half heard twice, skipped, in
// the wrong order or from the wrong place breaks the comparison.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <string>
#include <vector>

#include "audio/devices/coreaudio_io.h"
#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_prepare_hooks.h"
#include "audio/engine/engine_thread.h"
#include "audio/engine/region_lookup.h"
#include "audio/render/mix_cycle.h"
#include "audio/streams/stream_decoders.h"
#include "audio/streams/stream_reads.h"
#include "audio/streams/stream_refill.h"
#include "audio/streams/track_stream_prepare.h"
#include "platform/coreaudio/null_device.h"
#include "platform/files/file_locations.h"
#include "platform/files/forks.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "sequencer/transport/transport_engine.h"
#include "song/documents/document_file.h"
#include "song/conductor/sample_position.h"
#include "song/documents/media_references.h"
#include "song/model/song_context.h"
#include "tests/audio/streams/pcm_file_header.h"
#include "tests/audio/transport/capture_fixture.h"

namespace {

constexpr int32_t kFrames = 64;           // a device buffer
constexpr int32_t kFileFrames = 12000;    // many halves of the small setting below
constexpr uint32_t kHalfBudget = 1024;    // bytes of a mono half: 4 blocks
constexpr int64_t kLocateTo = 7000;       // the middle of the file
constexpr int32_t kCyclesBeforeLocate = 60;

struct FileCase {
  const char* name;
  int sfFormat;
  int32_t channels;
};

// Sample i of side c: every value differs from its neighbours in every width, and the first
// is not silence.
int32_t SignalAt(int32_t i, int32_t c) { return int32_t((uint32_t(2 * i + c) + 1u) * 0x9E3779B1u); }

// A file's length, rate and signal: the signal above, or a slow ramp (frame i of side c holds
// i + 1 + c in the top 20 bits), whose values a rate converter's interpolation keeps in order.
struct FileShape {
  int32_t frames = kFileFrames;
  int32_t rate = 44100;
  bool ramp = false;
};

int32_t RampAt(int32_t i, int32_t c) { return int32_t(uint32_t(i + 1 + c) << 12); }

bool WriteSignal(const std::string& path, const FileCase& k, const FileShape& shape = {}) {
  const int32_t frames = shape.frames;
  SF_INFO info{};
  info.samplerate = shape.rate;
  info.channels = k.channels;
  info.format = k.sfFormat;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  std::vector<int32_t> ints(size_t(frames) * size_t(k.channels));
  for (int32_t i = 0; i < frames; ++i)
    for (int32_t c = 0; c < k.channels; ++c)
      ints[size_t(i * k.channels + c)] = shape.ramp ? RampAt(i, c) : SignalAt(i, c);
  if ((k.sfFormat & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT) {
    std::vector<float> x(ints.size());
    for (size_t i = 0; i < x.size(); ++i) x[i] = float(ints[i] >> 8) / 8388608.0f;  // exact in a float
    sf_writef_float(f, x.data(), frames);
  } else {
    sf_writef_int(f, ints.data(), frames);
  }
  return sf_close(f) == 0;
}

// Interleaved float frames of a file as libsndfile reads them (integers scaled to -1.0..1.0).
std::vector<float> ReadFloats(const std::string& path, int32_t* channels) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return {};
  std::vector<float> x(size_t(info.frames) * size_t(info.channels));
  sf_readf_float(f, x.data(), info.frames);
  sf_close(f);
  *channels = info.channels;
  return x;
}


class FileStreamTest : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    // The engine's preparation as this program starts, without the recording routes an
    // earlier case installed: their input set-up selects the current song again, and the
    // cycle's loop is reckoned in the transport's song.
    gEnginePrepareHooks = EnginePrepareHooks();
  }
  void Open(int32_t frames, uint32_t halfBudget) {
    gStreamBufferBytes = halfBudget;
    OpenCapture(frames, "heard.wav");
    gTransportSong = MakeSong({Track({})}, {});
  }
  // The file written, its header read and its fork open; its samples as libsndfile reads them.
  void MakeFile(const FileCase& k, stream_test::FileFormat* f, std::vector<float>* samples, int32_t* channels,
                const FileShape& shape = {}) {
    std::string path = folder_.File(std::string(k.name) + (k.sfFormat & SF_FORMAT_WAV ? ".wav" : ".aif"));
    ASSERT_TRUE(WriteSignal(path, k, shape));
    ASSERT_TRUE(stream_test::ParseHeader(stream_test::ReadAll(path), f));
    wave_ = f->wave;
    fork_ = stream_test::OpenReadFork(path);
    ASSERT_NE(fork_, 0);
    *samples = ReadFloats(path, channels);
    ASSERT_EQ(samples->size(), size_t(shape.frames) * size_t(k.channels));
  }
  void TearDown() override {
    gStreamMediaHooks.getActiveTrackAudio = nullptr;
    if (table_) {
      SetDocumentSlot(kReferencedFilesSlot, savedTable_);
      DisposeHandle(table_);
    }
    CaptureTest::TearDown();
    gStreamBufferBytes = kDefaultStreamBufferBytes;
    if (fork_) FSCloseFork(fork_);
  }
  // The track's channel as its preparation receives it: the file's fork, its format and
  // description, one region that plays the file's frames from its data on.
  EngineChannel* AddFileChannel(const stream_test::FileFormat& f, int32_t frames = kFileFrames) {
    description_ = AudioFileDescription();
    description_.waveFormat = f.wave.empty() ? nullptr : wave_.data();
    description_.waveFormatBytes = uint32_t(wave_.size());
    Handle regions = NewHandleClear(kRegionSize);
    auto* region = reinterpret_cast<uint8_t*>(*regions);
    WriteU32BE(region + kRegionFileOffsetAt, f.dataOffset);
    SetRegionLength(region, frames);
    return CaptureTest::AddFileChannel(fork_, f.format, uint16_t(f.width), f.channels, &description_, regions);
  }
  // The channel as the song's preparation leaves it for an audio track whose record gives the
  // format: no fork of its own, its one region naming entry 0 of the song's referenced-file
  // table, where the file's fork stands.
  EngineChannel* AddRecordChannel(const stream_test::FileFormat& f) {
    savedTable_ = GetDocumentSlot(kReferencedFilesSlot);
    table_ = NewHandleClear(kReferencedFileSize);
    WriteU32BE(*table_ + kRefFork, uint32_t(fork_));
    SetDocumentSlot(kReferencedFilesSlot, table_);
    EngineChannel* c = AddFileChannel(f);
    if (!c) return nullptr;
    c->fileRequest.forkRefNum = 0;
    auto* region = reinterpret_cast<uint8_t*>(*c->regionList);
    region[kRegionBytesPerFrameAt] = uint8_t(f.channels * ((f.width + 7) / 8));
    WriteU16BE(region + kRegionFileIndexAt, 0);
    gRecord = TrackAudioRecord();
    gRecord.format = f.format;
    gRecord.width = int16_t(f.width);
    gRecord.channels = int16_t(f.channels);
    gRecord.sampleRate = 44100.0f;
    gRecord.regionList = c->regionList;
    gRecord.description = &description_;
    gStreamMediaHooks.getActiveTrackAudio = [] { return &gRecord; };
    return c;
  }
  // The file made and played from the start on its channel (handed the file, or named by the
  // track's record); null when the start failed.
  EngineChannel* PlayFile(const FileCase& k, std::vector<float>* file, int32_t* channels, bool record) {
    stream_test::FileFormat f;
    MakeFile(k, &f, file, channels);
    if (::testing::Test::HasFatalFailure()) return nullptr;
    EngineChannel* c = record ? AddRecordChannel(f) : AddFileChannel(f);
    if (!c) return nullptr;
    ::Play(1);
    EXPECT_EQ(gEngineError.load(), 0);
    return gEngineError.load() == 0 ? c : nullptr;
  }
  // Closes the output and answers what was heard, interleaved stereo.
  // Stops the pass and takes what was heard: the first sound two buffers in (priming takes
  // them: the warm-up, then the first block), and from it, in *before, the frames heard as the
  // file from its start on, everything mixed before the locate.
  void StopAndHearFromStart(const std::vector<float>& file, int32_t channels, std::vector<float>* heard,
                            size_t* first, size_t* before);
  std::vector<float> HeardStereo() {
    CloseCoreAudioOutput();
    SetNullDeviceCapturePath(nullptr);
    int32_t channels = 0;
    std::vector<float> x = ReadFloats(wav_, &channels);
    return channels == 2 ? x : std::vector<float>();
  }
  static size_t FirstSound(const std::vector<float>& heard) {
    size_t first = 0;
    while (first < heard.size() / 2 && heard[2 * first] == 0.0f) ++first;
    return first;
  }
  // The held engine's locate: the stream prepared again at the position.
  void LocateHeld(EngineChannel* c, int64_t position) {
    ASSERT_TRUE(HoldEngineWorkers(true, kHoldWorkersMillis));
    EXPECT_EQ(PrepareAudioTrackStream(c, position, c->sampleRate), 0);
    HoldEngineWorkers(false, 0);
  }

  void PlayCycle(const FileShape& shape, std::vector<float>* file, std::vector<float>* heard, size_t* first,
                 size_t* loop, int64_t* loopStart);

  FSIORefNum fork_ = 0;
  std::vector<uint8_t> wave_;
  AudioFileDescription description_;
  static TrackAudioRecord gRecord;
  Handle table_;
  Handle savedTable_;
};
TrackAudioRecord FileStreamTest::gRecord;

class FileStreaming : public FileStreamTest, public ::testing::WithParamInterface<FileCase> {
 protected:
  void SetUp() override {
    FileStreamTest::SetUp();
    Open(kFrames, kHalfBudget);
  }
};

// Frames of the capture (interleaved stereo) from `at` equal the file's frames from `from`
// on, both sides (a mono file on both, the first two channels of a wider one); answers how many matched before the first difference.
size_t Matching(const std::vector<float>& heard, size_t at, const std::vector<float>& file, int32_t channels,
                size_t from) {
  size_t n = 0;
  for (; at + n < heard.size() / 2 && from + n < file.size() / size_t(channels); ++n) {
    float left = file[(from + n) * size_t(channels)];
    float right = file[(from + n) * size_t(channels) + (channels > 1 ? 1 : 0)];
    if (heard[2 * (at + n)] != left || heard[2 * (at + n) + 1] != right) break;
  }
  return n;
}

void FileStreamTest::StopAndHearFromStart(const std::vector<float>& file, int32_t channels,
                                          std::vector<float>* heard, size_t* first, size_t* before) {
  StopTransport(false);
  *heard = HeardStereo();
  ASSERT_FALSE(heard->empty());
  *first = FirstSound(*heard);
  EXPECT_EQ(*first, size_t(2 * kFrames));
  *before = Matching(*heard, *first, file, channels, 0);
  EXPECT_GE(*before, size_t(kCyclesBeforeLocate - 2) * kFrames);
}

// From frame `from` of the capture on, the file is heard backwards from the frame before
// `start` to its first frame, then silence.
void ExpectHeardBackwards(const std::vector<float>& heard, size_t from, const std::vector<float>& file,
                          int32_t channels, int64_t start) {
  std::vector<float> backwards;
  for (int64_t p = start - 1; p >= 0; --p) {
    backwards.push_back(file[size_t(p * channels)]);
    backwards.push_back(file[size_t(p * channels + (channels > 1 ? 1 : 0))]);
  }
  size_t at = from;
  while (at < heard.size() / 2 && Matching(heard, at, backwards, 2, 0) < size_t(kFrames)) ++at;
  ASSERT_LT(at, heard.size() / 2) << "the backwards run is heard";
  EXPECT_EQ(Matching(heard, at, backwards, 2, 0), size_t(start));
  for (size_t i = 2 * (at + size_t(start)); i < heard.size(); ++i)
    ASSERT_EQ(heard[i], 0.0f) << "silence after the file's first frame, frame " << i / 2;
}


}  // namespace

TEST_P(FileStreaming, IsHeardBitExactAcrossRefillsAndALocate) {
  std::vector<float> file;
  int32_t channels = 0;
  EngineChannel* c = PlayFile(GetParam(), &file, &channels, false);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->decodeProc == nullptr && c->reader == nullptr, true);
  const uint32_t diskTaken = gDiskQueue.messagesTaken.load();
  const uint32_t served = c->halfCompleted[0].load() + c->halfCompleted[1].load();
  PlayServedCycles(c, kCyclesBeforeLocate);
  const uint32_t refills = c->halfCompleted[0].load() + c->halfCompleted[1].load() - served;
  EXPECT_GE(refills, 2u);
  EXPECT_GE(gDiskQueue.messagesTaken.load() - diskTaken, refills) << "the refills are the disk worker's";
  LocateHeld(c, kLocateTo);
  const int32_t after = (kFileFrames - int32_t(kLocateTo)) / kFrames + 8;
  PlayServedCycles(c, after);
  EXPECT_GE(c->halfCompleted[0].load() + c->halfCompleted[1].load(), 10u) << "many refills";
  EXPECT_EQ(gEngineError.load(), 0) << "no underrun";
  std::vector<float> heard;
  size_t first = 0, before = 0;
  ASSERT_NO_FATAL_FAILURE(StopAndHearFromStart(file, channels, &heard, &first, &before));
  EXPECT_LE(before, size_t(kCyclesBeforeLocate + 1) * kFrames);
  // The held locate's seam: the block mixed before it and not yet heard is silent.
  size_t resume = first + before;
  size_t located = 0;
  for (; resume <= first + before + 2 * kFrames; ++resume) {
    located = Matching(heard, resume, file, channels, size_t(kLocateTo));
    if (located >= size_t(kFrames)) break;
  }
  for (size_t i = first + before; i < resume; ++i) ASSERT_EQ(heard[2 * i], 0.0f) << "the seam is silent";
  EXPECT_EQ(located, size_t(kFileFrames - kLocateTo)) << "from the locate to the file's end";
  for (size_t i = 2 * (resume + located); i < heard.size(); ++i)
    ASSERT_EQ(heard[i], 0.0f) << "silence after the file's end, frame " << i / 2;
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileStreaming,
    ::testing::Values(FileCase{"aiff_s8_mono", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 1},
                      FileCase{"aiff_s8_stereo", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 2},
                      FileCase{"aiff_s16_mono", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1},
                      FileCase{"aiff_s16_stereo", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2},
                      FileCase{"aiff_s24_mono", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1},
                      FileCase{"aiff_s24_stereo", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2},
                      FileCase{"aiff_s32_mono", SF_FORMAT_AIFF | SF_FORMAT_PCM_32, 1},
                      FileCase{"aiff_s32_stereo", SF_FORMAT_AIFF | SF_FORMAT_PCM_32, 2},
                      FileCase{"aifc_float_mono", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 1},
                      FileCase{"aifc_float_stereo", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 2},
                      FileCase{"aifc_float_quad", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 4},
                      FileCase{"aifc_sowt16_mono", SF_FORMAT_AIFF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, 1},
                      FileCase{"aifc_sowt24_stereo", SF_FORMAT_AIFF | SF_FORMAT_PCM_24 | SF_ENDIAN_LITTLE, 2},
                      FileCase{"aifc_sowt32_mono", SF_FORMAT_AIFF | SF_FORMAT_PCM_32 | SF_ENDIAN_LITTLE, 1},
                      FileCase{"wav_u8_mono", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1},
                      FileCase{"wav_s16_stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2},
                      FileCase{"wav_s24_mono", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1},
                      FileCase{"wav_s32_stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2},
                      FileCase{"wav_float_mono", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1},
                      FileCase{"wav_float_stereo", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2}),
    [](const ::testing::TestParamInfo<FileCase>& i) { return std::string(i.param.name); });

// A locate while the engine plays: the half playing is heard to its end, then the mix cycle
// waits for the refill from the new position and plays on from there, without a seam.
TEST_F(FileStreamTest, ALocateWhilePlayingGoesOnFromTheNewPositionAfterTheHalf) {
  constexpr int32_t kBuffer = 256;  // the refill after the locate has a buffer's time
  Open(kBuffer, 4096);              // four blocks a half
  stream_test::FileFormat f;
  std::vector<float> file;
  int32_t channels = 0;
  ASSERT_NO_FATAL_FAILURE(MakeFile(FileCase{"aiff_s24_stereo", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2}, &f, &file,
                                   &channels));
  EngineChannel* c = AddFileChannel(f);
  ASSERT_NE(c, nullptr);
  ::Play(1);
  ASSERT_EQ(c->blocksPerHalf, 4);
  PlayServedCycles(c, 9);
  EXPECT_EQ(RelocateStream(c, kLocateTo), kLocateTo);
  EXPECT_FALSE(WaitForStreamsAfterLocate(0)) << "nothing mixes while the test holds the device";
  PlayServedCycles(c, (kFileFrames - int32_t(kLocateTo)) / kBuffer + 8);
  EXPECT_EQ(gRefillPending.load(), 0);
  EXPECT_EQ(gEngineError.load(), 0) << "no underrun";
  StopTransport(false);

  std::vector<float> heard = HeardStereo();
  ASSERT_FALSE(heard.empty());
  size_t first = FirstSound(heard);
  size_t before = Matching(heard, first, file, channels, 0);
  EXPECT_EQ(before % size_t(4 * kBuffer), 0u) << "the playing half is heard to its end";
  EXPECT_GE(before, size_t(8 * kBuffer));
  size_t located = Matching(heard, first + before, file, channels, size_t(kLocateTo));
  EXPECT_EQ(located, size_t(kFileFrames - kLocateTo)) << "from the locate to the file's end";
  for (size_t i = 2 * (first + before + located); i < heard.size(); ++i)
    ASSERT_EQ(heard[i], 0.0f) << "silence after the file's end, frame " << i / 2;
}

// The same on the region walk, for files that stream through a decoder: a locate while
// playing, then a relocation backwards while playing (neither prepares the stream again), are
// heard bit-exact from the new position on.
class WalkLocates : public FileStreamTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(WalkLocates, GoOnBitExactForwardsAndBackwards) {
  constexpr int32_t kBuffer = 256;
  Open(kBuffer, 4096);
  std::vector<float> file;
  int32_t channels = 0;
  EngineChannel* c = PlayFile(GetParam(), &file, &channels, false);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->reader, FillStreamHalf);
  PlayServedCycles(c, 9);
  EXPECT_EQ(RelocateStream(c, kLocateTo), kLocateTo);
  EXPECT_FALSE(WaitForStreamsAfterLocate(0));
  PlayServedCycles(c, (kFileFrames - int32_t(kLocateTo)) / kBuffer + c->blocksPerHalf + 4);
  c->reverse = 1;
  constexpr int64_t kFrom = 3000;
  EXPECT_EQ(RelocateStream(c, kFrom), kFrom);
  EXPECT_FALSE(WaitForStreamsAfterLocate(0));
  PlayServedCycles(c, int32_t(kFrom) / kBuffer + c->blocksPerHalf + 4);
  EXPECT_EQ(gEngineError.load(), 0) << "no underrun";
  StopTransport(false);

  std::vector<float> heard = HeardStereo();
  ASSERT_FALSE(heard.empty());
  size_t first = FirstSound(heard);
  size_t before = Matching(heard, first, file, channels, 0);
  EXPECT_GE(before, size_t(8 * kBuffer));
  size_t located = Matching(heard, first + before, file, channels, size_t(kLocateTo));
  EXPECT_EQ(located, size_t(kFileFrames - kLocateTo)) << "from the locate to the file's end";
  ExpectHeardBackwards(heard, first + before + located, file, channels, kFrom);
}

INSTANTIATE_TEST_SUITE_P(
    Files, WalkLocates,
    ::testing::Values(FileCase{"aiff_s24_stereo", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2},
                      FileCase{"wav_u8_mono", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1},
                      FileCase{"wav_s16_stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2},
                      FileCase{"wav_s24_mono", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1},
                      FileCase{"wav_float_stereo", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2}),
    [](const ::testing::TestParamInfo<FileCase>& i) { return std::string(i.param.name); });

// The transport cycling over a beat and a half that starts half a beat in: the file (of the
// shape given) played on a channel from the loop's start for three loops and what was heard
// from the pass's first sound on; *loop is the loop's length at the channel's rate.
void FileStreamTest::PlayCycle(const FileShape& shape, std::vector<float>* file, std::vector<float>* heard,
                               size_t* first, size_t* loop, int64_t* loopStart) {
  constexpr int32_t kBuffer = 256;
  constexpr uint32_t kLoopStartTick = 241;
  constexpr uint32_t kLoopEndTick = kLoopStartTick + 720;  // 480 ticks a beat
  Open(kBuffer, 4096);
  uint8_t* savedSong = gCurrentSong;
  gCurrentSong = reinterpret_cast<uint8_t*>(*gTransportSong);
  *loopStart = TickToSamplePosition(int32_t(kLoopStartTick), 44100.0f);
  const int64_t loopEnd = TickToSamplePosition(int32_t(kLoopEndTick), 44100.0f);
  ASSERT_GT(*loopStart, 0);
  ASSERT_GT(loopEnd, *loopStart + 4096);
  *loop = size_t(loopEnd - *loopStart);
  stream_test::FileFormat f;
  int32_t channels = 0;
  ASSERT_NO_FATAL_FAILURE(
      MakeFile(FileCase{"aiff_s24_stereo", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2}, &f, file, &channels, shape));
  EngineChannel* c = AddFileChannel(f, shape.frames);
  ASSERT_NE(c, nullptr);
  c->sourceRate = float(shape.rate);
  SetCycleStart(kLoopStartTick);
  SetCycleStop(kLoopEndTick);
  SetCycleMode(true);
  SetLocatePoint(kLoopStartTick);
  ::Play(kLoopStartTick);
  EXPECT_EQ(c->position, *loopStart);
  EXPECT_EQ(c->loopStart, *loopStart);
  EXPECT_EQ(c->loopEnd, loopEnd);
  const int64_t fileStart = int64_t(double(*loopStart) * shape.rate / 44100.0 + 0.5);
  const int64_t fileEnd = int64_t(double(loopEnd) * shape.rate / 44100.0 + 0.5);
  ASSERT_LT(fileEnd, shape.frames);
  EXPECT_EQ(c->loopBase, fileStart * c->inputBytesPerFrame) << "the loop at the file's rate";
  EXPECT_EQ(c->loopLength, (fileEnd - fileStart) * c->inputBytesPerFrame);
  PlayServedCycles(c, int32_t(3 * *loop) / kBuffer);
  EXPECT_EQ(gEngineError.load(), 0) << "no underrun";
  StopTransport(false);
  SetCycleMode(false);
  gCurrentSong = savedSong;
  *heard = HeardStereo();
  ASSERT_GT(heard->size(), 2 * (3 * *loop - 1024));
  *first = FirstSound(*heard);
}

// At the file's rate the stream goes back to the loop's start at the loop's end, in step with
// the mix cycle's position: the loop's frames are heard bit-exact, then again from the loop's
// start, twice, with no seam. The signal never repeats, so a late, early or missing wrap
// breaks the comparison.
TEST_F(FileStreamTest, ACycleLoopsTheTrackFromTheLoopStartAtTheLoopEnd) {
  std::vector<float> file, heard;
  size_t first = 0, loop = 0;
  int64_t loopStart = 0;
  ASSERT_NO_FATAL_FAILURE(PlayCycle(FileShape{48000, 44100, false}, &file, &heard, &first, &loop, &loopStart));
  EXPECT_EQ(Matching(heard, first, file, 2, size_t(loopStart)), loop) << "the loop, then back";
  EXPECT_EQ(Matching(heard, first + loop, file, 2, size_t(loopStart)), loop) << "the loop again";
  EXPECT_GE(Matching(heard, first + 2 * loop, file, 2, size_t(loopStart)), loop / 2) << "and again";
}

// A file at another rate loops through the rate converter: each pass after the loop's end is
// heard as the first, frame for frame within one input frame's step of the ramp, apart from the
// converter's two frames at the seam.
TEST_F(FileStreamTest, ACycleLoopsATrackAtAnotherRateWithinTheConvertersBound) {
  std::vector<float> file, heard;
  size_t first = 0, loop = 0;
  int64_t loopStart = 0;
  ASSERT_NO_FATAL_FAILURE(PlayCycle(FileShape{50000, 48000, true}, &file, &heard, &first, &loop, &loopStart));
  const float inputStep = 16.0f / 8388608.0f;  // one ramp step as heard
  EXPECT_GT(heard[2 * (first + loop - 8)], heard[2 * (first + loop + 8)] + 1000 * inputStep) << "back at the end";
  for (size_t pass = 1; pass < 3; ++pass) {
    for (size_t i = 2; i < loop && first + pass * loop + i < heard.size() / 2; ++i) {
      for (size_t side = 0; side < 2; ++side) {
        float once = heard[2 * (first + i) + side], again = heard[2 * (first + pass * loop + i) + side];
        ASSERT_NEAR(again, once, inputStep) << "pass " << pass << " frame " << i << " side " << side;
      }
    }
  }
}

// A reverse channel located at a position plays the file backwards from the frame before it to
// the file's first frame, then silence.
TEST_F(FileStreamTest, AReverseChannelPlaysTheFileBackwardsFromItsPosition) {
  Open(kFrames, kHalfBudget);
  stream_test::FileFormat f;
  std::vector<float> file;
  int32_t channels = 0;
  ASSERT_NO_FATAL_FAILURE(MakeFile(FileCase{"aiff_s16_stereo", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2}, &f, &file,
                                   &channels));
  EngineChannel* c = AddFileChannel(f);
  ASSERT_NE(c, nullptr);
  ::Play(1);
  PlayServedCycles(c, 4);
  c->reverse = 1;
  constexpr int64_t kFrom = 3000;
  LocateHeld(c, kFrom);
  PlayServedCycles(c, int32_t(kFrom) / kFrames + 8);
  EXPECT_EQ(gEngineError.load(), 0) << "no underrun";
  StopTransport(false);

  std::vector<float> heard = HeardStereo();
  ASSERT_FALSE(heard.empty());
  ExpectHeardBackwards(heard, 0, file, channels, kFrom);
}

// A track whose audio record gives the format and whose region names its file in the song's
// referenced-file table refills through the read requests (the walk posting each read, then
// the decode): heard bit-exact from the start, after a locate while playing, and backwards.
class RecordStreaming : public FileStreamTest, public ::testing::WithParamInterface<FileCase> {
 protected:
  void SetUp() override {
    FileStreamTest::SetUp();
    Open(kFrames, kHalfBudget);
  }
};

TEST_P(RecordStreaming, IsHeardBitExactThroughTheReadRequestsAcrossALocateAndBackwards) {
  std::vector<float> file;
  int32_t channels = 0;
  EngineChannel* c = PlayFile(GetParam(), &file, &channels, true);
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(c->requestReads) << "no reader of its own: the requests serve it";
  ASSERT_EQ(c->reader, nullptr);
  const uint32_t diskTaken = gDiskQueue.messagesTaken.load();
  PlayServedCycles(c, kCyclesBeforeLocate);
  const uint32_t refills = c->halfCompleted[0].load() + c->halfCompleted[1].load();
  EXPECT_GE(refills, 6u);
  EXPECT_GE(gDiskQueue.messagesTaken.load() - diskTaken, 4u) << "reads and decodes are the disk worker's";
  EXPECT_EQ(RelocateStream(c, kLocateTo), kLocateTo);
  // The half playing is heard to its end first.
  PlayServedCycles(c, (kFileFrames - int32_t(kLocateTo)) / kFrames + c->blocksPerHalf + 8);
  EXPECT_EQ(gEngineError.load(), 0) << "no underrun, no request refused";
  for (const StreamFileRequest& r : gReadRequests) EXPECT_LT(r.result.load(), kReadRequestBusy) << "every request free";
  c->reverse = 1;
  constexpr int64_t kFrom = 3000;
  LocateHeld(c, kFrom);
  PlayServedCycles(c, int32_t(kFrom) / kFrames + 8);
  EXPECT_EQ(gEngineError.load(), 0);
  std::vector<float> heard;
  size_t first = 0, before = 0;
  ASSERT_NO_FATAL_FAILURE(StopAndHearFromStart(file, channels, &heard, &first, &before));
  size_t located = Matching(heard, first + before, file, channels, size_t(kLocateTo));
  EXPECT_EQ(located, size_t(kFileFrames - kLocateTo)) << "from the locate to the file's end, without a seam";
  ExpectHeardBackwards(heard, first + before + located, file, channels, kFrom);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RecordStreaming,
    ::testing::Values(FileCase{"aiff_s8_stereo", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 2},
                      FileCase{"aiff_s16_mono", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1},
                      FileCase{"aiff_s24_stereo", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2},
                      FileCase{"aifc_float_stereo", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 2},
                      FileCase{"aifc_float_quad", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 4},
                      FileCase{"aifc_sowt24_stereo", SF_FORMAT_AIFF | SF_FORMAT_PCM_24 | SF_ENDIAN_LITTLE, 2},
                      FileCase{"wav_u8_mono", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1},
                      FileCase{"wav_s16_stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2},
                      FileCase{"wav_s24_mono", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1},
                      FileCase{"wav_float_stereo", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2}),
    [](const ::testing::TestParamInfo<FileCase>& i) { return std::string(i.param.name); });
