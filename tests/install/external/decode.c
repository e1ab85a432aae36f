/* A program of someone else's, built against the installed player with
   nothing but pkg-config: decodes a module at 48000 and 44100 Hz, seeks,
   mutes, reads the state and the info, and has a non-module refused. It
   defines functions named like the player's own steps, which must not
   clash with the library's. Writes the 48000 Hz render (raw 16-bit
   stereo) to OUT.raw for comparing with xm-render.

   decode FILE.xm OUT.raw */
#include <mgm.h>

#include <math.h>
#include <stdlib.h>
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

/* The state is that of the last frame handed out: tick 0 of row 0 after
   one frame, and the second row starts on the frame 120000 / bpm x speed
   frames in at 48000 Hz, whether the frames come one by one or 480 at a time. */
static void check_state_in_step(const char* path) {
  mgm_song* one = mgm_open_file(path, NULL, NULL);
  mgm_song* many = mgm_open_file(path, NULL, NULL);
  check(one != NULL && many != NULL, "open for the state");
  if (one == NULL || many == NULL) return;
  int16_t frames[2 * 480];
  mgm_state state, other;
  mgm_render_s16(one, frames, 1);
  mgm_get_state(one, &state);
  check(state.order == 0 && state.row == 0 && state.tick == 0, "after one frame: order 0, row 0, tick 0");
  size_t row_start = 0;
  for (size_t frame = 1; frame < 48000 && row_start == 0; ++frame) {
    mgm_render_s16(one, frames, 1);
    mgm_get_state(one, &other);
    if (other.row != 0 || other.order != 0) row_start = frame;
  }
  check(other.tick == 0, "a row starts on its tick 0");
  check(row_start == (size_t)(120000 / state.bpm) * state.speed, "the second row starts where its first tick does");
  mgm_close(one);
  one = mgm_open_file(path, NULL, NULL);
  for (int k = 0; k < 100; ++k) {
    mgm_render_s16(many, frames, 480);
    for (int i = 0; i < 480; ++i) mgm_render_s16(one, frames, 1);
    mgm_get_state(many, &state);
    mgm_get_state(one, &other);
    check(memcmp(&state, &other, sizeof state) == 0, "480-frame calls read the state the frames do");
    if (memcmp(&state, &other, sizeof state) != 0) break;
  }
  mgm_close(one);
  mgm_close(many);
}

/* Bad arguments are refused and change nothing; the last error says why a
   render gave no frames. */
static void check_refusals(mgm_song* song, const mgm_info* info) {
  int16_t frames[2 * 64];
  mgm_state before, after;
  mgm_render_s16(song, frames, 64);
  mgm_get_state(song, &before);
  check(mgm_seek_order(song, 0, 256) == MGM_ERROR_BAD_ARGUMENT, "a row past the pattern is refused");
  check(mgm_seek_order(song, info->orders, 0) == MGM_ERROR_BAD_ARGUMENT, "an order past the song is refused");
  mgm_get_state(song, &after);
  check(memcmp(&before, &after, sizeof before) == 0, "a refused seek leaves the position");
  check(mgm_set_repeat(song, -7) == MGM_ERROR_BAD_ARGUMENT && mgm_set_repeat(NULL, 0) == MGM_ERROR_BAD_ARGUMENT,
        "a repeat below -1 and a null song are refused");
  check(mgm_set_channel_mute(song, info->channels, 1) == MGM_ERROR_BAD_ARGUMENT, "a channel past the song's");
  check(mgm_set_repeat(song, 0) == MGM_OK && mgm_last_error(song) == MGM_OK, "a good setting");
  check(mgm_render_s16(song, NULL, 64) == 0 && mgm_last_error(song) == MGM_ERROR_BAD_ARGUMENT,
        "a render into no buffer says so");
  check(mgm_render_s16(song, frames, 64) == 64 && mgm_last_error(song) == MGM_OK, "a good render");
  check(strcmp(mgm_error_text(MGM_ERROR_BAD_ARGUMENT), "bad argument") == 0, "the codes' names");
  check(mgm_seek_seconds(song, 0) == MGM_OK, "back to the start");
}

/* A stdio stream read through callbacks, with seek and tell or as a pipe
   without them: the song the file gives, frame for frame. */
static size_t stream_read(void* user, void* buffer, size_t bytes) { return fread(buffer, 1, bytes, (FILE*)user); }
static int stream_seek(void* user, int64_t offset, int whence) {
  return fseek((FILE*)user, (long)offset, whence == MGM_SEEK_SET ? SEEK_SET : whence == MGM_SEEK_CUR ? SEEK_CUR : SEEK_END);
}
static int64_t stream_tell(void* user) { return ftell((FILE*)user); }

static void check_streams(const char* path) {
  for (int seekable = 0; seekable < 2; ++seekable) {
    FILE* f = fopen(path, "rb");
    check(f != NULL, "open the stream");
    if (f == NULL) return;
    mgm_error error;
    mgm_song* streamed = mgm_open_callbacks(stream_read, seekable ? stream_seek : NULL, seekable ? stream_tell : NULL,
                                            f, NULL, &error);
    fclose(f);
    mgm_song* file = mgm_open_file(path, NULL, NULL);
    check(streamed != NULL && file != NULL, "a song from a stream");
    int16_t a[2 * 1000], b[2 * 1000];
    size_t n, m;
    int same = streamed != NULL && file != NULL;
    while (same && (n = mgm_render_s16(file, a, 1000)) > 0) {
      m = mgm_render_s16(streamed, b, 1000);
      same = n == m && memcmp(a, b, 4 * n) == 0;
    }
    check(same && mgm_render_s16(streamed, b, 1000) == 0, "the stream's song renders the file's bytes");
    mgm_close(streamed);
    mgm_close(file);
  }
}

/* Gain -602 mB halves the samples and mono is the mean of both sides, each
   within one step; the defaults give the file's bytes. */
static void check_controls(const char* path) {
  mgm_song* plain = mgm_open_file(path, NULL, NULL);
  mgm_song* half = mgm_open_file(path, NULL, NULL);
  mgm_song* mono = mgm_open_file(path, NULL, NULL);
  check(plain != NULL && half != NULL && mono != NULL, "open for the controls");
  if (plain == NULL || half == NULL || mono == NULL) return;
  int32_t gain = 1;
  check(mgm_set_gain_millibel(half, -602) == MGM_OK && mgm_get_gain_millibel(half, &gain) == MGM_OK && gain == -602,
        "gain set and read back");
  check(mgm_set_gain_millibel(half, 5000) == MGM_ERROR_BAD_ARGUMENT, "a gain out of range is refused");
  static int16_t a[2 * 48000], b[2 * 48000], m[48000];
  mgm_render_s16(plain, a, 48000);
  mgm_render_s16(half, b, 48000);
  mgm_render_mono_s16(mono, m, 48000);
  int halved = 1, mean = 1;
  for (int i = 0; i < 2 * 48000; ++i) halved = halved && fabs(b[i] - a[i] / 2.0) <= 1.5;
  for (int f = 0; f < 48000; ++f) mean = mean && fabs(m[f] - (a[2 * f] + a[2 * f + 1]) / 2.0) <= 1.0;
  check(halved, "-602 mB halves the samples");
  check(mean, "mono is the mean of both sides");
  mgm_close(plain);
  mgm_close(half);
  mgm_close(mono);

  /* Tempo 2 halves the duration; pitch 2 doubles the frequencies. */
  mgm_song* fast = mgm_open_file(path, NULL, NULL);
  mgm_song* high = mgm_open_file(path, NULL, NULL);
  plain = mgm_open_file(path, NULL, NULL);
  mgm_info normal, quick;
  mgm_get_info(plain, &normal);
  check(mgm_set_tempo_factor(fast, 2) == MGM_OK && mgm_set_tempo_factor(fast, 0) == MGM_ERROR_BAD_ARGUMENT &&
            mgm_set_pitch_factor(high, 2) == MGM_OK && mgm_set_pitch_factor(high, NAN) == MGM_ERROR_BAD_ARGUMENT,
        "tempo and pitch set, bad factors refused");
  mgm_get_info(fast, &quick);
  check(fabs(quick.duration_seconds - normal.duration_seconds / 2) < 0.01, "tempo 2 halves the duration");
  mgm_render_s16(plain, a, 48000);
  mgm_render_s16(high, b, 48000);
  mgm_state ps, hs;
  mgm_get_state(plain, &ps);
  mgm_get_state(high, &hs);
  int doubled = 1, compared = 0;
  for (uint32_t c = 0; c < ps.channels; ++c) {
    if (ps.channel[c].frequency_hz == 0 || hs.channel[c].frequency_hz == 0) continue;
    doubled = doubled && fabs(hs.channel[c].frequency_hz / ps.channel[c].frequency_hz - 2) < 0.002;
    ++compared;
  }
  check(doubled && compared > 0, "pitch 2 doubles the frequencies");
  mgm_close(plain);
  mgm_close(fast);
  mgm_close(high);
}

/* The interpolation kinds: each renders, sinc differs from linear, linear
   set again gives the default's bytes; a channel at volume 0 sounds as that
   channel muted (but for its ramp's residue); refusals name no change. */
static void check_interpolation_and_channel_volume(const char* path) {
  mgm_song* plain = mgm_open_file(path, NULL, NULL);
  mgm_song* sinc = mgm_open_file(path, NULL, NULL);
  mgm_song* back = mgm_open_file(path, NULL, NULL);
  check(plain != NULL && sinc != NULL && back != NULL, "open for the interpolation");
  if (plain == NULL || sinc == NULL || back == NULL) return;
  check(mgm_get_interpolation(sinc) == MGM_INTERPOLATION_LINEAR, "linear by default");
  check(mgm_set_interpolation(sinc, MGM_INTERPOLATION_SINC) == MGM_OK &&
            mgm_get_interpolation(sinc) == MGM_INTERPOLATION_SINC,
        "sinc set and read back");
  check(mgm_set_interpolation(sinc, 3) == MGM_ERROR_BAD_ARGUMENT && mgm_last_error(sinc) == MGM_ERROR_BAD_ARGUMENT &&
            mgm_get_interpolation(sinc) == MGM_INTERPOLATION_SINC && mgm_set_interpolation(NULL, 2) == MGM_ERROR_BAD_ARGUMENT &&
            mgm_get_interpolation(NULL) == MGM_ERROR_BAD_ARGUMENT,
        "an unknown kind or a null song is refused");
  check(mgm_set_interpolation(back, MGM_INTERPOLATION_CUBIC) == MGM_OK &&
            mgm_set_interpolation(back, MGM_INTERPOLATION_NEAREST) == MGM_OK &&
            mgm_set_interpolation(back, MGM_INTERPOLATION_LINEAR) == MGM_OK,
        "every kind is taken");
  static int16_t a[2 * 48000], b[2 * 48000], c[2 * 48000];
  mgm_render_s16(plain, a, 48000);
  mgm_render_s16(sinc, b, 48000);
  mgm_render_s16(back, c, 48000);
  check(memcmp(a, b, sizeof a) != 0, "sinc is not linear");
  check(memcmp(a, c, sizeof a) == 0, "linear again is the default's bytes");
  mgm_close(plain);
  mgm_close(sinc);
  mgm_close(back);

  mgm_song* quiet = mgm_open_file(path, NULL, NULL);
  mgm_song* muted = mgm_open_file(path, NULL, NULL);
  mgm_info info;
  mgm_get_info(quiet, &info);
  uint32_t volume = 0;
  check(mgm_get_channel_volume(quiet, 0, &volume) == MGM_OK && volume == 64, "channels at 64 by default");
  check(mgm_set_channel_volume(quiet, 0, 0) == MGM_OK && mgm_get_channel_volume(quiet, 0, &volume) == MGM_OK &&
            volume == 0,
        "a channel's volume set and read back");
  check(mgm_set_channel_volume(quiet, 0, 65) == MGM_ERROR_BAD_ARGUMENT &&
            mgm_set_channel_volume(quiet, info.channels, 10) == MGM_ERROR_BAD_ARGUMENT &&
            mgm_last_error(quiet) == MGM_ERROR_BAD_ARGUMENT && mgm_set_channel_volume(NULL, 0, 0) == MGM_ERROR_BAD_ARGUMENT &&
            mgm_get_channel_volume(quiet, info.channels, &volume) == MGM_ERROR_BAD_ARGUMENT &&
            mgm_get_channel_volume(quiet, 0, &volume) == MGM_OK && volume == 0,
        "a volume above 64 or a channel past the song's is refused");
  mgm_set_channel_mute(muted, 0, 1);
  mgm_render_s16(quiet, a, 48000);
  mgm_render_s16(muted, b, 48000);
  int near = 1;
  for (int i = 2 * 1024; i < 2 * 48000; ++i) near = near && abs(a[i] - b[i]) <= 2;
  check(near, "a channel at volume 0 sounds as muted");
  mgm_close(quiet);
  mgm_close(muted);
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
  check_state_in_step(argv[1]);
  check_streams(argv[1]);
  check_controls(argv[1]);
  check_interpolation_and_channel_volume(argv[1]);
  mgm_info info;
  memset(&info, 0xA5, sizeof info);
  check(mgm_get_info(song, &info) == MGM_OK && info.channels > 0 && info.sample_rate == 48000, "info");
  check(error.code == MGM_OK && error.warnings == info.warnings, "the open tells the info's warning bits");
  /* The header's version is the library's; the reserved space comes back zero. */
  check(MGM_VERSION == mgm_version() && MGM_VERSION_MAJOR == 1, "MGM_VERSION is mgm_version()");
  {
    size_t i;
    int zero = 1;
    for (i = 0; i < sizeof info.reserved; ++i) zero = zero && ((const unsigned char*)info.reserved)[i] == 0;
    check(zero, "mgm_info's reserved space is zero");
  }
  check_refusals(song, &info);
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
            error.warnings == 0 &&
            strcmp(error.message, "not an XM module") == 0,
        "a PNG is refused as not an XM module");

  printf("%s: \"%s\", %u channels, %.2f s, %zu frames at 48000, %zu at 44100, version %u\n", argv[1], info.title,
         info.channels, info.duration_seconds, frames48, frames44, mgm_version());
  return failures;
}
