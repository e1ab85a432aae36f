// xm-play FILE.xm [--once] [--volume 0-25]
//
// Plays a module through the audio device and shows, on one refreshing
// line, the title, order and row, time and a level meter per channel.
// Keys: space pause/resume, + and - volume, left and right arrows previous
// and next order, q quits. --once ends by itself at the song's end.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "music/loader.h"
#include "music/player.h"
#include "music/player_state.h"
#include "music/song.h"
#include "tools/xm-play/terminal.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: xm-play FILE.xm [--once] [--volume 0-25]\n");
  return 2;
}

void Meter(char* out, uint32_t level) {
  // 0 ... 32767 over 20 cells, on a square-root scale so quiet parts show.
  int cells = 0;
  while (cells < 20 && (cells + 1) * (cells + 1) * 32767u <= level * 400u) ++cells;
  for (int i = 0; i < 20; ++i) out[i] = i < cells ? '#' : ' ';
  out[20] = '\0';
}

void ShowStatus(const char* title, uint32_t volume, bool paused) {
  uint32_t position = GetMusicPosition();
  uint32_t ms = GetMusicTime();
  uint32_t levels = GetMusicLevels();
  char left[21], right[21];
  Meter(left, levels >> 16);
  Meter(right, levels & 0xFFFF);
  std::printf("\r\x1b[2K%.20s  order %3u/%-3u row %3u  %02u:%02u.%01u  L[%s] R[%s] vol %2u%s", title,
              position >> 16, gSong.songLength, position & 0xFFFF, ms / 60000, ms / 1000 % 60,
              ms / 100 % 10, left, right, volume, paused ? "  paused" : "");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = nullptr;
  bool once = false;
  long volume = 25;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--once") == 0) {
      once = true;
    } else if (std::strcmp(argv[i], "--volume") == 0 && i + 1 < argc) {
      char* end = nullptr;
      volume = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || volume < 0 || volume > 25) return Usage();
    } else if (argv[i][0] == '-' || path != nullptr) {
      return Usage();
    } else {
      path = argv[i];
    }
  }
  if (path == nullptr) return Usage();

  FILE* probe = std::fopen(path, "rb");
  if (probe == nullptr) {
    std::fprintf(stderr, "xm-play: cannot read %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  std::fclose(probe);

  SetMusicVolume(static_cast<uint32_t>(volume));
  uint32_t flags = MUSIC_FROM_FILE | (once ? MUSIC_PLAY_ONCE : 0);
  if (!StartMusic(path, 0, flags)) {
    const char* why = LoadModuleError();
    if (why != nullptr && *why != '\0') {
      std::fprintf(stderr, "xm-play: %s: module rejected: %s\n", path, why);
    } else {
      std::fprintf(stderr, "xm-play: %s: no audio device could be opened\n", path);
    }
    return 1;
  }
  char title[24];
  std::snprintf(title, sizeof title, "%s", *GetMusicTitle() ? GetMusicTitle() : "(untitled)");

  EnterKeyMode();
  bool paused = false;
  for (;;) {
    // Without a song the player has stopped by itself (the end with --once).
    if (gPlayer.heap.load() == nullptr || StopWasRequested()) break;
    ShowStatus(title, static_cast<uint32_t>(volume), paused);
    Key key = ReadKey(50);
    if (key == KEY_QUIT) break;
    if (key == KEY_SPACE) {
      paused = !paused;
      if (paused) {
        PauseMusic();
      } else {
        ResumeMusic();
      }
    } else if (key == KEY_PLUS || key == KEY_MINUS) {
      volume += key == KEY_PLUS ? 1 : -1;
      if (volume < 0) volume = 0;
      if (volume > 25) volume = 25;
      SetMusicVolume(static_cast<uint32_t>(volume));
    } else if (key == KEY_LEFT || key == KEY_RIGHT) {
      int32_t order = static_cast<int32_t>(GetMusicPosition() >> 16);
      int32_t length = gSong.songLength;
      order += key == KEY_RIGHT ? 1 : -1;
      if (order < 0) order = length - 1;
      if (order >= length) order = 0;
      JumpToOrder(static_cast<uint32_t>(order));
    }
  }
  StopMusic();
  LeaveKeyMode();
  std::printf("\n");
  return 0;
}
