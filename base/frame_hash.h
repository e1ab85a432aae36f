// The hash by which frames are compared: the capture tool's --hash, the
// golden frames, the browser's test mode.
#pragma once
#include <cstdint>

// 64-bit FNV-1a over the frame's words in memory order (bytes B, G, R, A).
uint64_t HashFrame(const uint32_t* pixels, int width, int height);
