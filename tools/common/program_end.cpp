#include "tools/common/program_end.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "tools/common/interrupt.h"

int RunProgram(const char* tool, int (*body)(int, char**), int argc, char** argv) {
#if defined(__cpp_exceptions)
  try {
    return body(argc, argv);
  } catch (const std::bad_alloc&) {
    RemoveUnfinishedOutputs();
    std::fprintf(stderr, "%s: out of memory\n", tool);
    return 1;
  }
#else
  (void)tool;
  return body(argc, argv);
#endif
}

bool IsClosedPipe(int error) { return error == EPIPE; }

void EndByClosedPipe() {
  RemoveUnfinishedOutputs();
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_DFL);
  std::raise(SIGPIPE);
#endif
  std::_Exit(1);
}
