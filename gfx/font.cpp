#include "gfx/font.h"

#include <cctype>
#include <cstring>

#include <stb/stb_image.h>

#include "assets/assets.h"
#include "platform/memory.h"

namespace {

constexpr int32_t kCell = 16;
constexpr int32_t kAtlasColumns = 16;
constexpr int32_t kAtlasRows = 6;

bool Inked(uint32_t word) { return word >= 0x01000000u; }

bool ColumnInked(const Glyph& glyph, int32_t column) {
  for (int32_t y = 0; y < glyph.cellHeight; ++y) {
    if (Inked(glyph.pixels[y * glyph.cellWidth + column])) return true;
  }
  return false;
}

// Advance = inked columns (outline included) plus one; an empty cell is 8
// wide.
void MeasureGlyph(Glyph& glyph) {
  glyph.advance = 8;
  glyph.leftOffset = 0;
  int32_t first = 0;
  while (first < glyph.cellWidth && !ColumnInked(glyph, first)) ++first;
  if (first == glyph.cellWidth) return;
  int32_t last = glyph.cellWidth - 1;
  while (last > first && !ColumnInked(glyph, last)) --last;
  int32_t advance = last - first + 2;
  if (advance > glyph.cellWidth) advance = glyph.cellWidth;
  glyph.leftOffset = static_cast<int8_t>(first);
  glyph.advance = static_cast<int8_t>(advance);
}

}  // namespace

void DestroyFont(Font* font) {
  if (font == nullptr) return;
  if (font->glyphs != nullptr) {
    for (int32_t i = 0; i < kFontGlyphCount; ++i) ReleasePages(font->glyphs[i].pixels);
    ReleasePages(font->glyphs);
  }
  if (font->atlas != nullptr) {
    stbi_image_free(font->atlas->pixels);
    ReleasePages(font->atlas);
  }
  ReleasePages(font);
}

Font* LoadFont() {
  auto* font = static_cast<Font*>(AllocatePages(sizeof(Font)));
  if (font == nullptr) return nullptr;
  font->atlas = static_cast<Surface*>(AllocatePages(sizeof(Surface)));
  if (font->atlas == nullptr) {
    DestroyFont(font);
    return nullptr;
  }

  // Flipped so that row 0 is the bottom row, like every other image.
  stbi_set_flip_vertically_on_load(1);
  int width = 0;
  int height = 0;
  int channels = 0;
  stbi_uc* decoded = stbi_load_from_memory(font_png, static_cast<int>(font_png_size), &width,
                                           &height, &channels, 4);
  // R, G, B, A bytes are taken as one word as they stand.
  font->atlas->pixels = reinterpret_cast<uint32_t*>(decoded);
  font->atlas->width = width;
  font->atlas->height = height;
  // Cutting reads 16 x 6 cells: any other size is not this font's atlas.
  if (decoded == nullptr || width != kAtlasColumns * kCell || height != kAtlasRows * kCell) {
    DestroyFont(font);
    return nullptr;
  }

  font->glyphs = static_cast<Glyph*>(AllocatePages(sizeof(Glyph) * kFontGlyphCount));
  if (font->glyphs == nullptr) {
    DestroyFont(font);
    return nullptr;
  }

  // Cell row 5 is the top of the picture in the flipped image, so the codes
  // come out in increasing order.
  int32_t g = 0;
  for (int32_t r = kAtlasRows - 1; r >= 0; --r) {
    for (int32_t c = 0; c < kAtlasColumns; ++c) {
      Glyph& glyph = font->glyphs[g];
      glyph.pixels = static_cast<uint32_t*>(AllocatePages(sizeof(uint32_t) * kCell * kCell));
      if (glyph.pixels == nullptr) {
        DestroyFont(font);
        return nullptr;
      }
      glyph.code = static_cast<uint8_t>(g + kFontFirstCode);
      glyph.cellWidth = kCell;
      glyph.cellHeight = kCell;
      for (int32_t y = 0; y < kCell; ++y) {
        const uint32_t* row = font->atlas->pixels + (r * kCell + y) * width + c * kCell;
        std::memcpy(glyph.pixels + y * kCell, row, sizeof(uint32_t) * kCell);
      }
      MeasureGlyph(glyph);
      ++g;
    }
  }
  return font;
}

const Glyph* FindGlyph(const Font* font, char ch) {
  if (font == nullptr || font->glyphs == nullptr) return nullptr;
  int index = std::toupper(static_cast<unsigned char>(ch)) - kFontFirstCode;
  if (index < 0 || index >= kFontGlyphCount) return nullptr;
  return &font->glyphs[index];
}
