/*
 * Serves Sound Input Manager calls from ALSA. Each listing or open re-enumerates capture devices,
 * and each opened device lives in gOpenDevices under its reference number. A device's settings are
 * a map from selector to a long, seeded at open; gets read them back, and sets check sample size,
 * channel count and rate against what a fresh probe reports. Probes open the PCM nonblocking and
 * close it again, so no stream stays open between calls.
 */
#include "platform/soundinput/sound_input.h"

#include <alsa/asoundlib.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/memory/memory.h"

namespace {

// The only rates ever offered or accepted, each tested exactly against the device.
constexpr uint32_t kStandardRates[] = {8000, 11025, 22050, 32000, 44100, 48000, 88200, 96000};
// Frames behind siDeviceBufferInfo: 16 bits stereo gives 1024 × 2 × 2 = 4096 bytes.
constexpr int32_t kDeviceBufferFrames = 1024;
constexpr int32_t kMaxNameChars = 255;

struct InputDevice {
  std::string name;  // what the list shows
  std::string pcm;   // what ALSA opens
};

// maxChannels stays 2 unless a probe reads a maximum, which is capped at 32.
struct OpenDevice {
  InputDevice device;
  std::map<OSType, int32_t> values;
  int32_t maxChannels = 2;
};

// References start at 1 and only grow, so a closed reference is not handed out again.
std::map<long, OpenDevice> gOpenDevices;
long gNextRefNum = 1;

// Installed before listing so that devices failing to open print nothing.
void QuietAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// Nonblocking, so a busy device fails at once instead of waiting.
bool OpensForCapture(const std::string& pcm) {
  snd_pcm_t* probe = nullptr;
  if (snd_pcm_open(&probe, pcm.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) != 0) return false;
  snd_pcm_close(probe);
  return true;
}

void AddCardDevices(int card, std::vector<InputDevice>* found) {
  snd_ctl_t* ctl = nullptr;
  if (snd_ctl_open(&ctl, ("hw:" + std::to_string(card)).c_str(), 0) < 0) return;
  snd_ctl_card_info_t* info;
  snd_ctl_card_info_alloca(&info);
  snd_pcm_info_t* pcmInfo;
  snd_pcm_info_alloca(&pcmInfo);
  if (snd_ctl_card_info(ctl, info) == 0) {
    std::string cardId = snd_ctl_card_info_get_id(info), cardName = snd_ctl_card_info_get_name(info);
    // The loop starts at -1 and ends on a negative device number; devices with no capture stream
    // fail the info query and are skipped. Card id X, device 0 opens as plughw:CARD=X,DEV=0.
    for (int number = -1; snd_ctl_pcm_next_device(ctl, &number) == 0 && number >= 0;) {
      snd_pcm_info_set_device(pcmInfo, unsigned(number));
      snd_pcm_info_set_subdevice(pcmInfo, 0);
      snd_pcm_info_set_stream(pcmInfo, SND_PCM_STREAM_CAPTURE);
      if (snd_ctl_pcm_info(ctl, pcmInfo) < 0) continue;
      found->push_back({cardName + ": " + snd_pcm_info_get_name(pcmInfo),
                        "plughw:CARD=" + cardId + ",DEV=" + std::to_string(number)});
    }
  }
  snd_ctl_close(ctl);
}

void AddNamedPcms(std::vector<InputDevice>* found) {
  const char* list = std::getenv("ZARIN_ALSA_PCMS");
  std::string names = list ? list : "";
  // A comma-separated list: "a,,b" yields a and b, a trailing comma adds nothing, and default is
  // skipped since it heads the list already.
  for (size_t start = 0; start < names.size();) {
    size_t end = names.find(',', start);
    if (end == std::string::npos) end = names.size();
    std::string pcm = names.substr(start, end - start);
    start = end + 1;
    if (!pcm.empty() && pcm != "default" && OpensForCapture(pcm)) found->push_back({"ALSA " + pcm, pcm});
  }
}

// The devices in list order: the system's default input when it opens, the cards' capture
// devices, then the named PCMs.
std::vector<InputDevice> ListInputDevices() {
  snd_lib_error_set_handler(QuietAlsaMessage);
  std::vector<InputDevice> found;
  if (OpensForCapture("default")) found.push_back({"Default Input", "default"});
  for (int card = -1; snd_card_next(&card) == 0 && card >= 0;) AddCardDevices(card, &found);
  AddNamedPcms(&found);
  return found;
}

void CopyName(const std::string& name, Str255 out) {
  // Names past 255 characters are cut to fit the Str255.
  size_t n = name.size() < size_t(kMaxNameChars) ? name.size() : size_t(kMaxNameChars);
  out[0] = uint8_t(n);
  std::memcpy(out + 1, name.data(), n);
}

std::vector<uint32_t> ProbeRates(const std::string& pcm, int32_t* maxChannels) {
  std::vector<uint32_t> rates;
  snd_pcm_t* handle = nullptr;
  if (snd_pcm_open(&handle, pcm.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) != 0) return rates;
  snd_pcm_hw_params_t* params;
  snd_pcm_hw_params_alloca(&params);
  // Rates are tested one by one with direction 0, exact match only; when the device cannot open,
  // the list is empty and maxChannels keeps its value.
  if (snd_pcm_hw_params_any(handle, params) >= 0) {
    for (uint32_t rate : kStandardRates)
      if (snd_pcm_hw_params_test_rate(handle, params, rate, 0) == 0) rates.push_back(rate);
    unsigned int high = 0;
    if (snd_pcm_hw_params_get_channels_max(params, &high) == 0 && high > 0) *maxChannels = high > 32 ? 32 : int32_t(high);
  }
  snd_pcm_close(handle);
  return rates;
}

OpenDevice* FindOpen(long refNum) {
  auto it = gOpenDevices.find(refNum);
  return it == gOpenDevices.end() ? nullptr : &it->second;
}

// Probes afresh, so the answer and maxChannels follow the device now; 44100 Hz is stored as 44100
// << 16 in native order.
OSErr RatesAvailable(OpenDevice* d, SoundRatesAvailable* out) {
  std::vector<uint32_t> rates = ProbeRates(d->device.pcm, &d->maxChannels);
  out->count = int16_t(rates.size());
  out->rates = NewHandle(Size(rates.size() * sizeof(uint32_t)));
  if (!out->rates) return memFullErr;
  for (size_t k = 0; k < rates.size(); ++k) {
    uint32_t fixed = rates[k] << 16;
    std::memcpy(HandleData(out->rates) + k * sizeof fixed, &fixed, sizeof fixed);
  }
  return noErr;
}

int16_t ShortAt(void* p) {
  int16_t v = 0;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

OSErr SPBGetIndexedDevice(int16_t count, Str255 deviceName, Handle* deviceIconHandle) {
  if (deviceIconHandle) *deviceIconHandle = Handle();
  // The list is rebuilt on every call, so an index can name another device once devices come or
  // go.
  std::vector<InputDevice> devices = ListInputDevices();
  if (count < 1 || size_t(count) > devices.size()) return siBadSoundInDevice;
  CopyName(devices[size_t(count - 1)].name, deviceName);
  return noErr;
}

OSErr SPBOpenDevice(ConstStr255Param deviceName, int16_t, long* inRefNum) {
  *inRefNum = 0;
  std::vector<InputDevice> devices = ListInputDevices();
  // Names must match exactly; an empty or null name takes the first device listed.
  std::string wanted = deviceName ? std::string(reinterpret_cast<const char*>(deviceName + 1), deviceName[0]) : "";
  for (const InputDevice& d : devices) {
    if (!wanted.empty() && d.name != wanted) continue;
    OpenDevice open;
    open.device = d;
    // Every open device starts with these values, so the get paths that read them with operator[]
    // never insert entries.
    open.values = {{siSampleRate, int32_t(44100u << 16)}, {siSampleSize, 16}, {siNumberChannels, 1},
                   {siInputGain, 0x8000}, {siStereoInputGain, 0x8000}, {siPlayThruOnOff, 0}};
    // Only maxChannels is wanted here; the probed rates are dropped.
    ProbeRates(d.pcm, &open.maxChannels);
    *inRefNum = gNextRefNum++;
    gOpenDevices[*inRefNum] = open;
    return noErr;
  }
  return siBadDeviceName;
}

OSErr SPBCloseDevice(long inRefNum) {
  if (gOpenDevices.erase(inRefNum) == 0) return siBadRefNum;
  return noErr;
}

OSErr SPBGetDeviceInfo(long inRefNum, OSType infoType, void* infoData) {
  OpenDevice* d = FindOpen(inRefNum);
  if (!d) return siBadRefNum;
  if (!infoData) return paramErr;
  switch (infoType) {
    case siDeviceName: CopyName(d->device.name, static_cast<uint8_t*>(infoData)); return noErr;
    case siSampleRateAvailable: return RatesAvailable(d, static_cast<SoundRatesAvailable*>(infoData));
    case siSampleSize:
    case siNumberChannels: {
      int16_t v = int16_t(d->values[infoType]);
      std::memcpy(infoData, &v, sizeof v);
      return noErr;
    }
    case siDeviceBufferInfo: {
      // 24 bits mono gives 1024 × 3 × 1 = 3072 bytes.
      int32_t bytes = kDeviceBufferFrames * ((d->values[siSampleSize] + 7) / 8) * d->values[siNumberChannels];
      std::memcpy(infoData, &bytes, sizeof bytes);
      return noErr;
    }
    default: break;
  }
  auto it = d->values.find(infoType);
  if (it == d->values.end()) return siUnknownInfoType;
  std::memcpy(infoData, &it->second, sizeof it->second);
  return noErr;
}

OSErr SPBSetDeviceInfo(long inRefNum, OSType infoType, void* infoData) {
  OpenDevice* d = FindOpen(inRefNum);
  if (!d) return siBadRefNum;
  if (!infoData) return paramErr;
  int32_t value = 0;
  switch (infoType) {
    case siSampleSize: {
      int16_t bits = ShortAt(infoData);
      if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return siInvalidSampleSize;
      d->values[infoType] = bits;
      return noErr;
    }
    case siNumberChannels: {
      int16_t channels = ShortAt(infoData);
      // Checked against maxChannels from the last probe, 2 if none read a maximum.
      if (channels < 1 || channels > d->maxChannels) return paramErr;
      d->values[infoType] = channels;
      return noErr;
    }
    case siSampleRate: {
      std::memcpy(&value, infoData, sizeof value);
      // Only the whole-Hz part must match a probed rate; the full 16.16 value, fraction included,
      // is stored.
      uint32_t rate = uint32_t(value) >> 16;
      std::vector<uint32_t> rates = ProbeRates(d->device.pcm, &d->maxChannels);
      bool offered = false;
      for (uint32_t r : rates) offered = offered || r == rate;
      if (!offered) return siInvalidSampleRate;
      d->values[infoType] = value;
      return noErr;
    }
    // Stored as given, unchecked.
    case siAGCOnOff: case siLevelMeterOnOff: case siPlayThruOnOff: case siInputGain: case siStereoInputGain:
    case siContinuous: case siCompressionType: case siQuality:
      std::memcpy(&value, infoData, sizeof value);
      d->values[infoType] = value;
      return noErr;
    default: return siUnknownInfoType;
  }
}
