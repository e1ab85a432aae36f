// Page allocation and the song's private heap.
#pragma once
#include <cstddef>

// Zero-filled, read-write memory from the system page allocator
// (VirtualAlloc on Windows). Null on failure.
void* AllocatePages(std::size_t bytes);
// Releases memory from AllocatePages; null is ignored.
void ReleasePages(void* memory);

// A growable private heap whose blocks are never freed singly: the whole
// heap is destroyed at once (HeapCreate/HeapAlloc/HeapDestroy on Windows,
// an arena of page blocks elsewhere).
struct SongHeap;
SongHeap* CreateSongHeap();
// Zero-filled block, or null when the heap cannot grow.
void* AllocateFromSongHeap(SongHeap* heap, std::size_t bytes);
void DestroySongHeap(SongHeap* heap);
