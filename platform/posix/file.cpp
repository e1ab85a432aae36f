#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// A stream (pipe, socket, terminal) cannot be read at an offset: what it
// delivers is kept, up to this many bytes, and reads are served from that.
constexpr uint64_t kStreamLimit = uint64_t{128} << 20;

// Per thread: songs may be opened on several threads at once.
thread_local bool gLastOpenWasDirectory = false;

}  // namespace

struct PlatformFile {
  int descriptor;
  bool stream;
  bool failed;
  bool ended;  // stream: nothing more to come
  unsigned char* kept;
  uint64_t keptBytes;
  uint64_t capacity;
};

namespace {

// Reads from the stream until it holds `end` bytes, ends or fails.
void KeepStreamUpTo(PlatformFile* file, uint64_t end) {
  while (file->keptBytes < end && !file->ended && !file->failed) {
    if (file->keptBytes == file->capacity) {
      if (file->capacity >= kStreamLimit) {
        // Longer than we keep: refused rather than cut short.
        unsigned char probe = 0;
        ssize_t n = read(file->descriptor, &probe, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) file->ended = true;
        else file->failed = true;
        return;
      }
      uint64_t grown = file->capacity == 0 ? 65536 : file->capacity * 2;
      if (grown > kStreamLimit) grown = kStreamLimit;
      auto* bigger = static_cast<unsigned char*>(std::realloc(file->kept, size_t(grown)));
      if (bigger == nullptr) {
        file->failed = true;
        return;
      }
      file->kept = bigger;
      file->capacity = grown;
    }
    ssize_t n = read(file->descriptor, file->kept + file->keptBytes,
                     size_t(file->capacity - file->keptBytes));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) file->failed = true;
    if (n == 0) file->ended = true;
    if (n > 0) file->keptBytes += uint64_t(n);
  }
}

}  // namespace

PlatformFile* OpenFileForReading(const char* name) {
  gLastOpenWasDirectory = false;
  if (name == nullptr) return nullptr;
  int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    gLastOpenWasDirectory = errno == EISDIR;
    return nullptr;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    gLastOpenWasDirectory = S_ISDIR(status.st_mode);
    close(fd);
    return nullptr;
  }
  auto* file = new (std::nothrow) PlatformFile{fd, !S_ISREG(status.st_mode) && !S_ISBLK(status.st_mode),
                                               false, false, nullptr, 0, 0};
  if (file == nullptr) close(fd);
  return file;
}

bool LastOpenWasDirectory() { return gLastOpenWasDirectory; }

uint32_t ReadFileAt(PlatformFile* file, uint32_t offset, void* destination, uint32_t count) {
  if (file == nullptr) return 0;
  auto* out = static_cast<unsigned char*>(destination);
  if (file->stream) {
    KeepStreamUpTo(file, uint64_t(offset) + count);
    if (offset >= file->keptBytes) return 0;
    uint64_t n = file->keptBytes - offset;
    if (n > count) n = count;
    std::memcpy(out, file->kept + offset, size_t(n));
    return uint32_t(n);
  }
  uint32_t done = 0;
  while (done < count) {
    ssize_t n = pread(file->descriptor, out + done, count - done,
                      static_cast<off_t>(offset) + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) file->failed = true;
    if (n <= 0) break;
    done += static_cast<uint32_t>(n);
  }
  return done;
}

bool FileReadFailed(PlatformFile* file) { return file != nullptr && file->failed; }

void CloseFile(PlatformFile* file) {
  if (file == nullptr) return;
  close(file->descriptor);
  std::free(file->kept);
  delete file;
}

bool FindModuleResource(const void*, const char*, const uint8_t** base, uint32_t* size) {
  // Executables carry no resources here.
  if (base) *base = nullptr;
  if (size) *size = 0;
  return false;
}
