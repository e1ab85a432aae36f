// The hash by which frames are compared: the capture tool's --hash, the
// golden frames, the browser's test mode.
#pragma once
#include <cstdint>

// XXH3-64 (xxHash, seed 0) of the frame's width x height 32-bit words in
// memory order, each little-endian (bytes B, G, R, A): the same value on
// every platform for the same pixels.
uint64_t HashFrame(const uint32_t* pixels, int width, int height);
