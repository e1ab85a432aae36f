// The pieces every tracker's cell notation is made of: note names, hex
// digits and the blanks a cell leaves empty. One table of note names for
// every format and every program.
#pragma once
#include <cstddef>
#include <cstdint>

namespace mgm {

// Text as it is written, bounded by the caller's buffer.
struct TextBuffer {
  char* text;
  std::size_t size;    // the buffer's bytes (0: nothing is written)
  std::size_t length;  // characters written so far (or wanted)
};

void AppendText(TextBuffer& out, const char* text);
void AppendHex(TextBuffer& out, uint32_t value, int digits);
// "C-4", "C#4": the note number `note` (1 ... 96, note 1 being C of
// `firstOctave`), or "..." for none; `firstOctave` may be negative for
// formats whose lowest stored notes lie below octave 0 (shown as "?").
void AppendNoteName(TextBuffer& out, uint32_t note, int firstOctave);
// Zero-terminates and gives the length the whole text needs.
std::size_t FinishText(TextBuffer& out);

}  // namespace mgm
