// FastTracker II's XM as one of the player's formats: its mark, its loader
// (loader.cpp), its name, and FT2's cell notation.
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

// FT2's own files say "FastTracker v2.00"; other trackers name themselves
// (the stored text up to its first zero, printable bytes, trailing blanks
// dropped).
void NameFormat(const Song& song, char (&name)[48]) {
  char tracker[sizeof song.tracker + 1];
  int n = 0;
  for (std::size_t i = 0; i < sizeof song.tracker && song.tracker[i] != 0; ++i) {
    const auto c = static_cast<unsigned char>(song.tracker[i]);
    tracker[n++] = c >= 32 && c < 127 ? char(c) : '?';
  }
  while (n > 0 && tracker[n - 1] == ' ') --n;
  tracker[n] = 0;
  TextBuffer out{name, sizeof name, 0};
  if (n == 0 || std::strncmp(tracker, "FastTracker", 11) == 0) {
    AppendText(out, "FastTracker II XM");
  } else {
    AppendText(out, "XM (");
    AppendText(out, tracker);
    AppendText(out, ")");
  }
  FinishText(out);
}

// LoadModule, and what the format layer asks of a loader besides (the
// presentation calls LoadModule alone).
int LoadXm(Song& song, ModuleSource& source, SongHeap* heap, LoadReport& report) {
  report.truncated = false;
  report.formatName[0] = 0;
  const int loaded = LoadModule(song, source, heap, report);
  song.rules = &kXmRules;
  if (loaded != 0) NameFormat(song, report.formatName);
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

const ModuleFormat kXmFormat = {MGM_FORMAT_XM, "xm", ProbeXm, LoadXm, &kXmRules, FormatXmCell};

}  // namespace mgm
