// Where a cut module ends, found by walking its headers again as its loader
// reads them (skipping the data): the decoding interface's warning line
// ("the file ends 1,234 bytes early: ..."). The presentation links none of
// it; XM's own walk is in mgm_open.cpp, IT's, MOD's and S3M's in
// it_cut_walk.cpp, mod_cut_walk.cpp and s3m_cut_walk.cpp.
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

// A MOD as its loader laid it out: a header of `headerBytes` (1084, or 600
// for 15 samples) naming `samples` samples, `patterns` patterns of
// 64 x `channels` cells, then the samples' data.
CutWalk WalkModCut(const void* image, uint32_t size, uint32_t kind, uint32_t headerBytes, uint32_t samples,
                   uint32_t patterns, uint32_t channels);

// An S3M image: its header and parapointers, instrument headers and sample
// data, packed patterns (walked row by row as the loader reads them).
CutWalk WalkS3mCut(const void* image, uint32_t size, uint32_t kind);

}  // namespace mgm
