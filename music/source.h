// Where a module image is read from: memory, a resource, or a file.
#pragma once
#include <cstdint>

struct PlatformFile;

// Source kinds in the low bits of StartMusic's flags.
enum : uint32_t {
  MUSIC_FROM_RESOURCE = 0,
  MUSIC_FROM_MEMORY = 1,
  MUSIC_FROM_FILE = 2,
};

struct ModuleSource {
  void (*open)();
  void (*read)(void* destination, int32_t count);
  void (*close)();
  uint32_t size;      // bytes in the image; 0xFFFFFFFF for a file
  uint32_t position;  // read position
  const uint8_t* base;     // memory and resource: byte 0 of the image
  const void* name;        // file or resource name given to StartMusic
  const void* module;      // resource: the executable module's handle
  uint32_t windowStart;    // file: offset of the bytes held in window
  PlatformFile* file;
  uint8_t window[8192];
};

extern ModuleSource gSource;

// Chooses the operations by flags bits 0-1 and sets position 0, base and
// size from StartMusic's first two arguments.
void PrepareSource(const void* source, uint32_t sizeOrModule, uint32_t flags);
void OpenSource();
void ReadSource(void* destination, int32_t count);
void SeekSource(int32_t offset, bool relative);
void CloseSource();

// After OpenSource: false when the file could not be opened or the resource
// was not found.
bool IsSourceOpen();
// True once a read of the file failed for another reason than its end.
bool SourceReadFailed();
// Bytes the image really holds: `size` for memory and resources, the file's
// length for a file (measured once per open). Lets the loader refuse
// records that claim more data than the image can hold.
uint32_t MeasureSourceImage();
