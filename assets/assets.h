// The constant data built into the program (see assets/CMakeLists.txt).
#pragma once

// The font atlas, a PNG image.
extern const unsigned char font_png[];
extern const unsigned int font_png_size;

// The composed music (assets/music.score): one LZ4 block holding the XM
// module; its sizes are in assets/music_size.h.
extern const unsigned char music_xm_lz4[];
extern const unsigned int music_xm_lz4_size;
