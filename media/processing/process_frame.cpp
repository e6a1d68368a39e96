/*
 * Reads the current audio track's time selection block by block from its region list, hands the
 * samples to caller callbacks, and writes the result into a new audio file whose regions then
 * replace the selection. ProcessTrackAudio creates the file and saves the list's bytes.
 * RunIntoNewFile then sets up the context (with splits), writes the header and opens the progress
 * dialog, after which the prepare, block-loop and finish callbacks run. SwapInProcessedRegions
 * finishes the file and replaces the regions. The AudioProcessContext carries the shared state
 * (block, decoded samples, status); each step runs only while its status is noErr. Any failure
 * discards the file, restores the list's bytes and raises gIterationAbort.
 */
#include "media/processing/process_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/engine/region_lookup.h"
#include "audio/recording/audio_file_header.h"
#include "audio/regions/region_lists.h"
#include "audio/regions/region_media_hooks.h"
#include "audio/regions/region_placement.h"
#include "audio/regions/region_track_edits.h"
#include "audio/streams/stream_media_hooks.h"
#include "base/iteration_abort.h"
#include "base/progress_hooks.h"
#include "media/import/media_attach.h"
#include "media/import/movie_references.h"
#include "media/processing/processing_part_files.h"
#include "media/track_audio/sample_access.h"
#include "media/track_audio/track_audio.h"
#include "platform/files/aliases.h"
#include "platform/files/forks.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/conductor/sample_position.h"
#include "sequencer/midi/coremidi_driver.h"
#include "song/documents/document_file.h"
#include "song/events/time_selection.h"
#include "song/model/audio_region.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"

namespace {

// The cap InitProcessContext puts on operationEnd when end plus the extra frames would overflow.
constexpr int64_t kMaxOperationEnd = 0x7FFFFFFFFFFFFFFE;
// The progress dialog opens only for runs of more than this many frames, unless the caller forces
// it.
constexpr int64_t kProgressThreshold = 1024;
constexpr uint8_t kAiffSuffix[] = "\x04.AIF";
constexpr uint8_t kCafSuffix[] = "\x04.caf";

// Integer division of the frame's bytes by its channels, with a zero channel count taken as 1: 6
// bytes of stereo give 3.
int16_t BytesPerSample(const AudioProcessContext* ctx) { return int16_t(ctx->bytesPerFrame / std::max(ctx->channelCount, 1)); }

}  // namespace

// The preference bit picks AIFF over CAF for new files, for both the suffix and the file type.
bool AiffFiles() { return (gMidiPrefs & kMidiPrefAiffFiles) != 0; }

// Silent regions have no file; otherwise the region's file index selects a movie reference entry.
// The result is true only when that entry exists and carries the unsigned 8 flag.
bool IsUnsignedFile(const uint8_t* region) {
  if (IsSilentRegion(region)) return false;
  const uint8_t* entry = GetMovieRef(ReadU16BE(region + kRegionFileIndexAt));
  return entry && (GetMovieRefFlags(entry) & kMovieRefUnsigned8);
}

// Returns the stored value without normalising it; for offset binary that is the raw unsigned
// value, and callers subtract ctx->sampleOffset. Float samples sit 4 bytes apart at frame *
// channels + channel.
float ReadBlockSample(const AudioProcessContext* ctx, const uint8_t* block, int16_t cls, int16_t channel, int64_t frame) {
  int16_t bytes = BytesPerSample(ctx);
  int16_t channels = int16_t(ctx->channelCount);
  switch (cls) {
    case kSampleClassUnsigned: return float(ReadUnsignedSample(block, int16_t(ctx->bitsPerSample), channels, channel, frame));
    case kSampleClassFloatBig: return ReadF32BE(block + (frame * channels + channel) * 4);
    case kSampleClassSignedLittle: return float(ReadLittleEndianSample(block, bytes, channels, channel, frame));
    // Signed big-endian samples of 1 to 4 bytes, sign-extended by GetBlockSample.
    default: return float(GetBlockSample(block, bytes, channels, channel, frame));
  }
}

// Stores the sample in the form it was read: offset binary as unsigned, little-endian data in
// its own order (the new file keeps the track's format code), everything else as
// WriteSampleValue writes it.
void StoreBlockSample(const AudioProcessContext* ctx, uint8_t* block, int16_t cls, int16_t channels, int16_t channel,
                      int64_t frame, float v) {
  // p addresses the sample in an interleaved block of the given channel count, at the same place
  // the readers use.
  int16_t bytes = BytesPerSample(ctx);
  uint8_t* p = block + (frame * channels + channel) * bytes;
  if (cls == kSampleClassUnsigned) {
    // The unsigned range's top, 2^(8 * bytes) - 1: 255 for one byte. Values are truncated toward
    // zero and then clamped to 0..top.
    double top = std::ldexp(1.0, bytes * 8) - 1.0;
    uint32_t u = std::isnan(v) ? 0u : uint32_t(std::clamp(std::trunc(double(v)), 0.0, top));  // NaN: the floor
    if (bytes == 1) *p = uint8_t(u);
    else WriteU16BE(p, uint16_t(u));
    return;
  }
  if (cls == kSampleClassSignedLittle) {
    // limit = 2^(8 * bytes - 1): 3 bytes give 8388608, so values are held to -8388608..8388607,
    // NaN stores as -8388608, and the bytes go out lowest first.
    double limit = std::ldexp(1.0, bytes * 8 - 1);
    int64_t s = std::isnan(v) ? int64_t(-limit) : int64_t(std::clamp(std::trunc(double(v)), -limit, limit - 1.0));
    for (int16_t i = 0; i < bytes; ++i) p[i] = uint8_t((uint64_t(s) >> (8 * i)) & 0xFF);
    return;
  }
  // For integer formats NaN becomes minus full scale, the value the 16-bit fast path in
  // StoreChannelSamples also stores.
  if (std::isnan(v) && !ctx->isFloat) v = -ctx->fullScale;
  WriteSampleValue(double(v), ctx->isFloat != 0, block, int16_t(ctx->bitsPerSample), channels, channel, frame);
}

namespace {

// 16-bit big-endian signed samples, the common case, without the per-sample dispatch: the
// same values as the general path.
bool IsPlainWords(const AudioProcessContext* ctx, int16_t cls) {
  // Only signed big-endian integers whose sample is exactly 2 bytes take the fast path; 8-bit and
  // float data go through the per-sample dispatch.
  return cls == kSampleClassSignedBig && !ctx->isFloat && BytesPerSample(ctx) == 2 && ctx->bitsPerSample > 8;
}

}  // namespace

// Decodes count frames of one channel into out as raw values, with the same offsets that
// ReadBlockSample applies.
void ReadChannelSamples(const AudioProcessContext* ctx, const uint8_t* block, int16_t cls, int16_t channel,
                        int64_t count, float* out) {
  if (IsPlainWords(ctx, cls)) {
    const int64_t stride = int64_t(ctx->channelCount) * 2;
    const uint8_t* p = block + channel * 2;
    // Frames are channelCount * 2 bytes apart; bytes 0xFF 0xFE give 0xFFFE, read as -2.
    for (int64_t f = 0; f < count; ++f, p += stride) out[f] = float(int16_t(uint16_t(p[0] << 8 | p[1])));
    return;
  }
  for (int64_t f = 0; f < count; ++f) out[f] = ReadBlockSample(ctx, block, cls, channel, f);
}

void StoreChannelSamples(const AudioProcessContext* ctx, uint8_t* block, int16_t cls, int16_t channel, int64_t count,
                         const float* in) {
  int16_t channels = int16_t(ctx->channelCount);
  if (IsPlainWords(ctx, cls)) {
    // Held to the word's range and truncated toward zero by the conversion (NaN stores as
    // minus full scale), as StoreBlockSample stores it. Two loops: the words (which runs
    // wide), then their bytes into the frames.
    const float nanValue = -ctx->fullScale;
    // A block never holds more than kProcessBlockBytes / 2 words, because RunProcessBlocks
    // requires framesPerBlock * bytesPerFrame <= kProcessBlockBytes and this path has at least 2
    // bytes per frame.
    int16_t words[kProcessBlockBytes / 2];
    for (int64_t f = 0; f < count; ++f) {
      // The comparison is false only for NaN.
      float x = in[f] == in[f] ? in[f] : nanValue;
      x = x < -32768.0f ? -32768.0f : x;
      x = x > 32767.0f ? 32767.0f : x;
      // The int32_t conversion truncates toward zero: 1.7 stores as 1 and -1.7 as -1.
      words[f] = int16_t(int32_t(x));
    }
    const int64_t stride = int64_t(channels) * 2;
    uint8_t* p = block + channel * 2;
    for (int64_t f = 0; f < count; ++f, p += stride) {
      uint16_t big = __builtin_bswap16(uint16_t(words[f]));
      std::memcpy(p, &big, 2);
    }
    return;
  }
  for (int64_t f = 0; f < count; ++f) StoreBlockSample(ctx, block, cls, channels, channel, f, in[f]);
}

namespace {

// For each channel in turn the frame's samples are decoded and then processed. A per-channel
// callback, when present, takes the whole array; otherwise the per-sample callback sees each
// sample through ctx->currentSample with ctx->frameInBlock set. The samples are then stored back
// into the block.
void ProcessBlockSamples(ProcessCallback perSample, ProcessOperation* op, int16_t cls) {
  AudioProcessContext* ctx = op->context;
  float* samples = ctx->samples;
  for (int32_t c = 0; c < ctx->channelCount; ++c) {
    // currentChannel is set before the callbacks run, so they know which channel they are working
    // on.
    ctx->currentChannel = c;
    ReadChannelSamples(ctx, ctx->block, cls, int16_t(c), ctx->framesInBlock, samples);
    if (op->perChannel) {
      op->perChannel(op, samples, ctx->framesInBlock);
      // A reads-only per-channel callback, such as a peak measurement, leaves the block's bytes as
      // they were read.
      if (op->readsOnly) continue;
    } else {
      for (int64_t f = 0; f < ctx->framesInBlock; ++f) {
        ctx->frameInBlock = f;
        ctx->currentSample = samples[f];
        perSample(op);
        samples[f] = ctx->currentSample;
      }
    }
    StoreChannelSamples(ctx, ctx->block, cls, int16_t(c), ctx->framesInBlock, samples);
  }
}

// The silence of offset-binary samples (each sample's first byte 0x80, the rest 0).
void FillOffsetBinarySilence(const AudioProcessContext* ctx, uint8_t* block, int64_t frames) {
  // One byte at least, so a zero width still marks each sample.
  int16_t bytes = std::max<int16_t>(BytesPerSample(ctx), 1);
  int64_t samples = frames * ctx->channelCount;
  std::memset(block, 0, size_t(samples * bytes));
  // 16-bit stereo over 3 frames gives 6 samples in 12 bytes, with 0x80 at bytes 0, 2, 4, 6, 8 and
  // 10.
  for (int64_t i = 0; i < samples; ++i) block[i * bytes] = 0x80;
}

// Reads n frames of the region and runs the callbacks over them; false when the run ends.
bool ProcessRegionPart(const uint8_t* region, int64_t firstFrame, int64_t n, ProcessCallback perSample,
                       ProcessCallback perBlock, ProcessOperation* op) {
  // firstFrame counts from the region's own start. The block is filled from offset 0 and got tells
  // how many frames were actually read.
  AudioProcessContext* ctx = op->context;
  int64_t got = 0;
  bool silent = false;
  OSErr err = ReadRegionFrames(ctx->block, 0, region, firstFrame, n, &got, &silent);
  // Zero frames without an error count as the end of file, so the caller's loop cannot stall on
  // this part.
  if (err == noErr && got == 0) err = eofErr;
  if (err != noErr) {
    ctx->status = err;
    return false;
  }
  // Integer full scale is 2^(bits - 1), for example 8388608 at 24 bits, recomputed for each block.
  if (!ctx->isFloat) ctx->fullScale = std::ldexp(1.0f, ctx->bitsPerSample - 1);
  ctx->framesInBlock = got;
  ctx->bytesInBlock = got * ctx->bytesPerFrame;
  int16_t cls = ctx->sampleClass;
  if (cls == kSampleClassUnsigned) {
    // Offset-binary samples stay as they are (the new file holds what its header declares);
    // the zeros the reader gives for silence become the format's silence.
    if (silent) FillOffsetBinarySilence(ctx, ctx->block, got);
  } else if (IsUnsignedFile(region)) {
    // 8-bit offset binary in a track of signed samples: made signed.
    AddToEachByte(ctx->block, ctx->bytesInBlock, 0x80);
    cls = kSampleClassSignedBig;
  }
  // Offset-binary samples centre on full scale (128 at 8 bits); callbacks subtract sampleOffset to
  // get signed values and add it back when they store.
  ctx->sampleOffset = cls == kSampleClassUnsigned ? ctx->fullScale : 0.0f;
  ctx->blockClass = cls;
  if (perSample || op->perChannel) ProcessBlockSamples(perSample, op, cls);
  if (perBlock) perBlock(op);
  // blockStart advances only after a successful block, so after a failure it still marks the block
  // that failed.
  if (ctx->status != noErr) return false;
  ctx->blockStart += got;
  return true;
}

// Starts at the region holding operationStart; start and end are that region's bounds in list
// frames. Each region is cut at operationEnd and read in parts of at most framesPerBlock frames.
void RunRegions(ProcessCallback perSample, ProcessCallback perBlock, ProcessOperation* op, bool skipSilent) {
  AudioProcessContext* ctx = op->context;
  ctx->blockStart = ctx->operationStart;
  int64_t start = 0, end = 0;
  int32_t index = FindRegionAtPosition(ctx->blockStart, &start, &end, ctx->regionList);
  int32_t count = CountAudioRegions(ctx->regionList);
  while (index >= 0 && index < count && ctx->blockStart < ctx->operationEnd && ctx->status == noErr) {
    // The list may move while a callback allocates: the record is copied.
    uint8_t region[kRegionSize];
    std::memcpy(region, RegionRecord(ctx->regionList, index), kRegionSize);
    int64_t regionEnd = std::min(end, ctx->operationEnd);
    uint16_t flags = RegionFlags(region);
    // A missing file's region is silence: skipped with the silent ones (it keeps its file), else
    // read as the zeros the reader gives for it, so that a whole-mode file keeps its length.
    if (skipSilent && (flags & (kRegionFlagSilent | kRegionFlagMissing))) {
      // Skipped frames still advance the progress, so the bar reaches its end, and a cancel
      // request stops the run here too.
      if (OSErr err = AdvanceProgressBy(ctx, regionEnd - ctx->blockStart)) ctx->status = err;
      ctx->blockStart = regionEnd;
    }
    while (ctx->status == noErr && ctx->blockStart < regionEnd) {
      // With 4096 frames per block, a 10000-frame stretch is read as 4096, 4096 and 1808 frames.
      int64_t n = std::min(regionEnd - ctx->blockStart, ctx->framesPerBlock);
      if (!ProcessRegionPart(region, ctx->blockStart - start, n, perSample, perBlock, op)) break;
    }
    // The next region begins where this one ended; its end comes from that region's length.
    start = end;
    if (++index < count) end = start + RegionLength(RegionRecord(ctx->regionList, index));
  }
}

// The new file's base name; it lives in a global for MakeProcessedFileSpec to hand on.
Str255 gProcessedName;

// The base name: the current track's name without its padding, else the song document's.
void ProcessedBaseName(Str255 name) {
  // name is a Pascal string: a length byte followed by the characters.
  name[0] = 0;
  if (gCurrentTrack) {
    const uint8_t* text = TrackEntryView(gCurrentTrack).Name();
    int32_t n = kTrackNameLength;
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == 0)) --n;
    name[0] = uint8_t(n);
    std::memcpy(name + 1, text, size_t(n));
  }
  if (name[0] == 0) std::memcpy(name, gCurrentDocumentSpec.name, size_t(gCurrentDocumentSpec.name[0]) + 1);
  if (name[0] == 0) {
    static const char kUntitled[] = "Untitled";
    name[0] = uint8_t(sizeof kUntitled - 1);
    std::memcpy(name + 1, kUntitled, name[0]);
  }
}

// Steps 3 to 10 of a run, once the new file is open.
void RunIntoNewFile(ProcessCallback prepare, ProcessCallback perSample, ProcessCallback perBlock,
                    ProcessCallback finish, ProcessOperation* op, bool skipSilent, int16_t progressKind, bool split,
                    int64_t extraFrames, const FSSpec* file) {
  // steps run in order: context and splits, header, empty check, progress, prepare, block loop,
  // finish, then the swap. Each one runs only while the status is noErr.
  AudioProcessContext* ctx = op->context;
  // Once any callback reads blocks, the selection's end is held to the list's end. Progress kind
  // 16 (plug-in processing) and kinds 31 and 32 keep the selection's end, so with those kinds it
  // may lie past the list's end.
  bool limit = (perSample || perBlock) && progressKind != 16 && progressKind != 31 && progressKind != 32;
  OSErr err = InitProcessContextForSelection(ctx, limit, split, extraFrames);
  if (err == noErr) err = WriteProcessedHeader(ctx);
  // An empty range fails after the header has been written; ProcessTrackAudio then discards the
  // file.
  if (err == noErr && ctx->operationStart >= ctx->operationEnd) err = kEmptySelectionErr;
  if (err != noErr) {
    ctx->status = err;
    return;
  }
  OpenProcessProgress(ctx, progressKind, ctx->operationEnd - ctx->operationStart);
  // op->status is cleared so prepare can report its own failure; that failure is copied into
  // ctx->status only if the context has not failed already.
  op->status = 0;
  if (prepare) prepare(op);
  if (op->status != 0 && ctx->status == noErr) ctx->status = op->status;
  if (ctx->status == noErr && (perSample || perBlock)) RunProcessBlocks(perSample, perBlock, op, skipSilent);
  if (ctx->status == noErr && finish) finish(op);
  // skipSilent doubles as the region-wise flag: skipped regions keep their own records, and
  // otherwise one region covers the whole new file.
  if (ctx->status == noErr) ctx->status = SwapInProcessedRegions(file, ctx, ctx->trackAudio, skipSilent);
  CloseProcessProgress(ctx);
}

}  // namespace

// 3-byte samples are placed in the top 24 bits and shifted right by 8 to sign-extend them: 0xFF
// 0xFF 0xFE gives -2.
int32_t GetBlockSample(const uint8_t* block, int16_t bytesPerSample, int16_t channels, int16_t channel, int64_t frame) {
  const uint8_t* p = block + (frame * channels + channel) * bytesPerSample;
  switch (bytesPerSample) {
    case 1: return int8_t(p[0]);
    case 2: return int16_t(ReadU16BE(p));
    case 3: return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8) >> 8;
    default: return int32_t(ReadU32BE(p));
  }
}

// Each byte wraps modulo 256.
void AddToEachByte(uint8_t* bytes, int64_t count, uint8_t value) {
  for (int64_t i = 0; i < count; ++i) bytes[i] = uint8_t(bytes[i] + value);
}

// Fills the context from the track audio's format, with defaults for a missing rate, channel count
// or bit depth. With split, the list is split at the range's edges. The block geometry follows
// from the format.
OSErr InitProcessContext(AudioProcessContext* ctx, Handle trackAudio, Handle regionList, int64_t start, int64_t end,
                         bool split, int64_t extraFrames) {
  TrackAudioView v = ViewTrackAudio(trackAudio);
  if (!v || !regionList) return paramErr;
  ctx->trackAudio = trackAudio;
  ctx->regionList = regionList;
  ctx->sampleRate = v.SampleRate() > 0 ? v.SampleRate() : kTrackAudioDefaultRate;
  ctx->channelCount = std::max<int16_t>(v.Channels(), 1);
  ctx->bitsPerSample = v.BitsPerSample() > 0 ? v.BitsPerSample() : 16;
  ctx->formatCode = v.Encoding();
  ctx->isFloat = ctx->formatCode == kFormatFloat32;
  // Float32 data is always 32 bits, whatever the record says.
  if (ctx->isFloat) ctx->bitsPerSample = 32;
  ctx->sampleClass = ClassifySampleFormat(ctx->formatCode, int16_t(ctx->bitsPerSample));
  ctx->operationStart = start;
  // For example, with end at kMaxOperationEnd - 5 and 10 extra frames, operationEnd becomes
  // kMaxOperationEnd.
  ctx->operationEnd = extraFrames > kMaxOperationEnd - end ? kMaxOperationEnd : end + extraFrames;
  ctx->status = noErr;
  OSErr err = noErr;
  if (split && ctx->operationStart < ctx->operationEnd) {
    // A border at the list's very end would add a frame of silence behind it.
    int64_t b = ctx->operationEnd == RegionListEnd(regionList) ? ctx->operationStart : ctx->operationEnd;
    err = SplitRegionAt(regionList, ctx->operationStart, b);
    // A split made at one edge but not at the other is joined again: the list is as it was.
    if (err != noErr) NormalizeRegionList(regionList, false);
  }
  int64_t a = 0, b = 0;
  // The region indices at the range's edges. When the end lies past the list, lastRegion becomes
  // the region count.
  ctx->firstRegion = FindRegionAtPosition(ctx->operationStart, &a, &b, regionList);
  ctx->lastRegion = FindRegionAtPosition(ctx->operationEnd, &a, &b, regionList);
  if (ctx->lastRegion < 0) ctx->lastRegion = CountAudioRegions(regionList);
  // The bit depth is rounded up to whole bytes: 24-bit stereo gives 6 bytes per frame and 12-bit
  // mono gives 2.
  ctx->bytesPerFrame = int16_t(((ctx->bitsPerSample + 7) / 8) * ctx->channelCount);
  // Whole frames per block; the remainder of kProcessBlockBytes goes unused.
  ctx->framesPerBlock = kProcessBlockBytes / std::max<int16_t>(ctx->bytesPerFrame, 1);
  ctx->fullScale = ctx->isFloat ? 1.0f : std::ldexp(1.0f, ctx->bitsPerSample - 1);
  return err;
}

// The current track's time selection, converted to sample frames at the track's rate.
OSErr InitProcessContextForSelection(AudioProcessContext* ctx, bool limit, bool split, int64_t extraFrames) {
  Handle record = CurrentTrackAudio();
  TrackAudioView v = ViewTrackAudio(record);
  if (!v || !v.Regions()) return paramErr;
  Handle list = v.Regions();
  int64_t start = 0, end = 0;
  GetTimeSelectionSamples(&start, &end, v.SampleRate() > 0 ? v.SampleRate() : kTrackAudioDefaultRate);
  if (limit) end = std::min(end, RegionListEnd(list));
  return InitProcessContext(ctx, record, list, start, end, split, extraFrames);
}

// Refuses more than 2 channels, an unreadable format or a block geometry that does not fit. The
// run gets its own block and sample buffers, and the caller's pointers are restored afterwards, so
// a nested run such as the mix's inner loop keeps its own buffers.
void RunProcessBlocks(ProcessCallback perSample, ProcessCallback perBlock, ProcessOperation* op, bool skipSilent) {
  AudioProcessContext* ctx = op->context;
  if (ctx->framesPerBlock < 1 || ctx->framesPerBlock * ctx->bytesPerFrame > kProcessBlockBytes ||
      ctx->channelCount > 2 || ctx->sampleClass == kSampleClassUnreadable) {
    ctx->status = paramErr;
    return;
  }
  std::vector<uint8_t> block(kProcessBlockBytes);
  std::vector<float> samples(size_t(ctx->framesPerBlock));
  uint8_t* saved = ctx->block;
  float* savedSamples = ctx->samples;
  ctx->block = block.data();
  ctx->samples = samples.data();
  RunRegions(perSample, perBlock, op, skipSilent);
  ctx->block = saved;
  ctx->samples = savedSamples;
}

// The whole run, from creating the file to swapping it in. The audio edit is opened before
// RunIntoNewFile and closed after it, whatever the outcome.
void ProcessTrackAudio(ProcessCallback prepare, ProcessCallback perSample, ProcessCallback perBlock,
                       ProcessCallback finish, ProcessOperation* op, bool skipSilent, int16_t progressKind, bool split,
                       int64_t extraFrames) {
  AudioProcessContext* ctx = op->context;
  NewFileRecord file;
  ctx->fork = 0;
  OSErr err = NewProcessedAudioFile(&file, &ctx->fork);
  if (err != noErr) {
    ctx->status = err;
    // Raised on every failure path of the run.
    gIterationAbort = 1;
    return;
  }
  // The list's bytes as they were: a failure gives them back (splits and a partial swap alike).
  Handle list = TrackAudioRegionList(CurrentTrackAudio());
  std::vector<uint8_t> before;
  if (list) before.assign(HandleData(list), HandleData(list) + GetHandleSize(list));
  OpenCurrentAudioEdit();
  RunIntoNewFile(prepare, perSample, perBlock, finish, op, skipSilent, progressKind, split, extraFrames, &file.file);
  CloseCurrentAudioEdit();
  if (ctx->status != noErr) {
    // The fork is closed and the file discarded before the list's bytes are restored.
    DiscardProcessedFile(&file.file, &ctx->fork);
    if (list) {
      SetHandleSize(list, Size(before.size()));
      if (MemError() == noErr) std::memcpy(HandleData(list), before.data(), before.size());
    }
    gIterationAbort = 1;
  } else {
    // On success the overview is refreshed over the range in ticks, up to one past the end's tick.
    uint32_t a = SamplePositionToTick(ctx->operationStart, ctx->sampleRate);
    RefreshRegionOverview(a, SamplePositionToTick(ctx->operationEnd, ctx->sampleRate) + 1);
  }
}

// The selection, split at its edges, with no extra frames.
void ProcessTrackAudioInSelection(ProcessCallback prepare, ProcessCallback perSample, ProcessCallback perBlock,
                                  ProcessCallback finish, ProcessOperation* op, bool skipSilent, int16_t progressKind) {
  ProcessTrackAudio(prepare, perSample, perBlock, finish, op, skipSilent, progressKind, true, 0);
}

// Appends the block at the fork's end and advances the progress. Nothing happens after a failure.
void WriteProcessedBlock(ProcessOperation* op) {
  AudioProcessContext* ctx = op->context;
  if (ctx->status != noErr) return;
  OSErr err = FSWriteFork(ctx->fork, fsFromLEOF, 0, ByteCount(ctx->bytesInBlock), ctx->block, nullptr);
  if (err == noErr) err = AdvanceProgressBy(ctx, ctx->framesInBlock);
  ctx->status = err;
}

// Unlike AdvanceProgressUnlessFailed, this overwrites any earlier failure with the progress
// result.
void AdvanceProcessProgress(ProcessOperation* op) {
  AudioProcessContext* ctx = op->context;
  ctx->status = AdvanceProgressBy(ctx, ctx->framesInBlock);
}

void AdvanceProgressUnlessFailed(ProcessOperation* op) {
  AudioProcessContext* ctx = op->context;
  if (ctx->status == noErr) ctx->status = AdvanceProgressBy(ctx, ctx->framesInBlock);
}

// The dialog's count is held to INT32_MAX frames.
void OpenProcessProgress(AudioProcessContext* ctx, int16_t kind, int64_t frames, bool force) {
  ctx->progressDone = 0;
  ctx->progressOpen = force || frames > kProgressThreshold;
  if (ctx->progressOpen) BeginProgress(kind, int32_t(std::min<int64_t>(frames, INT32_MAX)));
}

// progressDone saturates at INT32_MAX. A stop request from the dialog returns userCanceledErr,
// which ends the block loop.
OSErr AdvanceProgressBy(AudioProcessContext* ctx, int64_t frames) {
  if (!ctx->progressOpen) return noErr;
  ctx->progressDone = int32_t(std::min<int64_t>(int64_t(ctx->progressDone) + frames, INT32_MAX));
  return ProgressAskedToStop(ctx->progressDone) ? OSErr(userCanceledErr) : OSErr(noErr);
}

void CloseProcessProgress(AudioProcessContext* ctx) {
  if (ctx->progressOpen) EndProgress();
  ctx->progressOpen = false;
}

ConstStr255Param NewAudioFileSuffix() { return AiffFiles() ? kAiffSuffix : kCafSuffix; }

// A spec that could not be made comes back as userCanceledErr.
OSErr MakeProcessedFileSpec(NewFileRecord* out) {
  ProcessedBaseName(gProcessedName);
  MakeUniqueFileSpec(out, NewAudioFileSuffix(), gProcessedName);
  return out->valid ? OSErr(noErr) : OSErr(userCanceledErr);
}

// Creates and opens the processing part, not the final file, after clearing any leftovers. If the
// open fails, the created part is deleted again. The returned fork is the part's data fork.
OSErr CreateProcessedAudioFile(const NewFileRecord* file, int16_t* fork) {
  RemoveProcessingLeftovers(&file->file);
  FSSpec part;
  OSErr err = ProcessingPartSpec(&file->file, &part);
  if (err == noErr) err = FSpCreate(&part, kProcessedCreator, AiffFiles() ? kAiffFileType : kCafFileType, -1);
  if (err != noErr) return err;
  FSIORefNum ref = 0;
  err = FSpOpenDF(&part, fsRdWrPerm, &ref);
  if (err != noErr) {
    FSpDelete(&part);
    return err;
  }
  *fork = int16_t(ref);
  return noErr;
}

OSErr NewProcessedAudioFile(NewFileRecord* out, int16_t* fork) {
  OSErr err = MakeProcessedFileSpec(out);
  return err == noErr ? CreateProcessedAudioFile(out, fork) : err;
}

// The header is written with a byte count of 0. dataOffset becomes the fork's size after the
// header, which is where the samples begin.
OSErr WriteProcessedHeader(AudioProcessContext* ctx) {
  OSErr err = CreateAudioRecordFile(ctx->fork, int16_t(ctx->channelCount), int16_t(ctx->bitsPerSample), ctx->formatCode,
                                    0, ctx->sampleRate);
  SInt64 size = 0;
  if (err == noErr) err = FSGetForkSize(ctx->fork, &size);
  ctx->dataOffset = uint32_t(size);
  return err;
}

// The sample bytes are the fork's size less dataOffset: a 4096-byte header in a 92296-byte fork
// gives 88200. The header is rewritten from the start with that count. The fork is closed on every
// path, and only then is the part put in the file's place.
OSErr FinishProcessedAudioFile(AudioProcessContext* ctx, const FSSpec* file) {
  SInt64 size = 0;
  OSErr err = FSGetForkSize(ctx->fork, &size);
  ctx->bytesInBlock = size - ctx->dataOffset;
  if (err == noErr) err = FSSetForkPosition(ctx->fork, fsFromStart, 0);
  if (err == noErr)
    err = CreateAudioRecordFile(ctx->fork, int16_t(ctx->channelCount), int16_t(ctx->bitsPerSample), ctx->formatCode,
                                uint64_t(ctx->bytesInBlock), ctx->sampleRate);
  SInt64 at = 0;
  if (err == noErr) err = FSGetForkPosition(ctx->fork, &at);
  // The header with its byte count must end where the samples begin.
  if (err == noErr && at != SInt64(ctx->dataOffset)) err = kAudioFormatUnsupportedErr;
  OSErr closed = FSCloseFork(ctx->fork);
  ctx->fork = 0;
  if (err == noErr) err = closed;
  return err == noErr ? PlaceProcessingPart(file) : err;
}

// In whole mode, record 0 becomes one selected region that owns the file, with bytesInBlock /
// bytesPerFrame frames at dataOffset. In region-wise mode each record the loop read gets the next
// offset; with dataOffset 4096 and lengths 1000 and 2000 these are 4096 and 5096.
OSErr PointRegionsAtNewFile(Handle records, const FSSpec* file, AudioProcessContext* ctx, bool regionWise) {
  AliasHandle alias;
  if (OSErr err = NewAliasMinimal(file, &alias)) return err;
  bool used = false;
  if (!regionWise) {
    uint8_t* region = RegionRecord(records, 0);
    std::memset(region, 0, kRegionSize);
    InitAudioRegion(reinterpret_cast<const uint8_t*>(HandleData(ctx->trackAudio)), region,
                    uint64_t(ctx->bytesInBlock / std::max<int16_t>(ctx->bytesPerFrame, 1)), 0,
                    kRegionFlagSelected | kRegionFlagOwnsFile);
    WriteU32BE(region + kRegionFileOffsetAt, ctx->dataOffset);
    WriteU32BE(region + kRegionAliasAt, Handle(alias).id);
    return noErr;
  }
  uint32_t offset = ctx->dataOffset;
  for (int32_t i = 0, n = CountAudioRegions(records); i < n; ++i) {
    uint8_t* region = RegionRecord(records, i);
    // Regions the block loop skipped wrote nothing: they keep their own file.
    if (RegionFlags(region) & (kRegionFlagSilent | kRegionFlagMissing)) continue;
    WriteU32BE(region + kRegionFileOffsetAt, offset);
    WriteU16BE(region + kRegionFlagsAt, uint16_t((RegionFlags(region) | kRegionFlagOwnsFile) & ~kRegionFlagCopy));
    offset += ReadU32BE(region + kRegionByteLengthAt);
    Handle own = Handle(alias);
    // The first record takes the alias itself and each later one takes its own copy, so every
    // record holds a separate handle.
    if (used && HandToHand(&own) != noErr) return memFullErr;
    used = true;
    WriteU32BE(region + kRegionAliasAt, own.id);
  }
  // No record took the alias, so it is disposed here.
  if (!used) DisposeHandle(Handle(alias));
  return noErr;
}

// Closes and places the file first. Region-wise with no region range, nothing is swapped and noErr
// is returned.
OSErr SwapInProcessedRegions(const FSSpec* file, AudioProcessContext* ctx, Handle trackAudio, bool regionWise) {
  if (OSErr err = FinishProcessedAudioFile(ctx, file)) return err;
  int32_t first = ctx->firstRegion, last = ctx->lastRegion;
  if (regionWise && (first < 0 || last <= first)) return noErr;
  int32_t count = regionWise ? last - first : 1;
  Handle records = NewHandleClear(Size(count) * kRegionSize);
  if (!records) return memFullErr;
  if (regionWise) {
    // Copies of the list's records from firstRegion up to lastRegion.
    std::memcpy(HandleData(records), RegionRecord(ctx->regionList, first), size_t(count) * kRegionSize);
    // The copies share no waiting alias or block in memory with the list's records.
    for (int32_t i = 0; i < count; ++i) {
      uint8_t* region = RegionRecord(records, i);
      WriteU32BE(region + kRegionAliasAt, 0);
      WriteU16BE(region + kRegionFlagsAt, uint16_t(RegionFlags(region) & ~kRegionFlagInMemory));
    }
  }
  OSErr err = PointRegionsAtNewFile(records, file, ctx, regionWise);
  if (err == noErr)
    err = ReplaceRegions(trackAudio, ctx->operationStart, ctx->operationEnd, records, 0, count, false);
  // After the replace, every alias still on the temporary records is disposed together with them.
  for (int32_t i = 0; i < CountAudioRegions(records); ++i)
    if (Handle alias{ReadU32BE(RegionRecord(records, i) + kRegionAliasAt)}) DisposeHandle(alias);
  DisposeHandle(records);
  return err;
}

// Closes the fork if it is open, then deletes the processing part. The named file is deleted only
// when no part spec could be made or the part no longer exists.
void DiscardProcessedFile(const FSSpec* file, int16_t* fork) {
  if (*fork != 0) FSCloseFork(*fork);
  *fork = 0;
  // Not yet in place: only the part is the run's (a file of the name may be another's).
  FSSpec part;
  if (ProcessingPartSpec(file, &part) == noErr && FSpDelete(&part) != fnfErr) return;
  FSpDelete(file);
}
