#include "music/pitch_table.h"

#include <atomic>
#include <cmath>

namespace mgm {
namespace {

constexpr int64_t kTableHalf = 8192;

// 0: not computed yet (every frequency of the range is 5 Hz or more). Any
// thread may fill an entry; all compute the same value.
[[maybe_unused]] std::atomic<uint32_t> gFrequencies[2 * kTableHalf];

uint32_t ComputeLinearFrequency(int64_t e) {
  const double frequency =
      std::nearbyint(8363.0 * std::pow(2.0, static_cast<double>(e) * static_cast<double>(0.0013020834f)));
  if (frequency >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(frequency);
}

}  // namespace

uint32_t LinearFrequency(int64_t e) {
#if defined(_WIN32)
  // The Windows program keeps to its size: a pow per update, as it mixes
  // only the presentation's eight channels.
  return ComputeLinearFrequency(e);
#endif
  if (e < -kTableHalf || e >= kTableHalf) return ComputeLinearFrequency(e);
  std::atomic<uint32_t>& entry = gFrequencies[e + kTableHalf];
  uint32_t frequency = entry.load(std::memory_order_relaxed);
  if (frequency == 0) {
    frequency = ComputeLinearFrequency(e);
    entry.store(frequency, std::memory_order_relaxed);
  }
  return frequency;
}

}  // namespace mgm
