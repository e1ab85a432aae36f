// An image of 32-bit 0xAARRGGBB words (bytes B, G, R, A in memory), rows
// bottom-up without gaps: pixel (x, y) is pixels[y * width + x].
#pragma once
#include <cstdint>

struct Surface {
  uint32_t* pixels;
  int32_t width;
  int32_t height;
  int32_t bytesPerPixel;  // 4 where set; 0 on layers that never read it
};
