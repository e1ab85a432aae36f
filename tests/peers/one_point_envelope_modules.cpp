// Volume envelopes of a single point, switched on: a constant level at the
// point's y, so a key-off lets the note sound on (and fade out when the
// instrument has a fade-out) instead of cutting it as it would without an
// envelope. Drum kits saved with such envelopes rely on it.
#include <cstdint>
#include <vector>

#include "tests/peers/peer_modules.h"

namespace {

XmInstrument Square(XmEnvelope vol, uint16_t fadeout) {
  std::vector<int32_t> square;
  for (int i = 0; i < 32; ++i) square.push_back(i < 16 ? 60 : -60);
  XmInstrument in;
  in.samples = {Sample8(square, /*loopType=*/1, 0, 32)};
  in.vol = vol;
  in.fadeout = fadeout;
  return in;
}

std::vector<PeerModule> OnePointEnvelopeModules() {
  constexpr uint8_t kKeyOff = 97;
  XmModule m;
  m.channels = 2;
  // 1: no envelope; 2: one point at 16; 3: one point at 64, with fade-out.
  m.instruments = {Square({}, 0), Square({.points = {{0, 16}}, .type = 1}, 0),
                   Square({.points = {{0, 64}}, .type = 1}, 0x100)};
  m.patterns = {XmPattern{.rows = 32,
                          .events = {{0, 0, {.note = 49, .instrument = 1}},
                                     {8, 0, {.note = 49, .instrument = 2}},
                                     {16, 0, {.note = kKeyOff}},
                                     {0, 1, {.note = 61, .instrument = 3}},
                                     {4, 1, {.note = kKeyOff}}}}};
  // A one-point envelope at 64 and no fade-out, as a drum kit: the key-offs
  // leave every hit to ring out.
  XmModule kit;
  kit.channels = 1;
  kit.instruments = {Square({.points = {{0, 64}}, .type = 1}, 0)};
  XmPattern hits{.rows = 32};
  for (int row = 0; row < 32; row += 8) {
    hits.events.push_back({row, 0, {.note = static_cast<uint8_t>(49 + row / 8), .instrument = 1,
                                    .volume = static_cast<uint8_t>(0x10 + 64 - 12 * (row / 8))}});
    hits.events.push_back({row + 1, 0, {.note = kKeyOff}});
  }
  kit.patterns = {hits};
  return {{"envelope-one-point-levels", PeerCheck::FollowPeers, m},
          {"envelope-one-point-key-off", PeerCheck::FollowPeers, kit}};
}

const bool kAdded = AddPeerModules(OnePointEnvelopeModules);

}  // namespace
