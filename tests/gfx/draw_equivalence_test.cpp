// The drawing primitives against their pixel-by-pixel reference: random
// pictures and arguments, rectangles over every edge, odd widths and rows
// that start off the 16-byte grid. Every word must be the same, and nothing
// outside the surface may change.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "gfx/draw.h"
#include "gfx/draw_reference.h"

namespace {

constexpr uint32_t kGuard = 0xDEADBEEFu;
constexpr size_t kGuardWords = 16;

// A picture of random words (a share of them zero) with guard words around
// it; `shift` moves its first word off the 16-byte grid.
struct Picture {
  std::vector<uint32_t> memory;
  Surface surface{};

  Picture(int width, int height, size_t shift, std::mt19937* random, int zeroPercent) {
    memory.assign(static_cast<size_t>(width) * height + 2 * kGuardWords + 4, kGuard);
    surface.pixels = memory.data() + kGuardWords + shift;
    surface.width = width;
    surface.height = height;
    std::uniform_int_distribution<uint32_t> word;
    std::uniform_int_distribution<int> percent(0, 99);
    for (int i = 0; i < width * height; ++i) {
      surface.pixels[i] = percent(*random) < zeroPercent ? 0u : word(*random);
    }
  }
  std::vector<uint32_t> Words() const {
    return std::vector<uint32_t>(surface.pixels, surface.pixels + surface.width * surface.height);
  }
  bool GuardsIntact() const {
    const uint32_t* end = surface.pixels + surface.width * surface.height;
    for (const uint32_t* p = memory.data(); p < surface.pixels; ++p) {
      if (*p != kGuard) return false;
    }
    for (const uint32_t* p = end; p < memory.data() + memory.size(); ++p) {
      if (*p != kGuard) return false;
    }
    return true;
  }
};

// The first differing word, for the failure message.
std::string FirstDifference(const std::vector<uint32_t>& fast,
                            const std::vector<uint32_t>& reference) {
  for (size_t i = 0; i < fast.size(); ++i) {
    if (fast[i] != reference[i]) {
      char text[96];
      std::snprintf(text, sizeof text, "word %zu: 0x%08X, reference 0x%08X", i, fast[i],
                    reference[i]);
      return text;
    }
  }
  return "none";
}

struct Size {
  int width;
  int height;
};
constexpr Size kSizes[] = {{1, 1}, {3, 5}, {7, 7}, {13, 4}, {33, 17}, {64, 40}, {101, 61}};

// Every primitive with four-word runs (eight columns for the blur) and,
// where the processor has them, eight-word runs (sixteen columns; AVX2):
// the same words either way.
class DrawEquivalenceByLanes : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!SetWideDrawing(GetParam())) GTEST_SKIP() << "no eight-word runs here";
  }
  void TearDown() override { SetWideDrawing(false); }
};

INSTANTIATE_TEST_SUITE_P(Lanes, DrawEquivalenceByLanes, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Eight" : "Four");
                         });

TEST_P(DrawEquivalenceByLanes, DrawBallGivesTheReferenceWords) {
  std::mt19937 random(1);
  std::uniform_int_distribution<uint32_t> word;
  int draws = 0;
  for (const Size& size : kSizes) {
    for (size_t shift = 0; shift < 4; ++shift) {
      for (int n = 0; n < 60; ++n) {
        std::uniform_int_distribution<int32_t> place(-25, size.width + 25);
        std::uniform_int_distribution<int32_t> placeY(-25, size.height + 25);
        std::uniform_int_distribution<int32_t> radius(-1, 24);
        const int32_t x = place(random), y = placeY(random), r = radius(random);
        const uint32_t colour = word(random);
        Picture fast(size.width, size.height, shift, &random, 20);
        Picture reference = fast;
        reference.surface.pixels = reference.memory.data() + kGuardWords + shift;
        DrawBall(&fast.surface, x, y, r, colour);
        ReferenceDrawBall(&reference.surface, x, y, r, colour);
        ASSERT_EQ(fast.Words(), reference.Words())
            << size.width << "x" << size.height << " ball at " << x << "," << y << " radius " << r
            << ": " << FirstDifference(fast.Words(), reference.Words());
        ASSERT_TRUE(fast.GuardsIntact());
        ++draws;
      }
    }
  }
  // Large radii: the disc covers the whole picture, or only its rim does.
  const int32_t radii[] = {60, 4095, 4096, 4097, 70000};
  for (int32_t r : radii) {
    for (int32_t x : {20, -r + 30, r - 10}) {
      Picture fast(64, 40, 1, &random, 0);
      Picture reference = fast;
      reference.surface.pixels = reference.memory.data() + kGuardWords + 1;
      DrawBall(&fast.surface, x, 20, r, 0xFF3080FFu);
      ReferenceDrawBall(&reference.surface, x, 20, r, 0xFF3080FFu);
      ASSERT_EQ(fast.Words(), reference.Words()) << "radius " << r << " at x " << x;
      ASSERT_TRUE(fast.GuardsIntact());
    }
  }
  EXPECT_GT(draws, 0);
}

// Balls drawn one after another on the same picture, their radius and
// colour taken from a few (as an effect draws many alike), so that what is
// kept from one ball for the next is used, and dropped when either changes;
// the alpha byte is ignored.
TEST_P(DrawEquivalenceByLanes, RunsOfAlikeBallsGiveTheReferenceWords) {
  std::mt19937 random(8);
  const int32_t radii[] = {2, 3, 24, 3};
  const uint32_t colours[] = {0xFF0000FFu, 0x000000FFu, 0x7F30A0FFu, 0x12345678u};
  for (const Size& size : {Size{64, 40}, Size{101, 61}, Size{13, 4}}) {
    Picture fast(size.width, size.height, 3, &random, 50);
    Picture reference = fast;
    reference.surface.pixels = reference.memory.data() + kGuardWords + 3;
    std::uniform_int_distribution<int32_t> place(-4, size.width + 4);
    std::uniform_int_distribution<int32_t> placeY(-4, size.height + 4);
    std::uniform_int_distribution<int> pick(0, 3);
    std::uniform_int_distribution<int> runLength(1, 12);
    for (int run = 0; run < 40; ++run) {
      const int32_t r = radii[pick(random)];
      const uint32_t colour = colours[pick(random)];
      for (int n = runLength(random); n > 0; --n) {
        const int32_t x = place(random), y = placeY(random);
        DrawBall(&fast.surface, x, y, r, colour);
        ReferenceDrawBall(&reference.surface, x, y, r, colour);
      }
      ASSERT_EQ(fast.Words(), reference.Words())
          << size.width << "x" << size.height << " run " << run << " radius " << r << " colour "
          << colour << ": " << FirstDifference(fast.Words(), reference.Words());
    }
    ASSERT_TRUE(fast.GuardsIntact());
  }
}

TEST_P(DrawEquivalenceByLanes, FillRectBlendGivesTheReferenceWords) {
  std::mt19937 random(2);
  std::uniform_int_distribution<uint32_t> word;
  // Edges of interest: on the picture, past the right edge (runs on into
  // the next row), past the top (stops at the end), unsigned wrap-around.
  const uint32_t extremes[] = {0u, 1u, 2u, 0x7FFFFFFFu, 0xFFFFFFF0u, 0xFFFFFFFFu};
  for (const Size& size : kSizes) {
    for (size_t shift = 0; shift < 4; ++shift) {
      for (int n = 0; n < 80; ++n) {
        std::uniform_int_distribution<uint32_t> along(0, static_cast<uint32_t>(size.width + 8));
        std::uniform_int_distribution<uint32_t> up(0, static_cast<uint32_t>(size.height + 8));
        std::uniform_int_distribution<int> pick(0, 9);
        uint32_t x = along(random), y = up(random), w = along(random), h = up(random);
        if (pick(random) == 0) x = extremes[word(random) % 6];
        if (pick(random) == 0) w = extremes[word(random) % 6];
        if (pick(random) == 0) h = extremes[word(random) % 6] & 0xFFFu;
        const uint32_t start = word(random), end = word(random), border = word(random);
        const int drawBorder = static_cast<int>(word(random) % 3);  // 0, 1 or 2
        Picture fast(size.width, size.height, shift, &random, 10);
        Picture reference = fast;
        reference.surface.pixels = reference.memory.data() + kGuardWords + shift;
        FillRectBlend(&fast.surface, x, y, w, h, start, end, drawBorder, border);
        ReferenceFillRectBlend(&reference.surface, x, y, w, h, start, end, drawBorder, border);
        ASSERT_EQ(fast.Words(), reference.Words())
            << size.width << "x" << size.height << " rect " << x << "," << y << " " << w << "x" << h
            << " border " << drawBorder << ": " << FirstDifference(fast.Words(), reference.Words());
        ASSERT_TRUE(fast.GuardsIntact());
      }
    }
  }
}

TEST_P(DrawEquivalenceByLanes, FadeLayerGivesTheReferenceWords) {
  std::mt19937 random(3);
  const float factors[] = {0.5f,
                           0.9f,
                           0.0f,
                           1.0f,
                           1.7f,
                           -0.5f,
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
  for (const Size& size : kSizes) {
    for (size_t shift = 0; shift < 4; ++shift) {
      for (float factor : factors) {
        for (int zeros : {0, 50, 95}) {
          Picture fast(size.width, size.height, shift, &random, zeros);
          Picture reference = fast;
          reference.surface.pixels = reference.memory.data() + kGuardWords + shift;
          FadeLayer(&fast.surface, factor);
          ReferenceFadeLayer(&reference.surface, factor);
          ASSERT_EQ(fast.Words(), reference.Words())
              << size.width << "x" << size.height << " factor " << factor << ": "
              << FirstDifference(fast.Words(), reference.Words());
          ASSERT_TRUE(fast.GuardsIntact());
        }
      }
    }
  }
}

TEST_P(DrawEquivalenceByLanes, OverlayLayerGivesTheReferenceWords) {
  std::mt19937 random(4);
  for (const Size& size : kSizes) {
    for (size_t shift = 0; shift < 4; ++shift) {
      // The layer larger, equal and smaller than the screen.
      for (int grow : {-1, 0, 1}) {
        Picture layer(size.width, size.height + grow < 1 ? 1 : size.height + grow, shift, &random,
                      60);
        Picture fast(size.width, size.height, (shift + 1) % 4, &random, 0);
        Picture reference = fast;
        reference.surface.pixels = reference.memory.data() + kGuardWords + (shift + 1) % 4;
        OverlayLayer(&fast.surface, &layer.surface);
        ReferenceOverlayLayer(&reference.surface, &layer.surface);
        ASSERT_EQ(fast.Words(), reference.Words())
            << size.width << "x" << size.height << " layer rows " << layer.surface.height;
        ASSERT_TRUE(fast.GuardsIntact());
      }
    }
  }
}

TEST_P(DrawEquivalenceByLanes, OverlayAndFadeLayerIsTheOverlayThenTheFade) {
  std::mt19937 random(7);
  for (const Size& size : kSizes) {
    for (size_t shift = 0; shift < 4; ++shift) {
      for (int grow : {-1, 0, 1}) {
        for (float factor : {0.5f, 0.9f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
          const int layerRows = size.height + grow < 1 ? 1 : size.height + grow;
          Picture fastLayer(size.width, layerRows, shift, &random, 60);
          Picture referenceLayer = fastLayer;
          referenceLayer.surface.pixels = referenceLayer.memory.data() + kGuardWords + shift;
          Picture fast(size.width, size.height, (shift + 1) % 4, &random, 0);
          Picture reference = fast;
          reference.surface.pixels = reference.memory.data() + kGuardWords + (shift + 1) % 4;
          OverlayAndFadeLayer(&fast.surface, &fastLayer.surface, factor);
          ReferenceOverlayLayer(&reference.surface, &referenceLayer.surface);
          ReferenceFadeLayer(&referenceLayer.surface, factor);
          ASSERT_EQ(fast.Words(), reference.Words()) << size.width << "x" << size.height;
          ASSERT_EQ(fastLayer.Words(), referenceLayer.Words()) << size.width << "x" << size.height;
          ASSERT_TRUE(fast.GuardsIntact());
          ASSERT_TRUE(fastLayer.GuardsIntact());
        }
      }
    }
  }
}

TEST_P(DrawEquivalenceByLanes, BoxBlurRectGivesTheReferenceWords) {
  std::mt19937 random(5);
  const Size sizes[] = {{1, 1}, {5, 3}, {9, 30}, {17, 25}, {40, 45}, {64, 48}, {640, 480}};
  for (const Size& size : sizes) {
    const int w = size.width, h = size.height;
    std::vector<Rect> rects = {
        {0, 0, w, h},         {0, 180, 640, 280},   {0, 0, 1, 1},           {w - 1, h - 1, w, h},
        {0, 0, w + 5, h + 5}, {1, 1, w - 1, h - 1}, {w / 3, 0, w / 2, 10},  {0, h - 9, w, h},
        {-3, 2, 4, 6},        {2, -3, 6, 4},        {5, 5, 2, 2},           {3, 3, 3, 9},
        {0, 0, -1, h},        {w, h, w + 4, h + 4}, {-100, -100, -50, -50},
    };
    // The whole frame buffer only with the first few (the reference is slow).
    if (w > 100) rects.resize(4);
    std::uniform_int_distribution<int32_t> along(-3, w + 3), up(-3, h + 3);
    for (int n = 0; w <= 100 && n < 30; ++n) {
      rects.push_back(Rect{along(random), up(random), along(random), up(random)});
    }
    for (const Rect& rect : rects) {
      for (size_t shift : {size_t{0}, size_t{3}}) {
        Picture fast(w, h, shift, &random, 5);
        Picture reference(w, h, shift, &random, 5);
        reference.memory = fast.memory;
        reference.surface.pixels = reference.memory.data() + kGuardWords + shift;
        BoxBlurRect(&fast.surface, &rect);
        ReferenceBoxBlurRect(&reference.surface, &rect);
        ASSERT_EQ(fast.Words(), reference.Words())
            << w << "x" << h << " rect " << rect.x0 << "," << rect.y0 << " .. " << rect.x1 << ","
            << rect.y1 << ": " << FirstDifference(fast.Words(), reference.Words());
        ASSERT_TRUE(fast.GuardsIntact());
      }
    }
  }
}

TEST_P(DrawEquivalenceByLanes, BoxBlurOfSaturatedPicturesKeepsEveryAverage) {
  // The largest sums (21 x 255) and every tap count near the edges.
  std::mt19937 random(6);
  for (uint32_t fill : {0xFFFFFFFFu, 0x00FF00FFu, 0xFFFEFDFCu}) {
    Picture fast(50, 44, 1, &random, 5);
    for (int i = 0; i < 50 * 44; ++i) fast.surface.pixels[i] = fill;
    Picture reference = fast;
    reference.surface.pixels = reference.memory.data() + kGuardWords + 1;
    const Rect rect{0, 0, 50, 44};
    BoxBlurRect(&fast.surface, &rect);
    ReferenceBoxBlurRect(&reference.surface, &rect);
    EXPECT_EQ(fast.Words(), reference.Words()) << std::hex << fill;
  }
}

}  // namespace
