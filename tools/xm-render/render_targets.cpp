#include "tools/xm-render/render_targets.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "tools/common/output_file.h"

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

constexpr const char* kModuleWords[] = {"xm", "mod", "s3m", "it"};

bool ModuleExtension(const fs::path& name) {
  const std::string extension = Lower(name.extension().string());
  for (const char* word : kModuleWords) {
    if (extension == std::string(".") + word) return true;
  }
  return false;
}

// The path as the system will resolve it, for comparing names of files
// that may not exist yet.
std::string Resolved(const std::string& path) {
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
  return error ? fs::path(path).lexically_normal().string() : resolved.string();
}

}  // namespace

bool NamesModule(const std::string& path) {
  const fs::path name = fs::path(path).filename();
  if (ModuleExtension(name)) return true;
  const std::string lower = Lower(name.string());
  for (const char* word : kModuleWords) {
    const std::string prefix = std::string(word) + ".";
    if (lower.size() > prefix.size() && lower.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

std::string OutputBeside(const std::string& input, SoundKind kind, const std::string& dir) {
  fs::path name = fs::path(input).filename();
  if (ModuleExtension(name)) name.replace_extension();
  name += SoundKindExtension(kind);
  const fs::path folder = dir.empty() ? fs::path(input).parent_path() : fs::path(dir);
  return (folder / name).string();
}

std::vector<RenderTarget> PlanTargets(const RenderOptions& o) {
  std::vector<RenderTarget> targets;
  std::vector<std::string> resolvedInputs;
  for (const std::string& input : o.inputs) resolvedInputs.push_back(input == "-" ? "" : Resolved(input));
  std::vector<std::string> resolvedOutputs;
  for (size_t i = 0; i < o.inputs.size(); ++i) {
    RenderTarget t{o.inputs[i], "", o.kind, ""};
    if (!o.render) {
      targets.push_back(t);
      continue;
    }
    t.output = !o.output.empty() ? o.output : OutputBeside(t.input, o.kind, o.outDir);
    // A named OUT was checked with the command line.
    if (o.output.empty()) {
      const std::string resolved = Resolved(t.output);
      for (size_t k = 0; k < o.inputs.size() && t.refused.empty(); ++k) {
        if (o.inputs[k] == "-") continue;
        if (resolved == resolvedInputs[k] || SameFile(t.output, o.inputs[k])) {
          t.refused = k == i ? "its output " + t.output + " would be the module itself; it stays as it is"
                             : "its output " + t.output + " would be the module " + o.inputs[k] +
                                   "; it stays as it is";
        }
      }
      for (size_t k = 0; k < resolvedOutputs.size() && t.refused.empty(); ++k) {
        if (resolved == resolvedOutputs[k]) {
          t.refused = "its output " + t.output + " is also that of " + targets[k].input +
                      ", which keeps it; nothing written";
        }
      }
      resolvedOutputs.push_back(t.refused.empty() ? resolved : "");
    }
    targets.push_back(t);
  }
  return targets;
}
