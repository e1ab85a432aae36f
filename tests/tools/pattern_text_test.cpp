#include <gtest/gtest.h>

#include "tools/common/pattern_text.h"

namespace {

TEST(PatternText, BeyondTheSongIsEmpty) {
  EXPECT_EQ(RowText(nullptr, 0, 0, 0, 80), "");
}

}  // namespace
