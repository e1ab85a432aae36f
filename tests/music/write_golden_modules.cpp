// write-golden-modules DIR: writes the built modules of golden_modules.h as
// DIR/NAME.xm, for checks that render them with other builds (Windows).
#include <cstdio>
#include <string>

#include "tests/music/golden_modules.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write-golden-modules DIR\n");
    return 2;
  }
  for (const GoldenModule& m : GoldenModules()) {
    const std::string path = std::string(argv[1]) + "/" + m.name + ".xm";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(m.image.data(), 1, m.image.size(), f) != m.image.size() ||
        std::fclose(f) != 0) {
      std::fprintf(stderr, "write-golden-modules: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
