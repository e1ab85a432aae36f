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

#if defined(__SSE2__)
bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15u) == 0; }

// Every frame word three times: the 640 -> 1920 case of a full HD screen.
// The target is written around the caches (non-temporal stores): it is
// far larger than them and only the window system reads it, so each of its
// lines is written once instead of fetched first and written back later.
void TripleRowStreaming(const uint32_t* from, uint32_t* to, int frameWidth) {
  int x = 0;
  for (; x + 4 <= frameWidth; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
    // a b c d -> a a a b | b b c c | c d d d
    __m128i* out = reinterpret_cast<__m128i*>(to + 3 * x);
    _mm_stream_si128(out, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 0, 0)));
    _mm_stream_si128(out + 1, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 1, 1)));
    _mm_stream_si128(out + 2, _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 2)));
  }
  for (; x < frameWidth; ++x) to[3 * x] = to[3 * x + 1] = to[3 * x + 2] = from[x];
}

// A row copied one to one, the same way.
void CopyRowStreaming(const uint32_t* from, uint32_t* to, int width) {
  int x = 0;
  for (; x + 4 <= width; x += 4) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + x),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x)));
  }
  for (; x < width; ++x) to[x] = from[x];
}
#endif

void TripleRow(const uint32_t* from, uint32_t* to, int frameWidth) {
  for (int x = 0; x < frameWidth; ++x) to[3 * x] = to[3 * x + 1] = to[3 * x + 2] = from[x];
}

}  // namespace

void StretchFrame(const StretchPlan& plan, const uint32_t* frame, void* target, int pitch) {
  auto* bytes = static_cast<uint8_t*>(target);
  const size_t rowBytes = static_cast<size_t>(plan.targetWidth) * sizeof(uint32_t);
  const bool same = plan.targetWidth == plan.frameWidth;
  const bool triple = plan.targetWidth == 3 * plan.frameWidth;
  const uint32_t* columns = plan.sourceColumn.data();
#if defined(__SSE2__)
  // Every row starts on 16 bytes when the first does and the pitch keeps it.
  if ((same || triple) && Aligned16(target) && pitch % 16 == 0) {
    for (int y = 0; y < plan.targetHeight; ++y) {
      auto* to = reinterpret_cast<uint32_t*>(bytes + static_cast<size_t>(y) * pitch);
      const uint32_t* from =
          frame + static_cast<size_t>(plan.sourceRow[static_cast<size_t>(y)]) * plan.frameWidth;
      if (same) {
        CopyRowStreaming(from, to, plan.frameWidth);
      } else {
        TripleRowStreaming(from, to, plan.frameWidth);
      }
    }
    _mm_sfence();  // the stores are seen before the window system is told
    return;
  }
#endif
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
