// Where a module image is read from: memory, a resource, or a file.
#pragma once
#include <cstdint>

// The source kinds (MUSIC_FROM_MEMORY ...) in the low bits of the flags.
#include "music/player.h"

struct PlatformFile;

namespace mgm {

struct ModuleSource {
  void (*open)(ModuleSource& source);
  void (*read)(ModuleSource& source, void* destination, int32_t count);
  void (*close)(ModuleSource& source);
  uint32_t size;      // bytes in the image; 0xFFFFFFFF for a file
  uint32_t position;  // read position
  const uint8_t* base;     // memory and resource: byte 0 of the image
  const void* name;        // file or resource name given to StartMusic
  const void* module;      // resource: the executable module's handle
  uint32_t windowStart;    // file: offset of the bytes held in window
  PlatformFile* file;
  // The file's measured length, valid while `measured` is set.
  bool measured;
  uint32_t imageBytes;
  uint8_t window[8192];
};

// Chooses the operations by flags bits 0-1 and sets position 0, base and
// size from StartMusic's first two arguments.
void PrepareSource(ModuleSource& source, const void* image, uint32_t sizeOrModule, uint32_t flags);
// Opens the image (a file already open is not opened a second time: the
// caller seeks back to its start).
void OpenSource(ModuleSource& source);
void ReadSource(ModuleSource& source, void* destination, int32_t count);
void SeekSource(ModuleSource& source, int32_t offset, bool relative);
void CloseSource(ModuleSource& source);
// `count` bytes of the image at `offset` (the read position moves there);
// those beyond its end read as 0.
void ReadSourceAt(ModuleSource& source, uint32_t offset, void* destination, int32_t count);

// After OpenSource: false when the file could not be opened or the resource
// was not found.
bool IsSourceOpen(const ModuleSource& source);
// True once a read of the file failed for another reason than its end.
bool SourceReadFailed(const ModuleSource& source);
// Bytes the image really holds: `size` for memory and resources, the file's
// length for a file (measured once per open). Lets the loader refuse
// records that claim more data than the image can hold.
uint32_t MeasureSourceImage(ModuleSource& source);

}  // namespace mgm
