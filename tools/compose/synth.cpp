#include "tools/compose/synth.h"

namespace {

int8_t Clamp8(int value) {
  if (value > 127) return 127;
  if (value < -128) return -128;
  return static_cast<int8_t>(value);
}

// Sine of a phase of 65536 units per cycle, scaled to +-32768, by the
// parabola 4h(1-h) on each half cycle: close enough for a drum.
int ParabolicSine(uint32_t phase) {
  uint32_t half = phase & 0x7FFF;
  int64_t value = 4 * static_cast<int64_t>(half) * (32768 - half) / 32768;
  return (phase & 0x8000) ? static_cast<int>(-value) : static_cast<int>(value);
}

}  // namespace

std::vector<int8_t> SynthesisePulse(int length, int high, int amplitude) {
  // The two levels lie 2 x amplitude apart and average to zero, so a narrow
  // pulse carries no offset that would eat headroom and click at note ends.
  std::vector<int8_t> data(length);
  int upper = 2 * amplitude * (length - high) / length;
  int lower = upper - 2 * amplitude;
  for (int i = 0; i < length; ++i) data[i] = Clamp8(i < high ? upper : lower);
  return data;
}

std::vector<int8_t> SynthesiseSaw(int length, int amplitude) {
  std::vector<int8_t> data(length);
  for (int i = 0; i < length; ++i) {
    // Evenly spaced from -amplitude to +amplitude, both ends included.
    int value = length > 1 ? -amplitude + (2 * amplitude * i) / (length - 1) : 0;
    data[i] = Clamp8(value);
  }
  return data;
}

std::vector<int8_t> SynthesiseTriangle(int length, int amplitude) {
  std::vector<int8_t> data(length);
  for (int i = 0; i < length; ++i) {
    // Starts at 0, peaks at a quarter, troughs at three quarters.
    int quarter = (4 * i) / length;
    int within = 4 * i - quarter * length;  // position in the quarter, 0 ... length-1
    int value = 0;
    switch (quarter) {
      case 0: value = amplitude * within / length; break;
      case 1: value = amplitude - amplitude * within / length; break;
      case 2: value = -amplitude * within / length; break;
      default: value = -amplitude + amplitude * within / length; break;
    }
    data[i] = Clamp8(value);
  }
  return data;
}

std::vector<int8_t> SynthesiseNoise(int length, int amplitude, uint32_t seed, int decay) {
  std::vector<int8_t> data(length);
  uint32_t state = seed != 0 ? seed : 1;
  int64_t level = static_cast<int64_t>(amplitude) << 16;
  for (int i = 0; i < length; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    int raw = static_cast<int>(state >> 24) - 128;  // -128 ... 127
    data[i] = Clamp8(static_cast<int>((raw * level) >> 23));
    if (decay > 0) level -= level / decay;
  }
  return data;
}

std::vector<int8_t> SynthesiseKick(int length, int amplitude, int startPeriod, int endPeriod) {
  std::vector<int8_t> data(length);
  uint32_t phase = 0;
  for (int i = 0; i < length; ++i) {
    // Period in sixteenths of a sample, growing linearly over the sample.
    int64_t period = 16 * static_cast<int64_t>(startPeriod) +
                     16 * static_cast<int64_t>(endPeriod - startPeriod) * i / length;
    if (period < 16) period = 16;
    int64_t level = static_cast<int64_t>(amplitude) * (length - i) / length;
    data[i] = Clamp8(static_cast<int>(ParabolicSine(phase) * level / 32768));
    phase = (phase + static_cast<uint32_t>(65536 * 16 / period)) & 0xFFFF;
  }
  return data;
}
