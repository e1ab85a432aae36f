#include "music/mix/mix_stretch_portable.h"

#if defined(MG_MIX_PORTABLE)
#include <cstring>

namespace mgm {
namespace {

using I32x4 = int32_t __attribute__((vector_size(16)));
using U32x4 = uint32_t __attribute__((vector_size(16)));
using I16x4 = int16_t __attribute__((vector_size(8)));
using I16x8 = int16_t __attribute__((vector_size(16)));

inline I32x4 Load(const int32_t* at) {
  I32x4 x;
  std::memcpy(&x, at, sizeof x);
  return x;
}
inline void Store(int32_t* at, I32x4 x) { std::memcpy(at, &x, sizeof x); }

// s0 and s1 of a frame as one 32-bit word, s0 in its low half.
inline int32_t PairAt(const int16_t* data, uint64_t position) {
  const uint32_t index = static_cast<uint32_t>(position >> 32);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(data[index + 1])) << 16) |
                              static_cast<uint16_t>(data[index]));
#else
  int32_t pair;
  std::memcpy(&pair, data + index, sizeof pair);
  return pair;
#endif
}

// s = 64 s0 + (((s1 - s0) x f) >> 25), f the fraction >> 1, without the
// 48-bit product: with f = fh 2^16 + fm 2 + fl (fh, fm < 2^15, fl 0 or 1),
// d f = d fh 2^16 + 2 d fm + d fl, and
// (d f) >> 25 = (d fh + ((d fm + ((d fl) >> 1)) >> 15)) >> 9: each inner
// shift the floor of its part (the bits it drops lie below the next one's),
// every sum below 2^31 in magnitude (|d| < 2^16). Two 32-bit products.
inline I32x4 Interpolate(I32x4 pairs, U32x4 fractions) {
  const I32x4 s0 = (pairs << 16) >> 16;
  const I32x4 d = (pairs >> 16) - s0;
  const I32x4 f = reinterpret_cast<I32x4>(fractions >> 1);
  const I32x4 fh = f >> 16, fm = (f >> 1) & 0x7FFF;
  const I32x4 odd = -(f & 1);  // all ones where fl is 1
  const I32x4 low = (d * fm + ((d & odd) >> 1)) >> 15;
  return (s0 << 6) + ((d * fh + low) >> 9);
}

// ScaleVolume(s x v) with |v| <= 16384: s = sh 2^15 + sl (0 <= sl < 2^15),
// P = sh v 2^15 + sl v, so ((P >> 6) + (P < 0)) >> 1 =
// sh v 2^8 + (((sl v) >> 6) + (P < 0)) >> 1. Where P is 0 but the signs of
// s and v differ, sl v is 0 and the 1 is shifted out again.
inline I32x4 ScaleVolumes(I32x4 s, I32x4 v) {
  const I32x4 negative = reinterpret_cast<I32x4>(reinterpret_cast<U32x4>(s ^ v) >> 31);
  const I32x4 high = ((s >> 15) * v) << 8;
  const I32x4 low = (((s & 0x7FFF) * v) >> 6) + negative;
  return high + (low >> 1);
}

// out + b, held at the 32-bit limits (wrapping arithmetic in unsigned lanes).
template <bool kPlain>
inline void Add(int32_t* at, I32x4 b) {
  const I32x4 a = Load(at);
  const I32x4 sum = reinterpret_cast<I32x4>(reinterpret_cast<U32x4>(a) + reinterpret_cast<U32x4>(b));
  if constexpr (kPlain) {
    Store(at, sum);
  } else {
    const I32x4 wrapped = ((sum ^ a) & (sum ^ b)) >> 31;
    const I32x4 limit = (a >> 31) ^ INT32_MAX;
    Store(at, (sum & ~wrapped) | (limit & wrapped));
  }
}

// kWhole: steady volumes, both multiples of 128 (k x 128): then
// ScaleVolume(s x 128 k) = s k exactly, one product.
template <bool kRamp, bool kWhole, bool kPlain>
void MixFours(MixStretch& st, int32_t* out, uint32_t frames) {
  uint64_t p = st.position;
  const uint64_t delta = st.delta;
  const int16_t* data = st.data;
  // The fractions are the positions' low words: they move by the delta's
  // low word, carries dropped, as the 64-bit sums do.
  const uint32_t d = static_cast<uint32_t>(delta);
  const uint32_t p0 = static_cast<uint32_t>(p);
  U32x4 fractions = {p0, p0 + d, p0 + 2 * d, p0 + 3 * d};
  const uint32_t fractionStep = 4 * d;
  // Volumes of frames 0, 1 and 2, 3, left and right side by side as the
  // mix holds them.
  const int32_t l = st.left, r = st.right;
  const int32_t sl = kRamp ? st.stepLeft : 0, sr = kRamp ? st.stepRight : 0;
  I32x4 volumesLow = {l, r, l + sl, r + sr};
  I32x4 volumesHigh = {l + 2 * sl, r + 2 * sr, l + 3 * sl, r + 3 * sr};
  const I32x4 volumeStep = {4 * sl, 4 * sr, 4 * sl, 4 * sr};
  const I32x4 wholes = {l / 128, r / 128, l / 128, r / 128};
  for (uint32_t i = 0; i < frames; i += 4) {
    const uint64_t p1 = p + delta, p2 = p1 + delta, p3 = p2 + delta;
    const I32x4 pairs = {PairAt(data, p), PairAt(data, p1), PairAt(data, p2), PairAt(data, p3)};
    p = p3 + delta;
    const I32x4 s = Interpolate(pairs, fractions);
    fractions += fractionStep;
    const I32x4 sLow = __builtin_shufflevector(s, s, 0, 0, 1, 1);
    const I32x4 sHigh = __builtin_shufflevector(s, s, 2, 2, 3, 3);
    int32_t* o = out + 2 * i;
    if constexpr (kWhole) {
      Add<kPlain>(o, sLow * wholes);
      Add<kPlain>(o + 4, sHigh * wholes);
    } else {
      Add<kPlain>(o, ScaleVolumes(sLow, volumesLow));
      Add<kPlain>(o + 4, ScaleVolumes(sHigh, volumesHigh));
      if constexpr (kRamp) {
        volumesLow += volumeStep;
        volumesHigh += volumeStep;
      }
    }
  }
  st.position = p;
  if constexpr (kRamp) {
    st.left = static_cast<int32_t>(st.left + int64_t{frames} * st.stepLeft);
    st.right = static_cast<int32_t>(st.right + int64_t{frames} * st.stepRight);
  }
}

using MixFoursKernel = void (*)(MixStretch&, int32_t*, uint32_t);

}  // namespace

void MixFoursPortable(MixStretch& st, int32_t* out, uint32_t frames, bool ramp, bool plain) {
  if (!ramp && st.left % 128 == 0 && st.right % 128 == 0) {
    (plain ? MixFours<false, true, true> : MixFours<false, true, false>)(st, out, frames);
    return;
  }
  static constexpr MixFoursKernel kKernels[4] = {MixFours<false, false, false>, MixFours<false, false, true>,
                                                 MixFours<true, false, false>, MixFours<true, false, true>};
  kKernels[(ramp ? 2 : 0) + (plain ? 1 : 0)](st, out, frames);
}

uint32_t MagnitudeBoundPortable(const int32_t* mix, uint32_t count) {
  U32x4 any = {0, 0, 0, 0};
  for (uint32_t i = 0; i < count; i += 4) {
    const I32x4 x = Load(mix + i);
    const I32x4 sign = x >> 31;
    any |= reinterpret_cast<U32x4>(x ^ sign) - reinterpret_cast<U32x4>(sign);  // |INT32_MIN| = 2^31
  }
  return any[0] | any[1] | any[2] | any[3];
}

namespace {

// The converted values of four mix values, their magnitudes added to
// `sums`. kUnity: volume 32768, where (q x volume) >> 15 is q (no 32-bit
// product then: SSE2 has none); kLevels: the sums wanted.
template <bool kUnity, bool kLevels>
inline I32x4 ConvertedOf(I32x4 s, uint32_t volume, U32x4& sums) {
  const I32x4 sign = s >> 31;
  const U32x4 m = reinterpret_cast<U32x4>(s ^ sign) - reinterpret_cast<U32x4>(sign);
  // The rounded quotient m / 16320 is y / 255 with y = (m + 8160) >> 6
  // (16320 = 64 x 255, y < 2^26); with y = 256 a + b, y / 255 = a + z / 255
  // for z = a + b, and z / 255 = (z + 1 + (z >> 8)) >> 8 for z < 65535,
  // which holds below the clip (y < 32768 x 255, z < 32896). At or past it
  // a >= 32640 and z >= 32640, so q >= 32768 (the expression only grows
  // with z), which clips to 32767.
  const I32x4 y = reinterpret_cast<I32x4>((m + 8160) >> 6);
  const I32x4 a = y >> 8;
  const I32x4 z = a + (y & 0xFF);
  I32x4 q = a + ((z + 1 + (z >> 8)) >> 8);
  q = q < 32767 ? q : 32767;
  if constexpr (!kUnity) {
    q = reinterpret_cast<I32x4>((reinterpret_cast<U32x4>(q) * volume) >> 15);
    q = q < 32767 ? q : 32767;
  }
  if constexpr (kLevels) sums += reinterpret_cast<U32x4>(q);
  return (q ^ sign) - sign;
}

// Eight values at a time, their 16-bit halves taken by one shuffle, and a
// last four.
template <bool kUnity, bool kLevels>
ConvertedLevels ConvertFours(const int32_t* mix, int16_t* out, uint32_t count, uint32_t volume) {
  U32x4 sums = {0, 0, 0, 0};
  uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const I16x8 low = reinterpret_cast<I16x8>(ConvertedOf<kUnity, kLevels>(Load(mix + i), volume, sums));
    const I16x8 high = reinterpret_cast<I16x8>(ConvertedOf<kUnity, kLevels>(Load(mix + i + 4), volume, sums));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    const I16x8 both = __builtin_shufflevector(low, high, 1, 3, 5, 7, 9, 11, 13, 15);
#else
    const I16x8 both = __builtin_shufflevector(low, high, 0, 2, 4, 6, 8, 10, 12, 14);
#endif
    std::memcpy(out + i, &both, sizeof both);
  }
  if (i < count) {
    const I16x4 narrow = __builtin_convertvector(ConvertedOf<kUnity, kLevels>(Load(mix + i), volume, sums), I16x4);
    std::memcpy(out + i, &narrow, sizeof narrow);
  }
  return {sums[0] + sums[2], sums[1] + sums[3]};
}

}  // namespace

ConvertedLevels ConvertFoursPortable(const int32_t* mix, int16_t* out, uint32_t count,
                                     uint32_t volume, bool levels) {
  if (!levels) {
    return volume == 32768 ? ConvertFours<true, false>(mix, out, count, volume)
                           : ConvertFours<false, false>(mix, out, count, volume);
  }
  return volume == 32768 ? ConvertFours<true, true>(mix, out, count, volume)
                         : ConvertFours<false, true>(mix, out, count, volume);
}

}  // namespace mgm

#endif  // MG_MIX_PORTABLE
