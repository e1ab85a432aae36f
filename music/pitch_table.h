// The linear frequency table's pitch, 8363 x 2^(e / 768) Hz rounded to even,
// from a table that each entry's first use fills with that very pow call:
// the same value as computing it, without a pow per channel and tick.
#pragma once
#include <cstdint>

namespace mgm {

// e: 4608 minus the period plus its delta. Any value; those within the
// table's range (+-8192, far beyond the notes and the usual slides) are
// computed once per process.
uint32_t LinearFrequency(int64_t e);

}  // namespace mgm
