// Impulse Tracker's compressed samples (IT 2.14, and 2.15 with its second
// delta): blocks of a variable-width bit stream of sample deltas.
#pragma once
#include <cstddef>
#include <cstdint>

namespace mgm {

// Samples one block holds: 32768 bytes of output, so 0x8000 8-bit or
// 0x4000 16-bit samples.
uint32_t ItBlockSamples(bool sixteenBit);

// Decodes one block's bit stream (`bytes` bytes, the block's own length
// word already taken off) into `count` samples (at most ItBlockSamples),
// each as a 16-bit value (8-bit samples x 256). Samples the stream does not
// reach, or that follow an invalid bit width, are 0. Returns the samples
// the stream gave; fewer than `count` mean the block was cut short or bad.
uint32_t DecodeItBlock(const uint8_t* data, std::size_t bytes, bool sixteenBit, bool it215, int16_t* out,
                       uint32_t count);

}  // namespace mgm
