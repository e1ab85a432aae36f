// The constant data built into the program (see assets/CMakeLists.txt).
#pragma once

// The font atlas, a PNG image.
extern const unsigned char font_png[];
extern const unsigned int font_png_size;

// The compressed music module is declared here too once music.xm.lz4 exists.
