#include "tools/common/module_input.h"

#include <sys/stat.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>


namespace {

// The file's bytes, at most `most` + 1 of them, in large pieces (an
// istreambuf_iterator goes byte by byte: about a quarter of xm-render's
// start-up).
std::vector<uint8_t> ReadWhole(std::ifstream& in, size_t most) {
  std::vector<uint8_t> f;
  char piece[65536];
  while (f.size() <= most && (in.read(piece, sizeof piece) || in.gcount() > 0)) {
    f.insert(f.end(), piece, piece + in.gcount());
  }
  return f;
}

}  // namespace

ModuleInput OpenModuleInput(const std::string& path) {
  ModuleInput input{path, false, {}, 0};
  if (path == "-") {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    input.stream = true;
    char piece[65536];
    size_t n = 0;
    errno = 0;
    while ((n = std::fread(piece, 1, sizeof piece, stdin)) > 0) input.image.insert(input.image.end(), piece, piece + n);
    if (std::ferror(stdin)) input.error = errno != 0 ? errno : EIO;
    return input;
  }
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) return input;
  // As much as the player keeps of a stream; one more byte and it is left
  // to the player, which then says the module cannot be read.
  constexpr size_t kMostBytes = size_t{128} << 20;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes = ReadWhole(in, kMostBytes);
  if (bytes.size() > kMostBytes) return input;
  input.stream = true;
  input.image = std::move(bytes);
  return input;
}

mgm_song* OpenSongInput(const ModuleInput& input, const mgm_options* options, mgm_error* error) {
  static const uint8_t kNothing = 0;  // an empty stream still has an address
  if (!input.stream) return mgm_open_file(input.path.c_str(), options, error);
  return mgm_open_memory(input.image.empty() ? &kNothing : input.image.data(), input.image.size(), options, error);
}
