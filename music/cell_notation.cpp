#include "music/cell_notation.h"

namespace mgm {
namespace {

const char kHexDigits[] = "0123456789ABCDEF";
const char kNoteNames[12][3] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};

void AppendChar(TextBuffer& out, char c) {
  if (out.size != 0 && out.length + 1 < out.size) out.text[out.length] = c;
  ++out.length;
}

}  // namespace

void AppendText(TextBuffer& out, const char* text) {
  for (const char* p = text; *p != 0; ++p) AppendChar(out, *p);
}

void AppendHex(TextBuffer& out, uint32_t value, int digits) {
  for (int d = digits - 1; d >= 0; --d) AppendChar(out, kHexDigits[(value >> (4 * d)) & 15]);
}

void AppendNoteName(TextBuffer& out, uint32_t note, int firstOctave) {
  if (note == 0) {
    AppendText(out, "...");
    return;
  }
  const int octave = firstOctave + static_cast<int>((note - 1) / 12);
  AppendText(out, kNoteNames[(note - 1) % 12]);
  AppendChar(out, octave >= 0 && octave <= 9 ? static_cast<char>('0' + octave) : '?');
}

std::size_t FinishText(TextBuffer& out) {
  if (out.size != 0) out.text[out.length < out.size ? out.length : out.size - 1] = 0;
  return out.length;
}

}  // namespace mgm
