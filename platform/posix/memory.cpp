/*
 * Serves page and song heap requests from the C heap, asking AllocationAllowed first so that a
 * backend can make one fail. Each song block is linked in at the head of its heap's chain, which
 * DestroySongHeap walks to release them.
 */
#include "platform/memory.h"

#include <cstdint>
#include <cstdlib>

#include "platform/posix/allocation_gate.h"

void* AllocatePages(std::size_t bytes) {
  if (!AllocationAllowed(AllocationKind::Pages)) return nullptr;
  // calloc may return null for zero bytes, which would look like a failure.
  return std::calloc(1, bytes == 0 ? 1 : bytes);
}

void ReleasePages(void* memory) { std::free(memory); }

// The song heap is a chain of zero-filled blocks, each one allocation,
// released together.
namespace {
struct HeapBlock {
  HeapBlock* next;
  std::max_align_t payload[1];
};
}  // namespace

struct SongHeap {
  HeapBlock* blocks;
};

SongHeap* CreateSongHeap() {
  if (!AllocationAllowed(AllocationKind::SongHeap)) return nullptr;
  return static_cast<SongHeap*>(std::calloc(1, sizeof(SongHeap)));
}

void* AllocateFromSongHeap(SongHeap* heap, std::size_t bytes) {
  if (heap == nullptr) return nullptr;
  if (!AllocationAllowed(AllocationKind::SongHeap)) return nullptr;
  // Keeps the sum below from wrapping round to a small allocation.
  if (bytes > SIZE_MAX - sizeof(HeapBlock)) return nullptr;
  auto* block = static_cast<HeapBlock*>(std::calloc(1, sizeof(HeapBlock) + bytes));
  if (block == nullptr) return nullptr;
  block->next = heap->blocks;
  heap->blocks = block;
  return block->payload;
}

void DestroySongHeap(SongHeap* heap) {
  if (heap == nullptr) return;
  HeapBlock* block = heap->blocks;
  while (block != nullptr) {
    // Read before the block that holds it is freed.
    HeapBlock* next = block->next;
    std::free(block);
    block = next;
  }
  std::free(heap);
}
