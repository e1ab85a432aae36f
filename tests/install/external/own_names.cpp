// A C++11 program of someone else's, built against the installed player
// (shared and static): it has a platform layer and a math library of its
// own, under the names the player's internals use (CreateLock, StartThread,
// ReadFileAt, AllocatePages; pow, exp2, sin, floor). Each side must keep its
// own: the program's functions answer the program, and the player still
// decodes xm-render's very bytes with its own math. Writes the 48000 Hz
// render (raw 16-bit stereo) to OUT.raw.
//
//   own_names FILE.xm OUT.raw
#include <mgm.h>
#include <music/player.h>

#include <cstdio>
#include <cstring>

struct PlatformLock;
struct PlatformThread;
struct PlatformFile;

namespace {
int gOwnCalls = 0;
}

PlatformLock* CreateLock() { ++gOwnCalls; return nullptr; }
PlatformThread* StartThread(int (*)()) { ++gOwnCalls; return nullptr; }
uint32_t ReadFileAt(PlatformFile*, uint32_t, void*, uint32_t) { ++gOwnCalls; return 0; }
void* AllocatePages(size_t) { ++gOwnCalls; return nullptr; }
extern "C" double pow(double, double) { ++gOwnCalls; return -1; }
extern "C" double exp2(double) { ++gOwnCalls; return -1; }
extern "C" double sin(double) { ++gOwnCalls; return -1; }
extern "C" double floor(double) { ++gOwnCalls; return -1; }

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: own_names FILE.xm OUT.raw\n");
    return 2;
  }
  int failures = 0;
  auto check = [&failures](bool ok, const char* what) {
    if (!ok) {
      std::fprintf(stderr, "own_names: FAILED: %s\n", what);
      failures = 1;
    }
  };

  // The player, with its own lock, heap, file reading and math.
  check(StartMusic(nullptr, 0, MUSIC_FROM_MEMORY) == 0 && std::strcmp(GetMusicError(), "") != 0,
        "the host operations refuse a null source and say why");
  mgm_error error;
  mgm_song* song = mgm_open_file(argv[1], nullptr, &error);
  if (song == nullptr) {
    std::fprintf(stderr, "own_names: %s: %s\n", argv[1], error.message);
    return 1;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  check(out != nullptr, "the output file");
  int16_t frames[2 * 4096];
  size_t n;
  while ((n = mgm_render_s16(song, frames, 4096)) > 0) {
    if (out != nullptr) std::fwrite(frames, 4, n, out);
  }
  if (out != nullptr) std::fclose(out);
  mgm_close(song);
  check(gOwnCalls == 0, "the player called one of the program's own functions");

  // The program's own functions answer the program.
  volatile double x = 2;
  check(CreateLock() == nullptr && StartThread(nullptr) == nullptr && ReadFileAt(nullptr, 0, nullptr, 0) == 0 &&
            AllocatePages(1) == nullptr,
        "the program's own platform layer");
  check(pow(x, x) == -1 && exp2(x) == -1 && sin(x) == -1 && floor(x) == -1, "the program's own math");
  check(gOwnCalls == 8, "every one of the program's functions ran once");
  if (failures == 0) std::printf("%s: decoded with the player's own names kept apart\n", argv[1]);
  return failures;
}
