// compose SCORE OUTDIR: writes the presentation's music from its score.
#include <cstdio>
#include <string>

#include "tools/compose/compose.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: compose SCORE OUTDIR   (e.g. compose assets/music.score assets)\n");
    return 2;
  }
  std::string error;
  if (!ComposeAssets(argv[1], argv[2], &error)) {
    std::fprintf(stderr, "compose: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
