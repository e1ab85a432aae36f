// Impulse Tracker IT images built byte by byte for tests: the header and
// its tables, instruments in the layout of 2.00 and later (or the older one
// with cmwt below 0x200), samples (8 or 16 bits, signed or unsigned, mono or
// stereo, loops and sustain loops, raw or compressed as 2.14 and 2.15 do),
// packed patterns (reusing the last value and mask as IT does), the song
// message, an edit history and an embedded MIDI configuration.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

struct ItTestSample {
  std::string name = "sample";
  std::vector<int16_t> left;   // 16-bit values; 8-bit samples keep the high byte
  std::vector<int16_t> right;  // stereo: the right channel, as long as `left`
  bool sixteenBit = false;
  bool unsignedData = false;
  int compression = 0;  // 0 raw, 214 or 215
  uint8_t volume = 64;
  uint8_t globalVolume = 64;
  uint8_t defaultPan = 0;  // 0 ... 64, bit 7: used
  uint32_t c5Speed = 8363;
  bool loop = false, pingPong = false;
  uint32_t loopStart = 0, loopEnd = 0;
  bool sustain = false, sustainPingPong = false;
  uint32_t sustainStart = 0, sustainEnd = 0;
  uint8_t vibratoSpeed = 0, vibratoDepth = 0, vibratoRate = 0, vibratoType = 0;
};

struct ItTestEnvelope {
  uint8_t flags = 0;  // 1 on, 2 loop, 4 sustain, 8 carry, 0x80 filter
  std::vector<std::pair<uint16_t, int8_t>> points;  // tick, value
  uint8_t loopStart = 0, loopEnd = 0, sustainStart = 0, sustainEnd = 0;
};

struct ItTestInstrument {
  std::string name = "instrument";
  uint8_t nna = 0, dct = 0, dca = 0;
  uint16_t fadeout = 0;
  int8_t pitchPanSeparation = 0;
  uint8_t pitchPanCentre = 60;
  uint8_t globalVolume = 128;
  uint8_t defaultPan = 32 | 128;
  uint8_t randomVolume = 0, randomPan = 0;
  uint8_t filterCutoff = 0, filterResonance = 0;
  uint8_t sample = 1;  // every note plays this sample at its own pitch ...
  std::vector<std::pair<uint8_t, std::pair<uint8_t, uint8_t>>> noteMap;  // ... unless named: note -> (note, sample)
  ItTestEnvelope volume, panning, pitch;
};

struct ItTestCell {
  uint16_t row;
  uint8_t channel;
  int note = -1;        // -1 none; 0 ... 119, 255 off, 254 cut
  uint8_t instrument = 0;
  int volume = -1;      // -1 none; 0 ... 212
  uint8_t effect = 0;   // 1 = A ...
  uint8_t param = 0;
};

struct ItTestPattern {
  uint16_t rows = 64;
  std::vector<ItTestCell> cells;
};

struct ItTestModule {
  std::string title = "it test";
  uint16_t flags = 1 | 8;  // stereo, linear slides
  uint16_t createdWith = 0x0214, compatibleWith = 0x0214;
  uint8_t globalVolume = 128, mixVolume = 48, speed = 6, tempo = 125, separation = 128;
  uint8_t channelPan[64];
  uint8_t channelVolume[64];
  std::vector<uint8_t> orders{0, 255};
  std::vector<ItTestInstrument> instruments;  // with flags bit 2: instrument mode
  std::vector<ItTestSample> samples;
  std::vector<ItTestPattern> patterns;
  std::vector<bool> blankPatterns;  // true: stored with offset 0
  std::string message;
  int editHistory = 0;  // entries
  bool embedMidi = false;
  std::vector<std::string> parameteredMacros;  // SF0 ... with embedMidi
  std::vector<std::string> fixedMacros;        // Z80 ...
  ItTestModule() {
    std::memset(channelPan, 32, sizeof channelPan);
    std::memset(channelVolume, 64, sizeof channelVolume);
  }
};

namespace it_builder_detail {

inline void Put16(std::vector<uint8_t>& o, uint32_t v) {
  o.push_back(uint8_t(v));
  o.push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t>& o, uint32_t v) {
  Put16(o, v & 0xFFFF);
  Put16(o, v >> 16);
}
inline void Set16(std::vector<uint8_t>& o, size_t at, uint32_t v) {
  o[at] = uint8_t(v);
  o[at + 1] = uint8_t(v >> 8);
}
inline void Set32(std::vector<uint8_t>& o, size_t at, uint32_t v) {
  Set16(o, at, v & 0xFFFF);
  Set16(o, at + 2, v >> 16);
}
inline void PutText(std::vector<uint8_t>& o, const std::string& s, size_t n) {
  for (size_t i = 0; i < n; ++i) o.push_back(i < s.size() ? uint8_t(s[i]) : 0);
}

struct BitWriter {
  std::vector<uint8_t> bytes;
  uint32_t bit = 0;
  void Write(uint32_t value, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i, ++bit) {
      if ((bit & 7) == 0) bytes.push_back(0);
      bytes.back() |= uint8_t(((value >> i) & 1) << (bit & 7));
    }
  }
};

// Whether a width can carry a delta as a sample value (not one of the
// values the width reserves for a change).
inline bool WidthCarries(int32_t d, uint32_t w, bool sixteen) {
  const uint32_t full = sixteen ? 17 : 9;
  if (w == full) return true;
  if (d < -(1 << (w - 1)) || d >= (1 << (w - 1))) return false;
  const uint32_t pattern = uint32_t(d) & ((1u << w) - 1);
  if (w < 7) return pattern != 1u << (w - 1);
  const uint32_t border = ((sixteen ? 0xFFFFu : 0xFFu) >> (full - w)) - (sixteen ? 8 : 4);
  return !(pattern > border && pattern <= border + (sixteen ? 16 : 8));
}

// One block: the deltas (once or, for 2.15, twice summed back) of `values`
// at the narrowest width each one fits, with the width changes between.
inline std::vector<uint8_t> CompressBlock(const int32_t* values, uint32_t count, bool sixteen, bool it215) {
  const uint32_t full = sixteen ? 17 : 9;
  const uint32_t mask = sixteen ? 0xFFFF : 0xFF;
  BitWriter out;
  uint32_t width = full;
  int32_t previous = 0, previousDelta = 0;
  for (uint32_t i = 0; i < count; ++i) {
    auto wrap = [&](int32_t v) { return sixteen ? int32_t(int16_t(uint16_t(v))) : int32_t(int8_t(uint8_t(v))); };
    int32_t d = wrap(values[i] - previous);
    previous = values[i];
    if (it215) {
      const int32_t dd = wrap(d - previousDelta);
      previousDelta = d;
      d = dd;
    }
    uint32_t want = 1;
    while (!WidthCarries(d, want, sixteen)) ++want;
    if (want != width) {
      const uint32_t named = want < width ? want : want - 1;
      if (width < 7) {
        out.Write(1u << (width - 1), width);
        out.Write(named - 1, sixteen ? 4 : 3);
      } else if (width < full) {
        const uint32_t border = ((sixteen ? 0xFFFFu : 0xFFu) >> (full - width)) - (sixteen ? 8 : 4);
        out.Write(border + named, width);
      } else {
        out.Write((1u << (full - 1)) | (want - 1), width);
      }
      width = want;
    }
    out.Write(uint32_t(d) & (width == full ? mask : (1u << width) - 1), width);
  }
  std::vector<uint8_t> block;
  Put16(block, uint32_t(out.bytes.size()));
  block.insert(block.end(), out.bytes.begin(), out.bytes.end());
  return block;
}

inline void PutSampleData(std::vector<uint8_t>& o, const ItTestSample& s, const std::vector<int16_t>& channel) {
  if (s.compression != 0) {
    const uint32_t perBlock = s.sixteenBit ? 0x4000 : 0x8000;
    std::vector<int32_t> values;
    for (int16_t v : channel) values.push_back(s.sixteenBit ? v : int32_t(int8_t(uint16_t(v) >> 8)));
    for (uint32_t at = 0; at < values.size(); at += perBlock) {
      const uint32_t n = uint32_t(values.size()) - at < perBlock ? uint32_t(values.size()) - at : perBlock;
      const std::vector<uint8_t> block = CompressBlock(values.data() + at, n, s.sixteenBit, s.compression == 215);
      o.insert(o.end(), block.begin(), block.end());
    }
    return;
  }
  for (int16_t v : channel) {
    uint16_t u = uint16_t(v);
    if (s.unsignedData) u ^= 0x8000;
    if (s.sixteenBit) {
      Put16(o, u);
    } else {
      o.push_back(uint8_t(u >> 8));
    }
  }
}

inline void PutEnvelope(std::vector<uint8_t>& o, const ItTestEnvelope& e) {
  o.push_back(e.flags);
  o.push_back(uint8_t(e.points.size()));
  o.push_back(e.loopStart);
  o.push_back(e.loopEnd);
  o.push_back(e.sustainStart);
  o.push_back(e.sustainEnd);
  for (size_t i = 0; i < 25; ++i) {
    const auto p = i < e.points.size() ? e.points[i] : std::pair<uint16_t, int8_t>{0, 0};
    o.push_back(uint8_t(p.second));
    Put16(o, p.first);
  }
  o.push_back(0);
}

inline std::vector<uint8_t> NoteMapOf(const ItTestInstrument& in) {
  std::vector<uint8_t> map;
  for (int n = 0; n < 120; ++n) {
    map.push_back(uint8_t(n));
    map.push_back(in.sample);
  }
  for (const auto& entry : in.noteMap) {
    map[2 * entry.first] = entry.second.first;
    map[2 * entry.first + 1] = entry.second.second;
  }
  return map;
}

inline void PutInstrument(std::vector<uint8_t>& o, const ItTestInstrument& in, bool oldLayout) {
  const size_t start = o.size();
  PutText(o, "IMPI", 4);
  PutText(o, in.name, 12);
  o.push_back(0);
  const std::vector<uint8_t> map = NoteMapOf(in);
  if (oldLayout) {
    o.push_back(uint8_t((in.volume.flags & 1) | (in.volume.flags & 2) | (in.volume.flags & 4)));
    o.push_back(in.volume.loopStart);
    o.push_back(in.volume.loopEnd);
    o.push_back(in.volume.sustainStart);
    o.push_back(in.volume.sustainEnd);
    Put16(o, 0);
    Put16(o, in.fadeout / 2);
    o.push_back(in.nna);
    o.push_back(in.dct != 0);
    Put16(o, 0x0100);
    o.push_back(1);
    o.push_back(0);
    PutText(o, in.name, 26);
    PutText(o, "", 6);
    o.insert(o.end(), map.begin(), map.end());
    // The envelope as 200 ticks of values, then its node points.
    for (int i = 0; i < 200; ++i) o.push_back(64);
    for (size_t i = 0; i < 25; ++i) {
      if (i < in.volume.points.size()) {
        o.push_back(uint8_t(in.volume.points[i].first));
        o.push_back(uint8_t(in.volume.points[i].second));
      } else {
        o.push_back(0xFF);
        o.push_back(0xFF);
      }
    }
  } else {
    o.push_back(in.nna);
    o.push_back(in.dct);
    o.push_back(in.dca);
    Put16(o, in.fadeout);
    o.push_back(uint8_t(in.pitchPanSeparation));
    o.push_back(in.pitchPanCentre);
    o.push_back(in.globalVolume);
    o.push_back(in.defaultPan);
    o.push_back(in.randomVolume);
    o.push_back(in.randomPan);
    Put16(o, 0x0214);
    o.push_back(1);
    o.push_back(0);
    PutText(o, in.name, 26);
    o.push_back(in.filterCutoff);
    o.push_back(in.filterResonance);
    o.push_back(0);
    o.push_back(0);
    Put16(o, 0);
    o.insert(o.end(), map.begin(), map.end());
    PutEnvelope(o, in.volume);
    PutEnvelope(o, in.panning);
    PutEnvelope(o, in.pitch);
  }
  while (o.size() < start + 554) o.push_back(0);
}

inline std::vector<uint8_t> PackPattern(const ItTestPattern& p) {
  std::vector<uint8_t> o;
  uint8_t lastMask[64] = {};
  int lastNote[64], lastInstrument[64], lastVolume[64], lastEffect[64], lastParam[64];
  for (int c = 0; c < 64; ++c) lastNote[c] = lastInstrument[c] = lastVolume[c] = lastEffect[c] = lastParam[c] = -1;
  bool maskSeen[64] = {};
  for (uint32_t row = 0; row < p.rows; ++row) {
    for (const ItTestCell& cell : p.cells) {
      if (cell.row != row) continue;
      const int c = cell.channel & 63;
      uint8_t mask = 0;
      if (cell.note >= 0) mask |= cell.note == lastNote[c] ? 16 : 1;
      if (cell.instrument != 0) mask |= cell.instrument == lastInstrument[c] ? 32 : 2;
      if (cell.volume >= 0) mask |= cell.volume == lastVolume[c] ? 64 : 4;
      if (cell.effect != 0 || cell.param != 0)
        mask |= cell.effect == lastEffect[c] && cell.param == lastParam[c] ? 128 : 8;
      if (maskSeen[c] && mask == lastMask[c]) {
        o.push_back(uint8_t(c + 1));
      } else {
        o.push_back(uint8_t((c + 1) | 128));
        o.push_back(mask);
      }
      maskSeen[c] = true;
      lastMask[c] = mask;
      if (mask & 1) o.push_back(uint8_t(lastNote[c] = cell.note));
      if (mask & 2) o.push_back(uint8_t(lastInstrument[c] = cell.instrument));
      if (mask & 4) o.push_back(uint8_t(lastVolume[c] = cell.volume));
      if (mask & 8) {
        o.push_back(uint8_t(lastEffect[c] = cell.effect));
        o.push_back(uint8_t(lastParam[c] = cell.param));
      }
    }
    o.push_back(0);
  }
  return o;
}

}  // namespace it_builder_detail

inline std::vector<uint8_t> BuildIt(const ItTestModule& m) {
  using namespace it_builder_detail;
  std::vector<uint8_t> o;
  PutText(o, "IMPM", 4);
  PutText(o, m.title, 26);
  Put16(o, 0x1004);
  Put16(o, uint32_t(m.orders.size()));
  Put16(o, uint32_t(m.instruments.size()));
  Put16(o, uint32_t(m.samples.size()));
  Put16(o, uint32_t(m.patterns.size()));
  Put16(o, m.createdWith);
  Put16(o, m.compatibleWith);
  const bool instrumentMode = !m.instruments.empty();
  Put16(o, m.flags | (instrumentMode ? 4 : 0));
  const uint32_t special = (m.message.empty() ? 0 : 1) | (m.editHistory > 0 ? 2 : 0) | (m.embedMidi ? 8 : 0);
  Put16(o, special);
  o.push_back(m.globalVolume);
  o.push_back(m.mixVolume);
  o.push_back(m.speed);
  o.push_back(m.tempo);
  o.push_back(m.separation);
  o.push_back(0);
  const size_t messageFields = o.size();
  Put16(o, 0);
  Put32(o, 0);
  Put32(o, 0);
  o.insert(o.end(), m.channelPan, m.channelPan + 64);
  o.insert(o.end(), m.channelVolume, m.channelVolume + 64);
  o.insert(o.end(), m.orders.begin(), m.orders.end());
  const size_t tables = o.size();
  for (size_t i = 0; i < m.instruments.size() + m.samples.size() + m.patterns.size(); ++i) Put32(o, 0);
  if (m.editHistory > 0) {
    Put16(o, uint32_t(m.editHistory));
    for (int i = 0; i < 8 * m.editHistory; ++i) o.push_back(uint8_t(0xE0 + i));
  }
  if (m.embedMidi) {
    std::vector<uint8_t> config(4896, 0);
    for (size_t i = 0; i < m.parameteredMacros.size() && i < 16; ++i)
      std::memcpy(config.data() + 288 + 32 * i, m.parameteredMacros[i].data(), m.parameteredMacros[i].size());
    for (size_t i = 0; i < m.fixedMacros.size() && i < 128; ++i)
      std::memcpy(config.data() + 800 + 32 * i, m.fixedMacros[i].data(), m.fixedMacros[i].size());
    o.insert(o.end(), config.begin(), config.end());
  }
  if (!m.message.empty()) {
    Set16(o, messageFields, uint32_t(m.message.size() + 1));
    Set32(o, messageFields + 2, uint32_t(o.size()));
    PutText(o, m.message, m.message.size() + 1);
  }
  size_t entry = tables;
  const bool oldLayout = m.compatibleWith < 0x200;
  for (const ItTestInstrument& in : m.instruments) {
    Set32(o, entry, uint32_t(o.size()));
    entry += 4;
    PutInstrument(o, in, oldLayout);
  }
  std::vector<size_t> sampleHeaders;
  for (const ItTestSample& s : m.samples) {
    Set32(o, entry, uint32_t(o.size()));
    entry += 4;
    sampleHeaders.push_back(o.size());
    PutText(o, "IMPS", 4);
    PutText(o, s.name, 12);
    o.push_back(0);
    o.push_back(s.globalVolume);
    uint8_t flags = s.left.empty() ? 0 : 1;
    if (s.sixteenBit) flags |= 2;
    if (!s.right.empty()) flags |= 4;
    if (s.compression != 0) flags |= 8;
    if (s.loop) flags |= 16;
    if (s.sustain) flags |= 32;
    if (s.pingPong) flags |= 64;
    if (s.sustainPingPong) flags |= 128;
    o.push_back(flags);
    o.push_back(s.volume);
    PutText(o, s.name, 26);
    o.push_back(uint8_t((s.unsignedData ? 0 : 1) | (s.compression == 215 ? 4 : 0)));
    o.push_back(s.defaultPan);
    Put32(o, uint32_t(s.left.size()));
    Put32(o, s.loopStart);
    Put32(o, s.loopEnd);
    Put32(o, s.c5Speed);
    Put32(o, s.sustainStart);
    Put32(o, s.sustainEnd);
    Put32(o, 0);  // the data's offset, below
    o.push_back(s.vibratoSpeed);
    o.push_back(s.vibratoDepth);
    o.push_back(s.vibratoRate);
    o.push_back(s.vibratoType);
  }
  for (size_t p = 0; p < m.patterns.size(); ++p) {
    const bool blank = p < m.blankPatterns.size() && m.blankPatterns[p];
    Set32(o, entry, blank ? 0 : uint32_t(o.size()));
    entry += 4;
    if (blank) continue;
    const std::vector<uint8_t> packed = PackPattern(m.patterns[p]);
    Put16(o, uint32_t(packed.size()));
    Put16(o, m.patterns[p].rows);
    Put32(o, 0);
    o.insert(o.end(), packed.begin(), packed.end());
  }
  for (size_t i = 0; i < m.samples.size(); ++i) {
    Set32(o, sampleHeaders[i] + 0x48, uint32_t(o.size()));
    PutSampleData(o, m.samples[i], m.samples[i].left);
    if (!m.samples[i].right.empty()) PutSampleData(o, m.samples[i], m.samples[i].right);
  }
  return o;
}

// A square wave of `length` points, `period` points a cycle, at `level`
// (16-bit units).
inline std::vector<int16_t> ItSquare(uint32_t length, uint32_t period, int16_t level) {
  std::vector<int16_t> v(length);
  for (uint32_t i = 0; i < length; ++i) v[i] = (i % period) < period / 2 ? level : int16_t(-level);
  return v;
}
