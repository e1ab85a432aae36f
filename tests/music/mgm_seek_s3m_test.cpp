// The first pass and seeking on ScreamTracker 3 songs: speed and tempo
// changes, jumps and breaks, pattern loops and delays, the shared memory
// (S00 repeats the last parameter).
#include <gtest/gtest.h>

#include "tests/music/seek_checks.h"
#include "tests/support/s3m_builder.h"

namespace {

S3mCell Command(char letter, uint8_t param) { return {.effect = S3mEffect(letter), .param = param}; }

S3mModule Steered() {
  S3mModule m;
  m.orders = {0, 1, 0, 255};
  S3mPattern a, b;
  for (int row = 0; row < 64; row += 2) a.events.push_back({row, 0, {S3mNote(4, row % 12), 1}});
  for (int row = 1; row < 64; row += 3) b.events.push_back({row, 1, {S3mNote(5, row % 12), 1}});
  a.events.push_back({3, 2, Command('A', 3)});
  a.events.push_back({8, 2, Command('T', 0x50)});
  a.events.push_back({10, 3, Command('S', 0xB0)});
  a.events.push_back({13, 3, Command('S', 0xB2)});
  a.events.push_back({16, 2, Command('S', 0xE3)});
  a.events.push_back({20, 3, Command('S', 0x00)});  // the memory: SE3 again
  a.events.push_back({40, 2, Command('C', 0x10)});
  b.events.push_back({5, 2, Command('A', 9)});
  b.events.push_back({9, 3, Command('T', 0xF0)});
  b.events.push_back({30, 2, Command('B', 2)});
  m.patterns = {a, b};
  std::vector<int32_t> wave(200);
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<int32_t>((i * 13) % 90) - 45;
  m.instruments = {S3mSample8(wave, true, 20, 200)};
  return m;
}

TEST(S3mSeeking, TheTimingAloneMeasuresThePassAndSeeksLandOnTheRender) {
  const std::vector<uint8_t> image = BuildS3m(Steered());
  ExpectTimingAloneMeasuresThePass(image, "s3m");
  ExpectSeeksLandOnTheRender(image, 2, "s3m");
}

}  // namespace
