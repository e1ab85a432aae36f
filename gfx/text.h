// Text with the bitmap font: typewriter lines, pre-rendered scroller strips
// drawn with a sine wave, and single glyphs with optional blending.
#pragma once
#include <cstdint>

#include "gfx/font.h"
#include "gfx/surface.h"

// A text rendered once; width = summed advances - 2 + 2 per character,
// height 16. wave holds sin(2i degrees) for each column i of the target the
// strip was made for (waveColumns of them).
struct TextStrip : Surface {
  float* wave;
  int32_t waveColumns;
};

// Draws the glyph with its first inked column at x and its bottom row at y.
// alpha -1.0 uses each pixel's own alpha; written pixels are opaque. The
// target's last column is never written.
void DrawGlyph(Surface* target, const Glyph* glyph, int32_t x, int32_t y, float alpha);
// Summed advances of the first count characters; characters without a glyph
// add nothing.
int32_t MeasureText(const Font* font, const char* text, uint32_t count);
// A typewriter line on the target at row y: from column 15, or flush right
// when that does not fit; white becomes 0xFF7777FF.
void DrawTextLine(Surface* target, const Font* font, const char* text, int32_t y);
// The text rendered into a new strip whose wave covers waveColumns columns
// (the width of the target it will be drawn on), or null (no font, no
// columns, an empty text, or an allocation failed).
TextStrip* CreateTextStrip(const char* text, const Font* font, int32_t waveColumns);
// Releases the strip (tests and tools; the presentation keeps its strips).
void DestroyTextStrip(TextStrip* strip);
// Copies the strip's non-zero pixels onto the target with its bottom-left
// at (x, y), each column moved up by truncate(wave[target column] *
// amplitude); target columns beyond the wave are not drawn.
void DrawWavyText(Surface* target, const TextStrip* strip, int32_t x, int32_t y, float amplitude);
