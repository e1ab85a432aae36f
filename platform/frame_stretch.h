// Nearest-neighbour stretch of the bottom-up frame onto a top-down target of
// another size (a window surface): the present path where no GPU is there
// to scale. Each target row is either worked once from its frame row or,
// when it shows the same frame row as the row above it, copied from that.
#pragma once
#include <cstdint>
#include <vector>

struct StretchPlan {
  int frameWidth;
  int frameHeight;
  int targetWidth;
  int targetHeight;
  std::vector<uint32_t> sourceColumn;  // per target column
  std::vector<int32_t> sourceRow;      // per target row, as an index of the bottom-up frame
};

// The plan for these sizes (all positive); false when any is not.
bool PlanStretch(StretchPlan* plan, int frameWidth, int frameHeight, int targetWidth,
                 int targetHeight);
// Target pixel (X, Y) becomes frame pixel (X * frameWidth / targetWidth,
// frameHeight - 1 - Y * frameHeight / targetHeight); pitch is the target's
// row length in bytes. The words are copied as they are.
void StretchFrame(const StretchPlan& plan, const uint32_t* frame, void* target, int pitch);
