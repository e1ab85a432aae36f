// A 640x480 picture with the Screen's tables (rotation tables included) and
// its frame record: frame 0, tick clock at zero, no tick passed. Tests draw
// into `screen` through `frame` and move the clocks themselves.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/frame.h"
#include "platform/headless/headless.h"
#include "shell/screen.h"

struct ScreenFixture : ::testing::Test {
  static constexpr int32_t kScreenWidth = 640;
  static constexpr int32_t kScreenHeight = 480;

  std::vector<uint32_t> buffer = std::vector<uint32_t>(kScreenWidth * kScreenHeight, 0u);
  Surface screen{buffer.data(), kScreenWidth, kScreenHeight, 4};
  std::unique_ptr<FrameTables> tables = std::make_unique<FrameTables>();
  Frame frame{.target = &screen, .tables = tables.get()};

  void SetUp() override {
    HeadlessReset();
    FillScreenTables(tables.get());
    FillRotationTables(tables.get());
  }

  uint32_t& Pixel(int32_t x, int32_t y) { return screen.pixels[y * screen.width + x]; }
  int32_t Words() const { return screen.width * screen.height; }
  void FillScreen(uint32_t word) { std::fill(screen.pixels, screen.pixels + Words(), word); }
  bool ScreenIsZero() const {
    return std::all_of(screen.pixels, screen.pixels + Words(), [](uint32_t w) { return w == 0; });
  }
  std::vector<uint32_t> Snapshot() const {
    return std::vector<uint32_t>(screen.pixels, screen.pixels + Words());
  }
};
