// Writes ProTracker MOD images byte by byte from a compact description, for
// tests (the MOD counterpart of module_builder.h).
//
// Usage:
//   ModModule m;                                  // "M.K.", 4 channels
//   m.samples[0] = ModSquare(32, /*loop=*/true);  // sample 1
//   m.patterns = {ModPattern{.events = {{0, 0, {ModPeriod("C-2"), 1, 0xC, 0x40}}}}};
//   std::vector<uint8_t> image = BuildMod(m);
//
// Cells hold the stored period (0 none), the sample number (0 none, 1 ...
// 31), the command (0 ... 15) and its parameter. A pattern is 64 rows; the
// events place cells at (row, channel), the rest stay empty. With `tag`
// empty the image is a 15-sample Soundtracker module (header of 600 bytes).
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

struct ModCell {
  uint16_t period = 0;
  uint8_t sample = 0;
  uint8_t effect = 0;
  uint8_t param = 0;
};

struct ModEvent {
  uint8_t row;
  uint8_t channel;
  ModCell cell;
};

struct ModPattern {
  std::vector<ModEvent> events{};
};

struct ModSample {
  std::string name{};
  std::vector<int8_t> data{};  // an even number of bytes (padded with 0)
  uint8_t finetune = 0;        // the stored nibble: 0 ... 7, 8 ... 15 = -8 ... -1
  uint8_t volume = 64;
  uint16_t loopStartWords = 0;
  uint16_t loopLengthWords = 1;  // 1 (or 0): no loop
  // When set, the stored length in words instead of the data's.
  int32_t lengthWordsField = -1;
};

struct ModModule {
  std::string title = "mod builder";
  std::string tag = "M.K.";  // "" for 15 samples
  int channels = 4;          // the patterns' width (the tag names it)
  std::array<ModSample, 31> samples{};
  std::vector<uint8_t> orders = {0};
  uint8_t restart = 127;
  std::vector<ModPattern> patterns = {ModPattern{}};
  // When set (0 ... 128), the stored song length instead of orders.size().
  int songLengthField = -1;
};

// ProTracker's periods of finetune 0 for C-1 ... B-3.
inline uint16_t ModPeriod(const std::string& note) {
  static const uint16_t kPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                        428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                        214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
  static const char* const kNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
  for (int i = 0; i < 12; ++i)
    if (note.compare(0, 2, kNames[i]) == 0) return kPeriods[12 * (note[2] - '1') + i];
  return 0;
}

// `words` words of a square wave of 16 bytes per period at +-`level`.
inline ModSample ModSquare(int words, bool loop, int level = 100) {
  ModSample s;
  s.name = "square";
  for (int i = 0; i < 2 * words; ++i) s.data.push_back(static_cast<int8_t>((i / 8) % 2 == 0 ? level : -level));
  if (loop) {
    s.loopStartWords = 0;
    s.loopLengthWords = static_cast<uint16_t>(words);
  }
  return s;
}

// A sine of `period` bytes, `words` words long.
inline ModSample ModSine(int words, int period, bool loop, int level = 100) {
  ModSample s;
  s.name = "sine";
  for (int i = 0; i < 2 * words; ++i)
    s.data.push_back(static_cast<int8_t>(std::lround(level * std::sin(6.283185307179586 * i / period))));
  if (loop) s.loopLengthWords = static_cast<uint16_t>(words);
  return s;
}

inline std::vector<uint8_t> BuildMod(const ModModule& m) {
  std::vector<uint8_t> out;
  auto put16be = [&](uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
  };
  auto putText = [&](const std::string& text, size_t width) {
    for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
  };
  const int sampleCount = m.tag.empty() ? 15 : 31;
  putText(m.title, 20);
  for (int i = 0; i < sampleCount; ++i) {
    const ModSample& s = m.samples[i];
    putText(s.name, 22);
    const uint32_t words = s.lengthWordsField >= 0 ? uint32_t(s.lengthWordsField) : uint32_t((s.data.size() + 1) / 2);
    put16be(words);
    out.push_back(s.finetune & 15);
    out.push_back(s.volume);
    put16be(s.loopStartWords);
    put16be(s.loopLengthWords);
  }
  out.push_back(static_cast<uint8_t>(m.songLengthField >= 0 ? m.songLengthField : int(m.orders.size())));
  out.push_back(m.restart);
  for (int i = 0; i < 128; ++i) out.push_back(i < int(m.orders.size()) ? m.orders[i] : 0);
  putText(m.tag, m.tag.size());
  for (const ModPattern& p : m.patterns) {
    std::vector<ModCell> cells(64 * size_t(m.channels));
    for (const ModEvent& e : p.events) cells[size_t(e.row) * m.channels + e.channel] = e.cell;
    for (const ModCell& c : cells) {
      out.push_back(static_cast<uint8_t>((c.sample & 0xF0) | ((c.period >> 8) & 0x0F)));
      out.push_back(static_cast<uint8_t>(c.period));
      out.push_back(static_cast<uint8_t>(((c.sample & 15) << 4) | (c.effect & 15)));
      out.push_back(c.param);
    }
  }
  for (int i = 0; i < sampleCount; ++i) {
    const ModSample& s = m.samples[i];
    for (int8_t v : s.data) out.push_back(static_cast<uint8_t>(v));
    if (s.data.size() % 2 != 0) out.push_back(0);
  }
  return out;
}
