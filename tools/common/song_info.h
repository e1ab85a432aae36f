// Prints what the loader made of the song in gSong (title, channels,
// orders, patterns, instruments and samples), for the module tools.
#pragma once

void PrintSongInfo();
