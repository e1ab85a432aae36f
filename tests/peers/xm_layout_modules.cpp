// Files that must load: XM versions 0x0102 and 0x0103 (instruments before
// the patterns, sample data after them), instruments with more than 16
// samples, and packed pattern data that stops before its pattern's last
// row. Both peers play each of them.
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/peers/old_xm_layout.h"
#include "tests/peers/peer_modules.h"

namespace {

constexpr uint8_t kC4 = 49;

// A looped square wave of `period` samples and the given amplitude.
XmSample Square(int period, int amplitude) {
  std::vector<int32_t> values(static_cast<size_t>(period));
  for (int i = 0; i < period; ++i) values[static_cast<size_t>(i)] = i < period / 2 ? amplitude : -amplitude;
  return Sample8(values, 1, 0, static_cast<uint32_t>(period));
}

XmCell Note(uint8_t note, uint8_t instrument, uint8_t effect = 0, uint8_t param = 0, uint8_t volume = 0) {
  return XmCell{note, instrument, volume, effect, param};
}

// Two instruments (one of two samples with a volume envelope, one 16-bit
// with a fade-out) on two channels over two patterns, all centred (the
// peers pan linearly).
XmModule TwoInstruments() {
  XmInstrument lead;
  lead.samples = {Square(32, 100), Square(16, 60)};
  for (int n = 48; n < 96; ++n) lead.keymap[static_cast<size_t>(n)] = 1;
  lead.vol = {.points = {{0, 64}, {12, 24}, {30, 48}}, .sustain = 2, .type = 3};
  lead.fadeout = 0x300;
  XmInstrument bass;
  std::vector<int32_t> wave(64);
  for (int i = 0; i < 64; ++i) wave[static_cast<size_t>(i)] = (i < 32 ? 1 : -1) * (8000 + 100 * i);
  bass.samples = {Sample16(wave, 1, 0, 64)};
  bass.fadeout = 0x200;
  XmModule m;
  m.tracker = "FastTracker v2.00";
  m.channels = 2;
  m.orders = {0, 1, 0};
  std::vector<XmEvent> first = {{0, 0, Note(kC4, 1)},       {0, 1, Note(25, 2)},        {4, 0, Note(61, 1)},
                                {6, 1, Note(37, 2, 0x0A, 0x02)}, {8, 0, Note(97, 0)},  {10, 0, Note(56, 1)},
                                {12, 1, Note(30, 2)}};
  std::vector<XmEvent> second = {{0, 0, Note(65, 1, 0, 0, 0x30)}, {2, 1, Note(25, 2)}, {5, 0, Note(53, 1)},
                                 {7, 0, Note(97, 0)}};
  m.patterns = {XmPattern{.rows = 16, .events = first}, XmPattern{.rows = 8, .events = second}};
  m.instruments = {lead, bass};
  return m;
}

std::vector<uint8_t> Version0102(const std::vector<uint8_t>& image) { return old_xm::Layout(image, 0x0102); }
std::vector<uint8_t> Version0103(const std::vector<uint8_t>& image) { return old_xm::Layout(image, 0x0103); }

// One instrument of 24 samples, each a louder square than the one before,
// the keymap giving note n the sample n / 4: notes up the scale reach
// samples 16 ... 23.
XmModule ManySamples() {
  XmInstrument ins;
  for (int k = 0; k < 24; ++k) ins.samples.push_back(Square(32, 8 + 5 * k));
  for (int n = 0; n < 96; ++n) ins.keymap[static_cast<size_t>(n)] = static_cast<uint8_t>(n / 4);
  XmModule m;
  m.tracker = "FastTracker v2.00";
  m.channels = 1;
  std::vector<XmEvent> events;
  for (int i = 0; i < 16; ++i) events.push_back({i, 0, Note(static_cast<uint8_t>(1 + 6 * i), 1)});
  m.patterns = {XmPattern{.rows = 16, .events = events}};
  m.instruments = {ins};
  return m;
}

// Pattern 1 states 16 rows but its packed data holds only the first 6;
// pattern 0 plays before and after it.
XmModule CutShort() {
  XmInstrument ins;
  ins.samples = {Square(32, 100)};
  XmModule m;
  m.tracker = "FastTracker v2.00";
  m.channels = 2;
  m.orders = {0, 1, 0};
  std::vector<XmEvent> plain = {{0, 0, Note(kC4, 1)}, {4, 1, Note(56, 1)}, {8, 0, Note(61, 1, 0x0C, 0x20)}};
  // Rows 0 ... 5 of both channels.
  std::vector<uint8_t> raw;
  for (int row = 0; row < 6; ++row) {
    if (row % 2 == 0) {
      raw.insert(raw.end(), {static_cast<uint8_t>(kC4 + row), 1, 0x40, 0, 0});
    } else {
      raw.push_back(0x80);
    }
    raw.insert(raw.end(), {0x83, static_cast<uint8_t>(37 + row), 1});
  }
  m.patterns = {XmPattern{.rows = 12, .events = plain}, XmPattern{.rows = 16, .raw = raw}};
  m.instruments = {ins};
  return m;
}

std::vector<PeerModule> XmLayoutModules() {
  return {
      {"xm-version-0104", PeerCheck::FollowPeers, TwoInstruments()},
      {"xm-version-0103", PeerCheck::FollowPeers, TwoInstruments(), Version0103},
      {"xm-version-0102", PeerCheck::FollowPeers, TwoInstruments(), Version0102},
      {"xm-24-samples", PeerCheck::FollowPeers, ManySamples()},
      {"xm-pattern-cut-short", PeerCheck::FollowPeers, CutShort()},
  };
}

const bool kAdded = AddPeerModules(XmLayoutModules);

}  // namespace
