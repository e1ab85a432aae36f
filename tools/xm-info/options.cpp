#include "tools/xm-info/options.h"

#include "base/command_line.h"

int ParseInfoOptions(int argc, char** argv, InfoOptions* o) {
  CLI::App app{"Prints what the player's loaders make of modules (XM, MOD, S3M, IT): title, format, tracker, length "
               "(one pass, found by running the sequencer without mixing), "
               "channels, orders, patterns, and the instruments with samples (names, "
               "envelopes, sample lengths, loops and kinds), or why it refused one (exit 1).",
               "xm-info"};
  SetUpToolArguments(&app);
  bool json = false, brief = false, quiet = false;
  app.add_option("FILE", o->paths, "the modules (.xm, .mod, .s3m or .it); several are described one after another; \"-\" "
                 "reads one from standard input")
      ->required();
  auto* jsonFlag = app.add_flag(
      "--json", json,
      "one JSON object per file (the fields of mgm.h's records: format, format_name, title, tracker, "
      "duration_seconds, channels, orders, patterns, instruments with their samples; "
      "a refused file gives {\"file\", \"error\"})");
  app.add_flag("--short", brief,
               "one line per file: length, channels, orders, patterns, instruments, title, tracker")
      ->excludes(jsonFlag);
  app.add_flag("-q,--quiet", quiet, "accepted for the shared convention (xm-info prints no progress)");
  if (int code = ParseToolArguments(&app, argc, argv); code >= 0) return code;
  o->layout = json ? Layout::kJson : brief ? Layout::kShort : Layout::kText;
  return -1;
}
