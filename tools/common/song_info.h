// Prints what the loader made of the song in gSong (title, tracker,
// channels, orders, patterns, and the instruments that have samples, with
// their names and samples), for the module tools.
#pragma once

struct XmTexts;

// texts: what the file itself says beyond the loaded song (tracker and
// instrument names); null when unknown. length: a line such as "1:36.50"
// printed after the title, or null.
void PrintSongInfo(const XmTexts* texts, const char* length = nullptr);
