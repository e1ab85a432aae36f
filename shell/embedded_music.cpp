#include "shell/embedded_music.h"

#include <lz4.h>

#include "assets/assets.h"
#if __has_include("assets/music_size.h")
#include "assets/music_size.h"
#define MG_EMBEDDED_MUSIC 1
#endif

uint32_t EmbeddedMusicSize() {
#ifdef MG_EMBEDDED_MUSIC
  return kMusicModuleSize;
#else
  return 0;
#endif
}

bool DecodeEmbeddedMusic(uint8_t* destination) {
#ifdef MG_EMBEDDED_MUSIC
  if (destination == nullptr) return false;
  // The safe decoder never writes past the capacity.
  int decoded = LZ4_decompress_safe(reinterpret_cast<const char*>(music_xm_lz4),
                                    reinterpret_cast<char*>(destination),
                                    static_cast<int>(music_xm_lz4_size),
                                    static_cast<int>(kMusicModuleSize));
  return decoded == static_cast<int>(kMusicModuleSize);
#else
  (void)destination;
  return false;
#endif
}
