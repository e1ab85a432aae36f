// The builder writes the XM layout byte for byte: other suites rely on it.
#include <gtest/gtest.h>

#include "tests/support/module_builder.h"

namespace {

uint32_t Read16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t Read32(const std::vector<uint8_t>& b, size_t at) {
  return Read16(b, at) | Read16(b, at + 2) << 16;
}

TEST(ModuleBuilder, WritesTheModuleHeader) {
  XmModule m;
  m.title = "ABC";
  m.orders = {0, 2, 1};
  m.patterns = {XmPattern{}, XmPattern{}, XmPattern{}};
  m.channels = 260;
  m.bpm = 140;
  std::vector<uint8_t> b = BuildXm(m);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 17), "Extended Module: ");
  EXPECT_EQ(b[17], 'A');
  EXPECT_EQ(b[20], 0);
  EXPECT_EQ(b[37], 0x1A);
  EXPECT_EQ(Read32(b, 60), 276u);
  EXPECT_EQ(Read16(b, 64), 3u);
  EXPECT_EQ(Read16(b, 68), 260u);
  EXPECT_EQ(Read16(b, 70), 3u);
  EXPECT_EQ(Read16(b, 72), 0u);
  EXPECT_EQ(Read16(b, 78), 140u);
  EXPECT_EQ(b[81], 2);
  EXPECT_EQ(b[82], 1);
  // The first pattern header follows at 60 + 276 = 336.
  EXPECT_EQ(Read32(b, 336), 9u);
  EXPECT_EQ(Read16(b, 341), 64u);
}

TEST(ModuleBuilder, PacksCellsLikeATracker) {
  XmModule m;
  m.channels = 2;
  m.patterns = {XmPattern{.rows = 2,
                          .events = {{0, 0, {49, 1, 0, 0, 0}},
                                     {0, 1, {1, 2, 3, 4, 5}},
                                     {1, 1, {0, 0, 0, 0x0F, 3}}}}};
  std::vector<uint8_t> b = BuildXm(m);
  const std::vector<uint8_t> cells = {0x83, 49, 1, 1, 2, 3, 4, 5, 0x80, 0x98, 0x0F, 3};
  EXPECT_EQ(Read16(b, 343), cells.size());
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 345, b.end()), cells);
  m.patterns[0].packed = false;
  b = BuildXm(m);
  EXPECT_EQ(Read16(b, 343), 20u);
}

TEST(ModuleBuilder, WritesInstrumentsSamplesAndDeltas) {
  XmModule m;
  m.channels = 1;
  m.patterns = {XmPattern{.rows = 1}};
  XmInstrument in;
  in.vol = {.points = {{0, 64}, {10, 32}}, .sustain = 1, .type = 3};
  in.fadeout = 0x9000;
  in.samples = {Sample16({100, 50}, 1, 0, 2), Sample8({1, 2, 0}),
                SamplePacked({0, 1}, {1, 1, 0})};
  m.instruments = {in};
  std::vector<uint8_t> b = BuildXm(m);
  const size_t ins = 336 + 9 + 1;
  EXPECT_EQ(Read32(b, ins), 263u);
  EXPECT_EQ(Read16(b, ins + 27), 3u);
  EXPECT_EQ(Read32(b, ins + 29), 40u);
  EXPECT_EQ(Read16(b, ins + 129 + 4), 10u);  // second volume point x
  EXPECT_EQ(b[ins + 225], 2);
  EXPECT_EQ(b[ins + 227], 1);
  EXPECT_EQ(b[ins + 233], 3);
  EXPECT_EQ(Read16(b, ins + 239), 0x9000u);
  const size_t sh = ins + 263;
  EXPECT_EQ(Read32(b, sh), 4u);  // 16-bit: length in bytes
  EXPECT_EQ(Read32(b, sh + 8), 4u);
  EXPECT_EQ(b[sh + 14], 0x11);
  EXPECT_EQ(Read32(b, sh + 40), 3u);
  EXPECT_EQ(b[sh + 40 + 17], 0);
  EXPECT_EQ(b[sh + 80 + 17], 0xAD);
  const size_t data = sh + 120;
  // 16-bit deltas 100, -50; 8-bit deltas 1, 1, -2; table, then nibbles.
  std::vector<uint8_t> expected = {100, 0, 0xCE, 0xFF, 1, 1, 0xFE, 0, 1};
  expected.resize(expected.size() + 14, 0);
  expected.push_back(0x11);
  expected.push_back(0x00);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + data, b.end()), expected);
}

}  // namespace
