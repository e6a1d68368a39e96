/*
 * Decides which record inputs the host audio driver copies and which of a device's input streams
 * its IO procedure asks for. ArmRecordInput is the entry point. It adjusts the driver state on
 * arming or disarming and remembers the first driver record input. While the input side runs and
 * the transport is not recording, it calls UpdateStreamUsage. UpdateStreamUsage walks the sides
 * named in the mask and calls SetSideUsage, which reads each stream's channel count, marks a
 * stream on when an armed input records a channel in its range, and writes the usage back. The
 * remembered first inputs live in gCoreAudioIO and are found again by FindDriverRecordInput after
 * ForgetRecordInputs clears them.
 */
#include "audio/devices/coreaudio_record_arm.h"

#include <algorithm>

#include "audio/devices/audio_driver.h"
#include "audio/devices/coreaudio_devices.h"
#include "audio/devices/coreaudio_io.h"
#include "audio/devices/coreaudio_settings.h"
#include "audio/engine/engine_run_state.h"
#include "audio/engine/record_input_commits.h"
#include "audio/engine/record_inputs.h"
#include "platform/coreaudio/audio_hardware.h"
#include "sequencer/clock/transport_clock.h"
#include "base/error_report.h"

namespace {

// Transport flag bit tested by Recording(); while it is set, arming leaves the stream usage and
// the remembered inputs alone.
constexpr uint32_t kTransportRecording = 1u << 30;
// Upper bound on streams per side; it sizes the stack buffers for the stream configuration and
// stream usage properties, so only a device's first 32 streams are handled.
constexpr UInt32 kMaxStreams = 32;

bool Recording() { return (gTransportClock.flags.load() & kTransportRecording) != 0; }

void ForgetRecordInputs() {
  gCoreAudioIO.firstRecordInput = nullptr;
  gCoreAudioIO.firstDirectInput = nullptr;
}

// The channel count of each of a side's streams ('slay'); answers the number of streams.
UInt32 StreamChannels(AudioDeviceID device, Boolean isInput, UInt32 channels[kMaxStreams]) {
  // Zeroed, aligned stack buffer large enough for a list of kMaxStreams buffers; size goes into
  // the property call as the capacity and comes back as the bytes written.
  alignas(AudioBufferList) uint8_t bytes[AudioBufferListSize(kMaxStreams)] = {};
  auto* list = reinterpret_cast<AudioBufferList*>(bytes);
  UInt32 size = sizeof bytes;
  if (AudioDeviceGetProperty(device, 0, isInput, kAudioDevicePropertyStreamConfiguration, &size, list) != 0) return 0;
  // The stream count is bounded by how many AudioBuffer entries the returned size holds, as well
  // as by mNumberBuffers, so a declared count larger than the bytes written is not read past them.
  UInt32 fit = UInt32((size - offsetof(AudioBufferList, mBuffers)) / sizeof(AudioBuffer));
  UInt32 streams = std::min({list->mNumberBuffers, fit, kMaxStreams});
  // Only the first `streams` entries of channels[] are written; the rest keep the caller's values.
  for (UInt32 s = 0; s < streams; ++s) channels[s] = list->mBuffers[s].mNumberChannels;
  return streams;
}

// True when the input's left channel, or for a stereo input its right channel, lies in the
// half-open device channel range [from, to).
bool InputUsesChannels(const AudioInput* input, int32_t from, int32_t to) {
  auto inside = [&](int32_t c) { return c >= from && c < to; };
  return inside(input->leftChannel) || (input->channels == 2 && inside(input->rightChannel));
}

// An input stream is on when an armed input (from the first on) records a channel inside it.
bool InputStreamWanted(AudioInput* first, int32_t from, int32_t to) {
  // With the all-streams setting every input stream is on whatever is armed; SetSideUsage resets
  // that setting after a successful input write.
  if (gCoreAudioDevices.useAllInputStreams) return true;
  for (AudioInput* input = first; input; input = input->next) {
    // Only armed inputs of this driver count, and the walk follows next from the given input, so
    // inputs before it in the list are not seen.
    if (input->armed && input->deviceId == kDriverIdCoreAudio && InputUsesChannels(input, from, to)) return true;
  }
  return false;
}

// Whether an IO procedure serves the side; on a shared device the input side reads the output
// procedure's flag, since one duplex procedure serves both sides.
bool SideHasProc(bool inputSide) {
  bool shared = SharedCoreAudioDevice();
  if (inputSide) return shared ? gCoreAudioIO.outputProcInstalled.load() : gCoreAudioIO.inputProcInstalled.load();
  return gCoreAudioIO.outputProcInstalled.load();
}

// Streams are matched to device channels by summing channel counts in order: streams of 2 and 4
// channels cover [0,2) and [2,6). Output streams are always on, and input streams follow
// InputStreamWanted.
OSStatus SetSideUsage(AudioInput* first, AudioDeviceID device, AudioDeviceIOProc proc, bool inputSide) {
  UInt32 channels[kMaxStreams] = {};
  UInt32 streams = StreamChannels(device, inputSide, channels);
  alignas(AudioHardwareIOProcStreamUsage) uint8_t bytes[AudioStreamUsageSize(kMaxStreams)] = {};
  auto* usage = reinterpret_cast<AudioHardwareIOProcStreamUsage*>(bytes);
  // The usage property belongs to one IO procedure, so mIOProc must be set before the get to name
  // whose usage is read.
  usage->mIOProc = reinterpret_cast<void*>(proc);
  UInt32 size = UInt32(AudioStreamUsageSize(kMaxStreams));
  if (OSStatus err = AudioDeviceGetProperty(device, 0, inputSide, kAudioDevicePropertyIOProcStreamUsage, &size, usage))
    return err;
  // Only streams present in both the configuration and the usage record are set; any others keep
  // what the get returned.
  streams = std::min({streams, usage->mNumberStreams, kMaxStreams});
  bool anyOn = false;
  int32_t from = 0;
  for (UInt32 s = 0; s < streams; ++s) {
    int32_t to = from + int32_t(channels[s]);
    bool on = !inputSide || InputStreamWanted(first, from, to);
    usage->mStreamIsOn[s] = on ? 1 : 0;
    anyOn = anyOn || on;
    from = to;
  }
  // The write is sized by the device's own stream count rather than by the buffer's capacity.
  size = UInt32(AudioStreamUsageSize(usage->mNumberStreams));
  OSStatus err = AudioDeviceSetProperty(device, nullptr, 0, inputSide, kAudioDevicePropertyIOProcStreamUsage, size, usage);
  // After a successful input write, the settings record whether any input stream is on, and the
  // all-streams flag is reset so later updates follow the armed inputs.
  if (err == 0 && inputSide) {
    gCoreAudioSettings.inputStreamsUsed = anyOn ? 1 : 0;
    gCoreAudioDevices.useAllInputStreams = 0;
  }
  return err;
}

}  // namespace

// Without input available, the remembered input is answered unchanged. Otherwise each remembered
// slot is filled only while it is empty, so an input already remembered is kept even if it is no
// longer first in gRecordInputs.
AudioInput* FindDriverRecordInput() {
  if (!(gCoreAudioDriver.flags & kDriverFlagInputAvailable)) return gCoreAudioIO.firstRecordInput;
  for (AudioInput* input = gRecordInputs; input; input = input->next) {
    if (input->deviceId != kDriverIdCoreAudio) continue;
    if (!gCoreAudioIO.firstRecordInput) gCoreAudioIO.firstRecordInput = input;
    if (input->directInput && !gCoreAudioIO.firstDirectInput) gCoreAudioIO.firstDirectInput = input;
  }
  return gCoreAudioIO.firstRecordInput;
}

// Input side first, then output. A side is skipped when its bit is missing from the mask or no
// procedure serves it; on a shared device the output side also counts as served whenever the
// duplex procedure is installed.
OSStatus UpdateStreamUsage(AudioInput* first, AudioDeviceID device, AudioDeviceIOProc proc, uint32_t mask) {
  bool shared = SharedCoreAudioDevice();
  for (bool inputSide : {true, false}) {
    if (!(mask & (inputSide ? kUsageInputSide : kUsageOutputSide))) continue;
    bool sharedOutput = !inputSide && shared && SideHasProc(true);
    if (!SideHasProc(inputSide) && !sharedOutput) continue;
    // The first failure suspends audio, reports the mapped error and stops the loop, so the output
    // side is not written after an input failure.
    if (OSStatus err = SetSideUsage(first, device, proc, inputSide)) {
      MarkAudioSuspend();
      ReportError(MapCoreAudioError(err));
      return err;
    }
  }
  return 0;
}

// The input's armed flag, already set or cleared by the caller, decides between the disarm and arm
// branches.
int16_t ArmRecordInput(AudioInput* input) {
  if (!input) return 0;
  // Read before the disarm branch, which may stop the devices and then clears it so no usage
  // update follows.
  bool inputRuns = gCoreAudioIO.sides[kSideIn].running.load() != 0;
  if (!input->armed) {
    if (gAudioDriverState.load() == kDriverInputOnly) {
      if (gCoreAudioDriver.Stop) gCoreAudioDriver.Stop(0);
      inputRuns = false;
    } else if (!Recording()) {
      // Outside recording, disarming clears both remembered inputs; they are searched again on the
      // next arming.
      ForgetRecordInputs();
    }
  } else {
    // The search runs only when neither input is remembered.
    if (!gCoreAudioIO.firstRecordInput && !gCoreAudioIO.firstDirectInput) FindDriverRecordInput();
    int32_t idle = kDriverIdle;
    // Idle becomes input-only atomically; any other driver state is left as it is.
    gAudioDriverState.compare_exchange_strong(idle, kDriverInputOnly);
  }
  OSStatus err = 0;
  if (inputRuns && !Recording()) {
    bool shared = SharedCoreAudioDevice();
    // A shared device is driven through the output device with the duplex procedure, otherwise
    // through the input device with the input procedure.
    AudioDeviceID device = shared ? gCoreAudioIO.outputDevice.load() : gCoreAudioIO.inputDevice.load();
    err = UpdateStreamUsage(input, device, shared ? AudioDuplexProc : AudioInputProc, kUsageInputSide);
  }
  // An armed input becomes the remembered first only when the search left none, for example when
  // input is not available.
  if (input->armed && !gCoreAudioIO.firstRecordInput) gCoreAudioIO.firstRecordInput = input;
  // Device status is mapped to the driver's error code, and 0 stays 0.
  return err ? MapCoreAudioError(err) : int16_t(0);
}

// Channels are zero-based device channels. Channel 1 stereo gives left 2 and right 3, and mono
// gives 3 and 3. A negative channel keeps the settings' first and second channel.
int16_t SetRecordInputChannels(AudioInput* input, int32_t channel, int32_t stereo) {
  if (!input) return kRecordErrChannelRange;
  int32_t left = gCoreAudioSettings.firstChannel, right = gCoreAudioSettings.secondChannel;
  if (channel >= 0) {
    left = 2 * channel;
    right = left + 1;
  }
  if (!stereo) left = right;
  // Inputs of the program's own output skip the range check. Others are checked against the input
  // device, or against the output device when no input device is chosen.
  if (!input->directInput) {
    AudioDeviceID device = gCoreAudioDevices.inputDevice != kAudioDeviceUnknown ? gCoreAudioDevices.inputDevice
                                                                                : gCoreAudioDevices.outputDevice;
    int32_t count = int32_t(CountDeviceChannels(device, kSideIn, nullptr));
    if (left < 0 || right < 0 || left >= count || right >= count) return kRecordErrChannelRange;
  }
  // The channel argument is passed on as given, with the settings' pair; this function only checks
  // the range before the assignment.
  AssignRecordInputChannels(input, channel, stereo ? 2 : 1, gCoreAudioSettings.firstChannel,
                            gCoreAudioSettings.secondChannel);
  return 0;
}
