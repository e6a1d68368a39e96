// Resident memory of the real zarin with an empty song, and what the built-in synth costs the
// start.
//
// BM_EmptyProgramMemory starts zarin as a user does (an X server of its own, a fresh home, no
// document) and, once its memory has stopped growing, reads its resident set (Rss) and its
// proportional share (Pss) from /proc/PID/smaps_rollup. Three setups: as installed (the
// system's plug-ins and the General MIDI sound font), without plug-ins, and without either.
// No JACK server is named, so the figures are the program's own: a JACK client also maps the
// server's port buffers (some 100 MB of the server's memory shown in the client's Rss).
//
// BM_SynthStart is the synth's part of the start: the MIDI layer's start (which starts the
// built-in synth) on the calling thread, and, apart, how long the synth takes to be ready in
// the background. BM_FirstNoteOfAnInstrument: how late the first note of an instrument whose
// samples are not yet in memory sounds (rendered in real time, buffer by buffer).
#include <benchmark/benchmark.h>
#include "bench/program_launch.h"
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/coremidi/builtin_synth.h"
#include "platform/coremidi/core_midi.h"

namespace {

using bench_launch::Clock;
using bench_launch::SecondsSince;
using bench_launch::Spawn;
using bench_launch::Stop;

// A field of /proc/PID/smaps_rollup in kB (0 when the process is gone).
long RollupKb(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  return 0;
}

// Waits until the resident set has stayed within 1 MB for three seconds (at most two minutes).
long SettledRssKb(pid_t pid) {
  long last = -1;
  int steady = 0;
  const Clock::time_point start = Clock::now();
  while (steady < 6 && SecondsSince(start) < 120) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    long rss = RollupKb(pid, "Rss");
    if (rss == 0) return 0;
    steady = last >= 0 && std::labs(rss - last) < 1024 ? steady + 1 : 0;
    last = rss;
  }
  return last;
}

struct Display : bench_launch::Display {
  Display() : bench_launch::Display(91) {}
};

enum Setup { kAsInstalled = 0, kNoPlugins = 1, kNoPluginsNorFont = 2 };

void BM_EmptyProgramMemory(benchmark::State& state) {
  const auto setup = Setup(state.range(0));
  Display display;
  char home[] = "/tmp/zarin-memory-XXXXXX";
  if (display.pid < 0 || mkdtemp(home) == nullptr) {
    state.SkipWithError("no X server or home folder");
    return;
  }
  const std::string empty = std::string(home) + "/no-plugins";
  mkdir(empty.c_str(), 0755);
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", std::string("HOME=") + home, "DISPLAY=" + display.name,
                                  "JACK_DEFAULT_SERVER=no-server-" + std::to_string(getpid()),
                                  // The null device as chosen: a device that could not open
                                  // would stop the start at the audio set-up.
                                  "ZARIN_AUDIO_DEVICE=Null Output"};
  if (setup != kAsInstalled) {
    env.push_back("LV2_PATH=" + empty);
    env.push_back("VST_PATH=");
  }
  if (setup == kNoPluginsNorFont) env.push_back("ZARIN_GM_SOUNDFONT=" + empty + "/none.sf2");
  long rss = 0, pss = 0;
  for (auto _ : state) {
    pid_t program = Spawn({ZARIN_PROGRAM}, env, std::string(home) + "/out.txt");
    rss = SettledRssKb(program);
    pss = RollupKb(program, "Pss");
    Stop(program);
  }
  if (rss == 0) state.SkipWithError("the program ended");
  state.counters["rss_MB"] = double(rss) / 1024;
  state.counters["pss_MB"] = double(pss) / 1024;
  std::system((std::string("rm -rf ") + home).c_str());
}
BENCHMARK(BM_EmptyProgramMemory)->ArgName("setup")->Arg(kAsInstalled)->Arg(kNoPlugins)->Arg(kNoPluginsNorFont)
    ->Iterations(1)->Unit(benchmark::kSecond);

void BM_SynthStart(benchmark::State& state) {
  setenv("ZARIN_MIDI_DRIVERS", "none", 1);
  double ready = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    MIDIClientRef client = 0;
    MIDIClientCreate(CFSTR("Bench"), nullptr, nullptr, &client);
    PrepareBuiltInSynth(48000.0);
    state.PauseTiming();
    while (BuiltInSynthSampleRate() == 0 && SecondsSince(start) < 60) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ready = SecondsSince(start);
    ShutDownMidiServices();
    state.ResumeTiming();
  }
  state.counters["ready_s"] = ready;
}
BENCHMARK(BM_SynthStart)->Iterations(5)->Unit(benchmark::kMillisecond);

double Rms(const std::vector<float>& v) {
  double sum = 0;
  for (float x : v) sum += double(x) * x;
  return v.empty() ? 0 : std::sqrt(sum / double(v.size()));
}

void BM_FirstNoteOfAnInstrument(benchmark::State& state) {
  setenv("ZARIN_MIDI_DRIVERS", "none", 1);
  constexpr uint32_t kFrames = 256;
  constexpr double kRate = 48000.0;
  const int program = int(state.range(0));
  std::vector<float> left(kFrames), right(kFrames);
  double late = 0;
  for (auto _ : state) {
    state.PauseTiming();
    MIDIClientRef client = 0;
    MIDIPortRef out = 0;
    MIDIClientCreate(CFSTR("Bench"), nullptr, nullptr, &client);
    MIDIOutputPortCreate(client, CFSTR("Out"), &out);
    PrepareBuiltInSynth(kRate);
    while (BuiltInSynthSampleRate() != kRate) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Byte buffer[256];
    auto* list = reinterpret_cast<MIDIPacketList*>(buffer);
    MIDIPacket* packet = MIDIPacketListInit(list);
    const Byte change[] = {0xC0, Byte(program)}, note[] = {0x90, 60, 110};
    packet = MIDIPacketListAdd(list, sizeof buffer, packet, 0, sizeof change, change);
    MIDIPacketListAdd(list, sizeof buffer, packet, 0, sizeof note, note);
    state.ResumeTiming();
    const Clock::time_point sent = Clock::now();
    MIDISend(out, MIDIGetDestination(0), list);
    for (double frames = 0; SecondsSince(sent) < 10; frames += kFrames) {
      RenderBuiltInSynth(left.data(), right.data(), kFrames, kRate);
      if (Rms(left) > 1e-3) break;
      std::this_thread::sleep_until(sent + std::chrono::duration<double>((frames + kFrames) / kRate));
    }
    late = SecondsSince(sent);
    state.PauseTiming();
    ShutDownMidiServices();
    state.ResumeTiming();
  }
  state.counters["late_ms"] = late * 1000;
}
BENCHMARK(BM_FirstNoteOfAnInstrument)->ArgName("program")->Arg(0)->Arg(40)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
