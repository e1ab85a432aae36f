/* The system's features.h where there is one (glibc's headers need it);
   the portable math sources only want it for their `hidden` marker,
   which is defined empty on the command line. */
#if defined(__has_include_next)
#if __has_include_next(<features.h>)
#include_next <features.h>
#endif
#endif
