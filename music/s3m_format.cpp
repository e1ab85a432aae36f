// ScreamTracker 3's S3M as one of the player's formats: its mark ("SCRM"
// at 44), its loader (s3m_loader.cpp), its rules and ST3's cell notation.
#include <cstddef>
#include <cstdint>

#include "mgm.h"
#include "music/cell_notation.h"
#include "music/format_rules.h"
#include "music/module_format.h"
#include "music/s3m_loader.h"
#include "music/s3m_rules.h"
#include "music/song.h"

namespace mgm {
namespace {

bool ProbeS3m(const uint8_t* head, std::size_t size) { return IsS3mImage(head, size); }

// "C-4 01 64 D04" as ST3 writes it: the volume in decimal, the command as
// its letter with the parameter in hex, "^^." a note cut, dots for blanks.
std::size_t FormatS3mCell(const Cell& cell, char* text, std::size_t size) {
  TextBuffer out{text, size, 0};
  if (cell.note == 254) {
    AppendText(out, "^^.");
  } else if (cell.note > 120) {
    AppendText(out, "???");
  } else {
    AppendNoteName(out, cell.note, 0);
  }
  AppendText(out, " ");
  if (cell.instrument == 0) {
    AppendText(out, "..");
  } else {
    const char digits[3] = {char('0' + cell.instrument / 10 % 10), char('0' + cell.instrument % 10), 0};
    AppendText(out, cell.instrument < 100 ? digits : "??");
  }
  AppendText(out, " ");
  if (cell.volume < 0x10 || cell.volume > 0x50) {
    AppendText(out, "..");
  } else {
    const uint32_t v = cell.volume - 0x10u;
    const char digits[3] = {char('0' + v / 10), char('0' + v % 10), 0};
    AppendText(out, digits);
  }
  AppendText(out, " ");
  if (cell.effect == 0 && cell.param == 0) {
    AppendText(out, "...");
  } else {
    const char letter[2] = {cell.effect >= 1 && cell.effect <= 26 ? char('A' + cell.effect - 1) : '?', 0};
    AppendText(out, letter);
    AppendHex(out, cell.param, 2);
  }
  return FinishText(out);
}

}  // namespace

const ModuleFormat kS3mFormat = {MGM_FORMAT_S3M, "s3m", ProbeS3m, LoadS3mModule, &kS3mRules, FormatS3mCell};

}  // namespace mgm
