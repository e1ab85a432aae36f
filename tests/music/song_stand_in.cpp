// The song records, for test programs built while the loader is absent.
#include "music/song.h"

Song gSong;
char gSongTitle[24];
