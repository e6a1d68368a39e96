// Device properties: names, channels, streams, formats, rates, buffer sizes, latency, stream
// usage, data and clock sources. Calls take the device's mutex; on a device thread only
// 'goin', 'livn', 'fsiz' and 'nsrt' are answered (they need no lock), anything else 'nope'.
#include <algorithm>
#include <cstring>

#include "platform/coreaudio/audio_hardware.h"
#include "platform/coreaudio/audio_internal.h"
#include "platform/coreaudio/stream_description.h"
#include "platform/text/cf_string.h"

namespace {

using SourceList = std::vector<std::pair<UInt32, std::string>>;

// The four properties answered as a CFStringRef built from a std::string; Describe and GetValue
// send them through PropertyText rather than through the switch of fixed-size values.
bool IsTextProperty(AudioDevicePropertyID property) {
  return property == kAudioDevicePropertyDeviceNameCFString || property == kAudioDevicePropertyDeviceUID ||
         property == kAudioDevicePropertyChannelNameCFString ||
         property == kAudioDevicePropertyChannelCategoryNameCFString;
}

// The format properties. Describe answers '!str' for them on a side with no channels before it
// gives any size, so an output-only device has no input formats.
bool IsStreamProperty(AudioDevicePropertyID property) {
  return property == kAudioDevicePropertyStreamFormat || property == kAudioDevicePropertyPhysicalFormat ||
         property == kAudioDevicePropertyStreamFormats;
}

// Data sources belong to a side and clock sources to the whole device, so the side is ignored for
// clock sources. An empty list answers null, and so does any other property. Describe then answers
// 'who?', and a device without sources shows no source properties at all.
const SourceList* SourcesFor(AudioDeviceRecord* device, int side, AudioDevicePropertyID property) {
  switch (property) {
    case kAudioDevicePropertyDataSource:
    case kAudioDevicePropertyDataSources:
    case kAudioDevicePropertyDataSourceNameForIDCFString:
      return device->sides[side].dataSources.empty() ? nullptr : &device->sides[side].dataSources;
    case kAudioDevicePropertyClockSource:
    case kAudioDevicePropertyClockSources:
    case kAudioDevicePropertyClockSourceNameForIDCFString:
      return device->clockSources.empty() ? nullptr : &device->clockSources;
    default:
      return nullptr;
  }
}

// Kept apart from SourcesFor because a null from SourcesFor also means an empty list, and callers
// must tell a source property with no sources from a property that is not a source property.
bool IsSourceProperty(AudioDevicePropertyID property) {
  return property == kAudioDevicePropertyDataSource || property == kAudioDevicePropertyDataSources ||
         property == kAudioDevicePropertyDataSourceNameForIDCFString || property == kAudioDevicePropertyClockSource ||
         property == kAudioDevicePropertyClockSources || property == kAudioDevicePropertyClockSourceNameForIDCFString;
}

// Channels count from 1, since channel 0 is the side as a whole. Channel 1 therefore reads
// channelNames[0]. A channel past either the side's count or the names list breaks out to 'who?'.
// The device name and UID ignore the channel and the side.
OSStatus PropertyText(AudioDeviceRecord* device, UInt32 channel, int side, AudioDevicePropertyID property,
                      std::string* text) {
  const AudioDeviceSide& s = device->sides[side];
  switch (property) {
    case kAudioDevicePropertyDeviceNameCFString:
      *text = device->name;
      return kAudioHardwareNoError;
    case kAudioDevicePropertyDeviceUID:
      *text = device->key;
      return kAudioHardwareNoError;
    case kAudioDevicePropertyChannelNameCFString:
      if (channel < 1 || channel > s.channels || channel > s.channelNames.size()) break;
      *text = s.channelNames[channel - 1];
      return kAudioHardwareNoError;
    case kAudioDevicePropertyChannelCategoryNameCFString:
      // One category string serves every channel of the side. An empty one means the side has none
      // and is answered as an unknown property. Channel 0 is refused here too.
      if (channel < 1 || channel > s.channels || s.category.empty()) break;
      *text = s.category;
      return kAudioHardwareNoError;
  }
  return kAudioHardwareUnknownPropertyError;
}

// A device that follows the server offers only its current rate. 'nsr#' and 'sfm#' then hold one
// entry, and SetRate accepts only that rate. Other devices offer the list filled at discovery.
std::vector<Float64> OfferedRates(const AudioDeviceRecord* device) {
  if (device->rateFollowsServer) return {device->sampleRate.load()};
  return device->rates;
}

// A side with channels is one interleaved stream and a side without channels has none, so the
// count is 0 or 1. The sizes of 'slay' and 'suse' follow from it.
UInt32 StreamCount(const AudioDeviceRecord* device, int side) { return device->sides[side].channels == 0 ? 0 : 1; }

// Size and writability of a property, or why it has none.
OSStatus Describe(AudioDeviceRecord* device, UInt32 channel, int side, AudioDevicePropertyID property, UInt32* size,
                  Boolean* writable) {
  *writable = false;
  // PropertyText runs here only to learn whether the text exists for this channel. The size is set
  // even when the text does not exist, but the caller sees the error.
  if (IsTextProperty(property)) {
    std::string text;
    OSStatus err = PropertyText(device, channel, side, property, &text);
    *size = sizeof(CFStringRef);
    return err;
  }
  // Checked before the switch, so the stream properties below only ever describe a side that has a
  // stream.
  if (IsStreamProperty(property) && device->sides[side].channels == 0) return kAudioHardwareBadStreamError;
  // Only the current-value properties are writable. A list takes 4 bytes per id, so three data
  // sources give 12 bytes. A name lookup takes one translation record.
  if (IsSourceProperty(property)) {
    const SourceList* sources = SourcesFor(device, side, property);
    if (sources == nullptr) return kAudioHardwareUnknownPropertyError;
    *writable = property == kAudioDevicePropertyDataSource || property == kAudioDevicePropertyClockSource;
    if (property == kAudioDevicePropertyDataSources || property == kAudioDevicePropertyClockSources) {
      *size = UInt32(sources->size() * sizeof(UInt32));
    } else {
      *size = property == kAudioDevicePropertyDataSource || property == kAudioDevicePropertyClockSource
                  ? sizeof(UInt32)
                  : sizeof(AudioValueTranslation);
    }
    return kAudioHardwareNoError;
  }
  switch (property) {
    case kAudioDevicePropertyTransportType:
    case kAudioDevicePropertyDeviceIsAlive:
    case kAudioDevicePropertyDeviceIsRunning:
    case kAudioDevicePropertyLatency:
      *size = sizeof(UInt32);
      return kAudioHardwareNoError;
    case kAudioDevicePropertyBufferFrameSize:
      *size = sizeof(UInt32);
      *writable = true;
      return kAudioHardwareNoError;
    case kAudioDevicePropertyBufferFrameSizeRange:
      *size = sizeof(AudioValueRange);
      return kAudioHardwareNoError;
    case kAudioDevicePropertyNominalSampleRate:
      *size = sizeof(Float64);
      *writable = true;
      return kAudioHardwareNoError;
    case kAudioDevicePropertyAvailableNominalSampleRates:
      *size = UInt32(OfferedRates(device).size() * sizeof(AudioValueRange));
      return kAudioHardwareNoError;
    case kAudioDevicePropertyStreamConfiguration:
      *size = UInt32(AudioBufferListSize(StreamCount(device, side)));
      return kAudioHardwareNoError;
    case kAudioDevicePropertyStreamFormat:
      *writable = true;
      // 'sfmt' is writable and 'pft ' is read-only; both answer one 40-byte description.
      [[fallthrough]];
    case kAudioDevicePropertyPhysicalFormat:
      *size = sizeof(AudioStreamBasicDescription);
      return kAudioHardwareNoError;
    case kAudioDevicePropertyStreamFormats:
      *size = UInt32(OfferedRates(device).size() * sizeof(AudioStreamBasicDescription));
      return kAudioHardwareNoError;
    case kAudioDevicePropertyIOProcStreamUsage:
      *size = UInt32(AudioStreamUsageSize(StreamCount(device, side)));
      *writable = true;
      return kAudioHardwareNoError;
  }
  return kAudioHardwareUnknownPropertyError;
}

// The caller's buffer must hold at least the value. A larger buffer is accepted and ioSize shrinks
// to the bytes written. A too-small or null buffer gets nothing copied.
OSStatus CopyFixed(const void* value, UInt32 size, UInt32* ioSize, void* out) {
  if (*ioSize < size || out == nullptr) return kAudioHardwareBadPropertySizeError;
  std::memcpy(out, value, size);
  *ioSize = size;
  return kAudioHardwareNoError;
}

// Whole entries only, as many as fit.
OSStatus CopyList(const void* entries, UInt32 entrySize, size_t count, UInt32* ioSize, void* out) {
  // The list is cut to whole entries. With ioSize 20, 4-byte entries and 10 entries, 5 are copied
  // and ioSize stays 20. An ioSize below one entry copies none and answers 0 bytes with no error.
  // out is written only when at least one entry fits.
  size_t fit = std::min<size_t>(count, *ioSize / entrySize);
  if (fit > 0) std::memcpy(out, entries, fit * entrySize);
  *ioSize = UInt32(fit * entrySize);
  return kAudioHardwareNoError;
}

// Only installed slots match, so a procedure still being added or already freed is not found. The
// first matching slot wins.
IOProcSlot* SlotForProc(AudioDeviceRecord* device, void* proc) {
  for (IOProcSlot& slot : device->procs) {
    if (slot.state.load() == kSlotInstalled && reinterpret_cast<void*>(slot.proc.load()) == proc) return &slot;
  }
  return nullptr;
}

// The caller names the procedure in mIOProc of the same buffer that receives the answer, so the
// buffer is read before it is written. A procedure not installed on this device is 'nope'. Only
// stream 0's flag is written, because a side has at most that one stream.
OSStatus GetStreamUsage(AudioDeviceRecord* device, int side, UInt32* ioSize, void* out) {
  UInt32 streams = StreamCount(device, side);
  UInt32 size = UInt32(AudioStreamUsageSize(streams));
  if (*ioSize < size || out == nullptr) return kAudioHardwareBadPropertySizeError;
  auto* usage = static_cast<AudioHardwareIOProcStreamUsage*>(out);
  IOProcSlot* slot = SlotForProc(device, usage->mIOProc);
  if (slot == nullptr) return kAudioHardwareIllegalOperationError;
  usage->mNumberStreams = streams;
  if (streams > 0) usage->mStreamIsOn[0] = slot->streamOn[side].load() ? 1 : 0;
  *ioSize = size;
  return kAudioHardwareNoError;
}

// This is reached only after Describe found a non-empty list for the property, so sources is
// non-null wherever it is used below.
OSStatus GetSourceValue(AudioDeviceRecord* device, int side, AudioDevicePropertyID property, UInt32* ioSize,
                        void* out) {
  const SourceList* sources = SourcesFor(device, side, property);
  if (property == kAudioDevicePropertyDataSource || property == kAudioDevicePropertyClockSource) {
    UInt32 id = property == kAudioDevicePropertyDataSource ? device->dataSource.load() : device->clockSource.load();
    return CopyFixed(&id, sizeof id, ioSize, out);
  }
  if (property == kAudioDevicePropertyDataSources || property == kAudioDevicePropertyClockSources) {
    std::vector<UInt32> ids;
    for (const auto& source : *sources) ids.push_back(source.first);
    return CopyList(ids.data(), sizeof(UInt32), ids.size(), ioSize, out);
  }
  // The input is a 32-bit source id. The answer is a new CFStringRef written into the caller's
  // mOutputData. An id not in the list is 'nope', and then nothing is created.
  if (*ioSize < sizeof(AudioValueTranslation) || out == nullptr) return kAudioHardwareBadPropertySizeError;
  auto* translation = static_cast<AudioValueTranslation*>(out);
  if (translation->mInputData == nullptr || translation->mInputDataSize < sizeof(UInt32) ||
      translation->mOutputData == nullptr || translation->mOutputDataSize < sizeof(CFStringRef)) {
    return kAudioHardwareBadPropertySizeError;
  }
  UInt32 id;
  std::memcpy(&id, translation->mInputData, sizeof id);
  for (const auto& source : *sources) {
    if (source.first != id) continue;
    CFStringRef name = CFStringCreateWithUTF8(source.second);
    std::memcpy(translation->mOutputData, &name, sizeof name);
    translation->mOutputDataSize = sizeof(CFStringRef);
    *ioSize = sizeof(AudioValueTranslation);
    return kAudioHardwareNoError;
  }
  return kAudioHardwareIllegalOperationError;
}

OSStatus GetValue(AudioDeviceRecord* device, UInt32 channel, int side, AudioDevicePropertyID property, UInt32* ioSize,
                  void* out) {
  UInt32 size = 0;
  Boolean writable = false;
  // Describe runs first so that an unknown or unavailable property is refused with its own reason
  // before any buffer is checked. Its size and writability are otherwise unused here.
  OSStatus err = Describe(device, channel, side, property, &size, &writable);
  if (err != kAudioHardwareNoError) return err;
  if (IsTextProperty(property)) {
    // The size is checked before the string is created, so a too-small buffer creates no string.
    if (*ioSize < sizeof(CFStringRef) || out == nullptr) return kAudioHardwareBadPropertySizeError;
    std::string text;
    PropertyText(device, channel, side, property, &text);
    CFStringRef string = CFStringCreateWithUTF8(text);
    return CopyFixed(&string, sizeof string, ioSize, out);
  }
  if (IsSourceProperty(property)) return GetSourceValue(device, side, property, ioSize, out);
  const AudioDeviceSide& s = device->sides[side];
  switch (property) {
    case kAudioDevicePropertyTransportType:
      return CopyFixed(&device->transport, sizeof(UInt32), ioSize, out);
    case kAudioDevicePropertyLatency: {
      // A backend without latencyFrames reports 0 frames.
      UInt32 frames = device->ops->latencyFrames != nullptr ? device->ops->latencyFrames(device, side) : 0;
      return CopyFixed(&frames, sizeof frames, ioSize, out);
    }
    case kAudioDevicePropertyBufferFrameSizeRange: {
      AudioValueRange range{Float64(device->minFrames.load()), Float64(device->maxFrames.load())};
      return CopyFixed(&range, sizeof range, ioSize, out);
    }
    case kAudioDevicePropertyAvailableNominalSampleRates: {
      std::vector<AudioValueRange> ranges;
      for (Float64 rate : OfferedRates(device)) ranges.push_back(AudioValueRange{rate, rate});
      return CopyList(ranges.data(), sizeof(AudioValueRange), ranges.size(), ioSize, out);
    }
    case kAudioDevicePropertyStreamConfiguration: {
      UInt32 buffers = StreamCount(device, side);
      // mData stays null because the answer describes the layout, not memory. The byte size is
      // bufferFrames × channels × 4, so 512 frames of 2 channels give 4096.
      if (*ioSize < AudioBufferListSize(buffers) || out == nullptr) return kAudioHardwareBadPropertySizeError;
      auto* list = static_cast<AudioBufferList*>(out);
      list->mNumberBuffers = buffers;
      if (buffers > 0) {
        list->mBuffers[0].mNumberChannels = s.channels;
        list->mBuffers[0].mDataByteSize = device->bufferFrames.load() * s.channels * UInt32(sizeof(float));
        list->mBuffers[0].mData = nullptr;
      }
      *ioSize = UInt32(AudioBufferListSize(buffers));
      return kAudioHardwareNoError;
    }
    case kAudioDevicePropertyStreamFormat:
    case kAudioDevicePropertyPhysicalFormat: {
      // Both properties answer the same float description at the current rate.
      AudioStreamBasicDescription format = MakeFloatStreamDescription(device->sampleRate.load(), s.channels);
      return CopyFixed(&format, sizeof format, ioSize, out);
    }
    case kAudioDevicePropertyStreamFormats: {
      std::vector<AudioStreamBasicDescription> formats;
      for (Float64 rate : OfferedRates(device)) formats.push_back(MakeFloatStreamDescription(rate, s.channels));
      return CopyList(formats.data(), sizeof(AudioStreamBasicDescription), formats.size(), ioSize, out);
    }
    case kAudioDevicePropertyIOProcStreamUsage:
      return GetStreamUsage(device, side, ioSize, out);
  }
  return kAudioHardwareUnknownPropertyError;
}

// The values that need no lock, for callers on a device thread too.
bool GetLockFreeValue(AudioDeviceRecord* device, AudioDevicePropertyID property, UInt32* ioSize, void* out,
                      OSStatus* result) {
  // These four values are atomics in the record and are read without the mutex, so they are served
  // even on a device thread. Any other property answers false, and the caller goes on to the
  // locked path.
  UInt32 word = 0;
  Float64 rate = 0;
  switch (property) {
    case kAudioDevicePropertyDeviceIsRunning:
      word = device->running.load() ? 1 : 0;
      break;
    case kAudioDevicePropertyDeviceIsAlive:
      word = device->alive.load() ? 1 : 0;
      break;
    case kAudioDevicePropertyBufferFrameSize:
      word = device->bufferFrames.load();
      break;
    case kAudioDevicePropertyNominalSampleRate:
      rate = device->sampleRate.load();
      *result = CopyFixed(&rate, sizeof rate, ioSize, out);
      return true;
    default:
      return false;
  }
  *result = CopyFixed(&word, sizeof word, ioSize, out);
  return true;
}

// The rate must equal an offered rate exactly. The backend validates and applies it before the
// record changes, so a refusal leaves sampleRate as it was. The notice is posted only when the
// stored value changed, so setting the current rate again notifies no one.
OSStatus SetRate(AudioDeviceRecord* device, Float64 rate) {
  std::vector<Float64> offered = OfferedRates(device);
  if (std::find(offered.begin(), offered.end(), rate) == offered.end()) return kAudioDeviceUnsupportedFormatError;
  OSStatus err = device->ops->setSampleRate(device, rate);
  if (err != kAudioHardwareNoError) return err;
  if (device->sampleRate.exchange(rate) != rate) {
    PostDevicePropertyNotice(device->id, kAudioDevicePropertyNominalSampleRate);
  }
  return kAudioHardwareNoError;
}

// The size must cover the header before mIOProc and mNumberStreams are read. mNumberStreams may be
// 0, which changes nothing, or at most the side's single stream. The flag stored is read by the
// device thread without locks.
OSStatus SetStreamUsage(AudioDeviceRecord* device, int side, UInt32 size, const void* data) {
  if (size < offsetof(AudioHardwareIOProcStreamUsage, mStreamIsOn)) return kAudioHardwareBadPropertySizeError;
  const auto* usage = static_cast<const AudioHardwareIOProcStreamUsage*>(data);
  IOProcSlot* slot = SlotForProc(device, usage->mIOProc);
  if (slot == nullptr) return kAudioHardwareIllegalOperationError;
  UInt32 streams = StreamCount(device, side);
  if (usage->mNumberStreams > streams || size < AudioStreamUsageSize(usage->mNumberStreams)) {
    return kAudioHardwareBadPropertySizeError;
  }
  if (usage->mNumberStreams > 0) slot->streamOn[side].store(usage->mStreamIsOn[0] != 0);
  return kAudioHardwareNoError;
}

// This is reached only through SetValue, after Describe found a non-empty list, so sources is
// non-null. An id absent from the list is 'nope' and leaves the value unchanged. Storing an id
// posts no notice.
OSStatus SetSource(AudioDeviceRecord* device, int side, AudioDevicePropertyID property, UInt32 size,
                   const void* data) {
  if (size < sizeof(UInt32)) return kAudioHardwareBadPropertySizeError;
  UInt32 id;
  std::memcpy(&id, data, sizeof id);
  const SourceList* sources = SourcesFor(device, side, property);
  for (const auto& source : *sources) {
    if (source.first != id) continue;
    (property == kAudioDevicePropertyDataSource ? device->dataSource : device->clockSource).store(id);
    return kAudioHardwareNoError;
  }
  return kAudioHardwareIllegalOperationError;
}

// Describe both rejects unknown properties and supplies writability, so read-only properties are
// 'nope' before the data is looked at.
OSStatus SetValue(AudioDeviceRecord* device, UInt32 channel, int side, AudioDevicePropertyID property, UInt32 size,
                  const void* data) {
  UInt32 expected = 0;
  Boolean writable = false;
  OSStatus err = Describe(device, channel, side, property, &expected, &writable);
  if (err != kAudioHardwareNoError) return err;
  if (!writable) return kAudioHardwareIllegalOperationError;
  if (data == nullptr) return kAudioHardwareBadPropertySizeError;
  if (IsSourceProperty(property)) return SetSource(device, side, property, size, data);
  switch (property) {
    // The backend checks and applies the size first. bufferFrames changes only after that
    // succeeds, and a notice is posted only when the value differs.
    case kAudioDevicePropertyBufferFrameSize: {
      if (size < sizeof(UInt32)) return kAudioHardwareBadPropertySizeError;
      UInt32 frames;
      std::memcpy(&frames, data, sizeof frames);
      err = device->ops->setBufferFrames(device, frames);
      if (err != kAudioHardwareNoError) return err;
      if (device->bufferFrames.exchange(frames) != frames) {
        PostDevicePropertyNotice(device->id, kAudioDevicePropertyBufferFrameSize);
      }
      return kAudioHardwareNoError;
    }
    case kAudioDevicePropertyNominalSampleRate: {
      if (size < sizeof(Float64)) return kAudioHardwareBadPropertySizeError;
      Float64 rate;
      std::memcpy(&rate, data, sizeof rate);
      return SetRate(device, rate);
    }
    // A format is accepted only in the device's float layout with the side's channel count. Its
    // rate then goes through SetRate, so setting 'sfmt' amounts to setting the rate.
    case kAudioDevicePropertyStreamFormat: {
      if (size < sizeof(AudioStreamBasicDescription)) return kAudioHardwareBadPropertySizeError;
      AudioStreamBasicDescription format;
      std::memcpy(&format, data, sizeof format);
      if (!IsDeviceFloatFormat(format) || format.mChannelsPerFrame != device->sides[side].channels) {
        return kAudioDeviceUnsupportedFormatError;
      }
      return SetRate(device, format.mSampleRate);
    }
    case kAudioDevicePropertyIOProcStreamUsage:
      return SetStreamUsage(device, side, size, data);
  }
  return kAudioHardwareUnknownPropertyError;
}

// EnsureAudioHardware runs first, so the first call into the layer starts it before the id is
// looked up.
AudioDeviceRecord* LookUp(AudioDeviceID id) {
  EnsureAudioHardware();
  return FindAudioDevice(id);
}

}  // namespace

// This is refused on any device thread, because Describe reads fields kept under the mutex. A lock
// still held past kDeviceLockWaitMillis answers 'what' instead of hanging. Null out pointers are
// skipped.
OSStatus AudioDeviceGetPropertyInfo(AudioDeviceID id, UInt32 channel, Boolean isInput, AudioDevicePropertyID property,
                                    UInt32* outSize, Boolean* outWritable) {
  AudioDeviceRecord* device = LookUp(id);
  if (device == nullptr) return kAudioHardwareBadDeviceError;
  if (OnAnyDeviceThread()) return kAudioHardwareIllegalOperationError;
  std::unique_lock<std::timed_mutex> hold;
  if (!TakeDeviceLock(device, &hold)) return kAudioHardwareUnspecifiedError;
  UInt32 size = 0;
  Boolean writable = false;
  OSStatus err = Describe(device, channel, SideIndex(isInput), property, &size, &writable);
  if (err != kAudioHardwareNoError) return err;
  if (outSize != nullptr) *outSize = size;
  if (outWritable != nullptr) *outWritable = writable;
  return kAudioHardwareNoError;
}

OSStatus AudioDeviceGetProperty(AudioDeviceID id, UInt32 channel, Boolean isInput, AudioDevicePropertyID property,
                                UInt32* ioSize, void* outData) {
  AudioDeviceRecord* device = LookUp(id);
  if (device == nullptr) return kAudioHardwareBadDeviceError;
  // ioSize carries both the buffer's room and the answer's size, so a call without it is refused
  // before anything is read.
  if (ioSize == nullptr) return kAudioHardwareBadPropertySizeError;
  OSStatus result = kAudioHardwareNoError;
  // The lock-free values come before the device-thread check, so a device thread can still read
  // them. Every other property needs the lock.
  if (GetLockFreeValue(device, property, ioSize, outData, &result)) return result;
  if (OnAnyDeviceThread()) return kAudioHardwareIllegalOperationError;
  std::unique_lock<std::timed_mutex> hold;
  if (!TakeDeviceLock(device, &hold)) return kAudioHardwareUnspecifiedError;
  return GetValue(device, channel, SideIndex(isInput), property, ioSize, outData);
}

OSStatus AudioDeviceSetProperty(AudioDeviceID id, const AudioTimeStamp*, UInt32 channel, Boolean isInput,
                                AudioDevicePropertyID property, UInt32 size, const void* data) {
  AudioDeviceRecord* device = LookUp(id);
  if (device == nullptr) return kAudioHardwareBadDeviceError;
  // The time stamp is ignored, so every change applies at once under the device's lock.
  if (OnAnyDeviceThread()) return kAudioHardwareIllegalOperationError;
  std::unique_lock<std::timed_mutex> hold;
  if (!TakeDeviceLock(device, &hold)) return kAudioHardwareUnspecifiedError;
  return SetValue(device, channel, SideIndex(isInput), property, size, data);
}
