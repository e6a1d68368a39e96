// A component's identity and its examination: the plug-in of a URI is opened and initialised
// here as the program would open and initialise it, at the program's sample rate and block
// size, and made to process a few blocks (silence, then a tone, and a note for one that takes
// MIDI), so that a plug-in whose code is missing, that crashes or hangs while it is made or
// while it processes is found out in a process of its own.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/audiounit/audio_unit.h"
#include "platform/audiounit/audio_unit_component_table.h"
#include "platform/audiounit/audio_unit_instance.h"
#include "platform/audiounit/lv2_world.h"

OSErr GetComponentIdentity(Component component, std::string* identity, std::string* codePath) {
  const Lv2Component* c = Lv2ComponentFor(component);
  if (c == nullptr) return invalidComponentID;
  *identity = c->uri;
  *codePath = c->codePath;
  return noErr;
}

std::string GetComponentClass(Component component) {
  const Lv2Component* c = Lv2ComponentFor(component);
  return c != nullptr ? c->kind : std::string();
}

namespace {

constexpr int32_t kTrialBlocks = 6;
constexpr int32_t kSilentTrialBlocks = 2;  // the first blocks are silence, the rest a tone

struct TrialSignal {
  bool sounding = false;
  double rate = 44100.0;
  int64_t frame = 0;  // of the tone, from its first block
};

// The trial's input: silence, or a 440 Hz tone at half scale once it sounds.
OSStatus FeedTrialInput(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, uint32_t, uint32_t frames,
                        AudioBufferList* data) {
  auto* signal = static_cast<TrialSignal*>(refCon);
  for (UInt32 b = 0; data != nullptr && b < data->mNumberBuffers; ++b) {
    auto* out = static_cast<float*>(data->mBuffers[b].mData);
    if (out == nullptr) continue;
    uint32_t n = std::min<uint32_t>(frames, data->mBuffers[b].mDataByteSize / sizeof(float));
    for (uint32_t i = 0; i < n; ++i)
      out[i] = signal->sounding ? float(0.5 * std::sin(2.0 * M_PI * 440.0 * double(signal->frame + i) / signal->rate))
                                : 0.0f;
  }
  if (signal->sounding) signal->frame += frames;
  return noErr;
}

// Makes the initialised unit process the trial's blocks, a note sounding over the tone's.
void RunTrialBlocks(AudioUnit unit, const ComponentTrial& trial) {
  TrialSignal signal;
  signal.rate = trial.sampleRate;
  AURenderCallbackStruct feed{FeedTrialInput, &signal};
  AudioUnitSetProperty(unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &feed, sizeof feed);
  AUChannelInfo channels{};
  uint32_t size = sizeof channels;
  AudioUnitGetProperty(unit, kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0, &channels, &size);
  UInt32 outputs = UInt32(std::max<int16_t>(channels.outChannels, 0));
  std::vector<uint8_t> listBytes(AudioBufferListSize(std::max<UInt32>(outputs, 1)));
  auto* list = reinterpret_cast<AudioBufferList*>(listBytes.data());
  if (trial.processing != nullptr) trial.processing();
  for (int32_t block = 0; block < kTrialBlocks; ++block) {
    signal.sounding = block >= kSilentTrialBlocks;
    if (block == kSilentTrialBlocks) MusicDeviceMIDIEvent(unit, 0x90, 60, 100, 0);
    if (block == kTrialBlocks - 1) MusicDeviceMIDIEvent(unit, 0x80, 60, 0, trial.frames / 2);
    list->mNumberBuffers = outputs;
    for (UInt32 b = 0; b < outputs; ++b) list->mBuffers[b] = AudioBuffer{1, trial.frames * UInt32(sizeof(float)), nullptr};
    AudioUnitRenderActionFlags flags = 0;
    AudioTimeStamp stamp;
    stamp.mSampleTime = double(block) * trial.frames;
    stamp.mFlags = 1;  // the sample time is valid
    AudioUnitRender(unit, &flags, &stamp, 0, trial.frames, list);
  }
}

}  // namespace

bool ExamineComponentHere(const char* identity, std::string* reason, const ComponentTrial& trial) {
  const LilvPlugin* plugin = Lv2PluginForUri(identity);
  if (plugin == nullptr) {
    *reason = "it is no longer installed";
    return false;
  }
  std::string code = Lv2PluginCodePath(plugin);
  if (code.empty()) {
    *reason = "its description names no code file";
    return false;
  }
  if (access(code.c_str(), R_OK) != 0) {
    *reason = "its code file " + code + " is missing";
    return false;
  }
  AudioUnit unit = 0;
  if (OpenLv2Unit(0, plugin, identity, &unit, reason) != noErr) return false;
  Float64 rate = trial.sampleRate;
  uint32_t frames = trial.frames;
  AudioUnitSetProperty(unit, kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, &rate, sizeof rate);
  AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames,
                       sizeof frames);
  bool made = AudioUnitInitialize(unit) == noErr;
  if (!made) *reason = "it could not be started (its code made no instance)";
  else RunTrialBlocks(unit, trial);
  CloseAudioUnitInstance(unit);
  return made;
}
