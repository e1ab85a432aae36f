// Where a cut module ends, found by walking its headers again as its loader
// reads them (skipping the data): the decoding interface's warning line
// ("the file ends 1,234 bytes early: ..."). The presentation links none of
// it; XM's own walk is in mgm_open.cpp, IT's in it_cut_walk.cpp (a MOD's
// and an S3M's loader measure their cut as they read).
#pragma once
#include <cstdint>

namespace mgm {

struct CutWalk {
  uint64_t image = 0;      // bytes the file holds
  uint64_t announced = 0;  // bytes its headers announce (the furthest end)
  // What the cut leaves out, to follow the byte count (": sample 3 is cut
  // short, 4 ... 9 are silent"); "" when it leaves nothing out or the file
  // is whole.
  char detail[96] = {};
};

// How one part of a module fares: whole, cut short (it starts inside the
// file) or lost (it starts past the end).
enum class CutFate : uint8_t { Whole, Cut, Lost };

// Appends to walk.detail what the cut does to the parts of one kind, each
// numbered from `first`: "sample 3 is cut short, 4 ... 9 are silent" (`lost`
// says how those left out sound), after ": " or ", ".
void DescribeCut(CutWalk& walk, const char* noun, const CutFate* fates, uint32_t count, uint32_t first,
                 const char* lost);

// An IT image (as PrepareSource takes it): its header, tables, message,
// MIDI configuration, instruments, sample headers and data (a compressed
// sample block by block) and packed patterns.
CutWalk WalkItCut(const void* image, uint32_t size, uint32_t kind);

}  // namespace mgm
