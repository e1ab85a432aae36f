// The song records and the empty sample, for the sequencer's tests while
// the loader is absent.
#include "music/song.h"

Song gSong;
char gSongTitle[24];
static Sample gMissingSample;
Sample* const gEmptySample = &gMissingSample;
