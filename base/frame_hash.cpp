#include "base/frame_hash.h"

#include <cstddef>

uint64_t HashFrame(const uint32_t* pixels, int width, int height) {
  uint64_t hash = 0xcbf29ce484222325ull;
  size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < count; ++i) {
    uint32_t p = pixels[i];
    for (int b = 0; b < 4; ++b) {
      hash ^= (p >> (8 * b)) & 0xFF;
      hash *= 0x100000001b3ull;
    }
  }
  return hash;
}
