// xm-info FILE.xm...: prints what the loader makes of each module (title,
// tracker, length, channels, orders, patterns, instruments and samples),
// or why it refused it (exit code 1). The length is one pass of the song,
// found by running the sequencer without mixing. --json prints the same
// as one JSON object per file, --short one line per file (layouts.h).
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <mgm.h>

#include "base/command_line.h"
#include "tools/common/output_file.h"
#include "tools/common/module_input.h"
#include "tools/xm-info/layouts.h"
#include "tools/xm-info/options.h"

namespace {

// One file; false when it was refused.
bool Describe(const std::string& path, Layout layout, bool heading, bool* first) {
  mgm_error error{};
  FILE* probe = path == "-" ? nullptr : std::fopen(path.c_str(), "rb");
  mgm_song* song = nullptr;
  ModuleInput input;
  if (path != "-" && probe == nullptr) {
    std::snprintf(error.message, sizeof error.message, "%s", std::strerror(errno));
  } else {
    if (probe != nullptr) std::fclose(probe);
    input = OpenModuleInput(path);
    song = OpenSongInput(input, nullptr, &error);
  }
  if (song == nullptr) {
    std::fprintf(stderr, "xm-info: %s: %s\n", path.c_str(), error.message);
    if (layout == Layout::kJson) PrintJsonRefusal(path, error.message);
    return false;
  }
  // One pass, measured by the sequencer alone when the song was opened.
  mgm_info info{};
  mgm_get_info(song, &info);
  if ((info.warnings & MGM_WARNING_ID_TEXT) != 0) {
    std::fprintf(stderr,
                 "xm-info: warning: %s does not start with the ID text \"%s\"; it may not be "
                 "a module at all\n",
                 path.c_str(), kXmIdText);
  }
  if ((info.warnings & MGM_WARNING_TRUNCATED) != 0) {
    std::fprintf(stderr, "xm-info: warning: %s: the file ends before the data it announces; the rest plays as "
                 "silence\n", path.c_str());
  }
  const uint64_t frames = static_cast<uint64_t>(std::llround(info.duration_seconds * kLengthRate));
  const bool endless = frames >= kLengthLimit;
  if (layout == Layout::kJson) {
    PrintJson(path, song, endless);
  } else if (layout == Layout::kShort) {
    PrintShort(path, song, frames, endless);
  } else {
    if (heading) std::printf("%s%s:\n", *first ? "" : "\n", path.c_str());
    PrintText(song, frames, endless);
  }
  *first = false;
  mgm_close(song);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  InfoOptions o;
  if (int code = ParseInfoOptions(argc, argv, &o); code >= 0) return code;
  bool allDescribed = true, first = true;
  for (const std::string& path : o.paths) {
    allDescribed = Describe(path, o.layout, o.paths.size() > 1, &first) && allDescribed;
  }
  if (!FinishStandardOutput("xm-info")) return kExitFailure;
  return allDescribed ? 0 : kExitFailure;
}
