// Module sources: a memory image, a resource (read like memory) or a file
// read through one aligned 8192-byte window.
#include "music/source.h"

#include <cstring>

#include "platform/file.h"

ModuleSource gSource;

namespace {

constexpr uint32_t kWindowBytes = sizeof(gSource.window);
constexpr uint64_t kLastPosition = 0xFFFFFFFFu;

// Measured file length; valid while gMeasured is set.
bool gMeasured = false;
uint32_t gImageBytes = 0;

// Positions never wrap past 2^32: a read or seek that would go further
// leaves the position at the last representable offset.
uint32_t AdvancedPosition(uint64_t position, int64_t count) {
  uint64_t end = position + uint64_t(count);
  return uint32_t(end > kLastPosition ? kLastPosition : end);
}

void OpenNothing() {}
void CloseNothing() {}

void OpenResource() {
  const uint8_t* base = nullptr;
  uint32_t size = 0;
  FindModuleResource(gSource.module, static_cast<const char*>(gSource.name), &base, &size);
  gSource.base = base;
  gSource.size = base != nullptr ? size : 0;
}

void OpenFile() {
  gSource.file = OpenFileForReading(static_cast<const char*>(gSource.name));
  gSource.size = 0xFFFFFFFFu;
  gSource.windowStart = 1;
}

void CloseFileSource() {
  CloseFile(gSource.file);
  gSource.file = nullptr;
}

// Copies what lies inside the image; bytes past its end arrive as zeros and
// the position advances by the whole count, as a file's does.
void ReadMemory(void* destination, int32_t count) {
  if (count <= 0) return;
  const int64_t position = gSource.position;
  const int64_t size = gSource.base != nullptr ? int64_t(gSource.size) : 0;
  int64_t n = position + count < size ? count : size - position;
  if (n < 0) n = 0;
  if (n > 0) std::memcpy(destination, gSource.base + position, size_t(n));
  std::memset(static_cast<uint8_t*>(destination) + n, 0, size_t(count - n));
  gSource.position = AdvancedPosition(gSource.position, count);
}

// Reads at a file offset; bytes past the end of the file arrive as zeros.
void ReadFileBytes(uint32_t offset, uint8_t* destination, uint32_t count) {
  uint32_t got = ReadFileAt(gSource.file, offset, destination, count);
  if (got > count) got = count;
  std::memset(destination + got, 0, count - got);
}

bool WindowHolds(uint64_t position) {
  const uint64_t start = gSource.windowStart;
  return start % kWindowBytes == 0 && start <= position && position < start + kWindowBytes;
}

void ReadWindowed(void* destination, int32_t count) {
  if (count <= 0) return;
  auto* out = static_cast<uint8_t*>(destination);
  uint64_t left = uint32_t(count);
  uint64_t position = gSource.position;
  // Offsets beyond 2^32 - 1 cannot exist in the file: they read as zeros.
  if (position + left > kLastPosition) {
    const uint64_t beyond = position + left - kLastPosition;
    std::memset(out + (left - beyond), 0, size_t(beyond));
    left -= beyond;
  }
  while (left > 0) {
    if (WindowHolds(position)) {
      const uint64_t offset = position - gSource.windowStart;
      uint64_t n = kWindowBytes - offset;
      if (n > left) n = left;
      std::memcpy(out, gSource.window + offset, size_t(n));
      out += n;
      position += n;
      left -= n;
      if (left == 0) break;
    }
    // Whole aligned blocks go straight to the destination.
    const uint64_t end = (position + left) / kWindowBytes * kWindowBytes;
    if (end > position) {
      const uint64_t n = end - position;
      ReadFileBytes(uint32_t(position), out, uint32_t(n));
      out += n;
      position += n;
      left -= n;
      if (left == 0) break;
    }
    gSource.windowStart = uint32_t(position / kWindowBytes * kWindowBytes);
    ReadFileBytes(gSource.windowStart, gSource.window, kWindowBytes);
  }
  gSource.position = AdvancedPosition(gSource.position, count);
}

bool FileHasByteAt(uint32_t offset) {
  uint8_t byte = 0;
  return ReadFileAt(gSource.file, offset, &byte, 1) == 1;
}

// The smallest offset that holds no byte: exponential then binary search.
uint32_t MeasureFile() {
  if (gSource.file == nullptr || !FileHasByteAt(0)) return 0;
  uint64_t inside = 0;  // holds a byte
  uint64_t outside = 1;
  while (outside <= kLastPosition && FileHasByteAt(uint32_t(outside))) {
    inside = outside;
    outside *= 2;
  }
  if (outside > kLastPosition) outside = kLastPosition;
  while (outside - inside > 1) {
    const uint64_t middle = inside + (outside - inside) / 2;
    if (FileHasByteAt(uint32_t(middle)))
      inside = middle;
    else
      outside = middle;
  }
  return uint32_t(outside);
}

}  // namespace

void PrepareSource(const void* source, uint32_t sizeOrModule, uint32_t flags) {
  gSource.position = 0;
  gSource.base = static_cast<const uint8_t*>(source);
  gSource.size = sizeOrModule;
  gSource.name = source;
  gSource.module = reinterpret_cast<const void*>(uintptr_t(sizeOrModule));
  gSource.windowStart = 1;
  gSource.file = nullptr;
  if (flags & MUSIC_FROM_MEMORY) {
    gSource.open = OpenNothing;
    gSource.read = ReadMemory;
    gSource.close = CloseNothing;
  } else if (flags & MUSIC_FROM_FILE) {
    gSource.open = OpenFile;
    gSource.read = ReadWindowed;
    gSource.close = CloseFileSource;
  } else {
    gSource.open = OpenResource;
    gSource.read = ReadMemory;
    gSource.close = CloseNothing;
  }
  gMeasured = false;
}

void OpenSource() {
  gMeasured = false;
  if (gSource.open != nullptr) gSource.open();
}

void ReadSource(void* destination, int32_t count) {
  if (gSource.read != nullptr) gSource.read(destination, count);
}

// Every kind takes a target past the image's end (reads there give zeros),
// so memory and files load a cut image alike.
void SeekSource(int32_t offset, bool relative) {
  const int64_t target = relative ? int64_t(gSource.position) + offset : int64_t(offset);
  if (target < 0 || uint64_t(target) > kLastPosition) return;
  gSource.position = uint32_t(target);
}

void CloseSource() {
  if (gSource.close != nullptr) gSource.close();
}

bool SourceReadFailed() { return gSource.read == ReadWindowed && FileReadFailed(gSource.file); }

bool IsSourceOpen() {
  if (gSource.read == ReadWindowed) return gSource.file != nullptr;
  if (gSource.open == OpenResource) return gSource.base != nullptr;
  return gSource.read != nullptr;
}

uint32_t MeasureSourceImage() {
  if (gSource.read != ReadWindowed) return gSource.base != nullptr ? gSource.size : 0;
  if (!gMeasured) {
    gImageBytes = MeasureFile();
    gMeasured = true;
  }
  return gImageBytes;
}
