// Where each module's sound goes: OUT for one module, else a file of the
// chosen kind beside each module (or in --out-dir), named as the module
// with the kind's extension.
#pragma once
#include <string>
#include <vector>

#include "tools/xm-render/options.h"

struct RenderTarget {
  std::string input;
  std::string output;  // "" with --info alone
  SoundKind kind;
  std::string refused;  // why nothing is written for it, or ""
};

// True when the name is a module's by its extension (.xm, .mod, .s3m,
// .it, any case) or by the Amiga custom of a prefix ("mod.song").
bool NamesModule(const std::string& path);
// The file beside `input` (or in `dir` when not empty) of that kind: the
// module's extension replaced ("song.xm" -> "song.flac"), any other name
// extended ("mod.song" -> "mod.song.flac").
std::string OutputBeside(const std::string& input, SoundKind kind, const std::string& dir);
// One target per module, in order. An output that would be one of the
// run's modules, or an earlier module's output, is refused (the first
// keeps its name).
std::vector<RenderTarget> PlanTargets(const RenderOptions& o);
