#include "small_png.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>

#include "tools/common/output_file.h"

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

void WriteToFile(void* context, void* data, int size) {
  std::fwrite(data, 1, static_cast<size_t>(size), static_cast<FILE*>(context));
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

bool WriteSmallPng(const std::string& path, const uint8_t* rgba, int width, int height) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  stbi_write_force_png_filter = 0;
  bool encoded = stbi_write_png_to_func(WriteToFile, file, width, height, 4, rgba, width * 4) != 0;
  if (CloseChecked(file) && encoded) return true;
  RemoveFailedOutput(path);
  return false;
}
