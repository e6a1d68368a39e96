/*
 * Links armed record inputs to the engine channels of their tracks, so incoming audio is monitored
 * through each track's inserts. AttachRecordInputsToChannels selects the transport's song inside a
 * pushed song context. For each input whose device can supply input, it finds or creates the
 * channel of the input's track and attaches the input as that channel's external source.
 * DetachRecordInputsFromChannels undoes each link, and SetTrackChannelMonitor flips a bit in a
 * found channel's track flags.
 */
#include "audio/recording/input_monitoring.h"

#include <atomic>

#include "audio/devices/audio_driver.h"
#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_state.h"
#include "audio/engine/input_monitor_feed.h"
#include "audio/engine/plugin_bus_binding.h"
#include "audio/recording/record_input_list.h"
#include "audio/recording/record_takes.h"
#include "audio/streams/engine_channel_creation.h"
#include "platform/memory/byte_order.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/transport/song_modes.h"
#include "sequencer/transport/transport_engine.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"

namespace {

// Passed as the new channel's end, so it streams with no set end.
constexpr int64_t kPlayToEnd = 0x7fffffff;
constexpr uint32_t kChannelMonitorBit = 0x10;

EngineChannel* FindTrackChannel(Handle song, uint8_t number) {
  // Both bounds are checked, so a count larger than the slot table never reads past it.
  for (int32_t i = 0; i < gEngineChannelCount && i < kEngineChannelSlots; ++i) {
    EngineChannel* c = gEngineChannelLists[i];
    // Only channels of this song that stand for a track match; a channel without a track is
    // skipped even if its number matches.
    if (c && c->song == song && !c->noTrack && c->trackNumber == number) return c;
  }
  return nullptr;
}

bool FeedsFromDevice(const AudioInput* input) {
  // The input must be armed and marked as having armed tracks, and its driver must report input
  // available.
  if (!input->hasArmedTracks || !input->armed) return false;
  const AudioDriverOps* driver = FindInputDriver(input->deviceId);
  return driver && (driver->flags & kDriverFlagInputAvailable);
}

bool IsArmedAudioTrack(const uint8_t* track) {
  return track && track[kTrackOutputKind] == kAudioTrackOutputKind && (track[kTrackModeFlags] & kTrackModeArmed);
}

// The current track's channel, made when it has none: a track without audio gets its audio
// record (one long silence) so that its channel has something to stream. Only a shortage of
// slots or memory is an error: a track whose channel cannot be made (no active device for it)
// is not monitored, and playback goes on without it.
int16_t TrackChannelFor(AudioInput* input, Handle song, EngineChannel** out) {
  *out = FindTrackChannel(song, gCurrentTrack[kTrackNumber]);
  if (*out) return 0;
  // Checked before anything is made, so a full table creates no audio record.
  if (gEngineChannelCount >= kEngineChannelSlots) return kEngineErrSlotsInUse;
  if (ReadU32BE(gCurrentTrack + kTrackRegionList) == 0) {
    OSErr err = PrepareTrackAudioForRecording(input);
    if (err == memFullErr) return kEngineErrNoMemory;
    // Any other error leaves the track unmonitored but returns 0, so the remaining inputs still
    // attach.
    if (err != noErr) return 0;
  }
  int64_t position = int64_t(gTransportClock.samplePosition);
  // The channel starts at the transport clock's current sample position.
  int16_t err = CreateEngineChannel(0, position, kPlayToEnd, nullptr, 1, 0);
  if (err == kEngineErrNoMemory || err == kEngineErrSlotsInUse) return err;
  *out = err == 0 ? FindTrackChannel(song, gCurrentTrack[kTrackNumber]) : nullptr;
  return 0;
}

int16_t AttachInput(AudioInput* input, Handle song) {
  // Makes the input's track current, because IsArmedAudioTrack and TrackChannelFor work on
  // gCurrentTrack.
  SetCurrentTrackIndex(input->trackIndex);
  if (!IsArmedAudioTrack(gCurrentTrack)) return 0;
  EngineChannel* channel = nullptr;
  if (int16_t err = TrackChannelFor(input, song, &channel)) return err;
  if (!channel) return 0;
  // The feed is allocated before attaching; if that fails, the no-memory error is returned with
  // the channel unlinked.
  if (!AllocateMonitorFeed(input)) return kEngineErrNoMemory;
  AttachExternalSource(channel, input, gCurrentTrack);
  return 0;
}

}  // namespace

int16_t AttachRecordInputsToChannels() {
  Handle song = TransportSong();
  // No song, an empty handle or a failed push attaches nothing and returns 0; PopSongContext runs
  // only after a successful push.
  if (!song || !*song || PushSongContext() != noErr) return 0;
  SelectSong(song);
  int16_t err = 0;
  // Only a song that takes step input hears its armed inputs.
  for (AudioInput* input = gRecordInputs; input && err == 0 && DoesSongAllowStepInput(); input = input->next) {
    if (FeedsFromDevice(input)) err = AttachInput(input, song);
  }
  PopSongContext();
  return err;
}

void DetachRecordInputsFromChannels() {
  for (AudioInput* input = gRecordInputs; input; input = input->next) {
    // Passing null as the track unlinks the source; channelLink is cleared for every input, linked
    // or not.
    if (input->channelLink) AttachExternalSource(input->channelLink, input, nullptr);
    input->channelLink = nullptr;
  }
}

void SetTrackChannelMonitor(uint8_t* track, bool on) {
  // Without a track, a current song, or step or record mode, nothing changes.
  if (!track || !gCurrentSongHandle || !IsSongStepOrRecordMode()) return;
  EngineChannel* channel = FindTrackChannel(gCurrentSongHandle, track[kTrackNumber]);
  if (!channel) return;
  // An atomic read-modify-write changes only this bit and keeps the other bits in the word.
  std::atomic_ref<uint32_t> flags(channel->trackFlags);
  if (on) flags.fetch_or(kChannelMonitorBit, std::memory_order_relaxed);
  else flags.fetch_and(~kChannelMonitorBit, std::memory_order_relaxed);
}
