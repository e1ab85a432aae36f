#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "effects/effects.h"
#include "gfx/draw.h"
#include "tests/support/screen_fixture.h"

namespace {

constexpr uint32_t kRamp[5] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFFFF00u, 0xFFFF0000u, 0xFFFFFFFFu};

struct ColourCase {
  float z;
  float phase;
  uint32_t expected;
};

TEST(RingTunnelColour, OneRampStepPerHundredUnitsOfDepth) {
  const ColourCase cases[] = {
      {0.0f, 0.0f, 0xFF0000FFu},     // newest ring: blue
      {100.0f, 0.0f, 0xFF00FF00u},   // green
      {150.0f, 0.0f, 0xFF7FFF00u},   // half way from green to yellow
      {390.0f, 0.0f, 0xFFFFE5E5u},   // oldest ring: 0.9 of the way from red to white
      {400.0f, 4.5f, 0xFF7F7FFFu},   // u = -0.5: half way from white back to blue
      {4.05f, 4.05f, 0xFF00FC02u},   // u = -4.0095: nearly green
      {250.0f, 6.5f, 0xFF00FF00u},   // u = -4 wraps to 1
      {0.0f, 1e-9f, 0xFF0000FFu},    // a remainder so small that adding 5 rounds to 5
  };
  for (const ColourCase& c : cases) {
    EXPECT_EQ(RingTunnelColour(c.z, 400.0f, c.phase), c.expected)
        << "z " << c.z << " phase " << c.phase;
  }
}

bool BetweenRampNeighbours(uint32_t colour) {
  if ((colour >> 24) != 0xFFu) return false;
  for (int k = 0; k < 5; ++k) {
    const uint32_t a = kRamp[k];
    const uint32_t b = kRamp[(k + 1) % 5];
    bool inside = true;
    for (int shift = 0; shift <= 16; shift += 8) {
      const uint32_t c = (colour >> shift) & 0xFFu;
      const uint32_t ca = (a >> shift) & 0xFFu;
      const uint32_t cb = (b >> shift) & 0xFFu;
      inside = inside && c >= std::min(ca, cb) && c <= std::max(ca, cb);
    }
    if (inside) return true;
  }
  return false;
}

TEST(RingTunnelColour, EveryRingKeepsARampColourOncePhasePassesFour) {
  // From frame 81 on u = z / 100 - phase is negative for every ring.
  for (int frame = 81; frame < 3000; frame += 7) {
    const float phase = static_cast<float>(frame) * 0.05f;
    for (float z = 0.05f; z <= 400.0f; z += 3.3f) {
      const uint32_t colour = RingTunnelColour(z, 400.0f, phase);
      ASSERT_TRUE(BetweenRampNeighbours(colour))
          << "frame " << frame << " z " << z << " colour " << std::hex << colour;
    }
  }
}

using RingTunnel = ScreenFixture;

TEST_F(RingTunnel, NewestRingIsOnePointAtFrameZero) {
  // Ring 0 has z = 0 and scale 0.5: its 32 balls all fall on the centre
  // (320, 240) moved by half its offset (0, 50) and half the sway (0, 50).
  // A long depth range and focal length keep the next rings far from it.
  DrawRingTunnel(frame, 640, 480, 4000.0f, 50.0f, 50.0f, 3000.0f);

  std::vector<uint32_t> expected(640 * 480, 0);
  Surface point{expected.data(), 640, 480, 4};
  for (int i = 0; i < 32; ++i) DrawBall(&point, 320, 290, 3, 0xFF0000FFu);

  for (int32_t y = 260; y <= 320; ++y) {
    for (int32_t x = 290; x <= 350; ++x) {
      ASSERT_EQ(Pixel(x, y), expected[y * 640 + x]) << "at " << x << ", " << y;
    }
  }
  EXPECT_NE(Pixel(320, 290), 0u);
}

TEST_F(RingTunnel, NonPositiveDepthRangeDrawsNothing) {
  for (float range : {0.0f, -400.0f}) {
    DrawRingTunnel(frame, 640, 480, range, 50.0f, 50.0f, 300.0f);
    const std::vector<uint32_t> after = Snapshot();
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](uint32_t p) { return p == 0; }));
  }
}

}  // namespace
