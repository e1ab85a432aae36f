#include "tools/common/pattern_text.h"

#include <cstdio>

std::string RowText(const mgm_song* song, uint32_t pattern, uint32_t row, uint32_t firstChannel, int columns) {
  mgm_info info{};
  mgm_pattern p{};
  if (mgm_get_info(song, &info) != MGM_OK || mgm_get_pattern(song, pattern, &p) != MGM_OK || row >= p.rows) return "";
  char head[16];  // room for any row number the format could write
  std::snprintf(head, sizeof head, "%02u|", row);
  std::string line = head;
  for (uint32_t c = firstChannel; c < info.channels; ++c) {
    char cell[32];
    const int width = mgm_format_cell(song, pattern, row, c, cell, sizeof cell);
    if (c > firstChannel && static_cast<int>(line.size()) + width + 1 > columns) break;
    line += cell;
    line += '|';
  }
  return line;
}
