// Prints what the loader made of a song (title, tracker, channels, orders,
// patterns, and the instruments that have samples, with their names and
// samples), for the module tools.
#pragma once

#include <mgm.h>

// The format's word for xm-info --json: "xm", "mod", "s3m", "it" ("" for
// none).
const char* FormatKeyword(int format);

// length: a line such as "1:36.50" printed after the tracker, or null.
void PrintSongInfo(const mgm_song* song, const char* length = nullptr);
