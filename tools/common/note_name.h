// Note names as trackers write them: "C-4", "C#4"; note 1 is C-0 and note
// 96 is B-7. The one table the pattern views and the score reader share.
#pragma once
#include <string>

// The twelve names of an octave from C, two characters each.
inline constexpr char kNoteNames[] = "C-C#D-D#E-F-F#G-G#A-A#B-";

// The name of note 1 ... 96.
inline std::string NoteName(int note) {
  const int semitone = (note - 1) % 12;
  return {kNoteNames[2 * semitone], kNoteNames[2 * semitone + 1], static_cast<char>('0' + (note - 1) / 12)};
}

// The note 1 ... 96 a name stands for, or 0 when the text is no note name.
inline int NoteOfName(const std::string& text) {
  if (text.size() != 3 || text[2] < '0' || text[2] > '7') return 0;
  for (int semitone = 0; semitone < 12; ++semitone) {
    if (text[0] == kNoteNames[2 * semitone] && text[1] == kNoteNames[2 * semitone + 1]) {
      return (text[2] - '0') * 12 + semitone + 1;
    }
  }
  return 0;
}
