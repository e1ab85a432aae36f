// A fresh headless Screen with its rotation tables as gScreen, clocks at
// zero and the tick flag cleared, for tests that draw into it and drive the
// clocks themselves.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/headless/headless.h"
#include "shell/screen.h"

struct ScreenFixture : ::testing::Test {
  void SetUp() override {
    HeadlessReset();
    gScreen = CreateScreen(nullptr);
    ASSERT_NE(gScreen, nullptr);
    FillRotationTables(gScreen);
    gScreen->frameCount = 0.0f;
    gScreen->tickTime = 0.0f;
    tickElapsed = 0;
  }
  void TearDown() override {
    DestroyScreen(gScreen);
    gScreen = nullptr;
    tickElapsed = 0;
  }

  static uint32_t& Pixel(int32_t x, int32_t y) { return gScreen->pixels[y * gScreen->width + x]; }
  static void FillScreen(uint32_t word) {
    for (int32_t i = 0; i < gScreen->width * gScreen->height; ++i) gScreen->pixels[i] = word;
  }
  static bool ScreenIsZero() {
    for (int32_t i = 0; i < gScreen->width * gScreen->height; ++i) {
      if (gScreen->pixels[i] != 0) return false;
    }
    return true;
  }
  static std::vector<uint32_t> Snapshot() {
    return std::vector<uint32_t>(gScreen->pixels,
                                 gScreen->pixels + gScreen->width * gScreen->height);
  }
};
