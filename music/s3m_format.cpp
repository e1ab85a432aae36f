// ScreamTracker 3's S3M as one of the player's formats: its mark ("SCRM"
// at 44), its loader (s3m_loader.cpp), the texts the player passes over and
// ST3's cell notation.
#include <cstring>

#include "mgm.h"
#include "music/cell_notation.h"
#include "music/module_format.h"
#include "music/s3m_loader.h"
#include "music/song.h"
#include "music/source.h"

namespace mgm {
namespace {

bool ProbeS3m(const uint8_t* head, std::size_t size) { return IsS3mImage(head, size); }

uint32_t ReadWord(ModuleSource& source, uint32_t offset) {
  uint8_t b[2] = {};
  ReadSourceAt(source, offset, b, 2);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8;
}

void ReadText(ModuleSource& source, uint32_t offset, int length, char* out, int room) {
  uint8_t raw[28] = {};
  ReadSourceAt(source, offset, raw, length);
  int n = 0;
  for (int i = 0; i < length && i < room && raw[i] != 0; ++i) out[n++] = raw[i] >= 32 && raw[i] < 127 ? char(raw[i]) : '?';
  while (n > 0 && out[n - 1] == ' ') --n;
  out[n] = '\0';
}

// The tracker as the header's Cwt/v word names it: 0x1xyy ScreamTracker
// x.yy, and the trackers that wrote S3Ms after it.
void NameTracker(uint32_t version, char (&tracker)[21]) {
  static const char* const kTrackers[] = {nullptr, "ScreamTracker", "Imago Orpheus", "Impulse Tracker",
                                          "Schism Tracker", "OpenMPT", "BeRoTracker", "CreamTracker"};
  const uint32_t kind = version >> 12;
  tracker[0] = 0;
  if (kind == 0 || kind >= sizeof kTrackers / sizeof kTrackers[0]) return;
  TextBuffer out{tracker, sizeof tracker, 0};
  AppendText(out, kTrackers[kind]);
  if (kind == 1 || kind == 3) {
    const char digit[2] = {char('0' + ((version >> 8) & 15) % 10), 0};
    AppendText(out, " ");
    AppendText(out, digit);
    AppendText(out, ".");
    AppendHex(out, version & 0xFF, 2);
  }
  FinishText(out);
}

// Each instrument's name (28 bytes at 48 of its header, as far as 22 are
// kept) and its DOS file name as the sample's.
void ReadS3mNames(ModuleSource& source, const Song& song, ModuleNames& names) {
  std::strcpy(names.formatName, "ScreamTracker 3");
  NameTracker(ReadWord(source, 0x28), names.tracker);
  const uint32_t orders = ReadWord(source, 0x20);
  for (uint32_t i = 0; i < song.numInstruments && i < 256; ++i) {
    const uint32_t at = ReadWord(source, 0x60 + orders + 2 * i) * 16;
    if (at == 0) continue;
    ReadText(source, at + 0x30, 28, names.instrument[i], 22);
    ReadText(source, at + 1, 12, names.sample[i][0], 12);
  }
}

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

const ModuleFormat kS3mFormat = {MGM_FORMAT_S3M, "s3m", ProbeS3m, LoadS3mModule, ReadS3mNames, FormatS3mCell};

}  // namespace mgm
