#include "platform/frame_stretch.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

bool PlanStretch(StretchPlan* plan, int frameWidth, int frameHeight, int targetWidth,
                 int targetHeight) {
  if (frameWidth <= 0 || frameHeight <= 0 || targetWidth <= 0 || targetHeight <= 0) return false;
  plan->frameWidth = frameWidth;
  plan->frameHeight = frameHeight;
  plan->targetWidth = targetWidth;
  plan->targetHeight = targetHeight;
  plan->sourceColumn.resize(static_cast<size_t>(targetWidth));
  for (int x = 0; x < targetWidth; ++x) {
    plan->sourceColumn[static_cast<size_t>(x)] =
        static_cast<uint32_t>(static_cast<int64_t>(x) * frameWidth / targetWidth);
  }
  plan->sourceRow.resize(static_cast<size_t>(targetHeight));
  for (int y = 0; y < targetHeight; ++y) {
    plan->sourceRow[static_cast<size_t>(y)] = static_cast<int32_t>(
        frameHeight - 1 - static_cast<int64_t>(y) * frameHeight / targetHeight);
  }
  return true;
}

namespace {

// Every frame word three times: the 640 -> 1920 case of a full HD screen.
void TripleRow(const uint32_t* from, uint32_t* to, int frameWidth) {
  int x = 0;
#if defined(__SSE2__)
  for (; x + 4 <= frameWidth; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
    // a b c d -> a a a b | b b c c | c d d d
    const __m128i first = _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 0, 0));
    const __m128i second = _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 1, 1));
    const __m128i third = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 2));
    __m128i* out = reinterpret_cast<__m128i*>(to + 3 * x);
    _mm_storeu_si128(out, first);
    _mm_storeu_si128(out + 1, second);
    _mm_storeu_si128(out + 2, third);
  }
#endif
  for (; x < frameWidth; ++x) {
    to[3 * x] = to[3 * x + 1] = to[3 * x + 2] = from[x];
  }
}

}  // namespace

void StretchFrame(const StretchPlan& plan, const uint32_t* frame, void* target, int pitch) {
  auto* bytes = static_cast<uint8_t*>(target);
  const size_t rowBytes = static_cast<size_t>(plan.targetWidth) * sizeof(uint32_t);
  const bool same = plan.targetWidth == plan.frameWidth;
  const bool triple = plan.targetWidth == 3 * plan.frameWidth;
  const uint32_t* columns = plan.sourceColumn.data();
  int32_t previous = -1;
  for (int y = 0; y < plan.targetHeight; ++y) {
    auto* to = reinterpret_cast<uint32_t*>(bytes + static_cast<size_t>(y) * pitch);
    const int32_t row = plan.sourceRow[static_cast<size_t>(y)];
    if (row == previous) {
      std::memcpy(to, bytes + static_cast<size_t>(y - 1) * pitch, rowBytes);
      continue;
    }
    previous = row;
    const uint32_t* from = frame + static_cast<size_t>(row) * plan.frameWidth;
    if (same) {
      std::memcpy(to, from, rowBytes);
    } else if (triple) {
      TripleRow(from, to, plan.frameWidth);
    } else {
      for (int x = 0; x < plan.targetWidth; ++x) to[x] = from[columns[x]];
    }
  }
}
