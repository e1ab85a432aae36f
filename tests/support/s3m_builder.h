// Writes ScreamTracker 3 (S3M) module images byte by byte from a compact
// description, for tests.
//
// Usage:
//   S3mModule m;                       // 4 channels L R L R, speed 6, tempo 125
//   m.orders = {0, 1};
//   m.patterns = {S3mPattern{.events = {{0, 0, {S3mNote(4, 0), 1}},
//                                       {8, 1, {.effect = 'D' - 64, .param = 0x04}}}},
//                 S3mPattern{}};
//   m.instruments = {S3mSample8({0, 40, 80, 40, 0, -40, -80, -40}, true, 0, 8)};
//   std::vector<uint8_t> image = BuildS3m(m);
//
// The file is laid out as ST3 writes it: the header, the orders, the
// instrument and pattern parapointers, the panning table (when
// `panningTable` is set), then each instrument header, each pattern and each
// sample's data, every one of them at a 16-byte paragraph. Counts, pointers
// and lengths are derived unless their override ("...Field") is set, so a
// malformed image takes one line: m.patternCountField = 300, ...
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

constexpr uint8_t kS3mNoteCut = 254;

// The stored note byte: octave in the high nibble, semitone (0 = C) in the low.
constexpr uint8_t S3mNote(int octave, int semitone) { return uint8_t(octave << 4 | semitone); }

// An effect letter's number as stored: A = 1 ... Z = 26.
constexpr uint8_t S3mEffect(char letter) { return uint8_t(letter - 'A' + 1); }

struct S3mCell {
  std::optional<uint8_t> note{};  // S3mNote(...), kS3mNoteCut, or 255 for "none" written
  uint8_t instrument = 0;         // written with the note (0: none)
  std::optional<uint8_t> volume{};  // 0 ... 64
  uint8_t effect = 0;             // 1 ... 26 (A ... Z)
  uint8_t param = 0;
};

struct S3mEvent {
  int row = 0;
  int channel = 0;
  S3mCell cell{};
};

struct S3mPattern {
  std::vector<S3mEvent> events{};
  int rows = 64;                  // rows written (ST3 always writes 64)
  std::vector<uint8_t> raw{};     // when non-empty: the packed bytes after the length word
  std::optional<uint16_t> lengthField{};  // default: the bytes written, with the word itself
};

enum class S3mSampleType : uint8_t { Empty = 0, Pcm = 1, AdlibMelody = 2 };

struct S3mSample {
  S3mSampleType type = S3mSampleType::Pcm;
  // Values as signed numbers (-128 ... 127, or -32768 ... 32767 when 16-bit);
  // written signed or unsigned as the module's sample format says.
  std::vector<int32_t> values{};
  std::vector<int32_t> rightValues{};  // with `stereo`: the right channel
  bool sixteenBit = false;
  bool stereo = false;
  bool loop = false;
  uint32_t loopStart = 0;  // in samples
  uint32_t loopEnd = 0;    // in samples, the first one past the loop
  uint8_t volume = 64;
  uint32_t c2Speed = 8363;
  uint8_t pack = 0;
  std::string fileName = "sample.raw";
  std::string name = "sample";
  std::string tag = "SCRS";
  std::optional<uint32_t> lengthField{};
  std::optional<uint32_t> loopStartField{};
  std::optional<uint32_t> loopEndField{};
  std::optional<uint8_t> flagsField{};
  std::optional<uint32_t> dataPointerField{};  // in paragraphs (24 bits)
  std::optional<std::vector<uint8_t>> rawData{};  // written as the data instead
};

struct S3mModule {
  std::string title = "s3m builder test";  // cut or padded to 28
  uint8_t fileType = 16;
  uint16_t flags = 0;
  uint16_t trackerVersion = 0x1320;  // ST3.20
  uint16_t sampleFormat = 2;  // 1 signed, 2 unsigned samples
  std::string tag = "SCRM";
  uint8_t globalVolume = 64;
  uint8_t speed = 6;
  uint8_t tempo = 125;
  uint8_t masterVolume = 0xB0;  // bit 7: stereo
  uint8_t ultraClick = 0;
  // ST3's channel settings: 0 ... 7 left, 8 ... 15 right, 16 ... 31 Adlib,
  // +128 disabled, 255 unused. Default: four channels L R L R.
  std::array<uint8_t, 32> channelSettings = MakeChannels(4);
  // Written after the parapointers with the marker 252 when set: bit 5 of
  // each entry says its low nibble (0 ... 15) is the channel's panning.
  std::optional<std::array<uint8_t, 32>> panningTable{};
  std::vector<uint8_t> orders = {0, 255};  // as stored, markers 254 and 255 included
  std::vector<S3mPattern> patterns = {S3mPattern{}};
  std::vector<S3mSample> instruments{};
  std::optional<uint16_t> orderCountField{};
  std::optional<uint16_t> instrumentCountField{};
  std::optional<uint16_t> patternCountField{};
  // Parapointer overrides by index (0 writes "none" for a pattern).
  std::vector<std::pair<size_t, uint16_t>> instrumentPointerFields{};
  std::vector<std::pair<size_t, uint16_t>> patternPointerFields{};

  static std::array<uint8_t, 32> MakeChannels(int count) {
    std::array<uint8_t, 32> settings{};
    settings.fill(255);
    for (int c = 0; c < count && c < 32; ++c) settings[size_t(c)] = uint8_t((c & 1) ? 8 + c / 2 % 8 : c / 2 % 8);
    return settings;
  }
};

inline S3mSample S3mSample8(std::vector<int32_t> values, bool loop = false, uint32_t loopStart = 0,
                            uint32_t loopEnd = 0) {
  S3mSample s;
  s.values = std::move(values);
  s.loop = loop;
  s.loopStart = loopStart;
  s.loopEnd = loopEnd;
  return s;
}

inline S3mSample S3mSample16(std::vector<int32_t> values, bool loop = false, uint32_t loopStart = 0,
                             uint32_t loopEnd = 0) {
  S3mSample s = S3mSample8(std::move(values), loop, loopStart, loopEnd);
  s.sixteenBit = true;
  return s;
}

namespace s3m_builder_detail {

inline void Put8(std::vector<uint8_t>& out, uint32_t v) { out.push_back(uint8_t(v)); }
inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
  Put8(out, v);
  Put8(out, v >> 8);
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v);
  Put16(out, v >> 16);
}
inline void Set16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = uint8_t(v);
  out[at + 1] = uint8_t(v >> 8);
}
inline void PutText(std::vector<uint8_t>& out, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? uint8_t(text[i]) : 0);
}
inline void ToParagraph(std::vector<uint8_t>& out) {
  while (out.size() % 16 != 0) out.push_back(0);
}

inline std::vector<uint8_t> PackPattern(const S3mPattern& p) {
  if (!p.raw.empty()) return p.raw;
  std::vector<uint8_t> out{};
  for (int row = 0; row < p.rows; ++row) {
    for (const S3mEvent& e : p.events) {
      if (e.row != row) continue;
      const S3mCell& c = e.cell;
      const bool noteField = c.note.has_value() || c.instrument != 0;
      const bool volumeField = c.volume.has_value();
      const bool effectField = c.effect != 0 || c.param != 0;
      Put8(out, uint32_t(e.channel & 31) | (noteField ? 32u : 0u) | (volumeField ? 64u : 0u) |
                    (effectField ? 128u : 0u));
      if (noteField) {
        Put8(out, c.note.value_or(255));
        Put8(out, c.instrument);
      }
      if (volumeField) Put8(out, *c.volume);
      if (effectField) {
        Put8(out, c.effect);
        Put8(out, c.param);
      }
    }
    Put8(out, 0);
  }
  return out;
}

inline uint32_t SampleLength(const S3mSample& s) { return uint32_t(s.values.size()); }

inline std::vector<uint8_t> SampleData(const S3mSample& s, bool unsignedData) {
  if (s.rawData) return *s.rawData;
  std::vector<uint8_t> out{};
  auto put = [&](const std::vector<int32_t>& values) {
    for (size_t i = 0; i < s.values.size(); ++i) {
      const int32_t v = i < values.size() ? values[i] : 0;
      if (s.sixteenBit)
        Put16(out, uint32_t(v) ^ (unsignedData ? 0x8000u : 0u));
      else
        Put8(out, uint32_t(v) ^ (unsignedData ? 0x80u : 0u));
    }
  };
  put(s.values);
  if (s.stereo) put(s.rightValues);
  return out;
}

}  // namespace s3m_builder_detail

inline std::vector<uint8_t> BuildS3m(const S3mModule& m) {
  using namespace s3m_builder_detail;
  std::vector<uint8_t> out{};
  PutText(out, m.title, 28);
  Put8(out, 0x1A);
  Put8(out, m.fileType);
  Put16(out, 0);
  Put16(out, m.orderCountField ? *m.orderCountField : uint32_t(m.orders.size()));
  Put16(out, m.instrumentCountField ? *m.instrumentCountField : uint32_t(m.instruments.size()));
  Put16(out, m.patternCountField ? *m.patternCountField : uint32_t(m.patterns.size()));
  Put16(out, m.flags);
  Put16(out, m.trackerVersion);
  Put16(out, m.sampleFormat);
  PutText(out, m.tag, 4);
  Put8(out, m.globalVolume);
  Put8(out, m.speed);
  Put8(out, m.tempo);
  Put8(out, m.masterVolume);
  Put8(out, m.ultraClick);
  Put8(out, m.panningTable ? 252 : 0);
  PutText(out, "", 10);  // reserved, then the "special" pointer
  for (uint8_t setting : m.channelSettings) Put8(out, setting);
  for (uint8_t order : m.orders) Put8(out, order);
  const size_t instrumentPointers = out.size();
  for (size_t i = 0; i < m.instruments.size(); ++i) Put16(out, 0);
  const size_t patternPointers = out.size();
  for (size_t i = 0; i < m.patterns.size(); ++i) Put16(out, 0);
  if (m.panningTable)
    for (uint8_t pan : *m.panningTable) Put8(out, pan);

  const bool unsignedData = m.sampleFormat == 2;
  std::vector<size_t> headerAt(m.instruments.size());
  for (size_t i = 0; i < m.instruments.size(); ++i) {
    ToParagraph(out);
    headerAt[i] = out.size();
    Set16(out, instrumentPointers + 2 * i, uint32_t(out.size() / 16));
    const S3mSample& s = m.instruments[i];
    Put8(out, uint32_t(s.type));
    PutText(out, s.fileName, 12);
    PutText(out, "", 3);  // the data's parapointer, filled in below
    const uint32_t length = s.lengthField ? *s.lengthField : SampleLength(s);
    Put32(out, length);
    Put32(out, s.loopStartField ? *s.loopStartField : s.loopStart);
    Put32(out, s.loopEndField ? *s.loopEndField : s.loopEnd);
    Put8(out, s.volume);
    Put8(out, 0);
    Put8(out, s.pack);
    const uint8_t flags = uint8_t((s.loop ? 1 : 0) | (s.stereo ? 2 : 0) | (s.sixteenBit ? 4 : 0));
    Put8(out, s.flagsField ? *s.flagsField : flags);
    Put32(out, s.c2Speed);
    PutText(out, "", 12);
    PutText(out, s.name, 28);
    PutText(out, s.tag, 4);
  }
  for (size_t p = 0; p < m.patterns.size(); ++p) {
    ToParagraph(out);
    Set16(out, patternPointers + 2 * p, uint32_t(out.size() / 16));
    const std::vector<uint8_t> packed = PackPattern(m.patterns[p]);
    Put16(out, m.patterns[p].lengthField ? *m.patterns[p].lengthField : uint32_t(packed.size() + 2));
    out.insert(out.end(), packed.begin(), packed.end());
  }
  for (size_t i = 0; i < m.instruments.size(); ++i) {
    const S3mSample& s = m.instruments[i];
    if (s.type != S3mSampleType::Pcm) continue;
    ToParagraph(out);
    const uint32_t pointer = s.dataPointerField ? *s.dataPointerField : uint32_t(out.size() / 16);
    out[headerAt[i] + 13] = uint8_t(pointer >> 16);
    Set16(out, headerAt[i] + 14, pointer & 0xFFFF);
    const std::vector<uint8_t> data = SampleData(s, unsignedData);
    out.insert(out.end(), data.begin(), data.end());
  }
  for (const auto& [index, value] : m.instrumentPointerFields)
    if (index < m.instruments.size()) Set16(out, instrumentPointers + 2 * index, value);
  for (const auto& [index, value] : m.patternPointerFields)
    if (index < m.patterns.size()) Set16(out, patternPointers + 2 * index, value);
  return out;
}
