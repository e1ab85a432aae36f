// Checks of the first pass and of seeking that every format's fixtures run
// (mgm_seek_test.cpp): each reports through GoogleTest, naming `what`.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The first pass measured by its timing alone gives the row map and the
// length that playing every tick in full gives, at 48000 and 44100 Hz and at
// a tempo factor.
void ExpectTimingAloneMeasuresThePass(const std::vector<uint8_t>& image, const std::string& what);
// Seeks by time and by order, forward and back, land exactly where the
// render from the start is, with `repeat` passes, however the song got there.
void ExpectSeeksLandOnTheRender(const std::vector<uint8_t>& image, int32_t repeat, const std::string& what);
