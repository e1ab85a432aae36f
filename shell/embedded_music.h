// The music module built into the program as one LZ4 block.
#pragma once
#include <cstdint>

// Size of the decompressed module; 0 when the program carries none.
uint32_t EmbeddedMusicSize();
// Decompresses the module into `destination` (EmbeddedMusicSize() bytes);
// true only when the block decodes to exactly that size.
bool DecodeEmbeddedMusic(uint8_t* destination);
