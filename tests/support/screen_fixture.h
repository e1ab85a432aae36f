// A fresh Screen with its rotation tables as gScreen, clocks at zero.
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

  uint32_t& Pixel(int32_t x, int32_t y) { return gScreen->pixels[y * gScreen->width + x]; }
  std::vector<uint32_t> Snapshot() const {
    return std::vector<uint32_t>(gScreen->pixels,
                                 gScreen->pixels + gScreen->width * gScreen->height);
  }
};
