// From the score file to the three asset files.
#pragma once
#include <string>

// Reads the score at scorePath and writes music.xm, music.xm.lz4 and
// music_size.h into outputDir. On failure returns false with *error set.
bool ComposeAssets(const std::string& scorePath, const std::string& outputDir, std::string* error);
