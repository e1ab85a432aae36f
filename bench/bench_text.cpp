// Per-frame text costs: the intro's seven typewriter lines, a waved
// scroller strip, and the ring of seven blended glyphs; and the one-off
// font load. A frame lasts 8.3 ms; text should take a small part of it.
#include <benchmark/benchmark.h>

#include "gfx/font.h"
#include "gfx/text.h"
#include "platform/headless/headless.h"
#include "shell/screen.h"

namespace {

struct TextScene {
  Screen* screen;
  Font* font;
  TextScene() {
    HeadlessReset();
    screen = CreateScreen(nullptr);
    font = LoadFont();
  }
  ~TextScene() {
    DestroyFont(font);
    DestroyScreen(screen);
  }
};

void BM_LoadFont(benchmark::State& state) {
  HeadlessReset();
  for (auto _ : state) {
    Font* font = LoadFont();
    benchmark::DoNotOptimize(font);
    DestroyFont(font);
  }
}
BENCHMARK(BM_LoadFont);

void BM_TypewriterLines(benchmark::State& state) {
  TextScene scene;
  const char* lines[] = {"Kvo - Desert ranger", " ",
                         "I wasn't planning on creating a new demo, but...",
                         "...as I started working on some oldschool vector balls",
                         "I got into the m00d!", " ",
                         "A credit line of some fifty-nine characters for timing...."};
  for (auto _ : state) {
    for (int j = 0; j < 7; ++j) DrawTextLine(scene.screen, scene.font, lines[j], 456 - 12 * j);
    benchmark::DoNotOptimize(scene.screen->pixels[456 * 640 + 20]);
  }
}
BENCHMARK(BM_TypewriterLines);

void BM_WavyScroller(benchmark::State& state) {
  TextScene scene;
  TextStrip* strip = CreateTextStrip(
      "A modern day starfield with a simple boxblur! Amazing what you can do with so little "
      "effort on modern hardware",
      scene.font, scene.screen->width);
  int x = 640;
  for (auto _ : state) {
    DrawWavyText(scene.screen, strip, x, 225, 16.0f);
    x = x < -strip->width ? 640 : x - 1;
    benchmark::DoNotOptimize(scene.screen->pixels[230 * 640 + 320]);
  }
  DestroyTextStrip(strip);
}
BENCHMARK(BM_WavyScroller);

void BM_BlendedGlyphRing(benchmark::State& state) {
  TextScene scene;
  const char* text = "The end";
  for (auto _ : state) {
    for (int j = 6; j >= 0; --j) {
      const Glyph* glyph = FindGlyph(scene.font, text[j]);
      DrawGlyph(scene.screen, glyph, 200 + 20 * j, 280 + 5 * j, -1.0f);
    }
    benchmark::DoNotOptimize(scene.screen->pixels[290 * 640 + 320]);
  }
}
BENCHMARK(BM_BlendedGlyphRing);

}  // namespace
