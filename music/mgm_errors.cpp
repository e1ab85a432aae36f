// What a song's last call said, and the names of the error codes.
#include "music/mgm_song.h"

extern "C" {

int mgm_last_error(const mgm_song* song) { return song != nullptr ? song->lastError : MGM_ERROR_BAD_ARGUMENT; }

const char* mgm_error_text(int code) {
  switch (code) {
    case MGM_OK: return "no error";
    case MGM_ERROR_NOT_MODULE: return "not a module";
    case MGM_ERROR_TRUNCATED: return "the module ends before its data";
    case MGM_ERROR_BEYOND_LIMITS: return "beyond the player's limits";
    case MGM_ERROR_OUT_OF_MEMORY: return "out of memory";
    case MGM_ERROR_CANNOT_READ: return "cannot read";
    case MGM_ERROR_BAD_ARGUMENT: return "bad argument";
    default: return "unknown error";
  }
}

}  // extern "C"
