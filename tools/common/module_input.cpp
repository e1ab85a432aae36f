#include "tools/common/module_input.h"

#include <sys/stat.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Reads up to kLargestModuleBytes + 1 bytes. The buffer grows by realloc,
// which moves large blocks by remapping their pages rather than copying,
// and only the pages read into are touched: a stream too long costs the
// limit in memory once, not twice.
void ReadStream(FILE* in, ModuleInput* input) {
  constexpr size_t kMost = static_cast<size_t>(kLargestModuleBytes) + 1;
  uint8_t* buffer = nullptr;
  size_t capacity = 0, used = 0;
  for (;;) {
    if (used == capacity) {
      if (capacity >= kMost) break;
      size_t grown = capacity == 0 ? 65536 : 2 * capacity;
      if (grown > kMost) grown = kMost;
      auto* bigger = static_cast<uint8_t*>(std::realloc(buffer, grown));
      if (bigger == nullptr) {
        std::free(buffer);
#if defined(__cpp_exceptions)
        throw std::bad_alloc();  // "out of memory", as any other allocation
#else
        input->error = ENOMEM;
        return;
#endif
      }
      buffer = bigger;
      capacity = grown;
    }
    errno = 0;
    const size_t n = std::fread(buffer + used, 1, capacity - used, in);
    used += n;
    if (used < capacity && (std::feof(in) || std::ferror(in))) {
      if (std::ferror(in)) input->error = errno != 0 ? errno : EIO;
      break;
    }
  }
  if (used > kLargestModuleBytes) {
    input->tooLarge = true;
    std::free(buffer);
    return;
  }
  input->bytes = std::shared_ptr<const uint8_t>(buffer, [](const uint8_t* p) { std::free(const_cast<uint8_t*>(p)); });
  input->size = used;
}

}  // namespace

ModuleInput ReadModuleInput(const std::string& path) {
  ModuleInput input;
  input.path = path;
  input.name = path == "-" ? "standard input" : path;
  FILE* in = nullptr;
  if (path == "-") {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    in = stdin;
  } else {
    errno = 0;
    in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
      input.error = errno != 0 ? errno : ENOENT;
      return input;
    }
  }
  struct stat status {};
  if (fstat(fileno(in), &status) == 0) {
    if (S_ISDIR(status.st_mode)) input.error = EISDIR;
    if (S_ISREG(status.st_mode)) {
      input.identified = true;
      input.device = static_cast<uint64_t>(status.st_dev);
      input.inode = static_cast<uint64_t>(status.st_ino);
      // Refused by its size, before a byte is read.
      if (static_cast<uint64_t>(status.st_size) > kLargestModuleBytes) input.tooLarge = true;
    }
  }
  if (input.error == 0 && !input.tooLarge) ReadStream(in, &input);
  if (in != stdin) std::fclose(in);
  return input;
}

std::string ModuleInputReason(const ModuleInput& input) {
  if (input.tooLarge) {
    return "larger than any module the player takes (" + std::to_string(kLargestModuleBytes >> 20) +
           " MiB)";
  }
  return std::strerror(input.error);
}

std::string ModuleInputFailure(const ModuleInput& input) {
  return input.name + (input.tooLarge ? " is " : ": ") + ModuleInputReason(input);
}

mgm_song* OpenModuleSong(const ModuleInput& input, const mgm_options* options, mgm_error* error) {
  static const uint8_t kNothing = 0;  // an empty input still has an address
  return mgm_open_memory(input.size == 0 ? &kNothing : input.bytes.get(), input.size, options, error);
}

bool StandardOutputIsInput(const ModuleInput& input) {
#ifdef _WIN32
  (void)input;
  return false;  // no inode numbers to compare
#else
  struct stat out {};
  if (!input.identified || fstat(fileno(stdout), &out) != 0 || !S_ISREG(out.st_mode)) return false;
  return static_cast<uint64_t>(out.st_dev) == input.device &&
         static_cast<uint64_t>(out.st_ino) == input.inode;
#endif
}
