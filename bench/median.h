// The median of a benchmark's measured rounds (the upper middle one of an even count; 0 for
// none): the figure its counters report, steadier than a mean on a busy machine.
#pragma once

#include <algorithm>
#include <vector>

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}
