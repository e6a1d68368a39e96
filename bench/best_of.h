// The best of n runs of a procedure, in milliseconds: the figure the drawing benchmarks print
// beside Google Benchmark's own, the least disturbed by a busy machine.
#pragma once

#include <chrono>

inline double BestOf(int n, void (*run)()) {
  double best = 1e9;
  for (int i = 0; i < n; ++i) {
    auto start = std::chrono::steady_clock::now();
    run();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (ms < best) best = ms;
  }
  return best;
}
