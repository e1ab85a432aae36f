// The pixel primitives every effect draws with. Each takes the surface it
// draws into first.
#pragma once
#include <cstdint>

#include "gfx/surface.h"

// First column and row, and the column and row just past the area.
struct Rect {
  int32_t x0;
  int32_t y0;
  int32_t x1;
  int32_t y1;
};

// Fills the tables the primitives keep (done by the first DrawBall
// otherwise), so that the frames find them ready.
void PrepareDrawing();
// Shaded disc of the points dx^2 + dy^2 < r^2 around (x, y), clipped; the
// alpha byte of the colour is ignored and written as 0.
void DrawBall(Surface* target, int32_t x, int32_t y, int32_t r, uint32_t colour);
// Vertical gradient from colourStart (row y) towards colourEnd blended over
// the surface; with drawBorder the outer ring is set to borderColour.
void FillRectBlend(Surface* target, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                   uint32_t colourStart, uint32_t colourEnd, int drawBorder,
                   uint32_t borderColour);
// 21-tap box blur of the rectangle of the target, vertical then horizontal.
void BoxBlurRect(Surface* target, const Rect* rect);
// Allocates the blur's work buffer for a rectangle of this size ahead of the
// first BoxBlurRect and writes it once, so the frames take no page faults;
// false when it cannot be had.
bool ReserveBlurBuffer(const Rect* rect);
// Multiplies every byte of every non-zero word by factor.
void FadeLayer(Surface* target, float factor);
// Every non-zero word of the layer replaces the target's word at the same
// index.
void OverlayLayer(Surface* target, const Surface* layer);
// OverlayLayer, then FadeLayer of the layer, in one pass over the layer.
void OverlayAndFadeLayer(Surface* target, Surface* layer, float factor);
