// Opening a song from the caller's stream: its bytes are read whole into
// memory (sized by seek and tell when the stream has them) and opened as
// mgm_open_memory opens an image, which is what mgm_open_file reads.
#include <cstdlib>
#include <cstring>

#include "mgm.h"

namespace {

constexpr size_t kLargest = 0x7FFFFFFFu;  // as mgm_open_memory takes
constexpr size_t kFirstRoom = 64 * 1024;

void Fail(mgm_error* error, int code, const char* message) {
  if (error == nullptr) return;
  error->code = code;
  error->warnings = 0;
  std::strncpy(error->message, message, sizeof error->message - 1);
  error->message[sizeof error->message - 1] = '\0';
}

// The bytes from the stream's position to its end, when seek and tell say
// it; 0 when they cannot (the stream is left where it was).
size_t RemainingBytes(int (*seek)(void*, int64_t, int), int64_t (*tell)(void*), void* user) {
  if (seek == nullptr || tell == nullptr) return 0;
  const int64_t start = tell(user);
  if (start < 0 || seek(user, 0, MGM_SEEK_END) != 0) return 0;
  const int64_t end = tell(user);
  if (seek(user, start, MGM_SEEK_SET) != 0) return 0;
  if (end <= start) return 0;
  return end - start > static_cast<int64_t>(kLargest) ? kLargest : static_cast<size_t>(end - start);
}

}  // namespace

extern "C" {

mgm_song* mgm_open_callbacks(size_t (*read)(void* user, void* buffer, size_t bytes),
                             int (*seek)(void* user, int64_t offset, int whence), int64_t (*tell)(void* user),
                             void* user, const mgm_options* options, mgm_error* error) {
  if (error != nullptr) Fail(error, MGM_OK, "");
  if (read == nullptr) {
    Fail(error, MGM_ERROR_BAD_ARGUMENT, "no read callback (a null pointer)");
    return nullptr;
  }
  // One more byte than the stream says it holds, to see its end.
  size_t room = RemainingBytes(seek, tell, user);
  room = room > 0 ? room + 1 : kFirstRoom;
  auto* image = static_cast<unsigned char*>(std::malloc(room));
  size_t size = 0;
  for (;;) {
    if (image == nullptr) {
      Fail(error, MGM_ERROR_OUT_OF_MEMORY, "out of memory");
      return nullptr;
    }
    const size_t asked = room - size;
    const size_t got = read(user, image + size, asked);
    if (got > asked) {
      std::free(image);
      Fail(error, MGM_ERROR_CANNOT_READ, "the read callback returned more bytes than asked for");
      return nullptr;
    }
    if (got == 0) break;
    size += got;
    if (size > kLargest) {
      std::free(image);
      Fail(error, MGM_ERROR_BEYOND_LIMITS, "the module is larger than 2 GB");
      return nullptr;
    }
    if (size == room) {
      const size_t more = room < kLargest ? room : kFirstRoom;
      void* grown = std::realloc(image, room + more);
      if (grown == nullptr) std::free(image);
      image = static_cast<unsigned char*>(grown);
      room += more;
    }
  }
  mgm_song* song = mgm_open_memory(image, size, options, error);
  std::free(image);
  return song;
}

}  // extern "C"
