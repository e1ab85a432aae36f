#include "tools/common/pattern_text.h"

#include <cstdio>

#include "tools/common/note_name.h"

namespace {

const char kHex[] = "0123456789ABCDEF";

std::string NoteText(uint8_t note) {
  if (note == 0) return "...";
  if (note == 97) return "===";
  if (note > 97) return "???";
  return NoteName(note);
}

std::string VolumeText(uint8_t v) {
  if (v < 0x10) return "..";
  if (v <= 0x50) return {kHex[(v - 0x10) >> 4], kHex[(v - 0x10) & 15]};
  // The volume column's effects: slides, fine slides, vibrato, panning,
  // panning slides, tone portamento.
  static const char kKinds[] = "-+DUSVPLRM";
  if (v < 0x60) return "??";
  return {kKinds[(v >> 4) - 6], kHex[v & 15]};
}

std::string EffectText(uint8_t effect, uint8_t param) {
  if (effect == 0 && param == 0) return "...";
  char kind = effect < 10 ? static_cast<char>('0' + effect) : effect < 36 ? static_cast<char>('A' + effect - 10) : '?';
  return {kind, kHex[param >> 4], kHex[param & 15]};
}

}  // namespace

std::string CellText(const mgm_cell& cell) {
  std::string instrument = cell.instrument == 0 ? ".." : std::string{kHex[cell.instrument >> 4], kHex[cell.instrument & 15]};
  return NoteText(cell.note) + " " + instrument + " " + VolumeText(cell.volume) + " " +
         EffectText(cell.effect, cell.param);
}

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
    // The last cell leaves room for the sign of channels beyond the edge.
    const int after = c + 1 < info.channels ? kMoreChannelsWidth : 0;
    if (c > firstChannel && static_cast<int>(line.size()) + kCellTextWidth + 1 + after > columns) break;
    mgm_cell cell{};
    mgm_get_cell(song, pattern, row, c, &cell);
    line += CellText(cell);
    line += '|';
  }
  if (c < info.channels) {
    char more[16];
    std::snprintf(more, sizeof more, "+%u", info.channels - c);
    line += more;
  }
  return line;
}
