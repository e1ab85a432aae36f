// A headless Screen with its rotation tables in gScreen, the tick flag
// cleared, for tests that drive the clocks themselves.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/headless/headless.h"
#include "shell/screen.h"

struct EffectScreen : ::testing::Test {
  void SetUp() override {
    HeadlessReset();
    gScreen = CreateScreen(nullptr);
    ASSERT_NE(gScreen, nullptr);
    FillRotationTables(gScreen);
    tickElapsed = 0;
  }
  void TearDown() override {
    DestroyScreen(gScreen);
    gScreen = nullptr;
    tickElapsed = 0;
  }
  static uint32_t& Pixel(int x, int y) { return gScreen->pixels[y * gScreen->width + x]; }
  static void FillScreen(uint32_t word) {
    for (int i = 0; i < gScreen->width * gScreen->height; ++i) gScreen->pixels[i] = word;
  }
  static bool ScreenIsZero() {
    for (int i = 0; i < gScreen->width * gScreen->height; ++i) {
      if (gScreen->pixels[i] != 0) return false;
    }
    return true;
  }
};
