#include "small_png.h"

#include <zlib.h>

#include <cstdlib>

namespace {

// The PNG writer's compression hook: a malloc'ed zlib stream of the data.
unsigned char* CompressBest(unsigned char* data, int length, int* outLength, int) {
  uLongf size = compressBound(static_cast<uLong>(length));
  auto* out = static_cast<unsigned char*>(std::malloc(size));
  if (out == nullptr) return nullptr;
  if (compress2(out, &size, data, static_cast<uLong>(length), Z_BEST_COMPRESSION) != Z_OK) {
    std::free(out);
    return nullptr;
  }
  *outLength = static_cast<int>(size);
  return out;
}

}  // namespace

// A private copy of the writer with the hook: the tools' shared writer stays
// without zlib, which the Windows cross build does not have.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_ZLIB_COMPRESS CompressBest
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

int WriteSmallPng(const char* path, int width, int height, const uint8_t* rgba) {
  stbi_write_force_png_filter = 0;
  return stbi_write_png(path, width, height, 4, rgba, width * 4);
}
