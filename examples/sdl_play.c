/* sdl_play FILE.xm [SECONDS]: plays a module through SDL2's audio device.
   Keys, each followed by Enter: f seeks 10 s forward, b 10 s back, m mutes
   or brings back channel 1, + and - make it 3 dB louder or softer, i steps
   through the interpolation kinds (nearest, linear, cubic, sinc), v halves
   channel 1's volume (back to full from its lowest), q quits. Ends at the
   song's end, or after SECONDS of playing.

   The song decodes in SDL's audio callback; the main thread touches it
   only under SDL's audio lock, since a song is used by one thread at a
   time. */
#include <SDL.h>
#include <mgm.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/select.h>
#include <unistd.h>

static volatile int ended = 0;

static void SDLCALL fill(void* user, Uint8* stream, int bytes) {
  size_t frames = (size_t)bytes / 4;
  size_t n = mgm_render_s16((mgm_song*)user, (int16_t*)stream, frames);
  if (n < frames) {
    SDL_memset(stream + 4 * n, 0, 4 * (frames - n));
    ended = 1;
  }
}

/* A key typed (and Enter), or 0 when none is waiting. */
static int read_key(void) {
  fd_set in;
  struct timeval none = {0, 0};
  FD_ZERO(&in);
  FD_SET(0, &in);
  if (select(1, &in, NULL, NULL, &none) <= 0) return 0;
  char c;
  if (read(0, &c, 1) != 1) return 'e'; /* the input ended: keep playing */
  return c;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: sdl_play FILE.xm [SECONDS]\n");
    return 2;
  }
  double limit = argc > 2 ? atof(argv[2]) : 1e9;
  mgm_error error;
  mgm_song* song = mgm_open_file(argv[1], NULL, &error);
  if (song == NULL) {
    fprintf(stderr, "sdl_play: %s: %s\n", argv[1], error.message);
    return 1;
  }
  if (SDL_Init(SDL_INIT_AUDIO) != 0) {
    fprintf(stderr, "sdl_play: %s\n", SDL_GetError());
    return 1;
  }
  SDL_AudioSpec want;
  SDL_zero(want);
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = fill;
  want.userdata = song;
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(NULL, 0, &want, NULL, 0);
  if (device == 0) {
    fprintf(stderr, "sdl_play: no audio device: %s\n", SDL_GetError());
    return 1;
  }
  mgm_info info;
  mgm_get_info(song, &info);
  printf("%s: %s, \"%s\", %u channels, %.1f s\n", argv[1], info.format_name, info.title, info.channels,
         info.duration_seconds);
  if (info.warning[0] != '\0') fprintf(stderr, "sdl_play: warning: %s: %s\n", argv[1], info.warning);
  SDL_PauseAudioDevice(device, 0);
  int muted = 0, input = 1, gain = 0;
  Uint32 start = SDL_GetTicks();
  while (!ended && (SDL_GetTicks() - start) / 1000.0 < limit) {
    int key = input ? read_key() : 0;
    mgm_state state;
    SDL_LockAudioDevice(device);
    mgm_get_state(song, &state);
    if (key == 'f' || key == 'b') {
      double to = state.position_seconds + (key == 'f' ? 10 : -10);
      mgm_seek_seconds(song, to > 0 ? to : 0);
    } else if (key == 'm') {
      muted = !muted;
      mgm_set_channel_mute(song, 0, muted);
    } else if ((key == '+' || key == '-') &&
               mgm_set_gain_millibel(song, gain + (key == '+' ? 300 : -300)) == MGM_OK) {
      int32_t now = 0; /* a step beyond -100 ... +20 dB is refused */
      mgm_get_gain_millibel(song, &now);
      gain = (int)now;
    } else if (key == 'i') {
      int kind = mgm_get_interpolation(song);
      mgm_set_interpolation(song, kind == MGM_INTERPOLATION_SINC ? MGM_INTERPOLATION_NEAREST : 2 * kind);
    } else if (key == 'v') {
      uint32_t volume = 64;
      mgm_get_channel_volume(song, 0, &volume);
      mgm_set_channel_volume(song, 0, volume > 1 ? volume / 2 : 64);
    }
    mgm_get_state(song, &state);
    SDL_UnlockAudioDevice(device);
    if (key == 'q') break;
    if (key == 'e') input = 0;
    if (key == 'f' || key == 'b' || key == 'm' || key == '+' || key == '-')
      printf("%c: at %.1f s, order %u row %u, channel 1 %s, gain %+.1f dB\n", key, state.position_seconds,
             state.order, state.row, muted ? "muted" : "heard", gain / 100.0);
    if (key == 'i' || key == 'v') {
      static const char* const kinds[] = {"", "nearest", "linear", "", "cubic", "", "", "", "sinc"};
      uint32_t volume = 64;
      SDL_LockAudioDevice(device);
      const int kind = mgm_get_interpolation(song);
      mgm_get_channel_volume(song, 0, &volume);
      SDL_UnlockAudioDevice(device);
      printf("%c: interpolation %s, channel 1 at volume %u\n", key, kinds[kind], volume);
    }
    SDL_Delay(20);
  }
  SDL_CloseAudioDevice(device);
  SDL_Quit();
  mgm_close(song);
  return 0;
}
