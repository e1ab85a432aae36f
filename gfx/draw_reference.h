// The pixel primitives of draw.h written pixel by pixel, as their steps
// read. The presentation draws with the faster versions of draw.h, which
// give exactly the same bytes; tests and benchmarks compare the two.
#pragma once
#include <cstdint>

#include "gfx/draw.h"

void ReferenceDrawBall(Surface* target, int32_t x, int32_t y, int32_t r, uint32_t colour);
void ReferenceFillRectBlend(Surface* target, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                            uint32_t colourStart, uint32_t colourEnd, int drawBorder,
                            uint32_t borderColour);
// Takes its work buffer from the heap on every call.
void ReferenceBoxBlurRect(Surface* target, const Rect* rect);
void ReferenceFadeLayer(Surface* target, float factor);
void ReferenceOverlayLayer(Surface* target, const Surface* layer);
