#include "platform/frame_stretch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Each target pixel against the mapping written out: column
// X * w / W, row h - 1 - Y * h / H of the bottom-up frame; the padding of
// every target row (pitch beyond the width) is left alone. Rows that start
// on 16 bytes (a padding of 4 words, like a window surface's) and rows that
// do not (3 words) take different paths.
TEST(FrameStretch, EveryTargetPixelIsItsNearestFramePixel) {
  struct Case {
    int frameWidth, frameHeight, targetWidth, targetHeight, padding;
  };
  const Case cases[] = {
      {640, 480, 1920, 1080, 3},  // columns tripled, rows 9 in 4
      {640, 480, 1920, 1080, 4},
      {640, 480, 640, 480, 3},  // one to one, flipped
      {640, 480, 640, 480, 4},    {640, 480, 1366, 768, 3}, {640, 480, 1280, 1024, 4},
      {640, 480, 320, 200, 3},  // smaller than the frame
      {7, 5, 21, 11, 3},        // tripled with a tail shorter than a vector
      {7, 5, 21, 11, 11},         {5, 3, 13, 1, 3},         {1, 1, 3, 2, 1},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> frame(static_cast<size_t>(c.frameWidth) * c.frameHeight);
    for (size_t i = 0; i < frame.size(); ++i) {
      frame[i] = static_cast<uint32_t>(i * 2654435761u + 7);
    }
    const int padding = c.padding;
    const int pitchWords = c.targetWidth + padding;
    std::vector<uint32_t> target(static_cast<size_t>(pitchWords) * c.targetHeight, 0xABCDEF01u);
    StretchPlan plan{};
    ASSERT_TRUE(PlanStretch(&plan, c.frameWidth, c.frameHeight, c.targetWidth, c.targetHeight));
    StretchFrame(plan, frame.data(), target.data(), pitchWords * 4);
    for (int y = 0; y < c.targetHeight; ++y) {
      const int row =
          c.frameHeight - 1 - static_cast<int>(int64_t{y} * c.frameHeight / c.targetHeight);
      for (int x = 0; x < c.targetWidth; ++x) {
        const int column = static_cast<int>(int64_t{x} * c.frameWidth / c.targetWidth);
        ASSERT_EQ(target[static_cast<size_t>(y) * pitchWords + x],
                  frame[static_cast<size_t>(row) * c.frameWidth + column])
            << c.targetWidth << "x" << c.targetHeight << " at " << x << "," << y;
      }
      for (int p = 0; p < padding; ++p) {
        ASSERT_EQ(target[static_cast<size_t>(y) * pitchWords + c.targetWidth + p], 0xABCDEF01u);
      }
    }
  }
}

TEST(FrameStretch, SizesThatAreNotPositiveHaveNoPlan) {
  StretchPlan plan{};
  EXPECT_FALSE(PlanStretch(&plan, 0, 480, 1920, 1080));
  EXPECT_FALSE(PlanStretch(&plan, 640, 480, 1920, 0));
  EXPECT_FALSE(PlanStretch(&plan, 640, -1, 1920, 1080));
}

}  // namespace
