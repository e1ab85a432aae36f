// The module sources on Windows: a module carried as an RT_RCDATA resource
// of this executable (identifier 101 and name "DALI") and the same module
// read from a file through the 8192-byte window give exactly the file's
// bytes, and the loader loads the same song from each of them as from the
// image in memory.
//   module-sources.exe MODULE-FILE
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "music/song.h"
#include "music/source.h"
#include "tests/support/loaded_song.h"

using namespace mgm;

namespace {

int gFailures = 0;

void Expect(bool condition, const char* what) {
  std::printf("%s: %s\n", condition ? "ok  " : "FAIL", what);
  if (!condition) ++gFailures;
}

std::vector<uint8_t> ReadWholeFile(const char* path) {
  std::vector<uint8_t> bytes;
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return bytes;
  uint8_t chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(file);
  return bytes;
}

void CheckResource(ModuleSource& source, const void* name, const char* label,
                   const std::vector<uint8_t>& expected) {
  PrepareSource(source, name, 0, MUSIC_FROM_RESOURCE);  // module 0: this executable
  OpenSource(source);
  char what[128];
  std::snprintf(what, sizeof what, "resource %s has the module's size", label);
  Expect(source.size == expected.size(), what);
  std::vector<uint8_t> read(expected.size() + 16, 0xA5);
  ReadSource(source, read.data(), static_cast<int32_t>(read.size()));
  read.resize(expected.size());
  std::snprintf(what, sizeof what, "resource %s holds the module's bytes", label);
  Expect(read == expected, what);
  CloseSource(source);
}

struct SongShape {
  int32_t numChannels;
  uint16_t songLength;
  uint16_t numPatterns;
  uint16_t numInstruments;
  char title[24];
  bool operator==(const SongShape&) const = default;
};

// Loads through the given source into a song of its own; false when the
// loader refused it.
bool LoadThrough(const void* source, uint32_t sizeOrModule, uint32_t flags, SongShape* shape) {
  LoadedModule module;
  if (!module.Load(source, sizeOrModule, flags)) return false;
  const Song& song = module.song;
  *shape = SongShape{song.numChannels, song.songLength, song.numPatterns, song.numInstruments, {}};
  std::memcpy(shape->title, song.title, sizeof shape->title);
  return true;
}

void CheckLoading(const std::vector<uint8_t>& image, const char* path) {
  SongShape fromMemory{}, fromId{}, fromName{}, fromFile{};
  Expect(LoadThrough(image.data(), static_cast<uint32_t>(image.size()), MUSIC_FROM_MEMORY,
                     &fromMemory),
         "the module loads from memory");
  Expect(fromMemory.numChannels > 0 && fromMemory.songLength > 0, "the loaded song has channels and orders");
  Expect(LoadThrough(MAKEINTRESOURCEA(101), 0, MUSIC_FROM_RESOURCE, &fromId) && fromId == fromMemory,
         "the module loads from resource 101 as from memory");
  Expect(LoadThrough("DALI", 0, MUSIC_FROM_RESOURCE, &fromName) && fromName == fromMemory,
         "the module loads from resource \"DALI\" as from memory");
  Expect(LoadThrough(path, 0, MUSIC_FROM_FILE, &fromFile) && fromFile == fromMemory,
         "the module loads from the file as from memory");
  SongShape none{};
  Expect(!LoadThrough(MAKEINTRESOURCEA(999), 0, MUSIC_FROM_RESOURCE, &none),
         "a missing resource is refused");
  std::printf("song: \"%.20s\", %d channels, %d orders, %d patterns, %d instruments\n",
              fromMemory.title, fromMemory.numChannels, fromMemory.songLength,
              fromMemory.numPatterns, fromMemory.numInstruments);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: module-sources.exe MODULE-FILE\n");
    return 2;
  }
  const char* path = argv[1];
  std::vector<uint8_t> expected = ReadWholeFile(path);
  Expect(expected.size() > 20336, "the module file is larger than the window reads below");
  if (expected.size() <= 20336) return 1;

  ModuleSource source{};
  CheckResource(source, MAKEINTRESOURCEA(101), "101", expected);
  CheckResource(source, "DALI", "\"DALI\"", expected);

  PrepareSource(source, MAKEINTRESOURCEA(999), 0, MUSIC_FROM_RESOURCE);
  OpenSource(source);
  Expect(source.size == 0, "a missing resource has size 0");
  uint8_t untouched[8];
  std::memset(untouched, 0x5A, sizeof untouched);
  ReadSource(source, untouched, sizeof untouched);
  Expect(untouched[0] == 0 && untouched[7] == 0,
         "reading a missing resource delivers zeros, as past the end of any image");
  CloseSource(source);

  // The file: 336 bytes (loads the window at 0), then 20000 bytes (rest of
  // the window, one aligned block straight through, the window at 16384),
  // then the remainder; then small reads across a window edge after seeks.
  PrepareSource(source, path, 0, MUSIC_FROM_FILE);
  OpenSource(source);
  Expect(source.size == 0xFFFFFFFFu, "a file source has no size limit");
  std::vector<uint8_t> read(expected.size(), 0);
  ReadSource(source, read.data(), 336);
  ReadSource(source, read.data() + 336, 20000);
  Expect(source.position == 20336, "the position after reading 336 and 20000 bytes is 20336");
  ReadSource(source, read.data() + 20336, static_cast<int32_t>(expected.size() - 20336));
  Expect(read == expected, "the file read through the window gives the file's bytes");
  SeekSource(source, 8190, false);
  uint8_t edge[4] = {};
  for (uint8_t& b : edge) ReadSource(source, &b, 1);
  Expect(std::memcmp(edge, expected.data() + 8190, 4) == 0,
         "single bytes across the window edge at 8192 after a seek");
  SeekSource(source, 0, false);
  char signature[18] = {};
  ReadSource(source, signature, 17);
  Expect(std::strcmp(signature, "Extended Module: ") == 0, "a seek back to 0 reads the signature");
  CloseSource(source);

  PrepareSource(source, "Z:\\nonexistent\\module.xm", 0, MUSIC_FROM_FILE);
  OpenSource(source);
  std::memset(untouched, 0x5A, sizeof untouched);
  ReadSource(source, untouched, sizeof untouched);
  Expect(source.file == nullptr, "a missing file does not open");
  CloseSource(source);

  CheckLoading(expected, path);

  std::printf("%d failure(s)\n", gFailures);
  return gFailures == 0 ? 0 : 1;
}
