// Prints what the loader made of a song (title, tracker, channels, orders,
// patterns, the instruments that have samples, with their names and
// samples, and every instrument and sample name: the module's message),
// for the module tools.
#pragma once

#include <mgm.h>

#include <string>
#include <vector>

// The format's word for xm-info --json: "xm", "mod", "s3m", "it" ("" for
// none).
const char* FormatKeyword(int format);

// length: a line such as "1:36.50" printed after the tracker, or null.
void PrintSongInfo(const mgm_song* song, const char* length = nullptr);

// Every instrument name that is not blank, then every such sample name, in
// the file's order and as printable text: where modules keep their message
// and credits.
std::vector<std::string> SongNames(const mgm_song* song);
