#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gfx/draw.h"
#include "platform/headless/headless.h"
#include "tests/support/screen_fixture.h"

namespace {

constexpr uint32_t kGuard = 0xDEADBEEFu;
constexpr int kGuardWords = 64;

// A surface with sentinel words before and after its pixels, so a write
// outside it shows up.
struct GuardedSurface {
  std::vector<uint32_t> memory;
  Surface surface{};

  GuardedSurface(int width, int height, uint32_t fill) {
    memory.assign(static_cast<size_t>(width) * height + 2 * kGuardWords, kGuard);
    surface.pixels = memory.data() + kGuardWords;
    surface.width = width;
    surface.height = height;
    for (int i = 0; i < width * height; ++i) surface.pixels[i] = fill;
  }
  uint32_t& At(int x, int y) { return surface.pixels[y * surface.width + x]; }
  bool GuardsIntact() const {
    for (int i = 0; i < kGuardWords; ++i) {
      if (memory[i] != kGuard || memory[memory.size() - 1 - i] != kGuard) return false;
    }
    return true;
  }
};

// ---- DrawBall ---------------------------------------------------------------

struct BallValue {
  int32_t radius;
  int dx;  // offset of the checked pixel from the centre
  int dy;
  uint32_t expected;
};

TEST(DrawBall, BlueBallOverBlackGivesTheShadedValues) {
  const BallValue cases[] = {
      {10, 0, 0, 0x00CECECEu},   // w = 0.9: every channel saturated, weighted by w^2
      {10, 1, 0, 0x00BBBBBBu},   // one pixel to the side
      {10, 0, -1, 0x00BBBBBBu},  // one pixel below
      {10, 9, 0, 0x00000002u},   // near the rim only blue survives
      {10, -9, 0, 0x00000002u},
      {3, 0, 0, 0x005E5E71u},
      {2, 0, 0, 0x0027273Fu},
  };
  for (const BallValue& c : cases) {
    GuardedSurface s(40, 40, 0);
    DrawBall(&s.surface, 20, 20, c.radius, 0xFF0000FFu);
    EXPECT_EQ(s.At(20 + c.dx, 20 + c.dy), c.expected)
        << "radius " << c.radius << " offset " << c.dx << "," << c.dy;
  }
}

TEST(DrawBall, RadiusOneKeepsTheColourAndClearsOnlyAlpha) {
  GuardedSurface s(5, 5, 0xFF123456u);
  DrawBall(&s.surface, 2, 2, 1, 0xFFFFFFFFu);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(s.At(x, y), (x == 2 && y == 2) ? 0x00123456u : 0xFF123456u) << x << "," << y;
    }
  }
}

TEST(DrawBall, CoversExactlyTheOpenDisc) {
  // Only points with dx^2 + dy^2 < r^2 are written (their alpha is cleared).
  struct Point {
    int dx, dy;
    bool written;
  };
  const Point points[] = {
      {0, 0, true},   {4, 2, true},   {-4, -2, true}, {-4, 2, true},  {0, -4, true},
      {4, 3, false},  {-4, -3, false}, {-5, 0, false}, {0, -5, false}, {5, 0, false},
      {0, 5, false},  {-3, 4, false},
  };
  GuardedSurface s(21, 21, 0xFF000000u);
  DrawBall(&s.surface, 10, 10, 5, 0xFF00FF00u);
  for (const Point& p : points) {
    uint32_t word = s.At(10 + p.dx, 10 + p.dy);
    EXPECT_EQ(word >> 24, p.written ? 0u : 0xFFu) << p.dx << "," << p.dy;
  }
}

TEST(DrawBall, NonPositiveRadiusDrawsNothing) {
  for (int32_t r : {0, -1, -100}) {
    GuardedSurface s(8, 8, 0xFF010203u);
    DrawBall(&s.surface, 4, 4, r, 0xFFFFFFFFu);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(s.surface.pixels[i], 0xFF010203u) << r;
  }
}

struct ClipCase {
  const char* edge;
  int32_t x;
  int32_t y;
};

TEST(DrawBall, PartlyOutsideDrawsOnlyTheVisiblePart) {
  // The small surface must show exactly the window of the same ball drawn
  // in full on a larger surface.
  constexpr int kW = 16, kH = 12, kPad = 24;
  const ClipCase cases[] = {
      {"left", -4, 6},         {"right", kW + 3, 6},       {"bottom", 8, -5},
      {"top", 8, kH + 4},      {"bottom-left", -2, -3},    {"top-right", kW + 1, kH + 2},
      {"just left", -9, 6},    {"covers all", 8, 6},
  };
  const int32_t radius = 10;
  for (const ClipCase& c : cases) {
    GuardedSurface small(kW, kH, 0xFF406080u);
    GuardedSurface full(kW + 2 * kPad, kH + 2 * kPad, 0xFF406080u);
    DrawBall(&small.surface, c.x, c.y, radius, 0xFFFF8000u);
    DrawBall(&full.surface, c.x + kPad, c.y + kPad, radius, 0xFFFF8000u);
    EXPECT_TRUE(small.GuardsIntact()) << c.edge;
    int changed = 0;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        EXPECT_EQ(small.At(x, y), full.At(x + kPad, y + kPad)) << c.edge << " " << x << "," << y;
        changed += small.At(x, y) != 0xFF406080u;
      }
    }
    EXPECT_GT(changed, 0) << c.edge;
  }
}

TEST(DrawBall, CentreFarOutsideTouchesNothing) {
  const ClipCase cases[] = {
      {"far left", -1000, 5},          {"far right", 1000, 5},
      {"far below", 5, -1000},         {"far above", 5, 1000},
      {"one radius left", -10, 5},     {"one radius above", 5, 12 + 10},
      {"extreme", INT32_MIN, INT32_MAX}, {"extreme 2", INT32_MAX, INT32_MIN},
  };
  for (const ClipCase& c : cases) {
    GuardedSurface s(16, 12, 0xFF406080u);
    DrawBall(&s.surface, c.x, c.y, 10, 0xFFFFFFFFu);
    EXPECT_TRUE(s.GuardsIntact()) << c.edge;
    for (int i = 0; i < 16 * 12; ++i) {
      ASSERT_EQ(s.surface.pixels[i], 0xFF406080u) << c.edge << " index " << i;
    }
  }
}

// ---- FillRectBlend ------------------------------------------------------------

TEST(FillRectBlend, BorderIsSetExactlyAndInteriorBlended) {
  GuardedSurface s(8, 7, 0xFF0000FFu);
  // Half-transparent red (alpha 128) over blue; border with its own alpha.
  FillRectBlend(&s.surface, 1, 1, 5, 4, 0x80FF0000u, 0x80FF0000u, 1, 0x12345678u);
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 8; ++x) {
      bool inside = x >= 1 && x <= 5 && y >= 1 && y <= 4;
      bool ring = inside && (x == 1 || x == 5 || y == 1 || y == 4);
      uint32_t expected = !inside ? 0xFF0000FFu : ring ? 0x12345678u : 0x0080007Fu;
      EXPECT_EQ(s.At(x, y), expected) << x << "," << y;
    }
  }
  EXPECT_TRUE(s.GuardsIntact());
}

TEST(FillRectBlend, GradientRunsFromStartTowardsEnd) {
  struct GradientCase {
    const char* name;
    uint32_t start;
    uint32_t end;
    uint32_t background;
    uint32_t rows[4];  // expected words, row y first
  };
  const GradientCase cases[] = {
      // Opaque black to opaque red over four rows: 0, 63.75, 127.5, 191.25.
      {"opaque red ramp", 0xFF000000u, 0xFFFF0000u, 0xFF00FF00u,
       {0x00000000u, 0x003F0000u, 0x007F0000u, 0x00BF0000u}},
      // Both alphas 0: the colour stays, only the alpha byte is cleared.
      {"transparent", 0x00FF00FFu, 0x0000FF00u, 0xFF123456u,
       {0x00123456u, 0x00123456u, 0x00123456u, 0x00123456u}},
      // Alpha 0 to 255 of white over black: 255 * t, rounded.
      {"alpha ramp", 0x00FFFFFFu, 0xFFFFFFFFu, 0xFF000000u,
       {0x00000000u, 0x00404040u, 0x00808080u, 0x00BFBFBFu}},
  };
  for (const GradientCase& c : cases) {
    GuardedSurface s(3, 6, c.background);
    FillRectBlend(&s.surface, 0, 1, 3, 4, c.start, c.end, 0, 0);
    for (int k = 0; k < 4; ++k) {
      for (int x = 0; x < 3; ++x) EXPECT_EQ(s.At(x, 1 + k), c.rows[k]) << c.name << " row " << k;
    }
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(s.At(x, 0), c.background) << c.name;
      EXPECT_EQ(s.At(x, 5), c.background) << c.name;
    }
  }
}

TEST(FillRectBlend, WrapsToTheNextRowAndStopsAtTheBufferEnd) {
  struct WrapCase {
    const char* name;
    uint32_t x, y, w, h;
    std::vector<int> painted;  // linear indexes, everything else untouched
  };
  // Surface 8 x 4: indexes 0 ... 31.
  const WrapCase cases[] = {
      {"past the right edge", 6, 1, 4, 1, {14, 15, 16, 17}},
      {"past the top", 2, 2, 2, 10, {18, 19, 26, 27}},
      {"last row past the right edge", 6, 3, 4, 1, {30, 31}},
      {"starts past the end", 0, 4, 8, 3, {}},
      {"column far right", 100, 0, 2, 1, {}},  // index 100 is beyond 31
      {"empty", 2, 2, 0, 3, {}},
  };
  for (const WrapCase& c : cases) {
    GuardedSurface s(8, 4, 0xFF0000FFu);
    FillRectBlend(&s.surface, c.x, c.y, c.w, c.h, 0xFFFF0000u, 0xFFFF0000u, 0, 0);
    EXPECT_TRUE(s.GuardsIntact()) << c.name;
    for (int i = 0; i < 32; ++i) {
      bool painted = false;
      for (int p : c.painted) painted |= p == i;
      EXPECT_EQ(s.surface.pixels[i], painted ? 0x00FF0000u : 0xFF0000FFu) << c.name << " index " << i;
    }
  }
}

// ---- BoxBlurRect ----------------------------------------------------------------

using BoxBlurOnScreen = ScreenFixture;
using OverlayOnScreen = ScreenFixture;

TEST_F(BoxBlurOnScreen, UniformAreaKeepsItsColourUpToEveryEdge) {
  // Near the edges fewer taps are used and the sums are divided by their
  // number, so nothing darkens; every blurred pixel becomes opaque.
  const Rect rects[] = {
      {0, 0, 640, 15},     // bottom rows: 11 ... 20 vertical taps
      {0, 465, 640, 480},  // top rows
      {0, 180, 640, 280},  // the middle band
      {600, 470, 700, 500},  // clipped to the surface's top-right corner
  };
  for (const Rect& r : rects) {
    FillScreen(0x00102030u);
    BoxBlurRect(&screen, &r);
    int x1 = r.x1 < 640 ? r.x1 : 640, y1 = r.y1 < 480 ? r.y1 : 480;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        bool inside = x >= r.x0 && x < x1 && y >= r.y0 && y < y1;
        ASSERT_EQ(Pixel(x, y), inside ? 0xFF102030u : 0x00102030u)
            << "rect " << r.y0 << ".." << r.y1 << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(BoxBlurOnScreen, AveragesTheTapsAndSpillsAcrossRowEnds) {
  struct SpillCase {
    const char* name;
    Rect rect;       // one pixel
    int litRow;      // ten pixels of this row are lit
    int litColumn;   // first of them
    uint32_t lit;
    uint32_t expected;
  };
  // The vertical pass sees only black above and below; the horizontal one
  // takes ten lit words out of 21 from the neighbouring row's end or start:
  // 210 * 10 / 21 = 100.
  const SpillCase cases[] = {
      {"left edge takes the end of the row below", {0, 4, 1, 5}, 3, 630, 0x000000D2u, 0xFF000064u},
      {"right edge takes the start of the row above", {639, 4, 640, 5}, 5, 0, 0x00D20000u,
       0xFF640000u},
      {"inside a row", {20, 4, 21, 5}, 4, 21, 0x0000D200u, 0xFF006400u},
  };
  for (const SpillCase& c : cases) {
    FillScreen(0);
    for (int x = c.litColumn; x < c.litColumn + 10; ++x) Pixel(x, c.litRow) = c.lit;
    BoxBlurRect(&screen, &c.rect);
    EXPECT_EQ(Pixel(c.rect.x0, c.rect.y0), c.expected) << c.name;
  }
}

TEST_F(BoxBlurOnScreen, VerticalPassAveragesTheColumn) {
  // Column 50 is lit in rows 0 ... 20 only; the pixel at row 10 sees all 21
  // of them vertically, then 1 lit word in 21 horizontally.
  FillScreen(0);
  for (int y = 0; y <= 20; ++y) Pixel(50, y) = 0x00FCFCFCu;  // 252 = 12 * 21
  Rect r{50, 10, 51, 11};
  BoxBlurRect(&screen, &r);
  EXPECT_EQ(Pixel(50, 10), 0xFF0C0C0Cu);
}

TEST_F(BoxBlurOnScreen, EmptyReversedOrHugeRectanglesChangeNothing) {
  const Rect rects[] = {
      {10, 10, 10, 20}, {10, 10, 20, 10}, {100, 100, 50, 50},
      {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
      {640, 0, 700, 10}, {0, 480, 10, 500},
  };
  for (const Rect& r : rects) {
    FillScreen(0x00405060u);
    BoxBlurRect(&screen, &r);
    for (int i = 0; i < 640 * 480; ++i) {
      ASSERT_EQ(screen.pixels[i], 0x00405060u) << r.x0 << "," << r.y0 << "," << r.x1 << "," << r.y1;
    }
  }
}

TEST_F(BoxBlurOnScreen, RectangleReachingPastTheCornerStaysInside) {
  // Columns left of 0 fall onto the previous row's end; row -1 lies before
  // the buffer and is skipped.
  FillScreen(0x00405060u);
  Rect r{-5, -1, 5, 3};
  BoxBlurRect(&screen, &r);
  EXPECT_EQ(Pixel(0, 0), 0xFF405060u);
  EXPECT_EQ(Pixel(4, 2), 0xFF405060u);
  EXPECT_EQ(Pixel(635, 1), 0xFF405060u);  // (-5, 2)
  EXPECT_EQ(Pixel(5, 2), 0x00405060u);
  EXPECT_EQ(Pixel(0, 3), 0x00405060u);
}

// ---- FadeLayer and OverlayLayer -------------------------------------------------

TEST(FadeLayer, ScalesEveryByteAndReachesExactlyZero) {
  struct FadeCase {
    uint32_t word;
    float factor;
    uint32_t once;
    int callsToZero;  // repeated fades until the word is 0
  };
  const FadeCase cases[] = {
      {0x00000000u, 0.5f, 0x00000000u, 0},
      {0x00000001u, 0.5f, 0x00000000u, 1},
      {0xFFFFFFFFu, 0.5f, 0x7F7F7F7Fu, 8},  // 255 127 63 31 15 7 3 1 0
      {0xFF0000FFu, 0.9f, 0xE50000E5u, 37},  // 255 229 206 185 166 ... 2 1 0
      {0x80402010u, 0.5f, 0x40201008u, 8},
  };
  for (const FadeCase& c : cases) {
    uint32_t word = c.word;
    Surface layer{&word, 1, 1, 0};
    if (c.callsToZero == 0) {
      FadeLayer(&layer, c.factor);
      EXPECT_EQ(word, 0u);
      continue;
    }
    FadeLayer(&layer, c.factor);
    EXPECT_EQ(word, c.once) << std::hex << c.word;
    int calls = 1;
    while (word != 0 && calls < 100) {
      FadeLayer(&layer, c.factor);
      ++calls;
    }
    EXPECT_EQ(calls, c.callsToZero) << std::hex << c.word;
  }
}

TEST_F(OverlayOnScreen, OverlayReplacesWithNonZeroWordsOnly) {
  FillScreen(0xFF112233u);
  std::vector<uint32_t> pixels(640 * 480, 0);
  pixels[0] = 0x00000001u;
  pixels[640 * 480 - 1] = 0xFFFFFFFFu;
  pixels[1000] = 0x80000000u;  // alpha alone counts as non-zero
  Surface layer{pixels.data(), 640, 480, 0};
  OverlayLayer(&screen, &layer);
  EXPECT_EQ(screen.pixels[0], 0x00000001u);
  EXPECT_EQ(screen.pixels[640 * 480 - 1], 0xFFFFFFFFu);
  EXPECT_EQ(screen.pixels[1000], 0x80000000u);
  EXPECT_EQ(screen.pixels[1], 0xFF112233u);
  EXPECT_EQ(screen.pixels[999], 0xFF112233u);
}

}  // namespace
