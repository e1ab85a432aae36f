#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/effects.h"
#include "gfx/draw.h"
#include "tests/support/screen_fixture.h"

namespace {

constexpr uint32_t kWhite = 0x00FFFFFFu;
constexpr int32_t kWidth = 640;

struct WaterCase {
  uint32_t t;
  int32_t at;  // row for the sway, column for the ripple
  int32_t expected;
};

TEST(WaterWaves, SwayPerRow) {
  const WaterCase cases[] = {
      {0, 150, -12},   // 15 sin(150 * 2pi/180) = 15 sin(300 deg)
      {0, 195, 7},     // 15 sin(30 deg) = 7.5
      {45, 150, 0},    // 30 rows later: a whole period
      {135, 150, 12},  // 90 rows later: 15 sin(120 deg)
  };
  for (const WaterCase& c : cases) {
    EXPECT_EQ(WaterSway(c.t, c.at), c.expected) << "t " << c.t << " row " << c.at;
  }
}

TEST(WaterWaves, RipplePerColumn) {
  const WaterCase cases[] = {
      {0, 0, 0},   {0, 17, 6},  // just before the crest: 7 * 0.999 truncates to 6
      {0, 52, -6}, {0, 35, 0},  // half a wave
      {0, 87, 6},               // one whole wave of 70 columns later
      {34, 0, 6},  {35, 0, 6},  // t div 2 = 17 for both
      {2, 16, 6},  {70, 0, 0},
  };
  for (const WaterCase& c : cases) {
    EXPECT_EQ(WaterRipple(c.t, c.at), c.expected) << "t " << c.t << " column " << c.at;
  }
}

struct WaterReflection : ScreenFixture {
  // What the water rows must hold: `lit` pixels set to white over black,
  // then the same blue tint.
  std::vector<uint32_t> TintedWater(const std::vector<std::pair<int32_t, int32_t>>& lit) {
    std::vector<uint32_t> water(kWidth * 150, 0);
    for (auto [x, y] : lit) water[y * kWidth + x] = kWhite;
    Surface surface{water.data(), kWidth, 150, 4};
    FillRectBlend(&surface, 0, 0, kWidth, 150, 0x990000FFu, 0x000000FFu, 0, 0);
    return water;
  }
  // The reflection at whole tick t.
  void Reflect(uint32_t t) {
    frame.tickTime = static_cast<float>(t);
    DrawWaterReflection(frame);
  }
  std::vector<uint32_t> Water() const {
    return std::vector<uint32_t>(screen.pixels, screen.pixels + kWidth * 150);
  }
};

TEST_F(WaterReflection, SwayedPixelAndPixelSentToRow150) {
  // Only row 150 is a source when the picture is 151 rows high; its base
  // row is 150 - floor(1) = 149.
  screen.height = 151;
  Pixel(112, 150) = kWhite;
  Pixel(639, 150) = kWhite;
  const int32_t row112 = std::clamp(149 + WaterRipple(0, 112), 0, 150);
  ASSERT_LT(row112, 150);
  ASSERT_GE(WaterRipple(0, 639), 1);  // rippled to row 150 or beyond

  Reflect(0);

  // Column 112 swayed by -12 onto column 100; column 639 sent to row 150
  // ends on the last pixel of row 149.
  EXPECT_EQ(Water(), TintedWater({{100, row112}, {639, 149}}));
  EXPECT_EQ(Pixel(112, 150), kWhite);
  EXPECT_EQ(Pixel(639, 150), kWhite);
  screen.height = 480;
}

TEST_F(WaterReflection, TopRowIsMirroredOntoRowZeroAndBelowIsClamped) {
  for (int32_t x = 0; x < kWidth; ++x) Pixel(x, 479) = kWhite;
  // The top row's base is 150 - floor(1 + 329 * 150/330) = 0, so negative
  // ripples are clamped to row 0.
  std::vector<std::pair<int32_t, int32_t>> lit;
  const int32_t sway = WaterSway(0, 479);
  int32_t clamped = 0;
  for (int32_t x = 0; x < kWidth; ++x) {
    const int32_t wave = WaterRipple(0, x);
    if (wave < 0) ++clamped;
    lit.push_back({std::clamp(x + sway, 0, kWidth - 1), std::max(0, wave)});
  }
  ASSERT_GT(clamped, 0);

  Reflect(0);

  EXPECT_EQ(Water(), TintedWater(lit));
}

TEST_F(WaterReflection, BlackPictureGetsOnlyTheTint) {
  Reflect(321);
  // Blue at weight 0x99/255 on the bottom row, 1/150 of it on row 149.
  EXPECT_EQ(Pixel(0, 0), 0x00000099u);
  EXPECT_EQ(Pixel(639, 0), 0x00000099u);
  EXPECT_EQ(Pixel(320, 149), 0x00000001u);
  EXPECT_EQ(Pixel(320, 150), 0u);
}

TEST_F(WaterReflection, RowsFromThe150thUpNeverChange) {
  for (uint32_t t : {0u, 77u, 1001u}) {
    for (int32_t i = 0; i < kWidth * 480; ++i) screen.pixels[i] = 0xFF000000u | i * 2654435761u;
    const std::vector<uint32_t> before = Snapshot();
    Reflect(t);
    const std::vector<uint32_t> after = Snapshot();
    EXPECT_TRUE(
        std::equal(before.begin() + kWidth * 150, before.end(), after.begin() + kWidth * 150))
        << "t " << t;
  }
}

}  // namespace

namespace {

// The reflection's steps word by word, as first written: every source row
// in order, every column in order, each with its limits.
void ReferenceWaterReflection(Surface* screen, uint32_t t) {
  const int32_t width = screen->width, height = screen->height;
  if (height > 150) {
    const float step = 150.0f / static_cast<float>(height - 150);
    float a = 1.0f;
    for (int32_t y = 150; y < height; ++y) {
      const int32_t base = 150 - static_cast<int32_t>(std::floor(static_cast<double>(a)));
      const int32_t sway = WaterSway(t, y);
      for (int32_t x = 0; x < width; ++x) {
        const int32_t row = std::clamp(base + WaterRipple(t, x), 0, 150);
        const int32_t column = std::clamp(sway + x, 0, width - 1);
        int32_t i = row * width + column;
        if (i >= 150 * width) i = 150 * width - 1;
        screen->pixels[i] = screen->pixels[y * width + x];
      }
      a += step;
    }
  }
  FillRectBlend(screen, 0, 0, static_cast<uint32_t>(width), 150, 0x990000FFu, 0x000000FFu, 0, 0);
}

TEST(WaterReflectionSteps, EveryWordAsTheColumnByColumnSteps) {
  // The frame buffer's size, a narrow and a short picture, one row of
  // source, and a width past the cached ripples.
  struct Size {
    int32_t width, height;
  };
  const Size sizes[] = {{640, 480}, {37, 400}, {640, 151}, {200, 1200}, {2100, 170}, {8, 2300},
                       {15, 300},  {17, 300}};
  const bool wideBefore = WideDrawing();
  uint32_t seed = 12345;
  // Word by word, and eight columns at a time where the processor can.
  for (bool wide : {false, true}) {
    if (!SetWideDrawing(wide)) continue;
    for (const Size& size : sizes) {
      for (uint32_t t : {0u, 1u, 77u, 1000u, 123457u}) {
        std::vector<uint32_t> fast(static_cast<size_t>(size.width) * size.height);
        for (uint32_t& word : fast) word = seed = seed * 1664525u + 1013904223u;
        std::vector<uint32_t> reference = fast;
        Surface fastScreen{fast.data(), size.width, size.height, 4};
        Surface referenceScreen{reference.data(), size.width, size.height, 4};
        DrawWaterReflection(Frame{.target = &fastScreen, .tickTime = static_cast<float>(t)});
        ReferenceWaterReflection(&referenceScreen, t);
        ASSERT_EQ(fast, reference)
            << size.width << "x" << size.height << " t " << t << (wide ? ", eight lanes" : "");
      }
    }
  }
  SetWideDrawing(wideBefore);
}

}  // namespace
