/* A program of someone else's, built against the installed player: plays a
   module for about a second and checks that the song moved on. */
#include <music/player.h>

#include <stdio.h>
#include <time.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: play_second FILE.xm\n");
    return 2;
  }
  if (!StartMusic(argv[1], 0, MUSIC_FROM_FILE)) {
    fprintf(stderr, "play_second: cannot play %s\n", argv[1]);
    return 1;
  }
  uint32_t start = GetMusicPosition();
  struct timespec second = {1, 200000000};
  nanosleep(&second, NULL);
  uint32_t position = GetMusicPosition();
  uint32_t ms = GetMusicTime();
  printf("title \"%s\", position %u -> order %u row %u, %u ms mixed\n", GetMusicTitle(), start,
         position >> 16, position & 0xFFFF, ms);
  StopMusic();
  if (position == start || ms < 1000) {
    fprintf(stderr, "play_second: the song did not advance\n");
    return 1;
  }
  return 0;
}
