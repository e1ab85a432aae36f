#include "gfx/text.h"

#include <cstring>

#include "base/float_math.h"
#include "platform/memory.h"

namespace {

constexpr uint32_t kTypewriterWhite = 0xFF7777FFu;
// At most 255 characters are drawn: the count is taken modulo 256.
constexpr uint32_t kDrawnCharacters = 256;

bool Inked(uint32_t word) { return word >= 0x01000000u; }

uint32_t BlendChannel(uint32_t d, uint32_t s, float e) {
  float value = static_cast<float>(d) * (1.0f - e) + static_cast<float>(s) * e + 0.5f;
  if (!(value > 0.0f)) return 0;  // also NaN
  if (value >= 255.0f) return 255;
  return static_cast<uint32_t>(value);
}

// The columns leftOffset ... leftOffset + advance - 1 of the glyph, kept
// inside its cell. Column j lands on x + j - leftOffset; it is written only
// when 0 <= x + j < width - 1 and that destination is not negative.
template <typename Write>
void ForEachGlyphPixel(const Surface* target, const Glyph* glyph, int32_t x, int32_t y,
                       Write write) {
  int32_t firstColumn = glyph->leftOffset;
  int32_t endColumn = firstColumn + glyph->advance;
  if (firstColumn < 0) firstColumn = 0;
  if (endColumn > glyph->cellWidth) endColumn = glyph->cellWidth;
  for (int32_t k = 0; k < glyph->cellHeight; ++k) {
    int32_t ty = y + k;
    if (ty < 0 || ty >= target->height) continue;
    uint32_t* row = target->pixels + static_cast<int64_t>(ty) * target->width;
    const uint32_t* source = glyph->pixels + k * glyph->cellWidth;
    for (int32_t j = firstColumn; j < endColumn; ++j) {
      int32_t tested = x + j;
      int32_t tx = x + (j - glyph->leftOffset);
      if (tested < 0 || tested >= target->width - 1 || tx < 0) continue;
      if (!Inked(source[j])) continue;
      write(row[tx], source[j]);
    }
  }
}

// Column of glyph i in a strip: the advances before it plus two per glyph.
int32_t StripWidth(const Font* font, const char* text, uint32_t n) {
  return MeasureText(font, text, n) - 2 + 2 * static_cast<int32_t>(n);
}

}  // namespace

void DrawGlyph(Surface* target, const Glyph* glyph, int32_t x, int32_t y, float alpha) {
  if (glyph == nullptr || target == nullptr || target->pixels == nullptr) return;
  ForEachGlyphPixel(target, glyph, x, y, [alpha](uint32_t& d, uint32_t s) {
    float e = alpha == -1.0f ? static_cast<float>(s >> 24) / 255.0f : alpha;
    uint32_t r = BlendChannel((d >> 16) & 0xFF, (s >> 16) & 0xFF, e);
    uint32_t g = BlendChannel((d >> 8) & 0xFF, (s >> 8) & 0xFF, e);
    uint32_t b = BlendChannel(d & 0xFF, s & 0xFF, e);
    d = 0xFF000000u | r << 16 | g << 8 | b;
  });
}

int32_t MeasureText(const Font* font, const char* text, uint32_t count) {
  if (font == nullptr || text == nullptr) return 0;
  int32_t width = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const Glyph* glyph = FindGlyph(font, text[i]);
    if (glyph != nullptr) width += glyph->advance;
  }
  return width;
}

void DrawTextLine(Surface* target, const Font* font, const char* text, int32_t y) {
  if (target == nullptr || target->pixels == nullptr || font == nullptr ||
      font->glyphs == nullptr || text == nullptr) {
    return;
  }
  uint32_t n = static_cast<uint32_t>(std::strlen(text));
  int32_t w = MeasureText(font, text, n);
  int32_t x = w + 15 < target->width ? 15 : target->width - w;
  if (x < 0) x = 0;
  int32_t cellHeight = font->glyphs[0].cellHeight;
  if (y + cellHeight > target->height) y = target->height - cellHeight;
  if (y < 0) y = 0;
  for (uint32_t i = 0; i < n % kDrawnCharacters; ++i) {
    const Glyph* glyph = FindGlyph(font, text[i]);
    if (glyph == nullptr) continue;
    ForEachGlyphPixel(target, glyph, x, y, [](uint32_t& d, uint32_t s) {
      d = s == 0xFFFFFFFFu ? kTypewriterWhite : s;
    });
    x += glyph->advance;
  }
}

void DestroyTextStrip(TextStrip* strip) {
  if (strip == nullptr) return;
  ReleasePages(strip->pixels);
  ReleasePages(strip->wave);
  ReleasePages(strip);
}

TextStrip* CreateTextStrip(const char* text, const Font* font, int32_t waveColumns) {
  // Without a font the width cannot be measured.
  if (text == nullptr || font == nullptr || font->glyphs == nullptr || waveColumns <= 0) {
    return nullptr;
  }
  uint32_t n = static_cast<uint32_t>(std::strlen(text));
  int32_t stripWidth = StripWidth(font, text, n);
  int32_t stripHeight = font->glyphs[0].cellHeight;
  if (stripWidth <= 0 || stripHeight <= 0) return nullptr;  // an empty text
  size_t words = static_cast<size_t>(stripWidth) * static_cast<size_t>(stripHeight);

  Surface canvas{};
  canvas.pixels = static_cast<uint32_t*>(AllocatePages(words * sizeof(uint32_t)));
  if (canvas.pixels == nullptr) return nullptr;
  canvas.width = stripWidth;
  canvas.height = stripHeight;
  int32_t column = 0;
  for (uint32_t i = 0; i < n % kDrawnCharacters; ++i) {
    const Glyph* glyph = FindGlyph(font, text[i]);
    DrawGlyph(&canvas, glyph, column, 0, -1.0f);
    if (glyph != nullptr) column += glyph->advance;
    column += 2;
  }

  auto* strip = static_cast<TextStrip*>(AllocatePages(sizeof(TextStrip)));
  if (strip == nullptr) {
    ReleasePages(canvas.pixels);
    return nullptr;
  }
  strip->pixels = static_cast<uint32_t*>(AllocatePages(words * sizeof(uint32_t)));
  if (strip->pixels == nullptr) {
    ReleasePages(canvas.pixels);
    DestroyTextStrip(strip);
    return nullptr;
  }
  for (int32_t r = 0; r < stripHeight; ++r) {
    std::memcpy(strip->pixels + static_cast<size_t>(r) * stripWidth,
                canvas.pixels + static_cast<size_t>(r) * stripWidth,
                sizeof(uint32_t) * static_cast<size_t>(stripWidth));
  }
  strip->width = stripWidth;
  strip->height = stripHeight;

  const int32_t columns = waveColumns;
  strip->wave = static_cast<float*>(AllocatePages(sizeof(float) * static_cast<size_t>(columns)));
  if (strip->wave == nullptr) {
    ReleasePages(canvas.pixels);
    DestroyTextStrip(strip);
    return nullptr;
  }
  strip->waveColumns = columns;
  // sin(2i degrees): the product in single precision, the sine in double.
  for (int32_t i = 0; i < columns; ++i) {
    float angle = static_cast<float>(i) * 0.034906585f;
    strip->wave[i] = SinInDouble(angle);
  }
  ReleasePages(canvas.pixels);
  return strip;
}

void DrawWavyText(Surface* target, const TextStrip* strip, int32_t x, int32_t y,
                  float amplitude) {
  if (strip == nullptr || strip->pixels == nullptr || strip->wave == nullptr || target == nullptr ||
      target->pixels == nullptr) {
    return;
  }
  for (int32_t c = 0; c < strip->width; ++c) {
    int64_t sx = static_cast<int64_t>(x) + c;
    if (sx < 0 || sx > target->width - 1 || sx >= strip->waveColumns) continue;
    // Indexed by the target column: the wave stands still while the text
    // moves through it.
    int32_t d = static_cast<int32_t>(strip->wave[sx] * amplitude);
    for (int32_t r = 0; r < strip->height; ++r) {
      int64_t sy = static_cast<int64_t>(y) + d + r;
      if (sy < 0 || sy >= target->height) continue;
      uint32_t word = strip->pixels[static_cast<size_t>(r) * strip->width + c];
      if (word != 0) target->pixels[sy * target->width + sx] = word;
    }
  }
}
