// The bit stream of a compressed block: values `width` bits wide, least
// significant bit first. A value of a form the width reserves changes the
// width instead of being a sample:
// - widths 1 ... 6: the value 1 << (width - 1), then 3 bits (16-bit data:
//   4) naming the new width minus one;
// - widths 7 and 8 (16-bit data: 7 ... 16): values just above a border
//   below the top of the width, eight of them (16-bit: sixteen);
// - width 9 (17): any value with the top bit set, its low byte plus one.
// Widths of a new value skip the current one (a width named at or above it
// is one more). Other values are signed deltas of `width` bits (width 9 or
// 17: the low 8 or 16 bits); 2.14 sums them once, 2.15 twice. The sums
// restart at 0, and the width at 9 (17), with every block.
#include "music/it_sample_decompress.h"

namespace mgm {
namespace {

struct BitReader {
  const uint8_t* data;
  std::size_t bytes;
  std::size_t bit;  // next bit to read, counted over the whole block

  bool Has(uint32_t n) const { return bit + n <= bytes * 8; }

  uint32_t Read(uint32_t n) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < n; ++i, ++bit) value |= uint32_t((data[bit >> 3] >> (bit & 7)) & 1) << i;
    return value;
  }
};

}  // namespace

uint32_t ItBlockSamples(bool sixteenBit) { return sixteenBit ? 0x4000u : 0x8000u; }

uint32_t DecodeItBlock(const uint8_t* data, std::size_t bytes, bool sixteenBit, bool it215, int16_t* out,
                       uint32_t count) {
  const uint32_t limit = ItBlockSamples(sixteenBit);
  if (count > limit) count = limit;
  for (uint32_t i = 0; i < count; ++i) out[i] = 0;
  if (data == nullptr) return 0;
  const uint32_t full = sixteenBit ? 17 : 9;        // the widest width
  const uint32_t sampleBits = sixteenBit ? 16 : 8;  // bits of a sample
  const uint32_t newWidthBits = sixteenBit ? 4 : 3;
  const uint32_t borderSpan = sixteenBit ? 16 : 8;
  BitReader reader{data, bytes, 0};
  uint32_t width = full;
  int32_t sum1 = 0, sum2 = 0;
  uint32_t done = 0;
  while (done < count) {
    if (width == 0 || width > full || !reader.Has(width)) break;
    uint32_t value = reader.Read(width);
    if (width < 7) {
      if (value == 1u << (width - 1)) {
        if (!reader.Has(newWidthBits)) break;
        const uint32_t named = reader.Read(newWidthBits) + 1;
        width = named < width ? named : named + 1;
        continue;
      }
    } else if (width < full) {
      const uint32_t border = ((sixteenBit ? 0xFFFFu : 0xFFu) >> (full - width)) - borderSpan / 2;
      if (value > border && value <= border + borderSpan) {
        const uint32_t named = value - border;
        width = named < width ? named : named + 1;
        continue;
      }
    } else if ((value & (1u << sampleBits)) != 0) {
      width = (value + 1) & 0xFF;
      continue;
    }
    // A signed delta of `width` bits (the full width's top bit is clear).
    const uint32_t bits = width < full ? width : sampleBits;
    const uint32_t shift = 32 - bits;
    const int32_t delta = static_cast<int32_t>(value << shift) >> shift;
    sum1 = sixteenBit ? int16_t(uint16_t(sum1 + delta)) : int8_t(uint8_t(sum1 + delta));
    sum2 = sixteenBit ? int16_t(uint16_t(sum2 + sum1)) : int8_t(uint8_t(sum2 + sum1));
    const int32_t sample = it215 ? sum2 : sum1;
    out[done++] = sixteenBit ? int16_t(sample) : int16_t(uint16_t(uint32_t(sample) << 8));
  }
  return done;
}

}  // namespace mgm
