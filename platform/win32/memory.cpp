// Pages from VirtualAlloc; the song's heap is a private Win32 heap.
#include "platform/memory.h"

#include <windows.h>

void* AllocatePages(std::size_t bytes) {
  // Committed pages are zero-filled.
  return VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void ReleasePages(void* memory) {
  if (memory != nullptr) VirtualFree(memory, 0, MEM_RELEASE);
}

SongHeap* CreateSongHeap() {
  // Growable: no options, no initial and no maximum size.
  return reinterpret_cast<SongHeap*>(HeapCreate(0, 0, 0));
}

void* AllocateFromSongHeap(SongHeap* heap, std::size_t bytes) {
  if (heap == nullptr) return nullptr;
  return HeapAlloc(reinterpret_cast<HANDLE>(heap), HEAP_ZERO_MEMORY, bytes);
}

void DestroySongHeap(SongHeap* heap) {
  if (heap != nullptr) HeapDestroy(reinterpret_cast<HANDLE>(heap));
}
