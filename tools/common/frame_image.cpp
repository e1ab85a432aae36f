#include "tools/common/frame_image.h"

#include <stb/stb_image_write.h>

#include <cstdio>
#include <vector>

#include "tools/common/interrupt.h"
#include "tools/common/output_file.h"

namespace {

void WriteToFile(void* context, void* data, int size) {
  auto* file = static_cast<FILE*>(context);
  std::fwrite(data, 1, static_cast<size_t>(size), file);
}

}  // namespace

bool WriteFramePng(const std::string& path, const uint32_t* pixels, int width, int height) {
  if (pixels == nullptr || width <= 0 || height <= 0) return false;
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  for (int row = 0; row < height; ++row) {
    const uint32_t* src = pixels + static_cast<size_t>(height - 1 - row) * width;
    uint8_t* dst = rgba.data() + static_cast<size_t>(row) * width * 4;
    for (int x = 0; x < width; ++x) {
      uint32_t p = src[x];
      dst[4 * x + 0] = static_cast<uint8_t>(p >> 16);
      dst[4 * x + 1] = static_cast<uint8_t>(p >> 8);
      dst[4 * x + 2] = static_cast<uint8_t>(p);
      dst[4 * x + 3] = 0xFF;
    }
  }
  return WriteRgbaPng(path, rgba.data(), width, height);
}

bool WriteRgbaPng(const std::string& path, const uint8_t* rgba, int width, int height) {
  // stb's own file writer ignores write errors: a full disk gave empty
  // pictures and success.
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  MarkUnfinished(path);
  bool encoded =
      stbi_write_png_to_func(WriteToFile, file, width, height, 4, rgba, width * 4) != 0;
  bool ok = CloseChecked(file) && encoded;
  if (!ok) RemoveFailedOutput(path);
  MarkFinished(path);
  return ok;
}
