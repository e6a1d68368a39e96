#include "media/processing/mix_regions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/regions/region_lists.h"
#include "audio/regions/region_media_hooks.h"
#include "media/processing/gain_processing.h"
#include "media/processing/process_frame.h"
#include "platform/events/classic_events.h"
#include "platform/events/key_codes.h"
#include "platform/files/aliases.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/model/audio_region.h"

double gCrossfadeExponents[2] = {1.0, 1.0};

namespace {

struct MixOperation : ProcessOperation {
  AudioProcessContext* outer = nullptr;
  bool crossfade = false;
  bool alternate = false;  // the track's audio shaped by the placed audio instead of summed
};

// The sign of the last placed sample that was not zero (the alternate mix), across the run;
// 0 before the first.
float gLastPlacedSign = 0.0f;

// The alternate mix: the track's sample times a quarter of the placed sample's decimal
// logarithm, with the placed sample's sign; nothing of it while the placed audio changes its
// sign, and the track's own sample where the placed audio is silent.
double AlternateMix(double own, double placed) {
  if (placed == 0.0) return own;
  float sign = placed < 0.0 ? -1.0f : 1.0f;
  double y = 0.25 * std::log10(std::fabs(placed)) * sign;
  if (gLastPlacedSign != 0.0f && sign != gLastPlacedSign) y = 0.0;
  gLastPlacedSign = sign;
  return own * y;
}

void MixSample(ProcessOperation* op) {
  MixOperation* mix = static_cast<MixOperation*>(op);
  AudioProcessContext* i = op->context;
  AudioProcessContext* o = mix->outer;
  int64_t f = (i->blockStart - i->operationStart) + i->frameInBlock;
  int64_t total = o->operationEnd - o->operationStart;
  o->frameInBlock = f;
  float placed = i->currentSample;
  if (mix->crossfade)
    placed = GainCurveValue(o, total, placed, kCurvePower, 100.0f, 0.0f, gCrossfadeExponents[0]);
  float own = ReadBlockSample(o, o->block, o->blockClass, int16_t(i->currentChannel), f);
  if (mix->crossfade)
    own = GainCurveValue(o, total, own, kCurvePower, 0.0f, 100.0f, gCrossfadeExponents[1]);
  double r = mix->alternate ? AlternateMix(double(own - o->sampleOffset), double(placed - i->sampleOffset))
                            : double(own - o->sampleOffset) + double(placed - i->sampleOffset);
  if (!o->isFloat) r = std::clamp(r, -double(o->fullScale), double(o->fullScale) - 1.0);
  i->currentSample = float(r + i->sampleOffset);
  if (i->currentChannel == 0) ++o->counter;
}

// Per outer block: the placed audio of the same frames is mixed in and written.
void MixBlock(ProcessOperation* op) {
  MixOperation* outerOp = static_cast<MixOperation*>(op);
  AudioProcessContext* o = op->context;
  AudioProcessContext* i = outerOp->outer;  // the outer record keeps the inner context here
  if (o->status != noErr) return;
  MixOperation inner;
  inner.context = i;
  inner.outer = o;
  inner.crossfade = outerOp->crossfade;
  inner.alternate = outerOp->alternate;
  i->operationEnd = i->operationStart + o->framesInBlock;
  RunProcessBlocks(MixSample, WriteProcessedBlock, &inner, false);
  o->status = i->status;
  i->operationStart += o->framesInBlock;
}

// The placed records must have the track's frame layout; a file still waiting as an alias
// joins the song's media files (deleted when unused when the program made it).
OSErr CommitPlacedRegions(Handle placed, int32_t first, int32_t last, const AudioProcessContext* track) {
  for (int32_t k = first; k < last; ++k) {
    uint8_t* region = RegionRecord(placed, k);
    if (IsSilentRegion(region)) continue;
    if (region[kRegionBytesPerFrameAt] != track->bytesPerFrame) return paramErr;
    Handle alias(ReadU32BE(region + kRegionAliasAt));
    if (!alias) continue;
    FSSpec file{};
    Boolean changed = false;
    OSErr err = ResolveAlias(nullptr, AliasHandle(alias), &file, &changed);
    uint16_t index = 0;
    int16_t flags = (RegionFlags(region) & kRegionFlagOwnsFile) ? 2 : 0;
    if (err == noErr) err = RegisterPastedRegionFile(&file, &index, flags);
    if (err != noErr) return err;
    region = RegionRecord(placed, k);
    WriteU16BE(region + kRegionFileIndexAt, index);
    WriteU32BE(region + kRegionAliasAt, 0);  // the original record keeps its own alias
  }
  return noErr;
}

// The mix into the open new file; the outer context's status.
void RunMix(AudioProcessContext* outer, AudioProcessContext* inner, bool crossfade) {
  MixOperation op;
  op.context = outer;
  op.outer = inner;
  op.crossfade = crossfade;
  // Holding the A key while the audio is placed asks for the alternate mix.
  KeyMap keys{};
  GetKeys(keys);
  op.alternate = IsKeyCodeInKeyMap(keys, kVK_ANSI_A);
  gLastPlacedSign = 0.0f;
  outer->counter = 0;
  OpenProcessProgress(inner, kProgressMix, outer->operationEnd - outer->operationStart);
  RunProcessBlocks(nullptr, MixBlock, &op, false);
  CloseProcessProgress(inner);
}

}  // namespace

OSErr MixRegionsIntoTrack(Handle trackAudio, Handle* out, Handle placed, Handle trackList, int64_t placedStart,
                          int64_t stretchStart, int64_t stretchEnd, int32_t first, int32_t last, bool crossfade) {
  *out = Handle();
  Handle copy = CopyRegionList(placed);
  if (!copy) return memFullErr;
  Handle own = CopyRegionList(trackList);
  if (!own) {
    DisposeHandle(copy);
    return memFullErr;
  }
  AudioProcessContext outer, inner;
  OSErr err = InitProcessContext(&outer, trackAudio, own, stretchStart, stretchEnd, true, 0);
  if (err == noErr) err = CommitPlacedRegions(copy, first, last, &outer);
  if (err == noErr) err = InitProcessContext(&inner, trackAudio, copy, placedStart, placedStart + (stretchEnd - stretchStart), true, 0);
  NewFileRecord file;
  if (err == noErr) err = NewProcessedAudioFile(&file, &outer.fork);
  bool made = err == noErr;
  if (err == noErr) err = WriteProcessedHeader(&outer);
  if (err == noErr) {
    inner.fork = outer.fork;
    inner.dataOffset = outer.dataOffset;
    RunMix(&outer, &inner, crossfade);
    err = outer.status;
  }
  Handle region;
  if (err == noErr) err = FinishProcessedAudioFile(&outer, &file.file);
  if (err == noErr && !(region = NewHandleClear(kRegionSize))) err = memFullErr;
  if (err == noErr) {
    outer.bytesInBlock = outer.counter * outer.bytesPerFrame;
    outer.framesInBlock = outer.counter;
    err = PointRegionsAtNewFile(region, &file.file, &outer, false);
    if (err == noErr) *out = region;
    else DisposeHandle(region);
  }
  if (err != noErr && made) DiscardProcessedFile(&file.file, &outer.fork);
  DisposeHandle(copy);
  DisposeHandle(own);
  return err;
}

OSErr CombineRegionListsByMixing(Handle trackAudio, Handle trackPart, Handle placed, int32_t first, int32_t end,
                                 Handle* combined) {
  int64_t placedStart = 0, placedEnd = 0;
  RegionSpan(placed, first, &placedStart, &placedEnd);
  return MixRegionsIntoTrack(trackAudio, combined, placed, trackPart, placedStart, 0, RegionListEnd(trackPart), first,
                             end, false);
}

void InstallMixHooks() { gRegionMediaHooks.combineRegionLists = CombineRegionListsByMixing; }
