// xm-info's command line.
#pragma once
#include <string>
#include <vector>

// How each module is described: text, one JSON object, or one line.
enum class Layout { kText, kJson, kShort };

struct InfoOptions {
  std::vector<std::string> paths;
  Layout layout = Layout::kText;
};

// Fills `o` from the command line: -1 to go on, else the exit status
// (after --help, --version or a usage error).
int ParseInfoOptions(int argc, char** argv, InfoOptions* o);
