// Written by tools/compose from assets/music.score; do not edit.
#pragma once
#include <cstdint>

// Bytes of the embedded module once decompressed, and of its LZ4 block.
inline constexpr uint32_t kMusicModuleSize = 16048;
inline constexpr uint32_t kMusicBlockSize = 5612;
