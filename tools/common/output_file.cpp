#include "tools/common/output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "tools/common/program_end.h"

#ifdef _WIN32
#include <io.h>
#define access _access
#define W_OK 2
#else
#include <unistd.h>
#endif

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

void RemoveFailedOutput(const std::string& path) {
  std::error_code error;
  if (path != "-" && std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) {
    std::filesystem::remove(path, error);
  }
}

bool FinishStandardOutput(const char* tool) {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  if (IsClosedPipe(errno)) EndByClosedPipe();
  std::fprintf(stderr, "%s: standard output: %s\n", tool,
               errno != 0 ? std::strerror(errno) : "write error");
  return false;
}

bool CloseChecked(FILE* file) {
  bool failed = std::ferror(file) != 0;
  int earlier = errno;
  errno = 0;
  if (std::fclose(file) != 0) return false;
  if (failed) errno = earlier != 0 ? earlier : EIO;
  return !failed;
}

bool MakeOutputFolder(const std::string& dir, std::string* error) {
  std::error_code code;
  if (dir.empty()) {
    *error = "an empty folder name";
    return false;
  }
  std::filesystem::create_directories(dir, code);
  if (code) {
    *error = dir + ": " + code.message();
    return false;
  }
  if (!std::filesystem::is_directory(dir, code)) {
    *error = dir + ": " + std::strerror(ENOTDIR);
    return false;
  }
  if (access(dir.c_str(), W_OK) != 0) {
    *error = dir + ": " + std::strerror(errno);
    return false;
  }
  return true;
}
