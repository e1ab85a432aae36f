#include <gtest/gtest.h>

#include <cstring>

#include "platform/headless/headless.h"
#include "shell/screen.h"

namespace {

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

struct ScreenFixture : ::testing::Test {
  Screen* screen = nullptr;
  void SetUp() override {
    HeadlessReset();
    screen = CreateScreen(nullptr);
    ASSERT_NE(screen, nullptr);
  }
  void TearDown() override { DestroyScreen(screen); }
};

TEST_F(ScreenFixture, FreshScreenDescribesBottomUp640x480Frame) {
  const BitmapInfoHeader& h = screen->bitmapInfo.bmiHeader;
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, 640);
  EXPECT_EQ(h.biHeight, 480);  // positive: bottom-up
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, 32);
  EXPECT_EQ(h.biCompression, 0u);
  EXPECT_EQ(h.biSizeImage, 0u);
  EXPECT_EQ(h.biClrUsed, 0u);
  EXPECT_EQ(screen->bitmapInfo.bmiColors[0], 0u);
  EXPECT_EQ(screen->width, 640);
  EXPECT_EQ(screen->height, 480);
  EXPECT_EQ(screen->bytesPerPixel, 4);
  EXPECT_EQ(screen->running, 1);
  EXPECT_EQ(screen->tickRate, 60u);
  EXPECT_EQ(screen->targetFps, 120);
  EXPECT_EQ(Bits(screen->targetFrameMs), 0x41055555u);
  EXPECT_EQ(screen->frameCount, 0.0f);
  EXPECT_EQ(screen->placement.length, 44u);
  EXPECT_TRUE(screen->timerPeriodSet);
  EXPECT_EQ(screen->perfFrequency, 120000u);
  for (int i = 0; i < 640 * 480; ++i) ASSERT_EQ(screen->pixels[i], 0u) << i;
  // Rotation tables stay zero until startup fills them.
  EXPECT_EQ(screen->tables.rotCosA[0], 0.0f);
}

TEST_F(ScreenFixture, DegreeTables) {
  EXPECT_EQ(screen->tables.sinDeg[0], 0.0f);
  EXPECT_EQ(screen->tables.cosDeg[0], 1.0f);
  EXPECT_EQ(screen->tables.sinDeg[30], 0.5f);
  EXPECT_EQ(screen->tables.sinDeg[90], 1.0f);
  // float(90 * 0.017453292f) lies just above pi/2: the cosine is a tiny
  // negative number, not 0.
  EXPECT_LT(screen->tables.cosDeg[90], 0.0f);
  EXPECT_NEAR(screen->tables.cosDeg[90], -4.37e-8f, 0.1e-8f);
}

TEST_F(ScreenFixture, PaletteWords) {
  struct Case {
    const uint32_t* table;
    int index;
    uint32_t expected;
  } cases[] = {
      {screen->tables.palette16, 0, 0xFF80ED12u},  {screen->tables.palette128, 0, 0xFF80ED12u},
      {screen->tables.palette16, 4, 0xFFFF4040u},  {screen->tables.palette128, 32, 0xFFFF4040u},
      {screen->tables.palette16, 8, 0xFF7F12EDu},  {screen->tables.palette132, 0, 0xFF9DB186u},
      {screen->tables.palette132, 66, 0xFF15022Du},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.table[c.index], c.expected) << "index " << c.index;
  }
}

TEST_F(ScreenFixture, RotationTablesHalfDegreeStepsAllAxesEqual) {
  FillRotationTables(&screen->tables);
  EXPECT_EQ(screen->tables.rotSinA[0], 0.0f);
  EXPECT_EQ(screen->tables.rotCosA[0], 1.0f);
  EXPECT_EQ(screen->tables.rotSinA[180], 1.0f);
  EXPECT_EQ(screen->tables.rotCosA[360], -1.0f);
  EXPECT_EQ(0, std::memcmp(screen->tables.rotSinA, screen->tables.rotSinB, sizeof screen->tables.rotSinA));
  EXPECT_EQ(0, std::memcmp(screen->tables.rotSinA, screen->tables.rotSinC, sizeof screen->tables.rotSinA));
  EXPECT_EQ(0, std::memcmp(screen->tables.rotCosA, screen->tables.rotCosB, sizeof screen->tables.rotCosA));
  EXPECT_EQ(0, std::memcmp(screen->tables.rotCosA, screen->tables.rotCosC, sizeof screen->tables.rotCosA));
}

TEST(CreateScreen, EitherAllocationFailingReturnsNullAndLeavesNothing) {
  for (int allowed : {0, 1}) {
    HeadlessReset();
    HeadlessFailPageAllocationsAfter(allowed);
    EXPECT_EQ(CreateScreen(nullptr), nullptr) << allowed;  // LeakSanitizer checks the rest
  }
  HeadlessReset();
}

}  // namespace
