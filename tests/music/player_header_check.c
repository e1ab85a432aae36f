/* The player's header is plain C. */
#include "music/player.h"

int PlayerHeaderIsPlainC(void) {
  return MUSIC_FROM_MEMORY + MUSIC_FROM_FILE + MUSIC_FROM_RESOURCE + MUSIC_PLAY_ONCE +
         MUSIC_START_PAUSED + (GetMusicTitle() != 0);
}
