/*
 * Checks float to integer conversion that drops the fraction and holds out-of-range values at the
 * nearest end of the type, with NaN giving 0.
 */
#include "effects/truncate.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(Truncate, TowardZeroWithTheEndsKept) {
  struct Case {
    float value;
    int32_t toInt;
    uint32_t toUnsigned;
  };
  // A plain C++ cast is undefined for values outside the target type, so these rows pin down
  // results the language does not.
  const Case cases[] = {
      {0.0f, 0, 0u},
      {-0.0f, 0, 0u},
      {3.99f, 3, 3u},
      {-3.99f, -3, 0u},  // negative: no wrap-around into a huge count
      {-1e20f, INT32_MIN, 0u},
      {kNaN, 0, 0u},
      {4294967040.0f, INT32_MAX, 4294967040u},  // the largest float below 2^32
      {4294967296.0f, INT32_MAX, UINT32_MAX},
      {kInf, INT32_MAX, UINT32_MAX},
      {-kInf, INT32_MIN, 0u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TruncateToInt32(c.value), c.toInt) << c.value;
    EXPECT_EQ(TruncateToUint32(c.value), c.toUnsigned) << c.value;
  }
}

}  // namespace
