// For the cases of an edit made while the song plays: the clock's task installed as playing at a
// tick on the manual clock (it never fires unless a case fires it), and the transport's engine
// hooks replaced by a recorder of what the transport asks of the engine. Everything goes back at
// the end of the scope.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/timing/time_manager.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/transport/transport_audio_hooks.h"

class PlayingEngineProbe {
 public:
  // The engine reports that it needs preparing (as after an edit stopped it).
  explicit PlayingEngineProbe(uint32_t clockTick) : saved_(gTransportAudioHooks) {
    Forget();
    gTransportAudioHooks.prepareAudioForPlay = [](uint32_t tick) -> OSErr {
      Prepared().push_back(tick);
      return noErr;
    };
    gTransportAudioHooks.startAudioOutputs = []() -> OSErr {
      ++Started();
      return noErr;
    };
    gTransportAudioHooks.needsPreparation = []() { return true; };
    UseManualTimeManagerClock(true);
    installed_ = InstallClockTimer(ClockTimerPlayProc, clockTick) == noErr && IsClockTaskPlaying();
  }
  ~PlayingEngineProbe() {
    RemoveClockTimer();
    UseManualTimeManagerClock(false);
    gTransportAudioHooks = saved_;
  }
  PlayingEngineProbe(const PlayingEngineProbe&) = delete;
  PlayingEngineProbe& operator=(const PlayingEngineProbe&) = delete;

  bool Playing() const { return installed_; }
  // The ticks the engine was prepared at, and how often its outputs were started.
  static std::vector<uint32_t>& Prepared() {
    static std::vector<uint32_t> ticks;
    return ticks;
  }
  static int32_t& Started() {
    static int32_t count = 0;
    return count;
  }
  static void Forget() {
    Prepared().clear();
    Started() = 0;
  }

 private:
  TransportAudioHooks saved_;
  bool installed_ = false;
};
