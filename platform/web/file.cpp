// Files are the images the page registered by name (MG.files): a module
// fetched from the server or dropped onto the page. There are no resources.
#include "platform/file.h"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <cstring>

// The record is followed by the file's name.
struct PlatformFile {
  uint32_t nameLength;
};

// The file's size, or -1 when the page holds no file of this name.
EM_JS(double, mg_file_size, (const char* name), {
  const f = MG.files.get(UTF8ToString(name));
  return f ? f.length : -1;
});
EM_JS(uint32_t, mg_file_read, (const char* name, double offset, uint8_t* to, uint32_t count), {
  const f = MG.files.get(UTF8ToString(name));
  if (!f || offset >= f.length) return 0;
  const n = Math.min(count, f.length - offset);
  HEAPU8.set(f.subarray(offset, offset + n), to);
  return n;
});

PlatformFile* OpenFileForReading(const char* name) {
  if (name == nullptr || mg_file_size(name) < 0) return nullptr;
  size_t length = std::strlen(name);
  auto* file = static_cast<PlatformFile*>(std::malloc(sizeof(PlatformFile) + length + 1));
  if (file == nullptr) return nullptr;
  file->nameLength = static_cast<uint32_t>(length);
  std::memcpy(reinterpret_cast<char*>(file + 1), name, length + 1);
  return file;
}

uint32_t ReadFileAt(PlatformFile* file, uint32_t offset, void* destination, uint32_t count) {
  if (file == nullptr || destination == nullptr) return 0;
  return mg_file_read(reinterpret_cast<const char*>(file + 1), offset,
                      static_cast<uint8_t*>(destination), count);
}

void CloseFile(PlatformFile* file) { std::free(file); }

// The page's files are byte arrays: no folders, no failing reads.
bool LastOpenWasDirectory() { return false; }
bool FileReadFailed(PlatformFile*) { return false; }

bool FindModuleResource(const void*, const char*, const uint8_t** base, uint32_t* size) {
  if (base != nullptr) *base = nullptr;
  if (size != nullptr) *size = 0;
  return false;
}
