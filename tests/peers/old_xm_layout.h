// XM images in the layout of format versions 0x0102 and 0x0103, made from a
// version-0x0104 image (as BuildXm writes it). Those versions store every
// instrument's header and sample headers before the patterns and all sample
// data after them, in instrument order; 0x0102 also keeps a pattern's row
// count in one byte (rows - 1), in an 8-byte pattern header.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace old_xm {

inline uint32_t Read16(const std::vector<uint8_t>& b, std::size_t at) {
  return at + 1 < b.size() ? uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 : 0;
}
inline uint32_t Read32(const std::vector<uint8_t>& b, std::size_t at) { return Read16(b, at) | Read16(b, at + 2) << 16; }

inline void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& from, std::size_t at, std::size_t count) {
  if (at > from.size()) at = from.size();
  if (count > from.size() - at) count = from.size() - at;
  to.insert(to.end(), from.begin() + static_cast<std::ptrdiff_t>(at),
            from.begin() + static_cast<std::ptrdiff_t>(at + count));
}

inline std::vector<uint8_t> Layout(const std::vector<uint8_t>& image, uint16_t version) {
  const std::size_t headerEnd = 60 + Read32(image, 60);
  const uint32_t patterns = Read16(image, 70);
  const uint32_t instruments = Read16(image, 72);
  std::vector<uint8_t> out(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(headerEnd));
  out[58] = uint8_t(version & 0xFF);
  out[59] = uint8_t(version >> 8);

  std::vector<uint8_t> patternBytes;
  std::size_t p = headerEnd;
  for (uint32_t i = 0; i < patterns; ++i) {
    const uint32_t headerLength = Read32(image, p);
    const uint32_t rows = Read16(image, p + 5);
    const uint32_t size = Read16(image, p + 7);
    const uint8_t packing = p + 4 < image.size() ? image[p + 4] : 0;
    if (version == 0x0102) {
      patternBytes.insert(patternBytes.end(), {8, 0, 0, 0, packing, uint8_t(rows - 1), uint8_t(size & 0xFF),
                                               uint8_t(size >> 8)});
    } else {
      patternBytes.insert(patternBytes.end(), {9, 0, 0, 0, packing, uint8_t(rows & 0xFF), uint8_t(rows >> 8),
                                               uint8_t(size & 0xFF), uint8_t(size >> 8)});
    }
    Append(patternBytes, image, p + headerLength, size);
    p += headerLength + size;
  }
  std::vector<uint8_t> sampleData;
  for (uint32_t i = 0; i < instruments; ++i) {
    const uint32_t size = Read32(image, p);
    const uint32_t samples = Read16(image, p + 27);
    const uint32_t sampleHeader = samples != 0 ? Read32(image, p + 29) : 0;
    Append(out, image, p, size);
    p += size;
    uint64_t data = 0;
    for (uint32_t s = 0; s < samples; ++s) {
      data += Read32(image, p);
      Append(out, image, p, sampleHeader);
      p += sampleHeader;
    }
    Append(sampleData, image, p, std::size_t(data));
    p += std::size_t(data);
  }
  out.insert(out.end(), patternBytes.begin(), patternBytes.end());
  out.insert(out.end(), sampleData.begin(), sampleData.end());
  return out;
}

}  // namespace old_xm
