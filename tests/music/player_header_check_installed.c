/* music/player.h as the installed library's users see it (no
   MGM_PLAYER_UNPREFIXED), C99 at -Wall -Wextra -pedantic: the short names
   are macros for the prefixed calls. Nothing is called: this tree's player
   has the short names. */
#undef MGM_PLAYER_UNPREFIXED
#include "music/player.h"

#include <string.h>

#define MG_NAME_OF(x) MG_NAME_TEXT(x)
#define MG_NAME_TEXT(x) #x

/* 1 when every short name stands for its prefixed call. */
int PlayerHeaderInstalledIsC99(void) {
  static const char* const names[][2] = {
      {MG_NAME_OF(StartMusic), "mgm_player_start"},
      {MG_NAME_OF(StopMusic), "mgm_player_stop"},
      {MG_NAME_OF(PauseMusic), "mgm_player_pause"},
      {MG_NAME_OF(ResumeMusic), "mgm_player_resume"},
      {MG_NAME_OF(SetMusicVolume), "mgm_player_set_volume"},
      {MG_NAME_OF(JumpToOrder), "mgm_player_jump_to_order"},
      {MG_NAME_OF(GetMusicLevels), "mgm_player_get_levels"},
      {MG_NAME_OF(GetMusicPosition), "mgm_player_get_position"},
      {MG_NAME_OF(GetMusicTime), "mgm_player_get_time"},
      {MG_NAME_OF(GetMusicTitle), "mgm_player_get_title"},
      {MG_NAME_OF(GetMusicError), "mgm_player_get_error"},
  };
  size_t i;
  /* Declared with their types (in sizeof: nothing is linked). */
  if (sizeof(mgm_player_start(0, 0, 0)) != sizeof(int) || sizeof(mgm_player_get_error()) != sizeof(char*)) return 0;
  for (i = 0; i < sizeof names / sizeof names[0]; ++i) {
    if (strcmp(names[i][0], names[i][1]) != 0) return 0;
  }
  return 1;
}
