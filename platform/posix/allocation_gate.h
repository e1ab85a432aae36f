// Lets a backend refuse allocations (the headless backend injects failures).
#pragma once

enum class AllocationKind { Pages, SongHeap };

// Defined by each backend that uses platform/posix/memory.cpp.
bool AllocationAllowed(AllocationKind kind);
