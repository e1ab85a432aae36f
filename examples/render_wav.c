/* render_wav IN.xm OUT.wav: a module to a 48000 Hz 16-bit stereo WAV, once. */
#include <mgm.h>
#include <stdio.h>

static void put(FILE* f, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) fputc((int)(value >> (8 * i)) & 0xFF, f);
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: render_wav IN.xm OUT.wav\n");
    return 2;
  }
  mgm_error error;
  mgm_song* song = mgm_open_file(argv[1], NULL, &error);
  if (song == NULL) {
    fprintf(stderr, "render_wav: %s: %s\n", argv[1], error.message);
    return 1;
  }
  FILE* out = fopen(argv[2], "wb");
  if (out == NULL) {
    perror(argv[2]);
    mgm_close(song);
    return 1;
  }
  fwrite("RIFF\0\0\0\0WAVEfmt ", 1, 16, out); /* the sizes are filled in at the end */
  put(out, 16, 4);
  put(out, 1, 2);          /* PCM */
  put(out, 2, 2);          /* stereo */
  put(out, 48000, 4);
  put(out, 48000 * 4, 4);  /* bytes per second */
  put(out, 4, 2);          /* bytes per frame */
  put(out, 16, 2);         /* bits */
  fwrite("data\0\0\0\0", 1, 8, out);
  int16_t frames[2 * 4096];
  uint32_t total = 0;
  size_t n;
  while ((n = mgm_render_s16(song, frames, 4096)) > 0) {
    /* Little-endian samples, whatever this machine is. */
    for (size_t i = 0; i < 2 * n; ++i) put(out, (uint16_t)frames[i], 2);
    total += (uint32_t)n;
  }
  mgm_close(song);
  fseek(out, 4, SEEK_SET);
  put(out, 36 + 4 * total, 4);
  fseek(out, 40, SEEK_SET);
  put(out, 4 * total, 4);
  if (fclose(out) != 0) {
    perror(argv[2]);
    return 1;
  }
  printf("%s: %.2f s\n", argv[2], total / 48000.0);
  return 0;
}
