#include "media/processing/plugin_processing.h"

#include <algorithm>
#include <vector>

#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_run_state.h"
#include "platform/files/forks.h"
#include "base/error_report.h"
#include "media/processing/audio_track_commands.h"
#include "media/processing/process_frame.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_instances.h"
#include "plugins/host/vst_dispatch.h"
#include "plugins/render/chain_render.h"
#include "audio/regions/region_track_edits.h"
#include "media/track_audio/track_audio.h"
#include "song/conductor/sample_position.h"
#include "song/events/time_selection.h"
#include "song/model/song_context.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

namespace {

// The chain renders in chunks of exactly kRenderFrames frames, as the engine's channel does
// offline: the frames of the blocks read wait in the staging buffers until a chunk is full,
// and the last ones are rendered at the end (a chunk of at least 2 frames). Two sets of
// buffers the chain's plug-ins render between, one after the other. The chain's latency: its
// first rendered frames are dropped (ctx->counter holds how many are still to drop) and the
// replaced range ends as much earlier.
constexpr int32_t kRenderFrames = 16384;
constexpr int32_t kFewestFlushFrames = 2;

struct PluginRun : ProcessOperation {
  uint32_t head = 0;
  bool prepared = false;
  int64_t latency = 0;
  int32_t pending = 0;  // frames waiting in the staging buffers
  std::vector<float> staging[2];
  std::vector<uint8_t> rendered;  // a chunk in the file's form
  std::vector<std::vector<float>> buffers[2];
};

struct PluginEdit {
  uint32_t head = 0;
  int64_t extraFrames = 0;
  OSErr status = noErr;
};

// The chain at the track's rate, its largest block a chunk.
void PrepareChain(ProcessOperation* op) {
  auto* run = static_cast<PluginRun*>(op);
  for (int32_t n = 0, count = CountChainPlugins(run->head); n < count; ++n) {
    PluginInstance* p = GetChainPlugin(run->head, n);
    SetPluginSampleRate(p, op->context->sampleRate);
    SetPluginMaxFrames(p, uint32_t(kRenderFrames));
    ResumePlugin(p, 1);
  }
  run->prepared = true;
  run->latency = SumChainLatency(run->head, 0, 0);
  op->context->counter = run->latency;
  for (auto& set : run->buffers) set.assign(kRenderBufferCount, std::vector<float>(size_t(kRenderFrames)));
  for (auto& stage : run->staging) stage.assign(size_t(kRenderFrames), 0.0f);
  run->rendered.assign(size_t(kRenderFrames) * size_t(std::max<int16_t>(op->context->bytesPerFrame, 1)), 0);
  run->pending = 0;
}

void SuspendChain(PluginRun* run) {
  if (!run->prepared) return;
  run->prepared = false;
  for (int32_t n = 0, count = CountChainPlugins(run->head); n < count; ++n) SuspendPlugin(GetChainPlugin(run->head, n));
}

float Stored(const AudioProcessContext* ctx, float v) {
  double s = double(v) * double(ctx->fullScale);
  if (!ctx->isFloat) s = std::clamp(s, -double(ctx->fullScale), double(ctx->fullScale) - 1.0);
  return float(s + double(ctx->sampleOffset));
}

// Each plug-in of the chain renders the previous one's output (a bypassed one passes it on);
// the chain's output in inputs[0] and inputs[1].
void RenderChain(PluginRun* run, float** inputs, int32_t frames) {
  int32_t set = 1;
  for (PluginInstance* p = GetPluginInstance(run->head); p; p = GetPluginInstance(p->next)) {
    if (p->bypass) continue;
    float* outputs[kRenderBufferCount] = {};
    for (int32_t i = 0; i < kRenderBufferCount; ++i) outputs[i] = run->buffers[set][size_t(i)].data();
    gOpeningPlugin = p->id;
    RenderPlugin(p, inputs, outputs, frames, std::clamp(int32_t(p->outputChannels), 1, kRenderBufferCount));
    inputs[0] = outputs[0];
    inputs[1] = p->outputChannels > 1 ? outputs[1] : outputs[0];
    set ^= 1;
  }
  gOpeningPlugin = 0;
}

// Rendered frames into the new file, less the frames of the chain's latency still to drop.
OSErr WriteRenderedFrames(AudioProcessContext* ctx, const uint8_t* bytes, int64_t count) {
  int64_t drop = std::min(ctx->counter, count);
  ctx->counter -= drop;
  int64_t frames = count - drop;
  if (frames <= 0) return noErr;
  return FSWriteFork(ctx->fork, fsFromLEOF, 0, ByteCount(frames * ctx->bytesPerFrame), bytes + drop * ctx->bytesPerFrame,
                     nullptr);
}

// The staging buffers' first `frames` frames through the chain; the first `keep` of them are
// written.
OSErr RenderChunk(PluginRun* run, int32_t frames, int32_t keep) {
  AudioProcessContext* ctx = run->context;
  int16_t channels = int16_t(std::clamp(ctx->channelCount, 1, 2));
  float* inputs[kRenderBufferCount] = {};
  for (int32_t c = 0; c < kRenderBufferCount; ++c) inputs[c] = run->buffers[0][size_t(c)].data();
  for (int32_t c = 0; c < 2; ++c) std::copy_n(run->staging[c].data(), frames, inputs[c]);
  RenderChain(run, inputs, frames);
  for (int16_t c = 0; c < channels; ++c)
    for (int32_t f = 0; f < keep; ++f)
      StoreBlockSample(ctx, run->rendered.data(), ctx->blockClass, channels, c, f, Stored(ctx, inputs[c][f]));
  return WriteRenderedFrames(ctx, run->rendered.data(), keep);
}

// The block's frames join the staging buffers; each full chunk is rendered and written. Audio
// of 8 bits or fewer is not rendered.
void RenderBlock(ProcessOperation* op) {
  auto* run = static_cast<PluginRun*>(op);
  AudioProcessContext* ctx = op->context;
  if (ctx->status != noErr) return;
  if (ctx->bitsPerSample <= 8) {
    ctx->status = kTooFewBitsToRenderErr;
    return;
  }
  int32_t channels = std::clamp(ctx->channelCount, 1, 2);
  for (int64_t f = 0; f < ctx->framesInBlock && ctx->status == noErr; ++f) {
    for (int32_t c = 0; c < 2; ++c) {
      float v = ReadBlockSample(ctx, ctx->block, ctx->blockClass, int16_t(std::min(c, channels - 1)), f);
      run->staging[c][size_t(run->pending)] = (v - ctx->sampleOffset) / ctx->fullScale;
    }
    if (++run->pending < kRenderFrames) continue;
    run->pending = 0;
    ctx->status = RenderChunk(run, kRenderFrames, kRenderFrames);
  }
  if (ctx->status == noErr) ctx->status = AdvanceProgressBy(ctx, ctx->framesInBlock);
}

// The frames still staged are rendered (a chunk of at least 2 frames, the padding not
// written). The replaced range ends the chain's latency earlier; nothing is left when the
// latency is the whole range.
void FinishRender(ProcessOperation* op) {
  auto* run = static_cast<PluginRun*>(op);
  AudioProcessContext* ctx = op->context;
  if (run->pending > 0) {
    int32_t frames = std::max(run->pending, kFewestFlushFrames);
    for (auto& stage : run->staging) std::fill(stage.begin() + run->pending, stage.begin() + frames, 0.0f);
    ctx->status = RenderChunk(run, frames, run->pending);
    run->pending = 0;
    if (ctx->status != noErr) return;
  }
  ctx->operationEnd -= std::min(run->latency, ctx->operationEnd - ctx->operationStart);
  if (ctx->operationEnd <= ctx->operationStart) ctx->status = kNothingToChangeErr;
}

int32_t ProcessEdit(void* context) {
  auto* edit = static_cast<PluginEdit*>(context);
  SetCurrentUndoKind(kUndoPluginProcessing);
  AudioProcessContext ctx;
  PluginRun run;
  run.context = &ctx;
  run.head = edit->head;
  // The plug-ins are told that they render offline while the run lasts.
  gEngineStateWords[0] = 0, gEngineStateWords[1] = 1;
  ProcessTrackAudio(PrepareChain, nullptr, RenderBlock, FinishRender, &run, false, kProgressPluginProcessing, true,
                    edit->extraFrames);
  SuspendChain(&run);
  gEngineStateWords[0] = 0, gEngineStateWords[1] = 0;
  edit->status = ctx.status;
  return 0;
}

// The frames extraTicks last from the selection's start at the rate.
int64_t ExtraFrames(int32_t extraTicks, float rate) {
  int32_t start = int32_t(std::max<uint32_t>(gTimeSelection.start.tick, 1));
  int32_t ticks = std::max(extraTicks, 0);
  return std::max<int64_t>(0, TickToSamplePosition(start + ticks, rate) - TickToSamplePosition(start, rate));
}

}  // namespace

double ExtraTicksSeconds(int32_t extraTicks) {
  constexpr float kRate = 1000000.0f;
  return double(ExtraFrames(extraTicks, kRate)) / double(kRate);
}

OSErr RunPluginProcessingCommand(uint32_t chainHead, int32_t extraTicks) {
  if (!chainHead || !IsCurrentTrackAudioReady()) return paramErr;
  TrackAudioView v = ViewTrackAudio(CurrentTrackAudio());
  PluginEdit edit{chainHead, ExtraFrames(extraTicks, v.SampleRate() > 0 ? v.SampleRate() : kTrackAudioDefaultRate), noErr};
  RunUndoableEdit(ProcessEdit, &edit);
  SetSongModified();
  if (edit.status != noErr) ReportError(edit.status);
  return edit.status;
}
