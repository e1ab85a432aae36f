// Reads a ScreamTracker 3 module (S3M) into the song model.
#pragma once
#include <cstddef>
#include <cstdint>

struct SongHeap;

namespace mgm {

struct LoadReport;
struct ModuleSource;
struct Song;

// True when the first bytes are an S3M's: "SCRM" at offset 44 (the 48 bytes
// up to and with the tag are needed).
bool IsS3mImage(const void* bytes, std::size_t size);

// As LoadModule, for an S3M image: nonzero when the song is ready to play.
int LoadS3mModule(Song& song, ModuleSource& source, SongHeap* heap, LoadReport& report);

}  // namespace mgm
