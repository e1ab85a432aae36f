// Writes XM module images byte by byte from a compact description, for tests.
//
// Usage:
//   XmModule m;                        // 4 channels, tempo 6, BPM 125, linear table
//   m.orders = {0, 1};
//   m.patterns = {XmPattern{.rows = 16, .events = {{0, 0, {49, 1}}, {8, 1, {97}}}},
//                 XmPattern{.rows = 64}};
//   XmInstrument lead;
//   lead.samples = {Sample8({0, 40, 80, 40, 0, -40, -80, -40}, /*loopType=*/1, 0, 8)};
//   lead.vol = {.points = {{0, 64}, {10, 32}, {20, 0}}, .type = 1};
//   m.instruments = {lead};
//   std::vector<uint8_t> image = BuildXm(m);
//
// Every member has a default, so designated initializers may name any subset.
// Every count and size field is derived from the description unless its
// override (a std::optional or an "...Field" member) is set, so malformed
// images take one line too: m.numPatternsField = 0, s.lengthField = 101, ...
// Events place cells at (row, channel); all other cells are empty. Patterns
// are packed the way trackers pack them unless `packed` is false (every cell
// as five plain bytes) or `raw` gives the cell bytes verbatim.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct XmCell {
  uint8_t note = 0;
  uint8_t instrument = 0;
  uint8_t volume = 0;
  uint8_t effect = 0;
  uint8_t param = 0;
};

struct XmEvent {
  int row = 0;
  int channel = 0;
  XmCell cell{};
};

struct XmPattern {
  uint16_t rows = 64;
  std::vector<XmEvent> events{};
  bool packed = true;
  std::vector<uint8_t> raw{};               // when non-empty: the cell bytes as written
  // Default: the bytes actually written. 0 writes no cells, like a tracker
  // saving an empty pattern.
  std::optional<uint16_t> packedSizeField{};
  // The header's stated length; beyond 9 (up to 4096) that many bytes are
  // written, the rest zeros.
  uint32_t headerLength = 9;
  uint8_t packingType = 0;
};

enum class XmSampleKind { Bits8, Bits16, Packed4 };

struct XmSample {
  XmSampleKind kind = XmSampleKind::Bits8;
  // Bits8 / Bits16: sample values (written as deltas unless valuesAreDeltas).
  std::vector<int32_t> values{};
  bool valuesAreDeltas = false;
  // Packed4: the 16-entry delta table and one 4-bit index per sample; an odd
  // count gets `padNibble` as the last byte's high nibble.
  std::array<int8_t, 16> packTable{};
  std::vector<uint8_t> indices{};
  uint8_t padNibble = 0;
  // When set, written as the data instead of anything above.
  std::optional<std::vector<uint8_t>> rawData{};
  // Loop in samples (doubled in the header for 16-bit data).
  uint32_t loopStart = 0;
  uint32_t loopLength = 0;
  uint8_t loopType = 0;
  uint8_t volume = 64;
  int8_t finetune = 0;
  uint8_t panning = 128;
  int8_t relativeNote = 0;
  std::string name = "sample";
  // Raw header overrides (bytes, as stored).
  std::optional<uint32_t> lengthField{};
  std::optional<uint32_t> loopStartField{};
  std::optional<uint32_t> loopLengthField{};
  std::optional<uint8_t> typeField{};
  std::optional<uint8_t> reservedField{};  // default 0xAD for Packed4, else 0
};

struct XmEnvelope {
  std::vector<std::pair<uint16_t, uint16_t>> points;  // (x, y), at most 12 stored
  uint8_t sustain = 0;
  uint8_t loopStart = 0;
  uint8_t loopEnd = 0;
  uint8_t type = 0;  // bit 0 on, bit 1 sustain, bit 2 loop
  std::optional<uint8_t> numPointsField{};
};

struct XmInstrument {
  std::string name = "instrument";
  uint8_t type = 0;
  std::vector<XmSample> samples{};
  std::array<uint8_t, 96> keymap{};
  XmEnvelope vol{};
  XmEnvelope pan{};
  uint8_t vibType = 0;
  uint8_t vibSweep = 0;
  uint8_t vibDepth = 0;
  uint8_t vibRate = 0;
  uint16_t fadeout = 0;
  // Bytes of the instrument header written (the fields of the first 241
  // bytes, then zeros); a smaller size cuts the fields short.
  uint32_t headerSize = 263;
  std::optional<uint16_t> numSamplesField{};
  uint32_t sampleHeaderSize = 40;  // bytes of each 40-byte sample header written
};

struct XmModule {
  std::string title = "builder test";  // any bytes; cut or padded to 20
  std::string tracker = "module builder";
  uint16_t version = 0x0104;
  uint32_t headerSize = 276;  // patterns start at 60 + headerSize
  uint16_t channels = 4;      // the whole stored word
  uint16_t flags = 1;         // bit 0: linear frequency table
  uint16_t tempo = 6;
  uint16_t bpm = 125;
  uint16_t restart = 0;
  std::vector<uint8_t> orders = {0};  // the order table, padded with zeros
  std::vector<XmPattern> patterns = {XmPattern{}};
  std::vector<XmInstrument> instruments{};
  std::optional<uint16_t> songLengthField;      // default: orders.size()
  std::optional<uint16_t> numPatternsField;     // default: patterns.size()
  std::optional<uint16_t> numInstrumentsField;  // default: instruments.size()
};

// Builders for the three sample kinds.
inline XmSample Sample8(std::vector<int32_t> values, uint8_t loopType = 0, uint32_t loopStart = 0,
                        uint32_t loopLength = 0) {
  XmSample s;
  s.kind = XmSampleKind::Bits8;
  s.values = std::move(values);
  s.loopType = loopType;
  s.loopStart = loopStart;
  s.loopLength = loopLength;
  return s;
}

inline XmSample Sample16(std::vector<int32_t> values, uint8_t loopType = 0,
                         uint32_t loopStart = 0, uint32_t loopLength = 0) {
  XmSample s = Sample8(std::move(values), loopType, loopStart, loopLength);
  s.kind = XmSampleKind::Bits16;
  return s;
}

inline XmSample SamplePacked(std::array<int8_t, 16> table, std::vector<uint8_t> indices,
                             uint8_t loopType = 0, uint32_t loopStart = 0,
                             uint32_t loopLength = 0) {
  XmSample s;
  s.kind = XmSampleKind::Packed4;
  s.packTable = table;
  s.indices = std::move(indices);
  s.loopType = loopType;
  s.loopStart = loopStart;
  s.loopLength = loopLength;
  return s;
}

namespace xm_builder_detail {

inline void Put8(std::vector<uint8_t>& out, uint32_t v) { out.push_back(uint8_t(v)); }
inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
  Put8(out, v);
  Put8(out, v >> 8);
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v);
  Put16(out, v >> 16);
}
inline void PutText(std::vector<uint8_t>& out, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? uint8_t(text[i]) : 0);
}
inline void Resize(std::vector<uint8_t>& bytes, size_t size) { bytes.resize(size, 0); }

inline void PutCell(std::vector<uint8_t>& out, const XmCell& c, bool packed) {
  const uint8_t fields[5] = {c.note, c.instrument, c.volume, c.effect, c.param};
  if (!packed) {
    for (uint8_t f : fields) Put8(out, f);
    return;
  }
  uint8_t mask = 0;
  for (int i = 0; i < 5; ++i)
    if (fields[i] != 0) mask |= uint8_t(1 << i);
  if (mask == 0x1F && c.note < 0x80) {
    for (uint8_t f : fields) Put8(out, f);
    return;
  }
  Put8(out, 0x80 | mask);
  for (int i = 0; i < 5; ++i)
    if (mask & (1 << i)) Put8(out, fields[i]);
}

inline void PutPattern(std::vector<uint8_t>& out, const XmPattern& p, int channels) {
  std::vector<uint8_t> cells = p.raw;
  const bool stored = !(p.packedSizeField && *p.packedSizeField == 0);
  if (p.raw.empty() && channels > 0 && stored) {
    std::vector<XmCell> grid(size_t(p.rows) * size_t(channels));
    for (const XmEvent& e : p.events)
      if (e.row >= 0 && e.row < p.rows && e.channel >= 0 && e.channel < channels)
        grid[size_t(e.row) * size_t(channels) + size_t(e.channel)] = e.cell;
    for (const XmCell& c : grid) PutCell(cells, c, p.packed);
  }
  Put32(out, p.headerLength);
  Put8(out, p.packingType);
  Put16(out, p.rows);
  Put16(out, p.packedSizeField ? *p.packedSizeField : uint16_t(cells.size()));
  for (uint32_t i = 9; i < p.headerLength && i < 4096; ++i) Put8(out, 0);
  out.insert(out.end(), cells.begin(), cells.end());
}

inline uint32_t StoredLength(const XmSample& s) {
  switch (s.kind) {
    case XmSampleKind::Bits16: return uint32_t(s.values.size() * 2);
    case XmSampleKind::Packed4: return uint32_t(s.indices.size());
    default: return uint32_t(s.values.size());
  }
}

inline void PutSampleHeader(std::vector<uint8_t>& out, const XmSample& s, uint32_t size) {
  const uint32_t unit = s.kind == XmSampleKind::Bits16 ? 2 : 1;
  std::vector<uint8_t> h{};
  Put32(h, s.lengthField ? *s.lengthField : StoredLength(s));
  Put32(h, s.loopStartField ? *s.loopStartField : s.loopStart * unit);
  Put32(h, s.loopLengthField ? *s.loopLengthField : s.loopLength * unit);
  Put8(h, s.volume);
  Put8(h, uint8_t(s.finetune));
  uint8_t type = uint8_t((s.loopType & 3) | (s.kind == XmSampleKind::Bits16 ? 0x10 : 0));
  Put8(h, s.typeField ? *s.typeField : type);
  Put8(h, s.panning);
  Put8(h, uint8_t(s.relativeNote));
  Put8(h, s.reservedField ? *s.reservedField : (s.kind == XmSampleKind::Packed4 ? 0xAD : 0));
  PutText(h, s.name, 22);
  Resize(h, size);
  out.insert(out.end(), h.begin(), h.end());
}

inline void PutSampleData(std::vector<uint8_t>& out, const XmSample& s) {
  if (s.rawData) {
    out.insert(out.end(), s.rawData->begin(), s.rawData->end());
    return;
  }
  if (s.kind == XmSampleKind::Packed4) {
    for (int8_t t : s.packTable) Put8(out, uint8_t(t));
    for (size_t i = 0; i < s.indices.size(); i += 2) {
      uint8_t high = i + 1 < s.indices.size() ? s.indices[i + 1] : s.padNibble;
      Put8(out, uint8_t((s.indices[i] & 15) | ((high & 15) << 4)));
    }
    return;
  }
  int32_t previous = 0;
  for (int32_t v : s.values) {
    int32_t stored = s.valuesAreDeltas ? v : v - previous;
    previous = v;
    if (s.kind == XmSampleKind::Bits16)
      Put16(out, uint32_t(stored));
    else
      Put8(out, uint32_t(stored));
  }
}

inline void PutEnvelopePoints(std::vector<uint8_t>& out, const XmEnvelope& e) {
  for (size_t i = 0; i < 12; ++i) {
    Put16(out, i < e.points.size() ? e.points[i].first : 0);
    Put16(out, i < e.points.size() ? e.points[i].second : 0);
  }
}

inline void PutInstrument(std::vector<uint8_t>& out, const XmInstrument& in) {
  std::vector<uint8_t> h{};
  Put32(h, in.headerSize);
  PutText(h, in.name, 22);
  Put8(h, in.type);
  Put16(h, in.numSamplesField ? *in.numSamplesField : uint16_t(in.samples.size()));
  Put32(h, in.sampleHeaderSize);
  h.insert(h.end(), in.keymap.begin(), in.keymap.end());
  PutEnvelopePoints(h, in.vol);
  PutEnvelopePoints(h, in.pan);
  Put8(h, in.vol.numPointsField ? *in.vol.numPointsField : uint8_t(in.vol.points.size()));
  Put8(h, in.pan.numPointsField ? *in.pan.numPointsField : uint8_t(in.pan.points.size()));
  for (uint8_t v : {in.vol.sustain, in.vol.loopStart, in.vol.loopEnd, in.pan.sustain,
                    in.pan.loopStart, in.pan.loopEnd, in.vol.type, in.pan.type, in.vibType,
                    in.vibSweep, in.vibDepth, in.vibRate})
    Put8(h, v);
  Put16(h, in.fadeout);
  Resize(h, in.headerSize);
  out.insert(out.end(), h.begin(), h.end());
  for (const XmSample& s : in.samples) PutSampleHeader(out, s, in.sampleHeaderSize);
  for (const XmSample& s : in.samples) PutSampleData(out, s);
}

}  // namespace xm_builder_detail

inline std::vector<uint8_t> BuildXm(const XmModule& m) {
  using namespace xm_builder_detail;
  std::vector<uint8_t> out{};
  PutText(out, "Extended Module: ", 17);
  PutText(out, m.title, 20);
  Put8(out, 0x1A);
  PutText(out, m.tracker, 20);
  Put16(out, m.version);
  Put32(out, m.headerSize);
  Put16(out, m.songLengthField ? *m.songLengthField : uint16_t(m.orders.size()));
  Put16(out, m.restart);
  Put16(out, m.channels);
  Put16(out, m.numPatternsField ? *m.numPatternsField : uint16_t(m.patterns.size()));
  Put16(out, m.numInstrumentsField ? *m.numInstrumentsField : uint16_t(m.instruments.size()));
  Put16(out, m.flags);
  Put16(out, m.tempo);
  Put16(out, m.bpm);
  for (size_t i = 0; i < 256; ++i) Put8(out, i < m.orders.size() ? m.orders[i] : 0);
  Resize(out, 60 + size_t(m.headerSize));
  const int channels = m.channels & 0xFF;
  for (const XmPattern& p : m.patterns) PutPattern(out, p, channels);
  for (const XmInstrument& in : m.instruments) PutInstrument(out, in);
  return out;
}
