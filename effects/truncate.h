// Float to integer toward zero, as the effects convert positions and radii.
// Values beyond the int32 range saturate and NaN gives 0, so a projection
// that runs off to infinity still yields a position that is merely clipped.
#pragma once
#include <cstdint>

inline int32_t TruncateToInt32(float value) {
  if (!(value == value)) return 0;
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// The same toward zero into an unsigned count (the whole ticks of the tick
// clock): negative values and NaN give 0, values beyond the range saturate.
// A plain cast of a negative float to an unsigned integer wraps on x86 and
// differs elsewhere.
inline uint32_t TruncateToUint32(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 4294967296.0f) return UINT32_MAX;
  return static_cast<uint32_t>(value);
}
