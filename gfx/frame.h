// What one frame draws with, handed to every effect: the target, the
// frame's clocks and the shared lookup tables. Zero-initialised it is frame
// 0 before any tick, with no simulation step; the target and the tables
// are the caller's and must outlive the draw calls.
#pragma once
#include <cstdint>

#include "gfx/surface.h"

// Sine and cosine by degree, three rainbow palettes and six half-degree
// rotation tables (the three pairs hold the same values).
struct FrameTables {
  float sinDeg[360];
  float cosDeg[360];
  uint32_t palette16[16];
  uint32_t palette128[128];
  uint32_t palette132[132];
  float rotSinA[720];
  float rotCosA[720];
  float rotSinB[720];
  float rotCosB[720];
  float rotSinC[720];
  float rotCosC[720];
};

// Built with designated initializers, e.g. Frame{.target = &layer}: the
// fields left out keep these defaults.
struct Frame {
  Surface* target = nullptr;            // what the frame is drawn into
  float frameCount = 0.0f;              // frames completed before this one
  float tickTime = 0.0f;                // elapsed time in 60 Hz ticks
  int32_t ticked = 0;                   // 1 when the previous frame crossed a whole tick:
                                        // simulations step
  const FrameTables* tables = nullptr;  // read by the effects that turn
};

// A frame that can be drawn: a target with pixels.
inline bool HasTarget(const Frame& frame) {
  return frame.target != nullptr && frame.target->pixels != nullptr;
}
