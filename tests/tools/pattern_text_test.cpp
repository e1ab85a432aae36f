#include <gtest/gtest.h>

#include "tools/common/note_name.h"
#include "tools/common/pattern_text.h"

namespace {

// The score reader's note names (the pattern views take the library's):
// every name written reads back as its note, and what is no name reads as
// none.
TEST(PatternText, NoteNamesReadBack) {
  for (int note = 1; note <= 96; ++note) EXPECT_EQ(NoteOfName(NoteName(note)), note) << NoteName(note);
  EXPECT_EQ(NoteName(1), "C-0");
  EXPECT_EQ(NoteName(96), "B-7");
  for (const char* text : {"C-8", "H-4", "c-4", "E#4", "C-", "C-44", "..."}) EXPECT_EQ(NoteOfName(text), 0) << text;
}

TEST(PatternText, BeyondTheSongIsEmpty) {
  EXPECT_EQ(RowText(nullptr, 0, 0, 0, 80), "");
}

}  // namespace
