// The score: the module as the composer reads it from its text form.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ScoreCell {
  uint8_t note = 0;        // 0 none, 1 ... 96, 97 key off
  uint8_t instrument = 0;  // 0 none, otherwise 1 ... number of instruments
  uint8_t volume = 0;      // volume-column byte
  uint8_t effect = 0;
  uint8_t param = 0;
};

struct ScoreEnvelope {
  std::vector<uint16_t> x;
  std::vector<uint16_t> y;
  uint8_t type = 0;  // bit 0 on, bit 1 sustain, bit 2 loop
  uint8_t sustain = 0;
  uint8_t loopStart = 0;
  uint8_t loopEnd = 0;
};

// One instrument with its one synthesised sample.
struct ScoreInstrument {
  std::string name;
  std::vector<int8_t> data;  // signed 8-bit sample values
  uint8_t loopType = 0;      // 0 none, 1 forward, 2 ping-pong
  bool loopGiven = false;    // loop chosen in the score, not by the wave's kind
  uint32_t loopStart = 0;
  uint32_t loopLength = 0;   // 0: the whole sample when looped
  uint8_t volume = 64;
  uint8_t panning = 128;
  int8_t relativeNote = 0;
  int8_t finetune = 0;
  ScoreEnvelope volEnvelope;
  ScoreEnvelope panEnvelope;
  uint16_t fadeout = 0;  // as stored in the file
  uint8_t vibType = 0;
  uint8_t vibSweep = 0;
  uint8_t vibDepth = 0;
  uint8_t vibRate = 0;
};

// A named run of rows for one channel; note rows carry its instrument.
struct ScoreTrack {
  std::string name;
  int instrument = 0;  // 1-based, 0 for none
  std::vector<ScoreCell> rows;
};

struct ScorePattern {
  std::string name;
  int rows = 0;
  std::vector<ScoreCell> cells;  // rows x channels, row by row
};

struct Score {
  std::string title;
  int speed = 6;
  int bpm = 125;
  int channels = 0;
  std::vector<ScoreInstrument> instruments;
  std::vector<ScoreTrack> tracks;
  std::vector<ScorePattern> patterns;
  std::vector<int> order;  // pattern indices
  int restart = 0;
};

// Reads the text form of a score. On failure returns false and sets *error
// to a message naming the line.
bool ParseScore(const std::string& text, Score* score, std::string* error);
