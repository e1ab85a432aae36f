// xm-info FILE.xm: prints what the loader makes of a module (title,
// tracker, length, channels, orders, patterns, instruments and samples),
// or why it refused it (exit code 1). The length is one pass of the song,
// found by running the sequencer without mixing.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

#include <mgm.h>

#include "base/command_line.h"
#include "tools/common/output_file.h"
#include "tools/common/song_info.h"
#include "tools/common/xm_header.h"

namespace {

constexpr uint64_t kRate = 48000;
constexpr uint64_t kLengthLimit = 30 * 60 * kRate;

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Prints what the player's loader makes of a module: title, tracker, length "
               "(one pass, found by running the sequencer without mixing), "
               "channels, orders, patterns, and the instruments with samples (names, "
               "envelopes, sample lengths, loops and kinds), or why it refused it (exit 1).",
               "xm-info"};
  SetUpToolArguments(&app);
  std::string path;
  app.add_option("FILE", path, "the module (.xm)")->required();
  if (int code = ParseToolArguments(&app, argc, argv); code >= 0) return code;

  FILE* probe = std::fopen(path.c_str(), "rb");
  if (probe == nullptr) {
    std::perror(("xm-info: " + path).c_str());
    return kExitFailure;
  }
  std::fclose(probe);
  mgm_error error{};
  const ModuleInput input = OpenModuleInput(path);
  mgm_song* song = OpenSongInput(input, nullptr, &error);
  if (song == nullptr) {
    std::fprintf(stderr, "xm-info: %s: %s\n", path.c_str(), error.message);
    return kExitFailure;
  }
  const XmTexts texts = ReadXmTexts(input);
  if (!texts.hasIdText) {
    std::fprintf(stderr,
                 "xm-info: warning: %s does not start with the ID text \"%s\"; it may not be "
                 "a module at all\n",
                 path.c_str(), kXmIdText);
  }
  // One pass, measured by the sequencer alone when the song was opened.
  mgm_info info{};
  mgm_get_info(song, &info);
  const uint64_t frames = static_cast<uint64_t>(std::llround(info.duration_seconds * kRate));
  const uint64_t centis = (frames * 100 + kRate / 2) / kRate;
  char length[96];
  if (frames >= kLengthLimit) {
    std::snprintf(length, sizeof length, "more than 30:00 (one pass does not end by then)");
  } else {
    std::snprintf(length, sizeof length,
                  "%" PRIu64 ":%02" PRIu64 ".%02" PRIu64 " (%" PRIu64 " frames at 48000 Hz, once)",
                  centis / 6000, centis / 100 % 60, centis % 100, frames);
  }
  PrintSongInfo(song, length);
  mgm_close(song);
  return FinishStandardOutput("xm-info") ? 0 : kExitFailure;
}
