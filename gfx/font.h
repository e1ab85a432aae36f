// The proportional bitmap font: 96 glyphs (codes 32 to 127) cut from the
// embedded 256x96 atlas of 16x16 cells, each measured for its width.
#pragma once
#include <cstdint>

#include "gfx/surface.h"

struct Glyph {
  uint8_t code;        // character code
  int8_t advance;      // inked width, outline included, plus one empty column
  int8_t leftOffset;   // first inked column of the cell
  uint32_t* pixels;    // 16 x 16 words, row 0 = bottom row of the glyph
  int32_t cellWidth;   // 16; also the row pitch of pixels
  int32_t cellHeight;  // 16
};

struct Font {
  Surface* atlas;  // the decoded image, bottom-up
  Glyph* glyphs;   // glyph i is code i + 32
};

constexpr int32_t kFontFirstCode = 32;
constexpr int32_t kFontGlyphCount = 96;

// Decodes the embedded atlas and cuts and measures its glyphs; null with
// nothing left allocated when an allocation or the decoding fails.
Font* LoadFont();
// Releases everything the font owns (tests and tools; the presentation keeps it).
void DestroyFont(Font* font);
// The glyph of ch after toupper, or null when there is none (no font, or a
// code outside 32 ... 127).
const Glyph* FindGlyph(const Font* font, char ch);
