/* The player's header is C99, warning-free at -Wall -Wextra -pedantic, in
   both of its forms: the tree's own names (StartMusic ...) as functions,
   and the installed library's, where they are macros for mgm_player_*. */
#include "music/player.h"

int PlayerHeaderIsPlainC(void) {
  return MUSIC_FROM_MEMORY + MUSIC_FROM_FILE + MUSIC_FROM_RESOURCE + MUSIC_PLAY_ONCE +
         MUSIC_START_PAUSED + (GetMusicTitle() != 0);
}
