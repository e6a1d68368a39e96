// How long the real zarin takes from exec to a usable main window, against an anchor: the
// cheapest program doing the same visible work, a few lines of Xlib that map a window of the
// same size and fill it (xlib_window_anchor). The ratio is zarin's time over the anchor's.
//
// Each run starts the anchor and then zarin, one after the other, on an X server of their own
// with the system's plug-ins and the General MIDI sound font as installed, and no JACK server.
// zarin is usable once its event loop serves events: the state dump it writes then marks the
// moment (ZARIN_STATE_DUMP); the anchor writes its file once its window is shown. Measured per
// run: the wall time from fork to that file, and the processor time (user and system) the
// program had used by then (its own, not its helper processes'). The machine may be busy, so
// the figures are medians of the runs and the ratio is the median of each run's pair.
//
// setup 0: a first start (a fresh home: the plug-ins are examined in the background after the
// window is up). setup 1: a second start with the same home (the plug-ins remembered).
#include <benchmark/benchmark.h>
#include "bench/median.h"
#include "bench/program_launch.h"
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench_launch::Clock;
using bench_launch::SecondsSince;
using bench_launch::Spawn;
using bench_launch::Stop;

// User and system processor seconds of the process so far (fields 14 and 15 of its stat).
double ProcessorSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int n = 3; n <= 15 && fields >> field; ++n)
    if (n >= 14) ticks += std::atof(field.c_str());
  return ticks / double(sysconf(_SC_CLK_TCK));
}

struct Start {
  double wall = 0, processor = 0;
};

// Starts the program and waits (up to a minute) for the file that says it is usable; the
// program is left running for the caller to stop. wall 0 when it never said so.
Start StartUntilReady(const std::vector<std::string>& args, const std::vector<std::string>& env,
                      const std::string& ready, const std::string& out, pid_t* pid) {
  std::remove(ready.c_str());
  Start start;
  const Clock::time_point forked = Clock::now();
  *pid = Spawn(args, env, out);
  while (SecondsSince(forked) < 60 && waitpid(*pid, nullptr, WNOHANG) == 0) {
    struct stat info;
    if (stat(ready.c_str(), &info) == 0 && info.st_size > 0) {
      start.wall = SecondsSince(forked);
      start.processor = ProcessorSeconds(*pid);
      break;
    }
    usleep(1000);
  }
  return start;
}

// Waits until the program has used no processor time for a second (its background work
// done), at most two minutes.
void WaitIdle(pid_t pid) {
  double last = -1;
  for (const Clock::time_point begun = Clock::now(); SecondsSince(begun) < 120;) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    double now = ProcessorSeconds(pid);
    if (now - last < 0.02) return;
    last = now;
  }
}

struct Display : bench_launch::Display {
  Display() : bench_launch::Display(121) {}
};

constexpr int kRuns = 7;

void BM_StartToUsableWindow(benchmark::State& state) {
  const bool second = state.range(0) == 1;
  Display display;
  char folder[] = "/tmp/zarin-start-XXXXXX";
  if (display.pid < 0 || mkdtemp(folder) == nullptr) {
    state.SkipWithError("no X server or folder");
    return;
  }
  const std::string base = folder, ready = base + "/ready", out = base + "/out.txt";
  auto environment = [&](const std::string& home) {
    mkdir(home.c_str(), 0755);
    return std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=" + home, "DISPLAY=" + display.name,
                                    "JACK_DEFAULT_SERVER=no-server-" + std::to_string(getpid()),
                                    "JACK_NO_START_SERVER=1", "ZARIN_STATE_DUMP=" + ready,
                                    // Sound goes to the null device as chosen: a device that
                                    // could not open would stop the start at the audio set-up.
                                    "ZARIN_AUDIO_DEVICE=Null Output"};
  };
  const std::string kept = base + "/kept-home";
  if (second) {  // the first start that remembers the plug-ins, left to finish its work
    pid_t pid = -1;
    StartUntilReady({ZARIN_PROGRAM}, environment(kept), ready, out, &pid);
    WaitIdle(pid);
    Stop(pid);
  }
  std::vector<double> walls, processors, anchorWalls, anchorProcessors, ratios;
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      pid_t pid = -1;
      Start anchor = StartUntilReady({XLIB_WINDOW_ANCHOR, ready}, environment(base + "/anchor-home"), ready, out, &pid);
      Stop(pid);
      const std::string home = second ? kept : base + "/home-" + std::to_string(run);
      Start zarin = StartUntilReady({ZARIN_PROGRAM}, environment(home), ready, out, &pid);
      Stop(pid);
      if (zarin.wall == 0 || anchor.wall == 0) {
        state.SkipWithError("a program did not become usable");
        break;
      }
      walls.push_back(zarin.wall), processors.push_back(zarin.processor);
      anchorWalls.push_back(anchor.wall), anchorProcessors.push_back(anchor.processor);
      ratios.push_back(zarin.wall / anchor.wall);
    }
  }
  state.counters["wall_s"] = Median(walls);
  state.counters["cpu_s"] = Median(processors);
  state.counters["anchor_wall_s"] = Median(anchorWalls);
  state.counters["anchor_cpu_s"] = Median(anchorProcessors);
  state.counters["ratio"] = Median(ratios);
  std::system(("rm -rf " + base).c_str());
}
BENCHMARK(BM_StartToUsableWindow)->ArgName("second")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
