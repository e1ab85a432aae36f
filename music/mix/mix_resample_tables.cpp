// The weight tables of the 4-point cubic and the 8-tap windowed sinc, made
// by the compiler: the same integers in every build, whatever the
// platform's math library.
#include <array>
#include <cstddef>
#include <cstdint>

#include "music/mix/mix_resample.h"

namespace mgm {
namespace {

constexpr uint32_t kPhases = 1025;  // 0, 1/1024, ... 1
constexpr int32_t kUnit = 16384;

// Rounds to the nearest integer, halves away from zero.
constexpr int32_t Round(double v) { return v >= 0 ? static_cast<int32_t>(v + 0.5) : -static_cast<int32_t>(-v + 0.5); }

// Whole weights summing to kUnit: each rounded, what rounding lost or
// gained given to the largest, so a constant sample stays exactly itself.
// The phases past the middle mirror those before it, exactly (no phase
// shift); the middle one, its own mirror, shares the residue between its
// two middle taps (the rounded values come in equal pairs, so it is even).
template <size_t kTaps>
constexpr void StoreRow(const double (&w)[kTaps], uint32_t phase, int16_t* table) {
  int16_t* row = table + kTaps * phase;
  if (phase > 512) {
    const int16_t* mirror = table + kTaps * (1024 - phase);
    for (size_t k = 0; k < kTaps; ++k) row[k] = mirror[kTaps - 1 - k];
    return;
  }
  int32_t sum = 0;
  size_t largest = 0;
  for (size_t k = 0; k < kTaps; ++k) {
    const int32_t r = Round(w[k] * kUnit);
    row[k] = static_cast<int16_t>(r);
    sum += r;
    if (w[k] > w[largest]) largest = k;
  }
  if (phase == 512) {
    row[kTaps / 2 - 1] = static_cast<int16_t>(row[kTaps / 2 - 1] + (kUnit - sum) / 2);
    row[kTaps / 2] = static_cast<int16_t>(row[kTaps / 2] + (kUnit - sum) / 2);
    return;
  }
  row[largest] = static_cast<int16_t>(row[largest] + (kUnit - sum));
}

// 4-point, 3rd-order Lagrange polynomial through the points at -1, 0, 1, 2:
// exact in rationals, t = phase / 1024.
constexpr std::array<int16_t, kPhases * 4> MakeCubic() {
  std::array<int16_t, kPhases * 4> table{};
  for (uint32_t i = 0; i < kPhases; ++i) {
    const double t = i / 1024.0;
    const double w[4] = {-t * (t - 1) * (t - 2) / 6, (t + 1) * (t - 1) * (t - 2) / 2,
                         -(t + 1) * t * (t - 2) / 2, (t + 1) * t * (t - 1) / 6};
    StoreRow(w, i, table.data());
  }
  return table;
}

constexpr double kPi = 3.14159265358979323846;

// sin(pi x): reduced to |r| <= 1/2 about the nearest whole n, then its series.
constexpr double SinPi(double x) {
  const double n = x >= 0 ? static_cast<double>(static_cast<int64_t>(x + 0.5))
                          : -static_cast<double>(static_cast<int64_t>(-x + 0.5));
  const double r = (x - n) * kPi;
  double term = r, sum = r;
  for (int k = 1; k < 14; ++k) {
    term *= -r * r / ((2 * k) * (2 * k + 1));
    sum += term;
  }
  return static_cast<int64_t>(n) % 2 == 0 ? sum : -sum;
}

// Newton's steps from above, down to where they stop falling.
constexpr double Sqrt(double x) {
  if (x <= 0) return 0;
  double g = x > 1 ? x : 1;
  for (int k = 0; k < 200; ++k) {
    const double next = 0.5 * (g + x / g);
    if (!(next < g)) break;
    g = next;
  }
  return g;
}

// The modified Bessel function I0, by its series, up to the terms too
// small to change the sum.
constexpr double BesselI0(double x) {
  double term = 1, sum = 1;
  for (int k = 1; k < 200 && term > sum * 1e-18; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

// Sinc low-pass at 0.45 of the sample rate under a Kaiser window (beta 6)
// over +-4 points: images at least 65 dB down for sounds below 0.3 of it,
// flat within 0.5 dB up to there. Each phase's row sums to one.
constexpr double kCutoff = 0.45, kBeta = 6.0, kHalfWidth = 4.0;

constexpr std::array<int16_t, kPhases * 8> MakeSinc() {
  std::array<int16_t, kPhases * 8> table{};
  const double i0Beta = BesselI0(kBeta);
  for (uint32_t i = 0; i < kPhases; ++i) {
    const double t = i / 1024.0;
    double w[8] = {};
    double sum = 0;
    // The phases past the middle are the mirrors of those before it (the
    // compilers' step limits for constant evaluation allow about half).
    for (int k = 0; i <= 512 && k < 8; ++k) {
      const double x = (k - 3) - t;  // the tap's distance from the position
      const double a = 2 * kCutoff * x;
      const double sinc = a == 0 ? 1 : SinPi(a) / (kPi * a);
      const double u = x / kHalfWidth;
      const double window = u * u >= 1 ? 0 : BesselI0(kBeta * Sqrt(1 - u * u)) / i0Beta;
      w[k] = sinc * window;
      sum += w[k];
    }
    if (i <= 512) {
      for (double& v : w) v /= sum;
    }
    StoreRow(w, i, table.data());
  }
  return table;
}

alignas(32) constexpr std::array<int16_t, kPhases * 4> kCubicWeights = MakeCubic();
alignas(32) constexpr std::array<int16_t, kPhases * 8> kSincWeights = MakeSinc();

}  // namespace

const int16_t* InterpolationWeights(uint8_t taps, uint32_t phase) {
  return taps == kSincTaps ? kSincWeights.data() + 8 * phase : kCubicWeights.data() + 4 * phase;
}

}  // namespace mgm
