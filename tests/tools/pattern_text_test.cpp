#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/module_builder.h"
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

// A row cut at the terminal's edge says how many channels are off screen;
// a pattern longer than 100 rows keeps its columns from row 100 on.
TEST(PatternText, RowsSayWhatIsOffScreenAndKeepTheirColumns) {
  XmModule module;
  module.channels = 8;
  module.orders = {0, 1};
  module.patterns = {XmPattern{}, XmPattern{}};
  module.patterns[0].rows = 64;
  module.patterns[1].rows = 256;
  module.patterns[1].events = {{100, 7, {49, 1, 0, 0, 0}}};
  module.instruments = {XmInstrument{}};
  const std::vector<uint8_t> image = BuildXm(module);
  mgm_song* song = mgm_open_memory(image.data(), image.size(), nullptr, nullptr);
  ASSERT_NE(song, nullptr);
  const std::string empty = "... .. .. ...|";
  struct Case {
    uint32_t pattern, row, first;
    int columns;
    std::string text;
  };
  const Case cases[] = {
      {0, 7, 0, 1 << 20, "07|" + empty + empty + empty + empty + empty + empty + empty + empty},
      {0, 7, 0, 79, "07|" + empty + empty + empty + empty + empty + "+3"},  // 3 + 5 x 14 + 2 = 75
      {0, 7, 0, 75, "07|" + empty + empty + empty + empty + "+4"},          // no room for a fifth cell and "+3"
      {0, 7, 6, 79, "07|" + empty + empty},                                 // nothing beyond channel 8
      {0, 7, 0, 10, "07|" + empty + "+7"},                                  // one cell at least
      {1, 99, 7, 80, "099|" + empty},
      {1, 100, 7, 80, "100|C-4 01 .. ...|"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RowText(song, c.pattern, c.row, c.first, c.columns), c.text)
        << "pattern " << c.pattern << " row " << c.row << " from " << c.first << " in " << c.columns;
  }
  mgm_close(song);
}

}  // namespace
