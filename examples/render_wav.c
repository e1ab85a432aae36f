/* render_wav IN.xm OUT.wav [TEMPO]: a module to a 48000 Hz 16-bit stereo
   WAV, once, at a tempo factor (default 1). IN "-" reads the module from
   standard input, which may be a pipe. */
#include <mgm.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static size_t read_stream(void* user, void* buffer, size_t bytes) { return fread(buffer, 1, bytes, (FILE*)user); }

static void put(FILE* f, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) fputc((int)(value >> (8 * i)) & 0xFF, f);
}

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    fprintf(stderr, "usage: render_wav IN.xm OUT.wav [TEMPO]\n");
    return 2;
  }
  mgm_error error;
  mgm_song* song = strcmp(argv[1], "-") == 0 ? mgm_open_callbacks(read_stream, NULL, NULL, stdin, NULL, &error)
                                             : mgm_open_file(argv[1], NULL, &error);
  if (song == NULL) {
    fprintf(stderr, "render_wav: %s: %s\n", argv[1], error.message);
    return 1;
  }
  if (argc == 4 && mgm_set_tempo_factor(song, atof(argv[3])) != MGM_OK) {
    fprintf(stderr, "render_wav: the tempo factor %s is outside 0.25 ... 4\n", argv[3]);
    mgm_close(song);
    return 2;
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
  /* Fewer frames than asked: the song's end, unless the call says otherwise. */
  if (mgm_last_error(song) != MGM_OK) fprintf(stderr, "render_wav: %s\n", mgm_error_text(mgm_last_error(song)));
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
