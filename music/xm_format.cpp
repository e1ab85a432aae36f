// FastTracker II's XM as one of the player's formats: its mark, its loader
// (loader.cpp), the texts the player passes over, and FT2's cell notation.
#include <cstring>

#include "mgm.h"
#include "music/cell_notation.h"
#include "music/format_rules.h"
#include "music/loader.h"
#include "music/module_format.h"
#include "music/song.h"
#include "music/source.h"

namespace mgm {
namespace {

constexpr char kIdText[] = "Extended Module: ";

bool ProbeXm(const uint8_t* head, std::size_t size) {
  return size >= 17 && std::memcmp(head, kIdText, 17) == 0;
}

uint32_t ReadWord(ModuleSource& source, uint32_t offset, int bytes) {
  uint8_t b[4] = {};
  ReadSourceAt(source, offset, b, bytes);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void ReadText(ModuleSource& source, uint32_t offset, int length, char* out) {
  uint8_t raw[22] = {};
  ReadSourceAt(source, offset, raw, length);
  int n = 0;
  for (int i = 0; i < length && raw[i] != 0; ++i) out[n++] = raw[i] >= 32 && raw[i] < 127 ? char(raw[i]) : '?';
  while (n > 0 && out[n - 1] == ' ') --n;
  out[n] = '\0';
}

// FT2's own files say "FastTracker v2.00"; other trackers name themselves.
void NameFormat(ModuleNames& names) {
  TextBuffer out{names.formatName, sizeof names.formatName, 0};
  if (names.tracker[0] == 0 || std::strncmp(names.tracker, "FastTracker", 11) == 0) {
    AppendText(out, "FastTracker II XM");
  } else {
    AppendText(out, "XM (");
    AppendText(out, names.tracker);
    AppendText(out, ")");
  }
  FinishText(out);
}

// The instrument and sample names as far as the file's layout holds
// (header sizes and lengths as stored, every offset within 32 bits).
void ReadXmNames(ModuleSource& source, const Song& song, ModuleNames& names) {
  ReadText(source, 38, 20, names.tracker);
  NameFormat(names);
  uint64_t at = 60 + uint64_t{ReadWord(source, 60, 4)};
  const uint32_t patterns = ReadWord(source, 70, 2);
  const uint32_t instruments = song.numInstruments & 0xFF;
  for (uint32_t p = 0; p < patterns && at < 0xFFFFFFFFu; ++p) {
    const uint64_t length = ReadWord(source, uint32_t(at), 4);
    const uint64_t packed = ReadWord(source, uint32_t(at + 7), 2);
    at += length + packed;
  }
  for (uint32_t i = 0; i < instruments && i < 256 && at + 33 < 0xFFFFFFFFu; ++i) {
    const uint32_t size = ReadWord(source, uint32_t(at), 4);
    if (size < 29) return;
    ReadText(source, uint32_t(at + 4), 22, names.instrument[i]);
    const uint32_t samples = ReadWord(source, uint32_t(at + 27), 2);
    const uint32_t header = samples > 0 ? ReadWord(source, uint32_t(at + 29), 4) : 0;
    if (samples > 16) return;
    at += size;
    uint64_t data = 0;
    for (uint32_t k = 0; k < samples && at + 40 < 0xFFFFFFFFu; ++k) {
      data += ReadWord(source, uint32_t(at), 4);
      if (header >= 40) ReadText(source, uint32_t(at + 18), 22, names.sample[i][k]);
      at += header;
    }
    at += data;
  }
}

// LoadModule, and what the format layer asks of a loader besides (the
// presentation calls LoadModule alone).
int LoadXm(Song& song, ModuleSource& source, SongHeap* heap, LoadReport& report) {
  report.storedPatterns = 0;
  report.truncated = false;
  const int loaded = LoadModule(song, source, heap, report);
  song.rules = &kXmRules;
  if (loaded != 0) report.storedPatterns = ReadWord(source, 70, 2);
  return loaded;
}

// "C-4 01 40 A0F" as FT2 and OpenMPT write it: "===" a key off, the volume
// column's volume in hex or its effect as a letter and a digit.
std::size_t FormatXmCell(const Cell& cell, char* text, std::size_t size) {
  TextBuffer out{text, size, 0};
  if (cell.note == 97) {
    AppendText(out, "===");
  } else if (cell.note > 97) {
    AppendText(out, "???");
  } else {
    AppendNoteName(out, cell.note, 0);
  }
  AppendText(out, " ");
  if (cell.instrument == 0) {
    AppendText(out, "..");
  } else {
    AppendHex(out, cell.instrument, 2);
  }
  AppendText(out, " ");
  const uint8_t v = cell.volume;
  if (v < 0x10) {
    AppendText(out, "..");
  } else if (v <= 0x50) {
    AppendHex(out, v - 0x10u, 2);
  } else if (v < 0x60) {
    AppendText(out, "??");
  } else {
    // Slides, fine slides, vibrato, panning, panning slides, tone portamento.
    const char kind[2] = {"-+DUSVPLRM"[(v >> 4) - 6], 0};
    AppendText(out, kind);
    AppendHex(out, v & 15u, 1);
  }
  AppendText(out, " ");
  if (cell.effect == 0 && cell.param == 0) {
    AppendText(out, "...");
  } else {
    const uint8_t e = cell.effect;
    const char letter[2] = {e < 10 ? char('0' + e) : e < 36 ? char('A' + e - 10) : '?', 0};
    AppendText(out, letter);
    AppendHex(out, cell.param, 2);
  }
  return FinishText(out);
}

}  // namespace

const ModuleFormat kXmFormat = {MGM_FORMAT_XM, "xm", ProbeXm, LoadXm, ReadXmNames, FormatXmCell};

}  // namespace mgm
