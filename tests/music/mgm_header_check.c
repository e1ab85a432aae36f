/* mgm.h is C99, warning-free at -Wall -Wextra -pedantic (here and in C++,
   mgm_header_check.cpp). */
#include <mgm.h>

int MgmHeaderIsC99(void) {
  mgm_options options = {0, 0};
  mgm_error error;
  mgm_song* song = mgm_open_memory("", 0, &options, &error);
  mgm_close(song);
  return error.code == MGM_ERROR_NOT_MODULE && MGM_MAX_CHANNELS == 64;
}
