// xm-info FILE.xm...: prints what the loader makes of each module (title,
// tracker, length, channels, orders, patterns, instruments and samples),
// or why it refused it (exit code 1). The length is one pass of the song,
// found by running the sequencer without mixing. --json prints the same
// as one JSON object per file, --short one line per file (layouts.h).
#include <cmath>
#include <cstdio>
#include <string>

#include <mgm.h>

#include "base/command_line.h"
#include "tools/common/module_input.h"
#include "tools/common/output_file.h"
#include "tools/common/program_end.h"
#include "tools/xm-info/layouts.h"
#include "tools/xm-info/options.h"

namespace {

// A file not described: one line on stderr, and a JSON object for it.
bool Refuse(const std::string& path, Layout layout, const std::string& line, const std::string& reason) {
  std::fprintf(stderr, "xm-info: %s\n", line.c_str());
  if (layout == Layout::kJson) PrintJsonRefusal(path, reason.c_str());
  return false;
}

// One file; false when it was refused.
bool Describe(const std::string& path, Layout layout, bool heading, bool* first) {
  const ModuleInput input = ReadModuleInput(path);
  if (!ModuleInputRead(input)) {
    return Refuse(path, layout, ModuleInputFailure(input), ModuleInputReason(input));
  }
  if (StandardOutputIsInput(input)) {
    // Not even a JSON refusal: that too would land in the module.
    std::fprintf(stderr, "xm-info: %s: standard output is the module itself; it stays as it is\n",
                 input.name.c_str());
    return false;
  }
  mgm_error error{};
  mgm_song* song = OpenModuleSong(input, nullptr, &error);
  if (song == nullptr) {
    return Refuse(path, layout, input.name + ": module rejected: " + error.message, error.message);
  }
  // One pass, measured by the sequencer alone when the song was opened;
  // what was odd about the file, as the library's loader found it.
  mgm_info info{};
  mgm_get_info(song, &info);
  if (info.warning[0] != '\0') std::fprintf(stderr, "xm-info: warning: %s: %s\n", input.name.c_str(), info.warning);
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

int InfoMain(int argc, char** argv) {
  InfoOptions o;
  if (int code = ParseInfoOptions(argc, argv, &o); code >= 0) return code;
  bool allDescribed = true, first = true;
  for (const std::string& path : o.paths) {
    allDescribed = Describe(path, o.layout, o.paths.size() > 1, &first) && allDescribed;
  }
  if (!FinishStandardOutput("xm-info")) return kExitFailure;
  return allDescribed ? 0 : kExitFailure;
}

}  // namespace

int main(int argc, char** argv) { return RunProgram("xm-info", InfoMain, argc, argv); }
