#include "tools/common/pattern_text.h"

#include <cstdio>

std::string RowText(const mgm_song* song, uint32_t pattern, uint32_t row, uint32_t firstChannel, int columns) {
  mgm_info info{};
  mgm_pattern p{};
  if (mgm_get_info(song, &info) != MGM_OK || mgm_get_pattern(song, pattern, &p) != MGM_OK || row >= p.rows) return "";
  char head[16];  // room for any row number the format could write
  // Three digits for every row of a pattern longer than 100, so that its
  // columns stay put from row 100 on.
  std::snprintf(head, sizeof head, "%0*u|", p.rows > 100 ? 3 : 2, row);
  std::string line = head;
  uint32_t c = firstChannel;
  for (; c < info.channels; ++c) {
    char cell[32];
    const int width = mgm_format_cell(song, pattern, row, c, cell, sizeof cell);
    // The last cell leaves room for the sign of channels beyond the edge.
    const int after = c + 1 < info.channels ? kMoreChannelsWidth : 0;
    if (c > firstChannel && static_cast<int>(line.size()) + width + 1 + after > columns) break;
    line += cell;
    line += '|';
  }
  if (c < info.channels) {
    char more[16];
    std::snprintf(more, sizeof more, "+%u", info.channels - c);
    line += more;
  }
  return line;
}
