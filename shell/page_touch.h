// Makes the pages of a buffer resident before the show, so that the first
// frame to use it takes no page faults.
#pragma once
#include <cstddef>

// Reads and writes back one byte of every page of the buffer (the bytes do
// not change); nothing for a null buffer.
void TouchPages(void* buffer, size_t bytes);
