// For the cases of an edit made while the song plays: the transport's engine hooks replaced by
// a recorder of what the transport asks of the engine (EngineRequestRecorder), and the clock's
// task installed as playing at a tick on the manual clock beside it (PlayingEngineProbe; it
// never fires unless a case fires it). Everything goes back at the end of the scope.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/timing/time_manager.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/transport/transport_audio_hooks.h"

class EngineRequestRecorder {
 public:
  // The engine reports that it needs preparing (as after an edit stopped it), still after a
  // preparation, and a preparation succeeds, until a case says otherwise (Needs(), Fails(),
  // PreparingServes()).
  EngineRequestRecorder() : saved_(gTransportAudioHooks) {
    Forget();
    Needs() = true;
    Fails() = false;
    PreparingServes() = false;
    gTransportAudioHooks.prepareAudioForPlay = [](uint32_t tick) -> OSErr {
      Prepared().push_back(tick);
      if (Fails()) return -50;
      if (PreparingServes()) Needs() = false;
      return noErr;
    };
    gTransportAudioHooks.startAudioOutputs = []() -> OSErr {
      ++Started();
      return noErr;
    };
    gTransportAudioHooks.needsPreparation = []() { return Needs(); };
  }
  ~EngineRequestRecorder() { gTransportAudioHooks = saved_; }
  EngineRequestRecorder(const EngineRequestRecorder&) = delete;
  EngineRequestRecorder& operator=(const EngineRequestRecorder&) = delete;

  // The ticks the engine was prepared at, and how often its outputs were started.
  static std::vector<uint32_t>& Prepared() {
    static std::vector<uint32_t> ticks;
    return ticks;
  }
  static int32_t& Started() {
    static int32_t count = 0;
    return count;
  }
  // What the engine answers: whether it needs preparing, whether a preparation fails.
  static bool& Needs() {
    static bool needs = true;
    return needs;
  }
  static bool& Fails() {
    static bool fails = false;
    return fails;
  }
  // Whether a preparation that succeeds leaves the engine prepared (no longer needing it).
  static bool& PreparingServes() {
    static bool serves = false;
    return serves;
  }
  static void Forget() {
    Prepared().clear();
    Started() = 0;
  }

 private:
  TransportAudioHooks saved_;
};

class PlayingEngineProbe : public EngineRequestRecorder {
 public:
  explicit PlayingEngineProbe(uint32_t clockTick) {
    UseManualTimeManagerClock(true);
    installed_ = InstallClockTimer(ClockTimerPlayProc, clockTick) == noErr && IsClockTaskPlaying();
  }
  ~PlayingEngineProbe() {
    RemoveClockTimer();
    UseManualTimeManagerClock(false);
  }

  bool Playing() const { return installed_; }

 private:
  bool installed_ = false;
};
