#include "platform/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <new>

struct PlatformFile {
  int descriptor;
};

PlatformFile* OpenFileForReading(const char* name) {
  if (name == nullptr) return nullptr;
  int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto* file = new (std::nothrow) PlatformFile{fd};
  if (file == nullptr) close(fd);
  return file;
}

uint32_t ReadFileAt(PlatformFile* file, uint32_t offset, void* destination, uint32_t count) {
  if (file == nullptr) return 0;
  uint32_t done = 0;
  auto* out = static_cast<unsigned char*>(destination);
  while (done < count) {
    ssize_t n = pread(file->descriptor, out + done, count - done,
                      static_cast<off_t>(offset) + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<uint32_t>(n);
  }
  return done;
}

void CloseFile(PlatformFile* file) {
  if (file == nullptr) return;
  close(file->descriptor);
  delete file;
}

bool FindModuleResource(const void*, const char*, const uint8_t** base, uint32_t* size) {
  // Executables carry no resources here.
  if (base) *base = nullptr;
  if (size) *size = 0;
  return false;
}
