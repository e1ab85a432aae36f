#include "music/mix/mix_resample.h"

#include <cstdint>

#include "music/mix/mix_resample_avx2.h"
#include "music/mix/mix_resample_portable.h"
#include "music/mix/voice_filter.h"
#include "music/song.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mgm {
namespace {

inline int16_t HoldIn16Bits(int32_t v) {
  return static_cast<int16_t>(v > INT16_MAX ? INT16_MAX : v < INT16_MIN ? INT16_MIN : v);
}

#if defined(__SSE2__)

inline __m128i Load64(const void* at) { return _mm_loadl_epi64(static_cast<const __m128i*>(at)); }

// Four frames at a time: each frame's four taps and weights side by side,
// two frames to a register; the multiply-adds leave two sums a frame,
// which the even and odd lanes add up.
void CubicFoursSse2(const int16_t* data, uint64_t p, uint64_t delta, uint32_t frames, int16_t* y) {
  const int16_t* weights = InterpolationWeights(kCubicTaps, 0);
  const __m128i half = _mm_set1_epi32(8192);
  for (uint32_t i = 0; i < frames; i += 4) {
    __m128i taps[4], w[4];
    for (int j = 0; j < 4; ++j) {
      taps[j] = Load64(data + static_cast<uint32_t>(p >> 32) - 1);
      w[j] = Load64(weights + 4 * PhaseOf(static_cast<uint32_t>(p)));
      p += delta;
    }
    const __m128 a = _mm_castsi128_ps(
        _mm_madd_epi16(_mm_unpacklo_epi64(taps[0], taps[1]), _mm_unpacklo_epi64(w[0], w[1])));
    const __m128 b = _mm_castsi128_ps(
        _mm_madd_epi16(_mm_unpacklo_epi64(taps[2], taps[3]), _mm_unpacklo_epi64(w[2], w[3])));
    const __m128i even = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128i r = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(even, odd), half), 14);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(y + i), _mm_packs_epi32(r, r));
  }
}

// Four frames at a time: one frame's eight taps and weights to a register;
// the four sums of each are added up across a transpose.
void SincFoursSse2(const int16_t* data, uint64_t p, uint64_t delta, uint32_t frames, int16_t* y) {
  const int16_t* weights = InterpolationWeights(kSincTaps, 0);
  const __m128i half = _mm_set1_epi32(8192);
  for (uint32_t i = 0; i < frames; i += 4) {
    __m128i m[4];
    for (int j = 0; j < 4; ++j) {
      const __m128i taps = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + static_cast<uint32_t>(p >> 32) - 3));
      const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(weights + 8 * PhaseOf(static_cast<uint32_t>(p))));
      m[j] = _mm_madd_epi16(taps, w);
      p += delta;
    }
    const __m128i t0 = _mm_add_epi32(_mm_unpacklo_epi32(m[0], m[1]), _mm_unpackhi_epi32(m[0], m[1]));
    const __m128i t1 = _mm_add_epi32(_mm_unpacklo_epi32(m[2], m[3]), _mm_unpackhi_epi32(m[2], m[3]));
    const __m128i sum = _mm_add_epi32(_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1));
    const __m128i r = _mm_srai_epi32(_mm_add_epi32(sum, half), 14);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(y + i), _mm_packs_epi32(r, r));
  }
}

#endif  // __SSE2__

// InterpolateAt with the taps known to the compiler.
template <uint8_t kTaps>
inline int16_t InterpolateWith(const int16_t* at, uint32_t fraction) {
  if constexpr (kTaps == kNearestTaps) {
    return at[fraction >> 31];
  } else {
    const int16_t* w = InterpolationWeights(kTaps, PhaseOf(fraction));
    const int16_t* first = at - TapsBefore(kTaps);
    int32_t sum = 0;
    for (uint32_t k = 0; k < kTaps; ++k) sum += int32_t{first[k]} * w[k];
    return HoldIn16Bits((sum + 8192) >> 14);
  }
}

template <uint8_t kTaps>
void StepsOf(const int16_t* data, uint64_t p, uint64_t delta, uint32_t frames, int16_t* y) {
  for (uint32_t i = 0; i < frames; ++i, p += delta) {
    y[i] = InterpolateWith<kTaps>(data + static_cast<uint32_t>(p >> 32), static_cast<uint32_t>(p));
  }
}

void RunStepByStep(uint8_t taps, const int16_t* data, uint64_t p, uint64_t delta, uint32_t frames,
                   int16_t* y) {
  (taps == kSincTaps ? StepsOf<kSincTaps> : taps == kCubicTaps ? StepsOf<kCubicTaps> : StepsOf<kNearestTaps>)(
      data, p, delta, frames, y);
}

// Where a voice's taps come from around the sample point `index` it plays.
struct SampleEdges {
  const Sample& sample;
  int64_t loopStart, loopEnd, loopLength;
  bool looping;
  explicit SampleEdges(const Sample& s)
      : sample(s),
        loopStart(s.loopStart),
        loopEnd(int64_t{s.loopStart} + s.loopLength),
        loopLength(s.loopLength),
        looping(s.loopType == 1 || s.loopType == 2) {}

  bool InLoop(int64_t index) const { return looping && index >= loopStart && index < loopEnd; }
  // The first tap read as it is stored, and the one past the last.
  int64_t First(int64_t index) const { return InLoop(index) ? loopStart : 0; }
  int64_t End(int64_t index) const { return index < loopEnd ? loopEnd : sample.length; }

  // The value a voice at `index` hears at tap `j`: past the loop end (and
  // inside the loop, before its start) the loop's other end; beyond the
  // sample (or the end of a sample that stops) silence.
  int16_t TapAt(int64_t index, int64_t j) const {
    if (looping && index < loopEnd && (j >= loopEnd || (index >= loopStart && j < loopStart))) {
      int64_t m = (j - loopStart) % (sample.loopType == 2 ? 2 * loopLength : loopLength);
      if (m < 0) m += sample.loopType == 2 ? 2 * loopLength : loopLength;
      // A ping-pong loop reads on backwards from its end (the end point
      // twice, as the guard value after it holds), and so on.
      return sample.data[m < loopLength ? loopStart + m : loopEnd - 1 - (m - loopLength)];
    }
    if (j < 0 || j >= End(index)) return 0;
    return sample.data[j];
  }
};

// How many frames from position p on (at most `most`) read only stored
// taps, each as it is: none when p's own frame does not.
uint32_t StoredFrames(const SampleEdges& e, uint8_t taps, uint64_t p, uint64_t delta, uint32_t most) {
  const int64_t index = static_cast<int64_t>(p >> 32);
  const int64_t before = TapsBefore(taps), after = TapsAfter(taps);
  if (index - before < e.First(index) || index + after >= e.End(index)) return 0;
  uint64_t frames;
  if (delta < (uint64_t{1} << 63)) {
    // Forward: up to the last point whose taps end before the end, and
    // (with taps before it) short of a loop's start, where they wrap.
    int64_t limit = e.End(index) - after;
    if (before > 0 && e.looping && index < e.loopStart && e.loopStart < limit) limit = e.loopStart;
    frames = ((static_cast<uint64_t>(limit) << 32) - 1 - p) / delta + 1;
  } else {
    // Backward: down to the first point whose taps start at the first.
    const uint64_t lowest = static_cast<uint64_t>(e.First(index) + before) << 32;
    frames = (p - lowest) / (0 - delta) + 1;
  }
  return frames < most ? static_cast<uint32_t>(frames) : most;
}

// One frame whose taps are gathered one by one.
int16_t EdgeValue(const SampleEdges& e, uint8_t taps, uint64_t p) {
  const int64_t index = static_cast<int64_t>(p >> 32);
  const int64_t before = TapsBefore(taps);
  int16_t gathered[kSincTaps];
  for (uint32_t k = 0; k < TapsBefore(taps) + TapsAfter(taps) + 1; ++k) {
    gathered[k] = e.TapAt(index, index - before + k);
  }
  return InterpolateAt(taps, gathered + before, static_cast<uint32_t>(p));
}

}  // namespace

int16_t InterpolateAt(uint8_t taps, const int16_t* at, uint32_t fraction) {
  return taps == kSincTaps    ? InterpolateWith<kSincTaps>(at, fraction)
         : taps == kCubicTaps ? InterpolateWith<kCubicTaps>(at, fraction)
                              : InterpolateWith<kNearestTaps>(at, fraction);
}

void InterpolateRun(uint8_t taps, const int16_t* data, uint64_t p, uint64_t delta, uint32_t frames,
                    int16_t* y, [[maybe_unused]] MixKernels kernels) {
  if (taps == kNearestTaps) {
    // A gather: the same loop for every kernel.
    RunStepByStep(taps, data, p, delta, frames, y);
    return;
  }
  uint32_t done = 0;
#if defined(MG_MIX_AVX2)
  if (kernels == MixKernels::kAvx2) {
    done = frames & ~7u;
    InterpolateEightsAvx2(taps, data, p, delta, done, y);
  }
#endif
#if defined(MG_MIX_PORTABLE)
  if (kernels == MixKernels::kPortable) {
    done = frames & ~3u;
    InterpolateFoursPortable(taps, data, p, delta, done, y);
  }
#endif
#if defined(__SSE2__)
  if (kernels == MixKernels::kSse2 || (kernels == MixKernels::kAvx2 && frames - done >= 4)) {
    const uint32_t fours = (frames - done) & ~3u;
    (taps == kSincTaps ? SincFoursSse2 : CubicFoursSse2)(data, p + delta * done, delta, fours, y + done);
    done += fours;
  }
#endif
  RunStepByStep(taps, data, p + delta * done, delta, frames - done, y + done);
}

void MixResampledStretch(MixStretch& st, const Sample& sample, uint8_t taps, int32_t* out,
                         uint32_t frames, bool cannotWrap, MixKernels kernels, bool reference,
                         VoiceFilter* filter) {
  if (filter == nullptr && st.stepLeft == 0 && st.stepRight == 0 && st.left == 0 && st.right == 0) {
    // Every contribution is 0: only the position moves.
    st.position += st.delta * frames;
    return;
  }
  const SampleEdges edges(sample);
  if (reference) kernels = MixKernels::kScalar;
  // One more value after the chunk: the linear steps read it, at weight 0.
  int16_t y[kResampleChunk + 1];
  while (frames > 0) {
    const uint32_t n = frames < kResampleChunk ? frames : kResampleChunk;
    uint64_t p = st.position;
    for (uint32_t k = 0; k < n;) {
      const uint32_t stored = StoredFrames(edges, taps, p, st.delta, n - k);
      if (stored == 0) {
        y[k++] = EdgeValue(edges, taps, p);
        p += st.delta;
        continue;
      }
      InterpolateRun(taps, sample.data, p, st.delta, stored, y + k, kernels);
      p += st.delta * stored;
      k += stored;
    }
    y[n] = 0;
    MixStretch resampled{y, 0, uint64_t{1} << 32, st.left, st.right, st.stepLeft, st.stepRight};
    if (filter != nullptr) {
      filter->mix(resampled, *filter, out, n);
    } else if (reference) {
      MixStretchStepByStep(resampled, out, n);
    } else {
      MixStretchFast(resampled, out, n, cannotWrap, kernels);
    }
    st.left = resampled.left;
    st.right = resampled.right;
    st.position = p;
    if (out != nullptr) out += 2 * n;
    frames -= n;
  }
}

}  // namespace mgm
