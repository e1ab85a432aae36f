#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "effects/effects.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr uint32_t kUntouched = 0x12345678u;

struct ShutterCase {
  int32_t progressIn;
  uint32_t steps;
  int32_t progressOut;
  int32_t innermostBlack;  // last black row of the bottom band; -1: nothing drawn
};

// What row y holds when the bottom band is black up to row b (and the top
// band down to row 479 - b), each with its grey lip inside.
uint32_t ExpectedRow(int32_t y, int32_t b) {
  if (b < 0) return kUntouched;
  if (y <= b || y >= kHeight - 1 - b) return 0x00000000u;
  if (y == b + 1 || y == kHeight - 2 - b) return 0x99999999u;
  if (y == b + 2 || y == kHeight - 3 - b) return 0xCCCCCCCCu;
  return kUntouched;
}

TEST(Shutters, CloseByRowsAndEndAtMinusOne) {
  const ShutterCase cases[] = {
      {0, 2, 2, 2},        // first call of the scene
      {0, 1, 1, 1},        // a single row
      {234, 2, 236, 236},  // rows 239 and 240 stay open
      {236, 2, -1, 237},   // one pass, the lips meet, then closed
      {237, 2, -1, -1},    // already at the limit: nothing drawn
      {400, 2, -1, -1},
  };
  for (const ShutterCase& c : cases) {
    std::vector<uint32_t> pixels(kWidth * kHeight, kUntouched);
    Surface surface{pixels.data(), kWidth, kHeight, 4};
    int32_t progress = c.progressIn;
    DrawShutters(Frame{.target = &surface}, c.steps, &progress);
    EXPECT_EQ(progress, c.progressOut) << "from " << c.progressIn;
    for (int32_t y = 0; y < kHeight; ++y) {
      const uint32_t expected = ExpectedRow(y, c.innermostBlack);
      for (int32_t x = 0; x < kWidth; ++x) {
        if (pixels[y * kWidth + x] != expected) {
          ADD_FAILURE() << "from " << c.progressIn << ": row " << y << " column " << x << " is "
                        << std::hex << pixels[y * kWidth + x] << ", expected " << expected;
          x = kWidth;
          y = kHeight;
        }
      }
    }
  }
}

}  // namespace

namespace {

// The steps as first written: every pass fills rows 0 ... progress + 1 in
// turn with black and the two lip rows after each.
void ReferenceShutters(Surface* s, uint32_t steps, int32_t* progress) {
  auto fill = [s](int32_t row, uint32_t colour) {
    for (int32_t x = 0; x < s->width; ++x) s->pixels[row * s->width + x] = colour;
  };
  const int32_t limit = s->height / 2 - 3;
  if (*progress >= limit) {
    *progress = -1;
    return;
  }
  for (;;) {
    for (int32_t i = 0; i <= *progress + 1; ++i) {
      fill(i, 0x00000000u);
      fill(i + 1, 0x99999999u);
      fill(i + 2, 0xCCCCCCCCu);
      fill(s->height - 1 - i, 0x00000000u);
      fill(s->height - 2 - i, 0x99999999u);
      fill(s->height - 3 - i, 0xCCCCCCCCu);
    }
    *progress += 1;
    if (steps <= 1) return;
    steps -= 1;
    if (*progress >= limit) {
      *progress = -1;
      return;
    }
  }
}

TEST(Shutters, EveryHeightProgressAndStepCountDrawsAsTheRowByRowSteps) {
  for (int32_t height : {5, 6, 7, 8, 9, 21, 480, 481}) {
    for (int32_t progress = -3; progress <= height / 2; ++progress) {
      for (uint32_t steps : {0u, 1u, 2u, 3u, 7u}) {
        std::vector<uint32_t> fast(static_cast<size_t>(3 * height), kUntouched);
        std::vector<uint32_t> reference = fast;
        Surface a{fast.data(), 3, height, 4}, b{reference.data(), 3, height, 4};
        int32_t p = progress, q = progress;
        DrawShutters(Frame{.target = &a}, steps, &p);
        ReferenceShutters(&b, steps, &q);
        ASSERT_EQ(p, q) << "height " << height << " progress " << progress << " steps " << steps;
        ASSERT_EQ(fast, reference)
            << "height " << height << " progress " << progress << " steps " << steps;
      }
    }
  }
}

}  // namespace
