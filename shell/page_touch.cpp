#include "shell/page_touch.h"

#include <cstdint>

void TouchPages(void* buffer, size_t bytes) {
  if (buffer == nullptr || bytes == 0) return;
  // 4 KB is the smallest page of every target; the last byte too, in case
  // the buffer ends just inside a page the stride skipped.
  constexpr size_t kPage = 4096;
  volatile uint8_t* bytesOf = static_cast<volatile uint8_t*>(buffer);
  for (size_t i = 0; i < bytes; i += kPage) bytesOf[i] = bytesOf[i];
  bytesOf[bytes - 1] = bytesOf[bytes - 1];
}
