#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/font.h"
#include "gfx/text.h"
#include "platform/headless/headless.h"

namespace {

constexpr const char* kGreetings =
    "Greetings goes out to GRAVELOCK for making the chiptune and also to anyone who's watching!";
constexpr const char* kStarfield =
    "A modern day starfield with a simple boxblur! Amazing what you can do with so little effort "
    "on modern hardware";

struct TextFixture : ::testing::Test {
  std::vector<uint32_t> buffer = std::vector<uint32_t>(640 * 480, 0u);
  Surface frameBuffer{buffer.data(), 640, 480, 4};
  Surface* screen = &frameBuffer;
  Font* font = nullptr;
  void SetUp() override {
    HeadlessReset();
    font = LoadFont();
    ASSERT_NE(font, nullptr);
  }
  void TearDown() override {
    DestroyFont(font);
    HeadlessReset();
  }
  const Glyph* G(char ch) { return FindGlyph(font, ch); }
  uint32_t& At(int x, int y) { return screen->pixels[y * screen->width + x]; }
  // Smallest and largest written column and row of the screen; -1 if none.
  struct Box {
    int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
  };
  Box Written() {
    Box b;
    for (int y = 0; y < screen->height; ++y)
      for (int x = 0; x < screen->width; ++x)
        if (At(x, y) != 0) {
          if (b.x0 < 0 || x < b.x0) b.x0 = x;
          if (b.y0 < 0 || y < b.y0) b.y0 = y;
          if (x > b.x1) b.x1 = x;
          if (y > b.y1) b.y1 = y;
        }
    return b;
  }
};

TEST_F(TextFixture, TextLinePlacement) {
  struct Case {
    std::string text;
    int y;
    int firstColumn;
    int bottomRow;  // the row glyph row 0 lands on
  };
  const Case cases[] = {
      {"Kvo - Desert ranger", 456, 15, 456},
      {std::string(48, 'W'), 300, 15, 300},  // 624 + 15 < 640: still at 15
      {std::string(49, 'W'), 300, 3, 300},   // 637 wide: flush right
      {std::string(54, 'W'), 300, 0, 300},   // 702 wide: from 0, cut at the right
      {"W", 470, 15, 464},                   // 470 + 16 > 480
      {"W", 464, 15, 464},
      {"W", -7, 15, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " at " + std::to_string(c.y));
    std::fill(screen->pixels, screen->pixels + 640 * 480, 0u);
    DrawTextLine(screen, font, c.text.c_str(), c.y);
    // The first glyph's cell, column 0 at firstColumn, row 0 at bottomRow.
    const Glyph* first = G(c.text[0]);
    for (int k = 0; k < 16; ++k) {
      for (int j = 0; j < first->advance; ++j) {
        uint32_t s = first->pixels[k * 16 + j];
        uint32_t expected = s == 0xFFFFFFFFu ? 0xFF7777FFu : s >= 0x01000000u ? s : 0u;
        ASSERT_EQ(At(c.firstColumn + j, c.bottomRow + k), expected) << j << "," << k;
      }
    }
    Box b = Written();
    EXPECT_EQ(b.x0, c.firstColumn);
    EXPECT_GE(b.y0, c.bottomRow);
    EXPECT_LT(b.y1, c.bottomRow + 16);
    EXPECT_LE(b.x1, 638);  // the last column is never written
  }
}

TEST_F(TextFixture, TextLineColours) {
  const uint32_t background = 0x00123456u;
  std::fill(screen->pixels, screen->pixels + 640 * 480, background);
  DrawTextLine(screen, font, "H", 100);
  const Glyph* h = G('H');
  int white = 0, black = 0;
  for (int k = 0; k < 16; ++k)
    for (int j = 0; j < 16; ++j) {
      uint32_t s = h->pixels[k * 16 + j];
      uint32_t d = At(15 + j, 100 + k);
      if (s == 0xFFFFFFFFu) {
        EXPECT_EQ(d, 0xFF7777FFu);
        ++white;
      } else if (s == 0xFF000000u) {
        EXPECT_EQ(d, 0xFF000000u);
        ++black;
      } else {
        EXPECT_EQ(d, background);  // transparent pixels leave the target alone
      }
    }
  EXPECT_GT(white, 0);
  EXPECT_GT(black, 0);
}

TEST_F(TextFixture, CharactersWithoutGlyphAreSkipped) {
  DrawTextLine(screen, font, "\x01" "A\x80\xff", 200);
  std::vector<uint32_t> withStrays(screen->pixels, screen->pixels + 640 * 480);
  std::fill(screen->pixels, screen->pixels + 640 * 480, 0u);
  DrawTextLine(screen, font, "A", 200);
  EXPECT_TRUE(std::equal(withStrays.begin(), withStrays.end(), screen->pixels));
  EXPECT_EQ(MeasureText(font, "A\x01\x80", 3), 10);
}

TEST_F(TextFixture, MeasureText) {
  EXPECT_EQ(MeasureText(font, "a", 1), MeasureText(font, "A", 1));
  EXPECT_EQ(MeasureText(font, "a", 1), 10);
  EXPECT_EQ(MeasureText(font, "The end", 7), 11 + 10 + 9 + 8 + 9 + 10 + 10);
  EXPECT_EQ(MeasureText(font, "I got into the m00d!", 20), 182);
  // Only count characters are read: this buffer has no terminator.
  const char unterminated[2] = {'A', 'B'};
  EXPECT_EQ(MeasureText(font, unterminated, 2), 19);
  EXPECT_EQ(MeasureText(font, unterminated, 1), 10);
  EXPECT_EQ(MeasureText(font, unterminated, 0), 0);
  EXPECT_EQ(MeasureText(nullptr, "A", 1), 0);
}

TEST_F(TextFixture, GlyphBlending) {
  const Glyph* h = G('H');
  struct Case {
    uint32_t background;
    float alpha;
    uint32_t white;  // what a white glyph pixel becomes
    uint32_t black;  // what a black one becomes
  };
  const Case cases[] = {
      {0x00000000u, 0.5f, 0xFF808080u, 0xFF000000u},   // 127.5 + 0.5 truncated
      {0x00204060u, 0.5f, 0xFF90A0B0u, 0xFF102030u},
      {0x00204060u, -1.0f, 0xFFFFFFFFu, 0xFF000000u},  // the glyph's own alpha: a copy
      {0x00204060u, 0.0f, 0xFF204060u, 0xFF204060u},   // opaque even when invisible
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha);
    std::fill(screen->pixels, screen->pixels + 640 * 480, c.background);
    DrawGlyph(screen, h, 40, 30, c.alpha);
    for (int k = 0; k < 16; ++k)
      for (int j = 0; j < 16; ++j) {
        uint32_t s = h->pixels[k * 16 + j];
        uint32_t expected = s == 0xFFFFFFFFu ? c.white : s == 0xFF000000u ? c.black : c.background;
        ASSERT_EQ(At(40 + j, 30 + k), expected) << j << "," << k;
      }
  }
  DrawGlyph(screen, nullptr, 0, 0, 1.0f);
  DrawGlyph(nullptr, h, 0, 0, 1.0f);
}

TEST_F(TextFixture, GlyphColumnsNearTheEdges) {
  // A 10-column target: column 9 is never written, and a glyph with a
  // left offset loses as many further columns (the test is made on x + j).
  std::vector<uint32_t> pixels(10 * 16, 0u);
  Surface target{pixels.data(), 10, 16, 4};
  auto written = [&](int column) {
    for (int y = 0; y < 16; ++y)
      if (pixels[y * 10 + column] != 0) return true;
    return false;
  };
  struct Case {
    char ch;
    int x;
    std::vector<int> columns;  // columns 0 ... 9 written or not
  };
  // '1': left offset 1, inked cell columns 1 ... 6, drawn from column x.
  // 'I': inked cell columns 0 ... 5.
  const Case cases[] = {
      {'1', 3, {0, 0, 0, 1, 1, 1, 1, 1, 0, 0}},  // column 8 is cell column 6: 3 + 6 = 9
      {'I', 3, {0, 0, 0, 1, 1, 1, 1, 1, 1, 0}},
      {'I', 5, {0, 0, 0, 0, 0, 1, 1, 1, 1, 0}},
      {'1', -2, {1, 1, 1, 1, 0, 0, 0, 0, 0, 0}},  // cell columns 3 ... 6 remain
      {'I', -2, {1, 1, 1, 1, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.ch) + " at " + std::to_string(c.x));
    std::fill(pixels.begin(), pixels.end(), 0u);
    DrawGlyph(&target, G(c.ch), c.x, 0, -1.0f);
    for (int column = 0; column < 10; ++column)
      EXPECT_EQ(written(column), c.columns[column] != 0) << "column " << column;
  }
  // Rows outside the target are skipped.
  std::fill(pixels.begin(), pixels.end(), 0u);
  DrawGlyph(&target, G('I'), 0, -10, -1.0f);
  DrawGlyph(&target, G('I'), 0, 15, -1.0f);
  DrawGlyph(&target, G('I'), 0, 400, -1.0f);
}

TEST_F(TextFixture, StripOfTwoLetters) {
  TextStrip* strip = CreateTextStrip("AB", font, 640);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->width, 21);
  EXPECT_EQ(strip->height, 16);
  EXPECT_EQ(strip->bytesPerPixel, 0);
  const Glyph* a = G('A');
  const Glyph* b = G('B');
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 21; ++c) {
      uint32_t expected = 0;
      if (c < 10) expected = a->pixels[r * 16 + c];
      if (c >= 12) expected = b->pixels[r * 16 + c - 12];
      if (expected < 0x01000000u) expected = 0;
      ASSERT_EQ(strip->pixels[r * 21 + c], expected) << c << "," << r;
    }
  }
  DestroyTextStrip(strip);
}

TEST_F(TextFixture, StripWidthsOfThePresentationsTexts) {
  struct Case {
    const char* text;
    int width;
  };
  const Case cases[] = {{kGreetings, 1020}, {kStarfield, 1254}, {"A", 10}, {"  ", 8 + 8 - 2 + 4}};
  for (const Case& c : cases) {
    TextStrip* strip = CreateTextStrip(c.text, font, 640);
    ASSERT_NE(strip, nullptr) << c.text;
    EXPECT_EQ(strip->width, c.width) << c.text;
    EXPECT_EQ(strip->height, 16);
    DestroyTextStrip(strip);
  }
}

TEST_F(TextFixture, StripsThatCannotBeMade) {
  EXPECT_EQ(CreateTextStrip("", font, 640), nullptr);
  EXPECT_EQ(CreateTextStrip("AB", nullptr, 640), nullptr);
  EXPECT_EQ(CreateTextStrip(nullptr, font, 640), nullptr);
  EXPECT_EQ(CreateTextStrip("AB", font, 0), nullptr);  // no columns for the wave
  // Canvas, strip, its pixels, its wave: any failing leaves nothing behind.
  for (int64_t allowed = 0; allowed < 4; ++allowed) {
    HeadlessFailPageAllocationsAfter(allowed);
    EXPECT_EQ(CreateTextStrip("AB", font, 640), nullptr) << allowed;
  }
  HeadlessFailPageAllocationsAfter(-1);
}

TEST_F(TextFixture, WaveFollowsTheScreenColumn) {
  TextStrip* strip = CreateTextStrip(kStarfield, font, 640);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->wave[0], 0.0f);
  EXPECT_EQ(strip->wave[45], 1.0f);
  EXPECT_EQ(strip->wave[135], -1.0f);
  // Every strip pixel marked with its row so shifts can be read back.
  for (int r = 0; r < strip->height; ++r)
    for (int c = 0; c < strip->width; ++c)
      strip->pixels[r * strip->width + c] = 0xFF000000u | uint32_t(r + 1);
  struct Case {
    int x;       // where the strip is drawn
    int column;  // screen column checked
    int lift;    // rows the strip is moved up there
  };
  const Case cases[] = {
      {0, 0, 0}, {0, 45, 16}, {0, 135, -16}, {0, 180, 0}, {0, 225, 16},
      {-45, 0, 0},    // strip column 45 on screen column 0: the screen column counts
      {-100, 45, 16}, {300, 315, -16},  // 315 = 135 + 180
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " column " + std::to_string(c.column));
    std::fill(screen->pixels, screen->pixels + 640 * 480, 0u);
    DrawWavyText(screen, strip, c.x, 200, 16.0f);
    int bottom = 200 + c.lift;
    EXPECT_EQ(At(c.column, bottom - 1), 0u);
    for (int r = 0; r < 16; ++r) EXPECT_EQ(At(c.column, bottom + r), 0xFF000000u | uint32_t(r + 1));
    EXPECT_EQ(At(c.column, bottom + 16), 0u);
  }
  DestroyTextStrip(strip);
}

TEST_F(TextFixture, WavyTextClipsAndKeepsZeroPixels) {
  TextStrip* strip = CreateTextStrip("AB", font, 640);
  ASSERT_NE(strip, nullptr);
  const uint32_t background = 0x00ABCDEFu;
  std::fill(screen->pixels, screen->pixels + 640 * 480, background);
  DrawWavyText(screen, strip, 0, 100, 0.0f);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 21; ++c) {
      uint32_t s = strip->pixels[r * 21 + c];
      ASSERT_EQ(At(c, 100 + r), s != 0 ? s : background);
    }
  // Partly or wholly off every edge: nothing is written outside the screen.
  const int positions[][2] = {{-10, 0}, {630, 0}, {635, 470}, {-30, -30}, {700, 100}, {0, 479}};
  for (const auto& p : positions) DrawWavyText(screen, strip, p[0], p[1], 36.0f);
  DrawWavyText(screen, nullptr, 0, 0, 1.0f);
  DestroyTextStrip(strip);
}

TEST_F(TextFixture, WavyTextOnATargetWiderThanItsWaveStopsWhereTheWaveDoes) {
  // Made for 12 columns, drawn on 640: the wave has no entry past column
  // 11, so 'B' (columns 12 ... 20) is not drawn at all.
  TextStrip* strip = CreateTextStrip("AB", font, 12);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->waveColumns, 12);
  DrawWavyText(screen, strip, 0, 100, 16.0f);
  const Box b = Written();
  EXPECT_GE(b.x0, 0);
  EXPECT_LE(b.x1, 11);
  DestroyTextStrip(strip);
}

}  // namespace
