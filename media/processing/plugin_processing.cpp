#include "media/processing/plugin_processing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_run_state.h"
#include "audio/engine/file_processing_channel.h"
#include "audio/regions/region_track_edits.h"
#include "audio/render/channel_render.h"
#include "base/error_report.h"
#include "media/processing/audio_track_commands.h"
#include "media/processing/process_frame.h"
#include "media/track_audio/track_audio.h"
#include "platform/files/forks.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_instances.h"
#include "song/conductor/sample_position.h"
#include "song/events/time_selection.h"
#include "song/model/song_context.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

namespace {

// The render pushes the blocks read through the engine's first channel (made for the run,
// audio/engine/file_processing_channel.h). In chunks (every mode but 1) the frames of the
// blocks wait in the staging buffer until a chunk of exactly the channel's render frames is
// full; the chunk's output joins the output buffer, from which the chain's latency still to
// drop (ctx->counter) is taken first, the rest written. The frames left at the end are
// rendered by the flush (a chunk of at least 2 frames). In place (mode 1) each block goes
// through the channel as it is read and is written as it comes back.
constexpr int32_t kFewestFlushFrames = 2;

struct PluginRun : ProcessOperation {
  int32_t mode = kRenderInChunks;
  uint32_t words[2] = {kUnityRenderLevel, 0};
  int64_t endOverride = 0;
  EngineChannel* channel = nullptr;
  int32_t channels = 1;      // the channel's frame channels
  int32_t renderFrames = 0;  // frames of one render call
  int64_t latency = 0;
  std::vector<float> converter;  // the block in the channel's input format
  int64_t converterFrames = 0;   // its capacity
  std::vector<float> staging;    // pending input frames (ctx->outputIndex[0] of them)
  std::vector<float> output;     // the rendered frames of a block
  std::vector<uint8_t> bytes;    // rendered frames in the file's form
};

int32_t& Pending(AudioProcessContext* ctx) { return ctx->outputIndex[0]; }

float Stored(const AudioProcessContext* ctx, float v) {
  double s = double(v) * double(ctx->fullScale);
  if (!ctx->isFloat) s = std::clamp(s, -double(ctx->fullScale), double(ctx->fullScale) - 1.0);
  return float(s + double(ctx->sampleOffset));
}

// The buffers for the context's blocks: the output holds a block's frames and a chunk more
// (what a block together with the pending frames can give).
void PrepareRender(ProcessOperation* op) {
  auto* run = static_cast<PluginRun*>(op);
  AudioProcessContext* ctx = op->context;
  run->renderFrames = run->channel->framesPerBlock;
  run->converterFrames = run->renderFrames;
  size_t frames = size_t(std::max<int64_t>(ctx->framesPerBlock, 0)) + size_t(run->renderFrames);
  size_t samples = frames * size_t(run->channels);
  run->converter.assign(size_t(run->converterFrames) * size_t(run->channels), 0.0f);
  run->staging.assign(size_t(run->renderFrames) * size_t(run->channels), 0.0f);
  run->output.assign(samples, 0.0f);
  run->bytes.assign(frames * size_t(std::max<int16_t>(ctx->bytesPerFrame, 1)), 0);
  run->latency = FileProcessingLatency(run->channel);
  ctx->counter = run->latency;
  Pending(ctx) = 0;
  // The channel's sample clock stands at the selection's start: the plug-ins' song time.
  run->channel->position = ctx->operationStart;
}

// The block read, as the channel takes it: Float32 frames in -1.0..1.0. A block larger than
// the converter is refused with -50.
OSErr ConvertBlock(PluginRun* run) {
  AudioProcessContext* ctx = run->context;
  if (ctx->framesInBlock > run->converterFrames) return kBlockExceedsChannelErr;
  int16_t last = int16_t(std::clamp(ctx->channelCount, 1, 2) - 1);
  for (int64_t f = 0; f < ctx->framesInBlock; ++f)
    for (int32_t c = 0; c < run->channels; ++c) {
      float v = ReadBlockSample(ctx, ctx->block, ctx->blockClass, std::min<int16_t>(int16_t(c), last), f);
      run->converter[size_t(f) * size_t(run->channels) + size_t(c)] = (v - ctx->sampleOffset) / ctx->fullScale;
    }
  return noErr;
}

void StoreFrames(const AudioProcessContext* ctx, const float* frames, int32_t channels, uint8_t* to, int64_t count) {
  int16_t stored = int16_t(std::clamp(ctx->channelCount, 1, 2));
  for (int16_t c = 0; c < stored; ++c)
    for (int64_t f = 0; f < count; ++f)
      StoreBlockSample(ctx, to, ctx->blockClass, stored, c, f, Stored(ctx, frames[f * channels + std::min<int32_t>(c, channels - 1)]));
}

// Rendered frames into the new file, less the frames of the chain's latency still to drop.
OSErr WriteRenderedFrames(PluginRun* run, const float* frames, int64_t count) {
  AudioProcessContext* ctx = run->context;
  int64_t drop = std::min(ctx->counter, count);
  ctx->counter -= drop;
  int64_t kept = count - drop;
  if (kept <= 0) return noErr;
  StoreFrames(ctx, frames + drop * run->channels, run->channels, run->bytes.data(), kept);
  return FSWriteFork(ctx->fork, fsFromLEOF, 0, ByteCount(kept * ctx->bytesPerFrame), run->bytes.data(), nullptr);
}

// Mode 1: the block through the channel in place, then written as it is.
void RenderBlockInPlace(PluginRun* run) {
  AudioProcessContext* ctx = run->context;
  int32_t frames = int32_t(ctx->framesInBlock);
  ctx->status = ProcessPluginBlockInPlace(int32_t(run->words[0]), run->channel, run->converter.data(), frames,
                                          run->channels * int32_t(sizeof(float)));
  if (ctx->status != noErr) return;
  StoreFrames(ctx, run->converter.data(), run->channels, ctx->block, frames);
  WriteProcessedBlock(run);
}

// In chunks: the block's frames join the pending ones; each full chunk is rendered into the
// output; the output is written less the latency still to drop.
void RenderBlockInChunks(PluginRun* run) {
  AudioProcessContext* ctx = run->context;
  const size_t fc = size_t(run->channels);
  int64_t rendered = 0;
  for (int64_t f = 0; f < ctx->framesInBlock && ctx->status == noErr; ++f) {
    std::copy_n(&run->converter[size_t(f) * fc], fc, &run->staging[size_t(Pending(ctx)) * fc]);
    if (++Pending(ctx) < run->renderFrames) continue;
    Pending(ctx) = 0;
    ctx->status = RenderFileProcessingFrames(run->channel, run->staging.data(), run->renderFrames, int32_t(run->words[0]));
    std::copy_n(run->staging.data(), size_t(run->renderFrames) * fc, &run->output[size_t(rendered) * fc]);
    rendered += run->renderFrames;
  }
  if (ctx->status == noErr) ctx->status = WriteRenderedFrames(run, run->output.data(), rendered);
  if (ctx->status == noErr) ctx->status = AdvanceProgressBy(ctx, ctx->framesInBlock);
}

// Audio of 8 bits or fewer is rendered only in place.
void RenderBlock(ProcessOperation* op) {
  auto* run = static_cast<PluginRun*>(op);
  AudioProcessContext* ctx = op->context;
  if (ctx->status != noErr) return;
  if (ctx->bitsPerSample <= 8 && run->mode != kRenderInPlace) {
    ctx->status = kTooFewBitsToRenderErr;
    return;
  }
  ctx->status = ConvertBlock(run);
  if (ctx->status != noErr) return;
  if (run->mode == kRenderInPlace) RenderBlockInPlace(run);
  else RenderBlockInChunks(run);
}

// The flush: the frames still pending rendered in chunks of the render frames, the last of at
// least 2 frames (the padding not written).
OSErr FlushPending(PluginRun* run) {
  AudioProcessContext* ctx = run->context;
  const int32_t pending = Pending(ctx);
  Pending(ctx) = 0;
  if (pending <= 0) return noErr;
  const size_t fc = size_t(run->channels);
  int32_t frames = std::max(pending, kFewestFlushFrames);
  std::fill(run->staging.begin() + ptrdiff_t(size_t(pending) * fc), run->staging.begin() + ptrdiff_t(size_t(frames) * fc),
            0.0f);
  if (OSErr err = RenderFileProcessingFrames(run->channel, run->staging.data(), frames, int32_t(run->words[0])))
    return err;
  return WriteRenderedFrames(run, run->staging.data(), pending);
}

// The end becomes the override when one is given, then comes the chain's latency earlier;
// nothing is left when the latency is the whole range. The channel stops.
void FinishRender(ProcessOperation* op) {
  auto* run = static_cast<PluginRun*>(op);
  AudioProcessContext* ctx = op->context;
  if (run->mode != kRenderInPlace) ctx->status = FlushPending(run);
  run->channel->stop = 1;
  if (ctx->status != noErr) return;
  if (run->endOverride > 0) ctx->operationEnd = std::max(ctx->operationStart, run->endOverride);
  if (run->mode != kRenderInPlace) ctx->operationEnd -= std::min(run->latency, ctx->operationEnd - ctx->operationStart);
  if (ctx->operationEnd <= ctx->operationStart) ctx->status = kNothingToChangeErr;
}

// The channel's dry and wet levels are those of the chain's first plug-in (the rack's faders).
void TakeFaderLevels(EngineChannel* channel, uint32_t chainHead) {
  PluginInstance* first = GetChainPlugin(chainHead, 0);
  if (!first || !channel->renderState) return;
  float in = 0.0f, out = 0.0f;
  uint16_t dry = 0;
  GetPluginGains(first, &in, &out, &dry);
  SetPluginGains(channel->renderState, in, out, dry);
}

void RestoreListBytes(Handle list, const std::vector<uint8_t>& bytes) {
  SetHandleSize(list, Size(bytes.size()));
  if (MemError() == noErr) std::memcpy(HandleData(list), bytes.data(), bytes.size());
}

struct PluginEdit {
  uint32_t head = 0;
  int32_t mode = kRenderInChunks;
  int64_t extraFrames = 0;
  int16_t progressKind = kProgressPluginProcessing;
  OSErr status = noErr;
};

int32_t ProcessEdit(void* context) {
  auto* edit = static_cast<PluginEdit*>(context);
  SetCurrentUndoKind(kUndoPluginProcessing);
  const uint32_t words[2] = {uint32_t(kUnityRenderLevel), 0};
  edit->status =
      RenderSelectionThroughPlugins(edit->head, edit->mode, words, edit->progressKind, 0, edit->extraFrames);
  return 0;
}

// The frames extraTicks last from the selection's start at the rate.
int64_t ExtraFrames(int32_t extraTicks, float rate) {
  int32_t start = int32_t(std::max<uint32_t>(gTimeSelection.start.tick, 1));
  int32_t ticks = std::max(extraTicks, 0);
  return std::max<int64_t>(0, TickToSamplePosition(start + ticks, rate) - TickToSamplePosition(start, rate));
}

}  // namespace

OSErr RenderSelectionThroughPlugins(uint32_t chainHead, int32_t mode, const uint32_t words[2], int16_t progressKind,
                                    int64_t endOverride, int64_t extraFrames) {
  SetSongModified();
  if (!IsCurrentTrackAudioReady()) return paramErr;
  AudioProcessContext ctx;
  PluginRun run;
  run.context = &ctx;
  run.mode = mode;
  run.words[0] = words ? words[0] : uint32_t(kUnityRenderLevel);
  run.words[1] = words ? words[1] : 0;
  run.endOverride = endOverride;
  // Fixed first: the split made before the engine is prepared is undone by a failure, as the
  // processing frame undoes its own.
  Handle list = TrackAudioRegionList(CurrentTrackAudio());
  std::vector<uint8_t> before;
  if (mode == kRenderFixedFirst) {
    if (list) before.assign(HandleData(list), HandleData(list) + GetHandleSize(list));
    ctx.status = InitProcessContextForSelection(&ctx, false, true, extraFrames);
  }
  TrackAudioView v = ViewTrackAudio(CurrentTrackAudio());
  run.channels = std::clamp(int32_t(v.Channels()), 1, 2);
  float rate = v.SampleRate() > 0 ? v.SampleRate() : kTrackAudioDefaultRate;
  // The plug-ins are told that they render offline while the run lasts.
  gEngineStateWords[0] = 0, gEngineStateWords[1] = 1;
  FileProcessingEngine engine;
  OSErr err = ctx.status;
  if (err == noErr) err = PrepareFileProcessingEngine(&engine, chainHead, run.channels, rate);
  if (err == noErr) {
    run.channel = engine.channel;
    TakeFaderLevels(run.channel, chainHead);
    ProcessTrackAudio(PrepareRender, nullptr, RenderBlock, FinishRender, &run, false, progressKind,
                      mode != kRenderFixedFirst, extraFrames);
    err = ctx.status;
  } else if (engine.channel) {
    engine.channel->stop = 1;
  }
  EndFileProcessingEngine(&engine);
  gEngineStateWords[0] = 0, gEngineStateWords[1] = 0;
  if (err != noErr && !before.empty()) RestoreListBytes(list, before);
  if (err != noErr) ReportError(err);
  return err;
}

double ExtraTicksSeconds(int32_t extraTicks) {
  constexpr float kRate = 1000000.0f;
  return double(ExtraFrames(extraTicks, kRate)) / double(kRate);
}

OSErr RunPluginProcessingCommand(uint32_t chainHead, int32_t extraTicks, int16_t progressKind) {
  if (!chainHead || !IsCurrentTrackAudioReady()) return paramErr;
  TrackAudioView v = ViewTrackAudio(CurrentTrackAudio());
  PluginEdit edit{chainHead, kRenderFixedFirst,
                  ExtraFrames(extraTicks, v.SampleRate() > 0 ? v.SampleRate() : kTrackAudioDefaultRate), progressKind,
                  noErr};
  RunUndoableEdit(ProcessEdit, &edit);
  return edit.status;
}
