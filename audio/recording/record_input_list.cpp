/*
 * Builds and maintains the linked list of record inputs for the current song's armed audio tracks.
 * SetupRecordInputs disposes the old list and restarts it at the static input. It then gives each
 * armed audio track an input in turn, the static one first and heap inputs after it. Each input is
 * pointed at its track's device and channel pair, takes its format from the settings or the
 * driver, and is sized for the driver's buffer. Disposal unlinks each input, frees its buffers,
 * deletes unfinished files and frees the heap inputs; the remaining routines look up, reassign or
 * compare inputs' channels.
 */
#include "audio/recording/record_input_list.h"

#include <new>

#include "audio/devices/audio_driver.h"
#include "audio/engine/input_monitor_feed.h"
#include "audio/engine/plugin_bus_binding.h"
#include "audio/engine/record_input_commits.h"
#include "audio/recording/record_buffers.h"
#include "audio/recording/record_files.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"

RecordSettings gRecordSettings;
AudioInput gStaticRecordInput;
int32_t gRecordHomeTrack = 0;

namespace {

// Marks an input with no chosen pair; the driver is then passed -1 as the channel.
constexpr uint16_t kNoInputChannel = 0xFFFF;
constexpr uint8_t kDefaultInputDevice = kDriverIdCoreAudio;

bool IsRecordEnabledAudioTrack(const uint8_t* track) {
  return track && track[kTrackOutputKind] == kAudioTrackOutputKind && (track[kTrackModeFlags] & kTrackModeArmed);
}

// The pair of device inputs the track's channel column chose (+137 on the device at +136), or
// none when the track names no device with a driver here or takes its own channel.
uint16_t TrackInputChannel(const uint8_t* track) {
  if (!track || (track[kTrackModeFlags] & kTrackOwnChannelFlag)) return kNoInputChannel;
  AudioDriverOps* driver = FindInputDriver(track[kTrackDeviceChannel1]);
  // FindInputDriver may fall back to another driver, so the id is compared again, and only an
  // exact match yields the pair.
  return driver && driver->driverId == track[kTrackDeviceChannel1] ? track[kTrackDeviceChannel2] : kNoInputChannel;
}

uint8_t TrackChannelMode(const uint8_t* track) {
  return track ? uint8_t((track[kTrackModeFlags] & kTrackChannelModeMask) >> kTrackChannelModeShift) : 0;
}

AudioInput* NextInput(AudioInput* previous) {
  if (previous->next) return previous->next;
  // New inputs are made only past the end of the chain; a failed allocation leaves next null and
  // returns null, which SetupRecordInputs reports as memFullErr.
  auto* input = new (std::nothrow) AudioInput();
  previous->next = input;
  return input;
}

// The device's buffer bytes: frames x bytes per sample x channels.
void ComputeDeviceBufferBytes(AudioInput* input, AudioDriverOps* driver) {
  int32_t frames = driver && driver->GetBufferFrames ? driver->GetBufferFrames() : 0;
  int32_t channels = input->channels < 1 ? 1 : input->channels;
  // Example: 512 frames at 2 bytes per sample and 2 channels give 2048; no driver or no frame
  // count gives 0.
  input->deviceBufferBytes = frames > 0 ? uint32_t(frames * RecordSampleBytes(input->sampleBits) * channels) : 0;
}

// Gives the input its channels through the driver; 110 (channels beyond the device) counts as
// success when the driver offers its channel count and that count is 0 (no device to check:
// the input then takes the pair as it is). An input on a pair records the side its track's
// mode names, both sides in stereo.
int16_t AssignDriverChannels(AudioInput* input, const uint8_t* track) {
  AudioDriverOps* driver = FindInputDriver(input->deviceId);
  if (!driver || !driver->SetRecordInputChannels) return 0;
  const bool onPair = input->inputChannel != kNoInputChannel;
  const uint8_t mode = TrackChannelMode(track);
  // On a pair the channel count follows the track's mode: 2 for stereo, 1 for any other mode.
  if (onPair) input->channels = mode == kTrackChannelModeStereo ? 2 : 1;
  int32_t channel = onPair ? input->inputChannel : -1;
  int16_t err = driver->SetRecordInputChannels(input, channel, input->channels > 1 ? 1 : 0);
  // A range error is forgiven only when the driver can count channels and counts none; the pair is
  // then assigned directly.
  if (err == kRecordErrChannelRange && driver->CountInputChannels && driver->CountInputChannels() == 0) {
    err = 0;
    if (onPair) AssignRecordInputChannels(input, channel, input->channels, 0, 0);
  }
  // A left mono input takes channel 2 x pair, so pair 3 gives 6.
  if (err == 0 && onPair && input->channels == 1 && mode == kTrackChannelModeLeft) input->leftChannel = 2 * channel;
  return err;
}

int16_t SetUpTrackInput(AudioInput* input, uint8_t* track, int32_t index) {
  input->directInput = 0;
  input->inputChannel = TrackInputChannel(track);
  input->trackIndex = uint16_t(index);
  input->armed = 1;
  input->hasArmedTracks = 1;
  // The static input outlives the list: a stereo pair an earlier track chose is not kept.
  if (input == &gStaticRecordInput && input->inputChannel == kNoInputChannel) input->channels = 1;
  // Without a pair the default device is used; with one, the device the track names.
  int32_t device = input->inputChannel == kNoInputChannel ? kDefaultInputDevice : track[kTrackDeviceChannel1];
  int16_t err = SetDefaultInputFormat(input, device);
  if (err == 0) err = AssignDriverChannels(input, track);
  // AssignDriverChannels may change the channel count after SetDefaultInputFormat sized the
  // buffer, so a multichannel input is sized again.
  if (err == 0 && input->channels != 1) ComputeDeviceBufferBytes(input, FindInputDriver(input->deviceId));
  return err;
}

}  // namespace

uint32_t InputFormatForBits(int32_t bits) {
  // Over 24 bits gives float, 17 to 24 bits gives 24-bit integer, and 16 or fewer gives
  // kInputFormatNone.
  return bits > 24 ? kInputFormatFloat : bits > 16 ? kInputFormatInt24 : kInputFormatNone;
}

AudioDriverOps* FindInputDriver(int32_t deviceId) {
  AudioDriverOps* fallback = nullptr;
  for (AudioDriverOps* d = gOutputDevices; d; d = d->next) {
    if (d->driverId == deviceId) return d;
    if (d->driverId == kDefaultInputDevice) fallback = d;
  }
  // With no exact match: the default device's driver, else the first device, or null when there is
  // none.
  return fallback ? fallback : gOutputDevices;
}

uint32_t RecordBufferSizeFor(uint32_t deviceBufferBytes) {
  if (deviceBufferBytes == 0) return 0;
  // Rounds the setting down to whole device buffers: 100000 with a 4096-byte buffer gives 24 x
  // 4096 = 98304.
  return (gRecordSettings.bufferBytes / deviceBufferBytes) * deviceBufferBytes;
}

int16_t SetDefaultInputFormat(AudioInput* input, int32_t deviceId) {
  // On a device change, the old driver is told to disarm the input, but only when found by exact
  // id, before the id is replaced.
  if (deviceId != input->deviceId) {
    AudioDriverOps* old = FindInputDriver(input->deviceId);
    if (old && old->driverId == input->deviceId && old->ArmRecordInput) {
      input->armed = 0;
      old->ArmRecordInput(input);
    }
    input->deviceId = uint8_t(deviceId);
  }
  if (input->channels < 1) input->channels = 1;
  AudioDriverOps* driver = FindInputDriver(input->deviceId);
  if (!driver) return kRecordBadParam;
  // The static input keeps its own rate and bits and fills in only missing ones; every other input
  // takes the record settings.
  if (input == &gStaticRecordInput) {
    if (input->sampleRate <= 0.0f) input->sampleRate = 44100.0f;
    if (input->sampleBits == 0) input->sampleBits = 16;
  } else {
    input->channels = uint16_t(gRecordSettings.channels < 1 ? 1 : gRecordSettings.channels);
    input->sampleRate = gRecordSettings.sampleRate;
    input->sampleBits = uint16_t(gRecordSettings.sampleBits);
  }
  // A driver rate above 0 overrides either source.
  if (driver->sampleRate > 0.0f) input->sampleRate = driver->sampleRate;
  input->formatCode = InputFormatForBits(input->sampleBits);
  ComputeDeviceBufferBytes(input, driver);
  // Everything is set first; fewer than 8 bits is then reported as an error.
  return input->sampleBits < 8 ? kRecordSampleSizeTooSmall : 0;
}

int16_t SetupRecordInputs(int32_t armedCount, int32_t recordTrack, bool midi) {
  (void)armedCount;
  (void)recordTrack;
  (void)midi;
  DisposeAllRecordInputs();
  // The static input heads the list even with no armed track, disarmed and on the default device.
  gRecordInputs = &gStaticRecordInput;
  gStaticRecordInput.hasArmedTracks = 0;
  gStaticRecordInput.armed = 0;
  SetDefaultInputFormat(&gStaticRecordInput, kDefaultInputDevice);
  gRecordHomeTrack = GetCurrentTrackIndex();
  if (!gCurrentSong) return 0;
  int32_t count = SongHeaderView(gCurrentSong).TrackCount();
  AudioInput* input = nullptr;
  int16_t result = 0;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* track = GetTrackEntryAt(i);
    if (!IsRecordEnabledAudioTrack(track)) continue;
    // The first armed track takes the static input, and each later one the next input in the
    // chain.
    input = input ? NextInput(input) : &gStaticRecordInput;
    if (!input) return memFullErr;
    int16_t err = SetUpTrackInput(input, track, i);
    // Setup goes on after an error; the first error is the one returned.
    if (err != 0 && result == 0) result = err;
  }
  return result;
}

AudioInput* FindRecordInputForTrack(int32_t trackIndex) {
  AudioInput* found = nullptr;
  for (AudioInput* input = gRecordInputs; input; input = input->next) {
    if (!input->hasArmedTracks || input->trackIndex != trackIndex) continue;
    // An input marked firstOfStart wins; otherwise the first match in list order is returned.
    if (input->firstOfStart) return input;
    if (!found) found = input;
  }
  return found;
}

void DisposeRecordInput(AudioInput* input) {
  if (!input) return;
  if (input->channelLink) AttachExternalSource(input->channelLink, input, nullptr);
  input->channelLink = nullptr;
  ReleaseRecordBuffers(input, true);
  if (input->fork != 0) {
    CloseRecordFile(input);
    // An open fork means an unfinished take: its file is closed and, if this input created it,
    // deleted.
    if (input->fileOpen) DeleteRecordFile(input);
  }
  input->recording = 0;
  FreeMonitorFeed(input);
}

void DisposeAllRecordInputs() {
  DisposeRecordInput(&gStaticRecordInput);
  AudioInput* input = gStaticRecordInput.next;
  // The static input is cut off from the chain before the heap inputs are deleted, so it never
  // points to freed memory.
  gStaticRecordInput.next = nullptr;
  while (input) {
    AudioInput* next = input->next;
    DisposeRecordInput(input);
    delete input;
    input = next;
  }
}

int16_t SetRecordInputPair(AudioInput* input, int32_t pair) {
  if (!input) return kRecordBadParam;
  // A negative pair clears the choice.
  input->inputChannel = pair < 0 ? kNoInputChannel : uint16_t(pair);
  int16_t err = AssignDriverChannels(input, GetTrackEntryAt(input->trackIndex));
  ComputeDeviceBufferBytes(input, FindInputDriver(input->deviceId));
  return err;
}

bool RecordInputsConflict(const AudioInput* a, const AudioInput* b) {
  // Inputs on different devices, or with different direct modes, never conflict.
  if (!a || !b || a == b || a->deviceId != b->deviceId || a->directInput != b->directInput) return false;
  if (a->inputChannel == kNoInputChannel || b->inputChannel == kNoInputChannel) return false;
  // Each input covers one channel, or two in stereo, and the ranges overlap when each starts at or
  // before the other's end. Example: stereo on 2 covers 2..3, and mono on 3 covers 3..3, so they
  // conflict.
  int32_t a0 = a->inputChannel, a1 = a0 + (a->channels > 1 ? 1 : 0);
  int32_t b0 = b->inputChannel, b1 = b0 + (b->channels > 1 ? 1 : 0);
  return a0 <= b1 && b0 <= a1;
}

bool IsInputChannelUsed(int32_t channel) {
  for (const AudioInput* input = gRecordInputs; input; input = input->next) {
    if (!input->hasArmedTracks || input->inputChannel == kNoInputChannel) continue;
    // A multichannel input also occupies the channel after its pair.
    if (channel == input->inputChannel || (input->channels > 1 && channel == input->inputChannel + 1)) return true;
  }
  return false;
}
