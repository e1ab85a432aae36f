#include "tools/common/frame_scale.h"

#include <cstdlib>

bool ParseFrameSize(const std::string& text, FrameSize* size, std::string* error) {
  size_t x = text.find('x');
  auto side = [](const std::string& s, int* v) {
    if (s.empty() || s.size() > 4 || s.find_first_not_of("0123456789") != std::string::npos)
      return false;
    *v = std::atoi(s.c_str());
    return *v >= 16 && *v <= 7680;
  };
  FrameSize s{};
  if (x == std::string::npos || !side(text.substr(0, x), &s.width) ||
      !side(text.substr(x + 1), &s.height)) {
    *error = "\"" + text + "\" is not a size WIDTHxHEIGHT (16 ... 7680 each)";
    return false;
  }
  *size = s;
  return true;
}

void ScaleFrame(const uint32_t* pixels, int width, int height, FrameSize target,
                std::vector<uint32_t>* out) {
  out->resize(static_cast<size_t>(target.width) * target.height);
  std::vector<int> columns(target.width);
  for (int x = 0; x < target.width; ++x) {
    columns[x] = static_cast<int>(static_cast<int64_t>(x) * width / target.width);
  }
  for (int y = 0; y < target.height; ++y) {
    const uint32_t* src =
        pixels + static_cast<size_t>(static_cast<int64_t>(y) * height / target.height) * width;
    uint32_t* dst = out->data() + static_cast<size_t>(y) * target.width;
    for (int x = 0; x < target.width; ++x) dst[x] = src[columns[x]];
  }
}
