// compose SCORE OUTDIR: writes the presentation's music from its score.
#include <cstdio>
#include <string>

#include "base/command_line.h"
#include "tools/compose/compose.h"
#include "tools/common/program_end.h"

namespace {

int ComposeMain(int argc, char** argv) {
  CLI::App app{"Writes the presentation's music from its score: OUTDIR/music.xm, its LZ4 block "
               "music.xm.lz4 and music_size.h (e.g. compose assets/music.score assets).",
               "compose"};
  SetUpToolArguments(&app);
  std::string score, outDir;
  app.add_option("SCORE", score, "the score text, e.g. assets/music.score; \"-\" reads it from standard input")->required();
  app.add_option("OUTDIR", outDir, "the folder the three files go to, e.g. assets")->required();
  bool quiet = false;
  app.add_flag("-q,--quiet", quiet, "accepted as by every program (this one prints only its errors)");
  if (int code = ParseToolArguments(&app, argc, argv); code >= 0) return code;
  std::string error;
  if (!ComposeAssets(score, outDir, &error)) {
    std::fprintf(stderr, "compose: %s\n", error.c_str());
    return kExitFailure;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return RunProgram("compose", ComposeMain, argc, argv); }
