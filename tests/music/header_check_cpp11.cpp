// mgm.h and music/player.h in C++11 at -Wall -Wextra -pedantic, the
// player's header as the installed library's users see it with
// MGM_PLAYER_NO_SHORT_NAMES: the prefixed calls only. Nothing of the player
// is called (this tree's has the short names).
#undef MGM_PLAYER_UNPREFIXED
#define MGM_PLAYER_NO_SHORT_NAMES
#include <mgm.h>

#include "music/player.h"

#ifdef StartMusic
#error "MGM_PLAYER_NO_SHORT_NAMES still gives StartMusic"
#endif

static_assert(MGM_VERSION == MGM_VERSION_MAJOR * 10000 + MGM_VERSION_MINOR * 100 + MGM_VERSION_PATCH,
              "MGM_VERSION is major, minor and patch");
static_assert(MUSIC_FROM_MEMORY == 1 && (MUSIC_FROM_FILE | MUSIC_PLAY_ONCE) == 10, "plain numbers");

int HeadersAreCpp11() {
  mgm_info info{};
  return static_cast<int>(mgm_get_info(nullptr, &info) == MGM_ERROR_BAD_ARGUMENT) +
         static_cast<int>(sizeof(mgm_player_start(nullptr, 0, 0)) == sizeof(int));
}
