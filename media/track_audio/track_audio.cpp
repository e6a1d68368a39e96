/*
 * Creates, looks up and releases the audio record that a track entry names, and keeps the record's
 * overview chain and waveform colour. Each accessor takes a fresh view from the handle and returns
 * quietly when the handle is 0, invalid or shorter than the record. Overview blocks are linked
 * through a handle word at +72 of each block, and every walk of a chain stops at a block too short
 * to hold that word. After a call that disposes blocks, the view is taken again before the record
 * is written.
 */
#include "media/track_audio/track_audio.h"

#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_play_state.h"
#include "media/background_jobs.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "plugins/host/insert_racks.h"
#include "sequencer/transport/song_modes.h"
#include "song/prefs/song_file_options.h"
#include "base/memory_reserve.h"
#include "song/model/audio_region.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_settings.h"
#include "song/model/utility_iteration.h"

RGBColor gDefaultWaveformColor = {0, 0, 0};

namespace {

// The link to the next block of an overview chain (a handle word in each block's header).
constexpr int32_t kOverviewBlockNextAt = 72;
// Widens a stored byte into the high byte of a 16-bit component, e.g. 0x80 becomes 0x8000.
constexpr uint16_t kColorByteScale = 256;

Handle SlotHandle(const uint8_t* slot) { return Handle(ReadU32BE(slot)); }

Handle NextOverviewBlock(Handle block) {
  // A block too short to hold the link ends the chain here.
  if (GetHandleSize(block) < kOverviewBlockNextAt + 4) return Handle();
  return Handle(ReadU32BE(HandleData(block) + kOverviewBlockNextAt));
}

void SetNextOverviewBlock(Handle block, Handle next) {
  if (GetHandleSize(block) >= kOverviewBlockNextAt + 4) WriteU32BE(HandleData(block) + kOverviewBlockNextAt, next.id);
}

// The handle word in the current track's entry; 0 when there is no current track.
Handle MainTrackAudio() {
  return gCurrentTrack ? TrackEntryView(gCurrentTrack).RegionList() : Handle();
}

}  // namespace

TrackAudioView ViewTrackAudio(Handle record) {
  // Every caller tests the returned view, so a null, stale or short handle turns the call into a
  // no-op.
  if (!record || !IsValidHandle(record) || GetHandleSize(record) < kTrackAudioBytes) return TrackAudioView(nullptr);
  return TrackAudioView(HandleData(record));
}

OSErr AllocTrackAudio(uint8_t* slot) {
  Handle record = NewHandleClearWithReserve(kTrackAudioBytes);
  // The slot is written before the failure test, so on -108 it holds 0 rather than a stale handle.
  WriteU32BE(slot, record.id);
  if (!record) return memFullErr;
  SetTrackAudioColor(record, gDefaultWaveformColor);
  return noErr;
}

OSErr NewTrackAudio() {
  if (!gCurrentTrack) return paramErr;
  return AllocTrackAudio(gCurrentTrack + kTrackRegionList);
}

void DisposeTrackAudio(uint8_t* slot) {
  Handle record = SlotHandle(slot);
  // The slot is zeroed first, so it is clear even when the handle it held is invalid.
  WriteU32BE(slot, 0);
  if (!record || !IsValidHandle(record)) return;
  DisposeOverviewChain(record);
  DisposeRack(record);
}

void ReleaseTrackAudioMedia(Handle record) {
  TrackAudioView v = ViewTrackAudio(record);
  if (!v) return;
  Handle regions = v.Regions();
  // The regions cell is cleared before the walk, so from here on TrackAudioIfReady gives 0 for
  // this record.
  v.SetRegions(Handle());
  for (int32_t i = 0, n = regions && IsValidHandle(regions) ? CountAudioRegions(regions) : 0; i < n; ++i) {
    uint8_t* region = RegionRecord(regions, i);
    Handle alias(ReadU32BE(region + kRegionAliasAt));
    WriteU32BE(region + kRegionAliasAt, 0);
    // Every region's alias cell is zeroed, but only a region not marked as a copy disposes the
    // alias, because a copy shares its original's alias.
    if (alias && !(RegionFlags(region) & kRegionFlagCopy) && IsValidHandle(alias)) DisposeHandle(alias);
  }
  if (regions && IsValidHandle(regions)) DisposeHandle(regions);
  DisposeOverviewChain(record);
  // The view is taken again because disposing blocks may have moved the record's block.
  v = ViewTrackAudio(record);
  Handle alias = v.OverviewAlias();
  v.SetOverviewAlias(Handle());
  if (alias && IsValidHandle(alias)) DisposeHandle(alias);
  v.SetMovieWord(0);
  v.SetMovieEditState(0);
}

void ReleaseCurrentTrackMedia() {
  if (!gCurrentTrack) return;
  for (int32_t field : {kTrackRegionList, kTrackRegionList2}) ReleaseTrackAudioMedia(SlotHandle(gCurrentTrack + field));
}

void CopyTrackAudioOverview(Handle record, bool* failed) {
  TrackAudioView v = ViewTrackAudio(record);
  if (!v) return;
  // While a job for the original is queued, the duplicate must not keep the original's chain, so
  // its cell is cleared.
  if (v.OverviewState() == kOverviewQueued) {
    v.SetOverview(Handle());
    return;
  }
  // The cell is the link being replaced: first the record's overview word, then +72 of each new
  // copy. For a chain A to B, A' replaces A, the cell moves to A'+72 (still B), B' replaces B, and
  // the walk ends at B'+72, which holds 0.
  uint8_t* cell = v.bytes() + kTrackAudioOverviewAt;
  while (!*failed && SlotHandle(cell)) {
    Handle copy = SlotHandle(cell);
    if (HandToHand(&copy) != noErr) {
      *failed = true;
      WriteU32BE(cell, 0);  // the rest of the chain stays with the original
      return;
    }
    WriteU32BE(cell, copy.id);
    // A copy too short for a link ends the chain, as NextOverviewBlock treats it.
    if (GetHandleSize(copy) < kOverviewBlockNextAt + 4) return;
    cell = reinterpret_cast<uint8_t*>(HandleData(copy)) + kOverviewBlockNextAt;
  }
}

Handle TrackAudioIfReady(Handle record) {
  TrackAudioView v = ViewTrackAudio(record);
  return v && v.Regions() ? record : Handle();
}

Handle GetTrackAudio() { return TrackAudioIfReady(MainTrackAudio()); }

Handle GetActiveTrackAudioRecord() {
  return gCurrentTrack ? TrackAudioIfReady(GetActiveRegionList()) : Handle();
}

bool HasTrackAudio() { return IsSongModeOne() && GetTrackAudio(); }

bool IsMainTrackAudioReady() { return DoesSongAllowStepInput() && GetTrackAudio(); }

EngineChannel* GetTrackAudioChannel(Handle record) {
  TrackAudioView v = ViewTrackAudio(record);
  if (!v) return nullptr;
  // A cached channel id at +142 wins; the id byte at +36 is consulted only while the play state is
  // 1.
  if (uint32_t id = v.EngineChannelId()) return FindEngineChannelById(id);
  if (gAudioEnginePlayState != 1 || v.ChannelId() == 0) return nullptr;
  return FindEngineChannelById(v.ChannelId());
}

namespace {

void WidenWaveformColor(const uint8_t* rgb, RGBColor* color) {
  color->red = uint16_t(rgb[0] * kColorByteScale);
  color->green = uint16_t(rgb[1] * kColorByteScale);
  color->blue = uint16_t(rgb[2] * kColorByteScale);
}

void NarrowWaveformColor(const RGBColor& color, uint8_t* rgb) {
  // Keeps only the high byte, so 0x80FF is stored as 0x80 and widens back to 0x8000.
  rgb[0] = uint8_t(color.red >> 8);
  rgb[1] = uint8_t(color.green >> 8);
  rgb[2] = uint8_t(color.blue >> 8);
}

}  // namespace

void GetTrackAudioColor(Handle record, RGBColor* color) {
  TrackAudioView v = ViewTrackAudio(record);
  if (v) WidenWaveformColor(v.bytes() + kTrackAudioColorAt, color);
}

void SetTrackAudioColor(Handle record, const RGBColor& color) {
  TrackAudioView v = ViewTrackAudio(record);
  if (v) NarrowWaveformColor(color, v.bytes() + kTrackAudioColorAt);
}

void DisposeOverviewChain(Handle record) {
  TrackAudioView v = ViewTrackAudio(record);
  if (!v) return;
  Handle block = v.Overview();
  v.SetOverview(Handle());
  while (block && IsValidHandle(block)) {
    // The link is read before the block goes; it is then cleared in the block.
    Handle next = NextOverviewBlock(block);
    SetNextOverviewBlock(block, Handle());
    DisposeHandle(block);
    block = next;
  }
}

void ClearOverviewDirty() {
  Handle record = MainTrackAudio();
  TrackAudioView v = ViewTrackAudio(record);
  if (!v) return;
  v.SetOverviewState(kOverviewIdle);
  DisposeOverviewChain(record);
}

void SetTrackOverview(Handle record, Handle chain) {
  TrackAudioView v = ViewTrackAudio(record);
  if (!v) return;
  // The same chain passed again is kept, since disposing it would free the blocks being installed.
  if (v.Overview() != chain) DisposeOverviewChain(record);
  v = ViewTrackAudio(record);
  v.SetOverviewState(kOverviewIdle);
  v.SetOverview(chain);
}

void StoreOverviewResult(Handle record, Handle chain) {
  TrackAudioView v = ViewTrackAudio(record);
  if (v && chain) {
    SetTrackOverview(record, chain);
  } else if (v) {
    // Gave-up and unshowable states are kept, and while a wait for the jobs is pending the state
    // is left as it is.
    if (v.OverviewState() >= 0 && !gOverviewWaitRequest) v.SetOverviewState(kOverviewGaveUp);
  } else if (chain) {
    // No record to take it: the blocks go.
    for (Handle block = chain; block && IsValidHandle(block);) {
      Handle next = NextOverviewBlock(block);
      DisposeHandle(block);
      block = next;
    }
  }
}

void ForgetTrackOverview() {
  ClearOverviewDirty();
  // The alias goes only when this preference bit is set.
  if (!TestPrefBit2()) return;
  TrackAudioView v = ViewTrackAudio(MainTrackAudio());
  if (!v || !v.OverviewAlias()) return;
  Handle alias = v.OverviewAlias();
  v.SetOverviewAlias(Handle());
  if (IsValidHandle(alias)) DisposeHandle(alias);
}

void DiscardAllOverviews() {
  // The callback ignores its argument, acts through ForgetTrackOverview on the current track and
  // returns 0 each time.
  ForEachTrack([](void*) -> int32_t {
    ForgetTrackOverview();
    return 0;
  }, nullptr);
}
