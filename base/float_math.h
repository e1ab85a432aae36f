// sin, cos, sqrt and floor of a float as the drawing computes them: in
// double, rounded back to float. Written once so that every caller rounds
// alike on every platform (sin and cos come from the one portable math
// every build links).
#pragma once
#include <cmath>

inline float SinInDouble(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
inline float CosInDouble(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
inline float SqrtInDouble(float x) {
  return static_cast<float>(std::sqrt(static_cast<double>(x)));
}
inline float FloorInDouble(float x) {
  return static_cast<float>(std::floor(static_cast<double>(x)));
}
