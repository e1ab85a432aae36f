/* The version mgm.h was written for is the library's (C99). */
#include <mgm.h>

int MgmHeaderVersionIsTheLibrarys(void) {
  return MGM_VERSION == mgm_version() && MGM_VERSION_MAJOR == 1 && MGM_VERSION >= 10100;
}
