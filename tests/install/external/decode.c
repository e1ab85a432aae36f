/* A program of someone else's, built against the installed player with
   nothing but pkg-config: decodes a module at 48000 and 44100 Hz, seeks,
   mutes, reads the state and the info, and has a non-module refused. It
   defines functions named like the player's own steps, which must not
   clash with the library's. Writes the 48000 Hz render (raw 16-bit
   stereo) to OUT.raw for comparing with xm-render.

   decode FILE.xm OUT.raw */
#include <mgm.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

/* The user's own names. */
int LoadModule(void) { return 1; }
int PlayTick(int n) { return n + 1; }
void MixVoices(void) {}

static int failures = 0;
static void check(int ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "decode: FAILED: %s\n", what);
    failures = 1;
  }
}

static size_t render_all(mgm_song* song, FILE* out) {
  int16_t frames[2 * 1000];
  size_t total = 0, n;
  while ((n = mgm_render_s16(song, frames, 1000)) > 0) {
    if (out != NULL) fwrite(frames, 4, n, out);
    total += n;
  }
  return total;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: decode FILE.xm OUT.raw\n");
    return 2;
  }
  check(LoadModule() + PlayTick(0) == 2, "the program's own functions");
  MixVoices();
  mgm_error error;
  mgm_song* song = mgm_open_file(argv[1], NULL, &error);
  if (song == NULL) {
    fprintf(stderr, "decode: %s: %s\n", argv[1], error.message);
    return 1;
  }
  mgm_info info;
  memset(&info, 0xA5, sizeof info);
  check(mgm_get_info(song, &info) == MGM_OK && info.channels > 0 && info.sample_rate == 48000, "info");
  /* The header's version is the library's; the reserved space comes back zero. */
  check(MGM_VERSION == mgm_version() && MGM_VERSION_MAJOR == 1, "MGM_VERSION is mgm_version()");
  {
    size_t i;
    int zero = 1;
    for (i = 0; i < sizeof info.reserved; ++i) zero = zero && ((const unsigned char*)info.reserved)[i] == 0;
    check(zero, "mgm_info's reserved space is zero");
  }
  FILE* out = fopen(argv[2], "wb");
  check(out != NULL, "the output file");
  size_t frames48 = render_all(song, out);
  if (out != NULL) fclose(out);
  check(fabs(frames48 / 48000.0 - info.duration_seconds) < 1e-6, "48000 Hz: one pass lasts duration_seconds");

  /* Seek back into the middle: what follows is the render from the start. */
  int16_t a[2 * 512], b[2 * 512];
  double middle = info.duration_seconds / 2;
  check(mgm_seek_seconds(song, middle) == MGM_OK, "seek");
  check(mgm_render_s16(song, a, 512) == 512, "render after the seek");
  mgm_song* again = mgm_open_file(argv[1], NULL, NULL);
  int16_t skip[2 * 1024];
  size_t todo = (size_t)floor(middle * 48000);
  while (todo > 0) {
    size_t n = todo < 1024 ? todo : 1024;
    mgm_render_s16(again, skip, n);
    todo -= n;
  }
  mgm_render_s16(again, b, 512);
  check(memcmp(a, b, sizeof a) == 0, "the seek lands on the render from the start");
  mgm_close(again);

  /* Every channel muted: silence, and the state says so. */
  for (uint32_t c = 0; c < info.channels; ++c) mgm_set_channel_mute(song, c, 1);
  mgm_render_s16(song, a, 512); /* the block that was mixed before */
  mgm_render_s16(song, a, 512);
  mgm_render_s16(song, a, 512);
  int silent = 1;
  for (int i = 0; i < 2 * 512; ++i) silent = silent && a[i] == 0;
  check(silent, "all channels muted is silent");
  mgm_state state;
  check(mgm_get_state(song, &state) == MGM_OK && state.channels == info.channels && state.channel[0].muted &&
            state.position_seconds > middle,
        "state");
  mgm_close(song);

  /* 44100 Hz: as long in seconds. */
  mgm_options options = {44100, 0};
  song = mgm_open_file(argv[1], &options, &error);
  check(song != NULL, "open at 44100");
  size_t frames44 = song != NULL ? render_all(song, NULL) : 0;
  check(fabs(frames44 / 44100.0 - frames48 / 48000.0) < 2.5 / 32, "44100 Hz lasts as long");
  mgm_close(song);

  /* Not a module. */
  static const unsigned char png[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  check(mgm_open_memory(png, sizeof png, NULL, &error) == NULL && error.code == MGM_ERROR_NOT_MODULE &&
            strcmp(error.message, "not an XM module") == 0,
        "a PNG is refused as not an XM module");

  printf("%s: \"%s\", %u channels, %.2f s, %zu frames at 48000, %zu at 44100, version %u\n", argv[1], info.title,
         info.channels, info.duration_seconds, frames48, frames44, mgm_version());
  return failures;
}
