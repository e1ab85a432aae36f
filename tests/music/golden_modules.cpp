#include "tests/music/golden_modules.h"

#include <array>

#include "tests/support/module_builder.h"

namespace {

// A fixed pseudo-random sequence for sample data.
struct Lcg {
  uint32_t state;
  int32_t Next(int32_t range) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(2 * range + 1)) - range;
  }
};

std::vector<int32_t> Noise(Lcg& r, int n, int32_t range) {
  std::vector<int32_t> v;
  for (int i = 0; i < n; ++i) v.push_back(r.Next(range) * (n - i) / n);
  return v;
}

std::vector<int32_t> Saw(int n, int32_t amplitude) {
  std::vector<int32_t> v;
  for (int i = 0; i < n; ++i) v.push_back(-amplitude + 2 * amplitude * i / n);
  return v;
}

XmInstrument With(XmSample s) {
  XmInstrument in;
  in.samples = {std::move(s)};
  return in;
}

// Eight channels, each on its own sample kind, notes over the whole range
// with changing volume and panning, rests at volume 0.
GoldenModule SampleKinds() {
  Lcg r{20261224};
  XmModule m;
  m.title = "golden sample kinds";
  m.channels = 8;
  std::array<int8_t, 16> table = {0, 1, 2, 4, 8, 16, 32, 64, -64, -32, -16, -8, -4, -2, -1, 0};
  std::vector<uint8_t> indices;
  for (int i = 0; i < 301; ++i) indices.push_back(static_cast<uint8_t>((i * 7 + i / 5) % 16));
  XmSample s16PingPong = Sample16(Saw(5, 30000), 2, 3, 2);
  XmSample s16One = Sample16({12000, -20000, 32767, -32768}, 1, 1, 1);
  XmSample s8Ping = Sample8(Saw(50, 100), 2, 5, 33);
  s8Ping.finetune = -77;
  XmSample s8Forward = Sample8(Saw(64, 120), 1, 17, 31);
  s8Forward.relativeNote = 12;
  m.instruments = {
      With(Sample8(Noise(r, 2000, 127))),
      With(s8Forward),
      With(s8Ping),
      With(Sample16(Noise(r, 3000, 32767))),
      With(s16One),
      With(s16PingPong),
      With(SamplePacked(table, indices, 1, 101, 200)),
      With(Sample16(Noise(r, 777, 20000), 1, 0, 777)),
  };
  m.orders = {0, 1, 2, 3};
  m.patterns.clear();
  for (int p = 0; p < 4; ++p) {
    XmPattern pattern{.rows = 64};
    for (int row = 0; row < 64; ++row) {
      for (int c = 0; c < 8; ++c) {
        const int k = p * 64 + row;
        XmCell cell{};
        if ((row + c) % 4 == 0) {
          cell.note = static_cast<uint8_t>(1 + (k * 7 + c * 13) % 96);
          cell.instrument = static_cast<uint8_t>(c + 1);
        }
        switch ((k + 3 * c) % 7) {
          case 1: cell.volume = static_cast<uint8_t>(0x10 + (k * 5 + c) % 0x41); break;
          case 3: cell.volume = static_cast<uint8_t>(0xC0 + (k + c) % 16); break;
          case 5: cell.volume = (k / 7) % 3 == 0 ? 0x10 : 0x50; break;  // rest, or full
          default: break;
        }
        if (cell.note != 0 || cell.volume != 0) pattern.events.push_back({row, c, cell});
      }
    }
    m.patterns.push_back(pattern);
  }
  return {"sample-kinds", BuildXm(m)};
}

// 32 channels of full-scale squares in phase: the mix and the conversion
// at their limits, then every voice fading to silence and back.
GoldenModule LoudInPhase() {
  XmModule m;
  m.title = "golden loud";
  m.channels = 32;
  std::vector<int32_t> square;
  for (int i = 0; i < 32; ++i) square.push_back(i < 16 ? 32767 : -32768);
  m.instruments = {With(Sample16(square, 1, 0, 32))};
  m.patterns = {XmPattern{.rows = 32}};
  for (int c = 0; c < 32; ++c) {
    m.patterns[0].events.push_back({0, c, {49, 1, 0x50}});
    m.patterns[0].events.push_back({8, c, {0, 0, static_cast<uint8_t>(0x10 + c)}});
    m.patterns[0].events.push_back({16, c, {0, 0, 0x10}});
    m.patterns[0].events.push_back({24, c, {61, 1, 0x50}});
  }
  return {"loud-in-phase", BuildXm(m)};
}

// The Amiga frequency table, notes low to high on a looped 8-bit sample.
GoldenModule AmigaTable() {
  XmModule m;
  m.title = "golden amiga";
  m.channels = 2;
  m.flags = 0;
  m.instruments = {With(Sample8(Saw(40, 127), 1, 8, 32))};
  m.patterns = {XmPattern{.rows = 48}};
  for (int row = 0; row < 48; ++row) {
    m.patterns[0].events.push_back({row, row % 2, {static_cast<uint8_t>(1 + 2 * row), 1}});
  }
  return {"amiga-table", BuildXm(m)};
}

}  // namespace

std::vector<GoldenModule> GoldenModules() { return {SampleKinds(), LoudInPhase(), AmigaTable()}; }
