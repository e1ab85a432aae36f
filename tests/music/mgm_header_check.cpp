// mgm.h in C++ at -Wall -Wextra -pedantic, beside any names of the
// program's own (the player's steps live in a namespace).
#include <mgm.h>

int LoadModule() { return 1; }
int MixVoices() { return 2; }

int MgmHeaderIsCpp() {
  mgm_info info{};
  return LoadModule() + MixVoices() + static_cast<int>(mgm_get_info(nullptr, &info) == MGM_ERROR_BAD_ARGUMENT);
}
