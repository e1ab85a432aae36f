// Loads the prepared module source into gSong.
#pragma once
#include <cstddef>
#include <cstdint>

// Nonzero when the song is ready to play; 0 when the module was rejected or
// memory ran out. Allocates from `heap`.
struct SongHeap;
int LoadModule(SongHeap* heap);

// Why the last LoadModule returned 0 (a short English sentence), or "" after
// a success. For tools; the player itself reports nothing.
const char* LoadModuleError();

// The kind of a refusal, beside its sentence.
enum class LoadFailure : uint8_t { None, NotModule, Truncated, BeyondLimits, OutOfMemory, CannotRead };
LoadFailure LoadModuleFailure();  // the kind of the last refusal, None after a success

// Bytes the last LoadModule took from its heap, for tools and tests.
std::size_t LoadModuleHeapBytes();

// Leaves gSong pointing into no heap: no patterns, instruments, voices,
// channels or passes. Before a song heap is destroyed, and for a rejected
// module.
void DetachSong();
