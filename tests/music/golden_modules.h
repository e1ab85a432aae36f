// Built modules whose renderings are pinned by golden hashes: every sample
// kind (8-bit, 16-bit, 4-bit packed), every loop kind (none, forward,
// ping-pong, one-sample loops, odd starts), notes over the whole range,
// volume and panning changes that ramp, voices that fall silent and come
// back, many loud voices in phase, both frequency tables. Only notes, the
// volume column's volume and panning and plain song order: nothing whose
// playback rules are still moving.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct GoldenModule {
  std::string name;
  std::vector<uint8_t> image;
};

std::vector<GoldenModule> GoldenModules();
