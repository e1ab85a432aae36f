// The first pass and seeking on Impulse Tracker songs: tempo slides on the
// later ticks, fine pattern delays, loops, jumps and breaks, and the notes
// new-note actions leave sounding (the voice pool and the format's own
// playing state saved with the song's).
#include <gtest/gtest.h>

#include "tests/music/seek_checks.h"
#include "tests/support/it_builder.h"

namespace {

ItTestCell Command(uint16_t row, uint8_t channel, char letter, uint8_t param) {
  return {.row = row, .channel = channel, .effect = static_cast<uint8_t>(letter - 'A' + 1), .param = param};
}

ItTestModule Steered() {
  ItTestModule m;
  m.flags = 1 | 4 | 8;  // instrument mode: new-note actions
  m.orders = {0, 1, 0, 255};
  ItTestInstrument in;
  in.nna = 2;  // note off: the notes before fade out beside the new ones
  in.fadeout = 200;
  in.volume = {.flags = 1 | 2, .points = {{0, 64}, {20, 10}, {40, 50}}, .loopStart = 1, .loopEnd = 2};
  m.instruments = {in};
  ItTestSample s;
  for (int i = 0; i < 400; ++i) s.left.push_back(static_cast<int16_t>(((i * 37) % 200 - 100) * 200));
  s.loop = true;
  s.loopStart = 50;
  s.loopEnd = 400;
  m.samples = {s};
  ItTestPattern a, b;
  for (uint16_t row = 0; row < 64; row += 2) a.cells.push_back({.row = row, .channel = 0, .note = 48 + row % 12, .instrument = 1});
  for (uint16_t row = 1; row < 64; row += 3) b.cells.push_back({.row = row, .channel = 1, .note = 55 + row % 7, .instrument = 1});
  a.cells.push_back(Command(2, 2, 'T', 0x14));  // tempo slide up on the later ticks
  a.cells.push_back(Command(3, 2, 'T', 0x00));  // again, from the memory
  a.cells.push_back(Command(5, 3, 'S', 0x62));  // two ticks more
  a.cells.push_back(Command(8, 3, 'S', 0xB0));
  a.cells.push_back(Command(11, 3, 'S', 0xB2));
  a.cells.push_back(Command(14, 2, 'S', 0xE2));
  a.cells.push_back(Command(16, 2, 'A', 4));
  a.cells.push_back(Command(40, 2, 'C', 0x10));
  b.cells.push_back(Command(5, 2, 'T', 0x03));  // tempo slide down
  b.cells.push_back(Command(9, 3, 'T', 0xA0));
  b.cells.push_back(Command(30, 2, 'B', 2));
  m.patterns = {a, b};
  return m;
}

TEST(ItSeeking, TheFirstPassMeasuresThePlayAndSeeksLandOnTheRender) {
  const std::vector<uint8_t> image = BuildIt(Steered());
  ExpectTimingAloneMeasuresThePass(image, "it");
  ExpectSeeksLandOnTheRender(image, 4, "it");
}

}  // namespace
