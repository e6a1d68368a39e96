// Helpers for the MIDI tests: a read procedure that records what it gets, packet lists built
// from byte vectors, endpoints found by name, RMS over sample buffers, a bounded wait, and the
// built-in synth made ready to sound at once.
#pragma once

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/coremidi/builtin_synth.h"
#include "platform/coremidi/core_midi.h"
#include "tests/test_support.h"

namespace midi_test {

// Set before main so that no JACK client of the tests starts a server.
inline const bool kNoJackAutostart = (setenv("JACK_NO_START_SERVER", "1", 1), true);

using zarin_test::WaitUntil;

// The bounded wait that delivers the MIDI layer's notifications meanwhile (they are delivered
// on the thread that asks for them): until done() holds, false when the time ran out first.
template <typename Predicate>
bool WaitDeliveringNotifications(Predicate done, double seconds, int pollMillis = 10) {
  return zarin_test::WaitUntil([&] { return done() || (MIDIDeliverPendingNotifications(), false); }, seconds,
                               pollMillis);
}

struct ReceivedPacket {
  MIDITimeStamp stamp = 0;
  std::vector<Byte> bytes;
  void* readRefCon = nullptr;
  void* connRefCon = nullptr;
  std::thread::id thread;
};

// Records every packet given to Proc (with this as the read reference).
class Recorder {
 public:
  static void Proc(const MIDIPacketList* list, void* readRefCon, void* connRefCon) {
    auto* self = static_cast<Recorder*>(readRefCon);
    std::lock_guard<std::mutex> guard(self->lock_);
    const MIDIPacket* p = &list->packet[0];
    for (UInt32 i = 0; i < list->numPackets; ++i) {
      self->packets_.push_back({p->timeStamp, std::vector<Byte>(p->data, p->data + p->length), readRefCon, connRefCon,
                                std::this_thread::get_id()});
      p = MIDIPacketNext(p);
    }
    self->calls_++;
    self->changed_.notify_all();
  }

  // Waits (at most 3 s) until bytes totalling at least n have arrived.
  bool WaitForBytes(size_t n) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::seconds(3), [&] { return TotalLocked() >= n; });
  }

  std::vector<ReceivedPacket> Packets() {
    std::lock_guard<std::mutex> guard(lock_);
    return packets_;
  }

  std::vector<Byte> AllBytes() {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<Byte> all;
    for (auto& p : packets_) all.insert(all.end(), p.bytes.begin(), p.bytes.end());
    return all;
  }

  int Calls() {
    std::lock_guard<std::mutex> guard(lock_);
    return calls_;
  }

 private:
  size_t TotalLocked() const {
    size_t n = 0;
    for (auto& p : packets_) n += p.bytes.size();
    return n;
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<ReceivedPacket> packets_;
  int calls_ = 0;
};

// A packet list built with MIDIPacketListAdd (so entries with equal stamps may join).
class PacketList {
 public:
  explicit PacketList(const std::vector<std::pair<MIDITimeStamp, std::vector<Byte>>>& packets) {
    size_t size = 4;
    for (auto& p : packets) size += MIDIPacketSpan(ByteCount(p.second.size()));
    storage_.resize(size + 16);
    auto* list = reinterpret_cast<MIDIPacketList*>(storage_.data());
    MIDIPacket* cur = MIDIPacketListInit(list);
    for (auto& p : packets) {
      cur = MIDIPacketListAdd(list, ByteCount(storage_.size()), cur, p.first, ByteCount(p.second.size()), p.second.data());
    }
  }
  const MIDIPacketList* get() const { return reinterpret_cast<const MIDIPacketList*>(storage_.data()); }

 private:
  std::vector<uint8_t> storage_;
};

inline std::string StringProperty(MIDIObjectRef obj, CFStringRef property) {
  CFStringRef value = nullptr;
  if (MIDIObjectGetStringProperty(obj, property, &value) != noErr) return "<none>";
  std::string text = CFStringToUTF8(value);
  CFRelease(value);
  return text;
}

inline MIDIEndpointRef FindDestination(const std::string& displayName) {
  for (ItemCount i = 0; i < MIDIGetNumberOfDestinations(); ++i)
    if (StringProperty(MIDIGetDestination(i), kMIDIPropertyDisplayName) == displayName) return MIDIGetDestination(i);
  return 0;
}

inline MIDIEndpointRef FindSource(const std::string& displayName) {
  for (ItemCount i = 0; i < MIDIGetNumberOfSources(); ++i)
    if (StringProperty(MIDIGetSource(i), kMIDIPropertyDisplayName) == displayName) return MIDIGetSource(i);
  return 0;
}

inline double Rms(const std::vector<float>& samples, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
  return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// The built-in synth opens its font (at the rate it was prepared for) and reads an instrument at
// its first note in the background. Waits for the font, sends a piano note to dest through
// port until it is heard, then lets it die away: from then on a piano note sounds at once.
// False when that took more than seconds.
inline bool LoadTheSynthPiano(MIDIPortRef port, MIDIEndpointRef dest, double seconds = 60) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  auto send = [&](Byte status, Byte velocity) {
    Byte buffer[64];
    auto* list = reinterpret_cast<MIDIPacketList*>(buffer);
    const Byte bytes[3] = {status, 60, velocity};
    MIDIPacketListAdd(list, sizeof buffer, MIDIPacketListInit(list), 0, 3, bytes);
    MIDISend(port, dest, list);
  };
  if (!WaitUntil([] { return BuiltInSynthSampleRate() > 0; }, seconds)) return false;
  const double rate = BuiltInSynthSampleRate();
  constexpr uint32_t kFrames = 256;
  std::vector<float> left(kFrames), right(kFrames);
  send(0x90, 110);
  bool heard = false;
  while (!heard && std::chrono::steady_clock::now() < end) {
    RenderBuiltInSynth(left.data(), right.data(), kFrames, rate);
    heard = Rms(left, 0, kFrames) > 1e-3;
    if (!heard) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  send(0x80, 0);
  for (double rendered = 0; heard && rendered < 6.0; rendered += kFrames / rate)
    RenderBuiltInSynth(left.data(), right.data(), kFrames, rate);
  return heard;
}

}  // namespace midi_test
