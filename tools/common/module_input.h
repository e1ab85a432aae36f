// Opening the module a tool is given: a file, or a stream read whole.
#pragma once
#include <mgm.h>

#include <cstdint>
#include <string>
#include <vector>

// A module named on the command line. A regular file the player reads
// itself; a pipe or other stream can be read only once, so its bytes are
// read here and every load takes them from memory. "-" is standard input,
// read the same way; `error` is errno when it could not be read.
struct ModuleInput {
  std::string path;
  bool stream = false;
  std::vector<uint8_t> image;  // a stream's bytes
  int error = 0;
};
ModuleInput OpenModuleInput(const std::string& path);
// The input as a song of the decoding interface, from the file or the
// stream's bytes (mgm_open_file / mgm_open_memory).
mgm_song* OpenSongInput(const ModuleInput& input, const mgm_options* options, mgm_error* error);
// The ID text a module file starts with.
inline constexpr char kXmIdText[] = "Extended Module: ";
