// IT's resonant filter: the cutoff frequency 110 x 2^(0.25 + cutoff x (256
// + modulation) / (24 x 256)) Hz, at most half the rate; the resonance a
// damping of 10^(-resonance x 24 / (128 x 20)); from them, with r = rate /
// (2 pi frequency), d = damping x r + damping - 1 and e = r^2, the
// coefficients a = 1 / (1 + d + e), b = (d + 2e) a, c = -e a.
#include "music/mix/voice_filter.h"

#include <cmath>

namespace mgm {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int64_t kUnity = int64_t{1} << 24;
// The output (and the history) is held within the range of the values it
// filters, so that the mixer's bounds on a voice's contributions hold for a
// filtered voice too; a resonance's peaks beyond it are clipped.
constexpr int64_t kLimit = int64_t{64} * 32768;

inline int32_t AddSaturated(int32_t sum, int64_t value) {
  int64_t t = int64_t{sum} + value;
  if (t > INT32_MAX) t = INT32_MAX;
  if (t < INT32_MIN) t = INT32_MIN;
  return static_cast<int32_t>(t);
}

// P / 128 with negative values rounded like positive ones (as the mixer).
inline int64_t ScaleVolume(int64_t p) { return ((p >> 6) + (p < 0 ? 1 : 0)) >> 1; }

int64_t Fixed(double v) { return static_cast<int64_t>(std::nearbyint(v * static_cast<double>(kUnity))); }

}  // namespace

void SetResonantFilter(VoiceFilter& f, int32_t cutoff, int32_t modulation, int32_t resonance, uint32_t rate) {
  const double exponent = 0.25 + static_cast<double>(cutoff) * (256 + modulation) / (24.0 * 256.0);
  double frequency = 110.0 * std::pow(2.0, exponent);
  if (frequency > rate / 2.0) frequency = rate / 2.0;
  if (frequency < 1) frequency = 1;
  const double r = rate / (2 * kPi * frequency);
  const double damping = std::pow(10.0, -static_cast<double>(resonance) * 24.0 / (128.0 * 20.0));
  const double d = damping * r + damping - 1;
  const double e = r * r;
  const double a = 1 / (1 + d + e);
  f.a = Fixed(a);
  f.b = Fixed((d + 2 * e) * a);
  f.c = Fixed(-e * a);
  f.mix = MixStretchFiltered;
  f.cutoff = cutoff;
  f.modulation = modulation;
  f.resonance = resonance;
}

void ResetFilterHistory(VoiceFilter& f) {
  f.y1 = 0;
  f.y2 = 0;
}

void MixStretchFiltered(MixStretch& st, VoiceFilter& f, int32_t* out, uint32_t frames) {
  uint64_t p = st.position;
  const uint64_t delta = st.delta;
  const int16_t* data = st.data;
  int32_t left = st.left, right = st.right;
  int64_t y1 = f.y1, y2 = f.y2;
  for (uint32_t i = 0; i < frames; ++i) {
    const uint32_t index = static_cast<uint32_t>(p >> 32);
    const int64_t s0 = data[index];
    const int64_t s1 = data[index + 1];
    const int64_t fraction = static_cast<uint32_t>(p) >> 1;
    const int64_t x = 64 * s0 + (((s1 - s0) * fraction) >> 25);
    int64_t y = (f.a * x + f.b * y1 + f.c * y2 + (kUnity >> 1)) >> 24;
    y = y > kLimit ? kLimit : y < -kLimit ? -kLimit : y;
    y2 = y1;
    y1 = y;
    if (out != nullptr) {
      out[0] = AddSaturated(out[0], ScaleVolume(y * left));
      out[1] = AddSaturated(out[1], ScaleVolume(y * right));
      out += 2;
    }
    right += st.stepRight;
    left += st.stepLeft;
    p += delta;
  }
  f.y1 = static_cast<int32_t>(y1);
  f.y2 = static_cast<int32_t>(y2);
  st.left = left;
  st.right = right;
  st.position = p;
}

}  // namespace mgm
