// A performer's own timing, as the acceptance cases play it (taps, keys on a keyboard): each
// step at its own moment on the clock, counted from the first step, so that a late wake-up on
// a loaded machine moves that one step and not the ones after it.
#pragma once

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace acceptance {

// Makes step(i) for each interval: the first now, each next one the given seconds after the
// one before it (intervals[0] is not used). A loaded machine may wake the test late, so the
// moments each step was made (seconds from the first) are handed back: they are what the
// program had to measure.
inline std::vector<double> TapAt(const std::vector<double>& intervals, const std::function<void(size_t)>& step) {
  const auto first = std::chrono::steady_clock::now();
  auto at = first;
  std::vector<double> made;
  for (size_t i = 0; i < intervals.size(); ++i) {
    if (i > 0) at += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(intervals[i]));
    std::this_thread::sleep_until(at);
    made.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count());
    step(i);
  }
  return made;
}

// Plays `keys` on a keyboard one after another, `step` seconds apart, each held for `held`
// seconds: press(key, true) strikes it, press(key, false) lets it go. The moment each key was
// struck (seconds from the first), as TapAt gives them.
inline std::vector<double> PlayKeysAt(const std::vector<int>& keys, double step, double held,
                                      const std::function<void(int, bool)>& press) {
  std::vector<double> intervals;
  for (size_t k = 0; k < keys.size(); ++k) {
    intervals.push_back(k == 0 ? 0.0 : step - held);
    intervals.push_back(held);
  }
  const std::vector<double> made = TapAt(intervals, [&](size_t i) { press(keys[i / 2], i % 2 == 0); });
  std::vector<double> struck;
  for (size_t i = 0; i < made.size(); i += 2) struck.push_back(made[i]);
  return struck;
}

}  // namespace acceptance
