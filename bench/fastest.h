#pragma once

#include <algorithm>
#include <vector>

namespace calvex::bench {

// The fastest of a benchmark's repetitions, reported as the aggregate "min". On a shared machine
// the speed of the processor moves for seconds at a time, and a slow moment only ever adds time:
// the fastest repetition is the one nearest to the cost itself, for every program measured alike.
inline double Fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

}  // namespace calvex::bench
