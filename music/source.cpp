// Module sources: a memory image, a resource (read like memory) or a file
// read through one aligned 8192-byte window.
#include "music/source.h"

#include <cstring>

#include "platform/file.h"

namespace mgm {
namespace {

constexpr uint32_t kWindowBytes = sizeof(ModuleSource::window);
constexpr uint64_t kLastPosition = 0xFFFFFFFFu;

// Positions never wrap past 2^32: a read or seek that would go further
// leaves the position at the last representable offset.
uint32_t AdvancedPosition(uint64_t position, int64_t count) {
  uint64_t end = position + uint64_t(count);
  return uint32_t(end > kLastPosition ? kLastPosition : end);
}

void OpenNothing(ModuleSource&) {}
void CloseNothing(ModuleSource&) {}

void OpenResource(ModuleSource& src) {
  const uint8_t* base = nullptr;
  uint32_t size = 0;
  FindModuleResource(src.module, static_cast<const char*>(src.name), &base, &size);
  src.base = base;
  src.size = base != nullptr ? size : 0;
}

// A file already open stays open (a stream is read once).
void OpenFile(ModuleSource& src) {
  if (src.file != nullptr) return;
  src.file = OpenFileForReading(static_cast<const char*>(src.name));
  src.size = 0xFFFFFFFFu;
  src.windowStart = 1;
}

void CloseFileSource(ModuleSource& src) {
  CloseFile(src.file);
  src.file = nullptr;
}

// Copies what lies inside the image; bytes past its end arrive as zeros and
// the position advances by the whole count, as a file's does.
void ReadMemory(ModuleSource& src, void* destination, int32_t count) {
  if (count <= 0) return;
  const int64_t position = src.position;
  const int64_t size = src.base != nullptr ? int64_t(src.size) : 0;
  int64_t n = position + count < size ? count : size - position;
  if (n < 0) n = 0;
  if (n > 0) std::memcpy(destination, src.base + position, size_t(n));
  std::memset(static_cast<uint8_t*>(destination) + n, 0, size_t(count - n));
  src.position = AdvancedPosition(src.position, count);
}

// Reads at a file offset; bytes past the end of the file arrive as zeros.
void ReadFileBytes(ModuleSource& src, uint32_t offset, uint8_t* destination, uint32_t count) {
  uint32_t got = ReadFileAt(src.file, offset, destination, count);
  if (got > count) got = count;
  std::memset(destination + got, 0, count - got);
}

bool WindowHolds(const ModuleSource& src, uint64_t position) {
  const uint64_t start = src.windowStart;
  return start % kWindowBytes == 0 && start <= position && position < start + kWindowBytes;
}

void ReadWindowed(ModuleSource& src, void* destination, int32_t count) {
  if (count <= 0) return;
  auto* out = static_cast<uint8_t*>(destination);
  uint64_t left = uint32_t(count);
  uint64_t position = src.position;
  // Offsets beyond 2^32 - 1 cannot exist in the file: they read as zeros.
  if (position + left > kLastPosition) {
    const uint64_t beyond = position + left - kLastPosition;
    std::memset(out + (left - beyond), 0, size_t(beyond));
    left -= beyond;
  }
  while (left > 0) {
    if (WindowHolds(src, position)) {
      const uint64_t offset = position - src.windowStart;
      uint64_t n = kWindowBytes - offset;
      if (n > left) n = left;
      std::memcpy(out, src.window + offset, size_t(n));
      out += n;
      position += n;
      left -= n;
      if (left == 0) break;
    }
    // Whole aligned blocks go straight to the destination.
    const uint64_t end = (position + left) / kWindowBytes * kWindowBytes;
    if (end > position) {
      const uint64_t n = end - position;
      ReadFileBytes(src, uint32_t(position), out, uint32_t(n));
      out += n;
      position += n;
      left -= n;
      if (left == 0) break;
    }
    src.windowStart = uint32_t(position / kWindowBytes * kWindowBytes);
    ReadFileBytes(src, src.windowStart, src.window, kWindowBytes);
  }
  src.position = AdvancedPosition(src.position, count);
}

bool FileHasByteAt(ModuleSource& src, uint32_t offset) {
  uint8_t byte = 0;
  return ReadFileAt(src.file, offset, &byte, 1) == 1;
}

// The smallest offset that holds no byte: exponential then binary search.
uint32_t MeasureFile(ModuleSource& src) {
  if (src.file == nullptr || !FileHasByteAt(src, 0)) return 0;
  uint64_t inside = 0;  // holds a byte
  uint64_t outside = 1;
  while (outside <= kLastPosition && FileHasByteAt(src, uint32_t(outside))) {
    inside = outside;
    outside *= 2;
  }
  if (outside > kLastPosition) outside = kLastPosition;
  while (outside - inside > 1) {
    const uint64_t middle = inside + (outside - inside) / 2;
    if (FileHasByteAt(src, uint32_t(middle)))
      inside = middle;
    else
      outside = middle;
  }
  return uint32_t(outside);
}

}  // namespace

void PrepareSource(ModuleSource& src, const void* source, uint32_t sizeOrModule, uint32_t flags) {
  src.position = 0;
  src.base = static_cast<const uint8_t*>(source);
  src.size = sizeOrModule;
  src.name = source;
  src.module = reinterpret_cast<const void*>(uintptr_t(sizeOrModule));
  src.windowStart = 1;
  src.file = nullptr;
  if (flags & MUSIC_FROM_MEMORY) {
    src.open = OpenNothing;
    src.read = ReadMemory;
    src.close = CloseNothing;
  } else if (flags & MUSIC_FROM_FILE) {
    src.open = OpenFile;
    src.read = ReadWindowed;
    src.close = CloseFileSource;
  } else {
    src.open = OpenResource;
    src.read = ReadMemory;
    src.close = CloseNothing;
  }
  src.measured = false;
}

void OpenSource(ModuleSource& src) {
  src.measured = false;
  if (src.open != nullptr) src.open(src);
}

void ReadSource(ModuleSource& src, void* destination, int32_t count) {
  if (src.read != nullptr) src.read(src, destination, count);
}

// Every kind takes a target past the image's end (reads there give zeros),
// so memory and files load a cut image alike.
void SeekSource(ModuleSource& src, int32_t offset, bool relative) {
  const int64_t target = relative ? int64_t(src.position) + offset : int64_t(offset);
  if (target < 0 || uint64_t(target) > kLastPosition) return;
  src.position = uint32_t(target);
}

void ReadSourceAt(ModuleSource& src, uint32_t offset, void* destination, int32_t count) {
  if (count <= 0) return;
  std::memset(destination, 0, size_t(count));
  if (offset > 0x7FFFFFFFu) return;
  SeekSource(src, int32_t(offset), false);
  if (src.position == offset) ReadSource(src, destination, count);
}

void CloseSource(ModuleSource& src) {
  if (src.close != nullptr) src.close(src);
}

bool SourceReadFailed(const ModuleSource& src) { return src.read == ReadWindowed && FileReadFailed(src.file); }

bool IsSourceOpen(const ModuleSource& src) {
  if (src.read == ReadWindowed) return src.file != nullptr;
  if (src.open == OpenResource) return src.base != nullptr;
  return src.read != nullptr;
}

uint32_t MeasureSourceImage(ModuleSource& src) {
  if (src.read != ReadWindowed) return src.base != nullptr ? src.size : 0;
  if (!src.measured) {
    src.imageBytes = MeasureFile(src);
    src.measured = true;
  }
  return src.imageBytes;
}

}  // namespace mgm
