// The five pixel primitives written pixel by pixel, exactly as their steps
// read: the statement the fast versions in draw.cpp are checked against.
// Every index is formed in 64 bits and tested against the surface before it
// is used, so no call reads or writes outside a surface whatever its
// arguments.
#include "gfx/draw_reference.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/float_math.h"

namespace {

// Words of a surface; 0 when its size is not positive.
int64_t WordCount(const Surface* surface) {
  if (surface->width <= 0 || surface->height <= 0) return 0;
  return static_cast<int64_t>(surface->width) * surface->height;
}

uint32_t Channel(uint32_t word, int shift) { return (word >> shift) & 0xFFu; }

// Averages of the used taps' R, G and B with alpha 0xFF.
struct TapSum {
  uint32_t r;
  uint32_t g;
  uint32_t b;
  uint32_t count;
};

void AddTap(TapSum* sum, uint32_t word) {
  sum->r += Channel(word, 16);
  sum->g += Channel(word, 8);
  sum->b += Channel(word, 0);
  sum->count += 1;
}

uint32_t AverageWord(const TapSum& sum) {
  if (sum.count == 0) return 0xFF000000u;  // only for pixels outside the surface
  return 0xFF000000u | (sum.r / sum.count) << 16 | (sum.g / sum.count) << 8 |
         (sum.b / sum.count);
}

}  // namespace

void ReferenceDrawBall(Surface* target, int32_t x, int32_t y, int32_t r, uint32_t colour) {
  if (r <= 0 || WordCount(target) == 0) return;
  const int64_t radius = r;
  // Only the offsets that land on the surface are visited; the others would
  // be skipped one by one.
  int64_t dyFirst = -radius, dyEnd = radius;
  if (y + dyFirst < 0) dyFirst = -static_cast<int64_t>(y);
  if (y + dyEnd > target->height) dyEnd = static_cast<int64_t>(target->height) - y;
  int64_t dxFirst = -radius, dxEnd = radius;
  if (x + dxFirst < 0) dxFirst = -static_cast<int64_t>(x);
  if (x + dxEnd > target->width) dxEnd = static_cast<int64_t>(target->width) - x;

  const float rf = static_cast<float>(r);
  const float channels[3] = {static_cast<float>(Channel(colour, 16)),
                             static_cast<float>(Channel(colour, 8)),
                             static_cast<float>(Channel(colour, 0))};
  for (int64_t dy = dyFirst; dy < dyEnd; ++dy) {
    uint32_t* row = target->pixels + (y + dy) * target->width;
    for (int64_t dx = dxFirst; dx < dxEnd; ++dx) {
      if (dx * dx + dy * dy >= radius * radius) continue;
      float sum = static_cast<float>(dx * dx) + static_cast<float>(dy * dy) + 1.0f;
      float d = SqrtInDouble(sum);
      float w = std::fabs(d - rf) / rf;
      uint32_t* pixel = row + x + dx;
      uint32_t result = 0;
      for (int c = 0; c < 3; ++c) {
        float ch = channels[c];
        float s = ch + (255.0f - ch) * (1.25f * w);
        if (s < 0.0f) s = 0.0f;
        if (s > 255.0f) s = 255.0f;
        int shift = 16 - 8 * c;
        float old = static_cast<float>(Channel(*pixel, shift));
        uint32_t value = static_cast<uint32_t>(old * (1.0f - w) + s * w * w);
        result |= (value & 0xFFu) << shift;
      }
      *pixel = result;
    }
  }
}

void ReferenceFillRectBlend(Surface* target, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                   uint32_t colourStart, uint32_t colourEnd, int drawBorder,
                   uint32_t borderColour) {
  const int64_t words = WordCount(target);
  if (words == 0) return;
  const uint32_t rowEnd = y + h;  // unsigned, as the loop bounds are
  const uint32_t columnEnd = x + w;
  const int a0 = static_cast<int>(Channel(colourStart, 24));
  const int a1 = static_cast<int>(Channel(colourEnd, 24));
  for (uint32_t row = y; row < rowEnd; ++row) {
    const int64_t rowStart = static_cast<int64_t>(row) * target->width;
    // Row starts only grow: once one is past the buffer, so is every later
    // pixel.
    if (rowStart + x >= words) break;
    const uint32_t k = row - y;
    const float t = static_cast<float>(k) / static_cast<float>(h);
    const float a = (static_cast<float>(a1 - a0) * t + static_cast<float>(a0)) / 255.0f;
    const bool borderRow = row == y || row == rowEnd - 1;
    for (uint32_t column = x; column < columnEnd; ++column) {
      const int64_t i = rowStart + column;
      if (i >= words) break;  // later columns of this row lie further on
      uint32_t* pixel = target->pixels + i;
      if (drawBorder != 0 && (borderRow || column == x || column == columnEnd - 1)) {
        *pixel = borderColour;
        continue;
      }
      uint32_t result = 0;
      for (int shift = 16; shift >= 0; shift -= 8) {
        const int c0 = static_cast<int>(Channel(colourStart, shift));
        const int c1 = static_cast<int>(Channel(colourEnd, shift));
        const uint32_t cI =
            static_cast<uint32_t>(static_cast<int32_t>(static_cast<float>(c1 - c0) * t +
                                                       static_cast<float>(c0))) &
            0xFFu;
        const float old = static_cast<float>(Channel(*pixel, shift));
        const uint32_t value =
            static_cast<uint32_t>(static_cast<float>(cI) * a + old * (1.0f - a) + 0.5f);
        result |= (value & 0xFFu) << shift;
      }
      *pixel = result;
    }
  }
}

void ReferenceBoxBlurRect(Surface* target, const Rect* rect) {
  if (target == nullptr || rect == nullptr) return;
  const int64_t words = WordCount(target);
  if (words == 0) return;
  const uint32_t width = static_cast<uint32_t>(target->width);
  const uint32_t height = static_cast<uint32_t>(target->height);
  const uint32_t rows = static_cast<uint32_t>(rect->y1) <= height
                            ? static_cast<uint32_t>(rect->y1) - static_cast<uint32_t>(rect->y0)
                            : height - static_cast<uint32_t>(rect->y0);
  const uint32_t cols = static_cast<uint32_t>(rect->x1) <= width
                            ? static_cast<uint32_t>(rect->x1) - static_cast<uint32_t>(rect->x0)
                            : width - static_cast<uint32_t>(rect->x0);
  if (rows == 0 || cols == 0) return;
  // A rectangle of more words than the whole surface cannot lie on it (its
  // bounds are reversed or far outside): nothing to blur.
  const uint64_t area = static_cast<uint64_t>(rows) * cols;
  if (area > static_cast<uint64_t>(words)) return;
  uint32_t* buffer = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(area) * 4));
  if (buffer == nullptr) return;

  uint32_t* pixels = target->pixels;
  auto inside = [words](int64_t index) { return index >= 0 && index < words; };
  auto copyBack = [&]() {
    const uint32_t* from = buffer;
    for (uint32_t r = 0; r < rows; ++r) {
      for (uint32_t c = 0; c < cols; ++c, ++from) {
        int64_t i = (static_cast<int64_t>(rect->y0) + r) * target->width + rect->x0 + c;
        if (inside(i)) pixels[i] = *from;
      }
    }
  };

  uint32_t* to = buffer;
  for (uint32_t r = 0; r < rows; ++r) {
    const int64_t row = static_cast<int64_t>(rect->y0) + r;
    for (uint32_t c = 0; c < cols; ++c) {
      const int64_t column = static_cast<int64_t>(rect->x0) + c;
      TapSum sum{};
      for (int64_t d = -10; d <= 10; ++d) {
        int64_t i = (row + d) * target->width + column;
        if (inside(i)) AddTap(&sum, pixels[i]);
      }
      *to++ = AverageWord(sum);
    }
  }
  copyBack();

  to = buffer;
  for (uint32_t r = 0; r < rows; ++r) {
    const int64_t rowStart = (static_cast<int64_t>(rect->y0) + r) * target->width;
    for (uint32_t c = 0; c < cols; ++c) {
      const int64_t centre = rowStart + rect->x0 + c;
      TapSum sum{};
      for (int64_t d = -10; d <= 10; ++d) {
        if (inside(centre + d)) AddTap(&sum, pixels[centre + d]);
      }
      *to++ = AverageWord(sum);
    }
  }
  copyBack();
  std::free(buffer);
}

void ReferenceFadeLayer(Surface* target, float factor) {
  const int64_t words = WordCount(target);
  for (int64_t i = 0; i < words; ++i) {
    uint32_t word = target->pixels[i];
    if (word == 0) continue;
    uint32_t result = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
      float value = static_cast<float>(Channel(word, shift)) * factor;
      // Factors outside 0 ... 1 are kept to a byte instead of spilling over.
      if (!(value > 0.0f)) value = 0.0f;
      if (value > 255.0f) value = 255.0f;
      result |= static_cast<uint32_t>(value) << shift;
    }
    target->pixels[i] = result;
  }
}

void ReferenceOverlayLayer(Surface* target, const Surface* layer) {
  int64_t words = WordCount(layer);
  const int64_t targetWords = WordCount(target);
  if (words > targetWords) words = targetWords;
  for (int64_t i = 0; i < words; ++i) {
    uint32_t word = layer->pixels[i];
    if (word != 0) target->pixels[i] = word;
  }
}
