// The one way every module tool reads its input: a file, a pipe, a device
// or standard input ("-") alike, read whole into memory, but never more
// than the largest module the loader takes. Beyond that the input is
// refused at once (a regular file by its size, a stream after that many
// bytes), so /dev/zero costs 128 MiB and a fraction of a second.
#pragma once
#include <mgm.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The most bytes a module may have: the library keeps no more of a stream.
inline constexpr uint64_t kLargestModuleBytes = uint64_t{128} << 20;

struct ModuleInput {
  std::string path;  // as given; "-" is standard input
  std::string name;  // for messages: the path, or "standard input"
  // The bytes read, shared by copies of the record (a playlist keeps a
  // stream's for a second play).
  std::shared_ptr<const uint8_t> bytes;
  size_t size = 0;
  int error = 0;          // errno when it could not be read
  bool tooLarge = false;  // longer than kLargestModuleBytes
  bool identified = false;  // device and inode below are known (a regular file)
  uint64_t device = 0, inode = 0;
};

// Reads the module named on the command line.
ModuleInput ReadModuleInput(const std::string& path);
// True when it was read whole (no error, not too large).
inline bool ModuleInputRead(const ModuleInput& input) { return input.error == 0 && !input.tooLarge; }
// The one line that says why it was not read, without the tool's name:
// "song.xm: No such file or directory", "/dev/zero is larger than any
// module the player takes (128 MiB)".
std::string ModuleInputFailure(const ModuleInput& input);
// The reason alone: "No such file or directory", "larger than any module
// the player takes (128 MiB)".
std::string ModuleInputReason(const ModuleInput& input);
// The song of the decoding interface from the bytes read.
mgm_song* OpenModuleSong(const ModuleInput& input, const mgm_options* options, mgm_error* error);
// True when standard output is this very file (a regular file: `>> IN`),
// which cat refuses too: whatever is written there would change the input.
bool StandardOutputIsInput(const ModuleInput& input);
