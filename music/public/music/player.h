/* The music player's host operations: start a module from memory, a file or
   a resource, stop, pause, volume, jumps, and what is playing. A plain C
   interface, usable from C and C++ programs alike.

   Threads: every operation here may be called from any thread at any time,
   also while another thread is inside one. They are serialized by one lock
   (a critical section on Windows), which the render thread also takes when
   it releases a song that ended by itself; so a query never sees a song
   half loaded or half released, and StartMusic and StopMusic from two
   threads each run whole. An operation waits for the one in progress: at
   most a StartMusic (loading and the first sixteen blocks) or a StopMusic
   (the render thread's next 5 ms poll).

   Sound output: the installed library (libmolten-glass-music, shared or
   static) plays through SDL2's audio subsystem only (SDL_INIT_AUDIO, no
   video), 48000 Hz 16-bit stereo, on SDL's chosen device (SDL_AUDIODRIVER
   picks another, e.g. "disk"). Link it with
   `pkg-config --cflags --libs molten-glass-music` or CMake's
   find_package(MoltenGlassMusic) and MoltenGlassMusic::music; the static
   library also needs SDL2 and the C++ runtime (pkg-config --static). Inside
   this tree, link the `music` library and one platform backend instead. */
#pragma once
#include <stdint.h>

/* Source kinds, in the low bits of the flags: an image in memory, a file,
   or a resource of the executable. Playback flags, combined with a source
   kind: stop at the song's end instead of looping; start silent
   (ResumeMusic lets it play). Plain numbers in C++, so that
   MUSIC_FROM_MEMORY | MUSIC_PLAY_ONCE mixes no two enumerations. */
#ifdef __cplusplus
inline constexpr uint32_t MUSIC_FROM_RESOURCE = 0;
inline constexpr uint32_t MUSIC_FROM_MEMORY = 1;
inline constexpr uint32_t MUSIC_FROM_FILE = 2;
inline constexpr uint32_t MUSIC_PLAY_ONCE = 8;
inline constexpr uint32_t MUSIC_START_PAUSED = 16;
#else
enum { MUSIC_FROM_RESOURCE = 0, MUSIC_FROM_MEMORY = 1, MUSIC_FROM_FILE = 2 };
enum { MUSIC_PLAY_ONCE = 8, MUSIC_START_PAUSED = 16 };
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Stops what plays, loads the module and starts playing it. source: the
   image's address, a file name, or a resource name or identifier;
   sizeOrModule: the image's size, or the module handle holding the
   resource (ignored for a file). Nonzero when the song plays; 0 when the
   source is null, the module was rejected, or no audio device opened
   (GetMusicError says which). */
int StartMusic(const void* source, uint32_t sizeOrModule, uint32_t flags);
/* Ends the render thread, closes the device and frees the song. */
void StopMusic(void);
/* Renders silence without moving the song, and back. */
void PauseMusic(void);
void ResumeMusic(void);
/* Output level 0 ... 25 in 2 dB steps (25 unity; larger values mean 25).
   Kept from song to song. */
void SetMusicVolume(uint32_t level);
/* Continues at row 0 of this order (low 16 bits; order 0 when beyond the
   song) once the current row ends. */
void JumpToOrder(uint32_t order);
/* Average magnitude of the block being heard: left in the high 16 bits,
   right in the low 16 bits, each 0 ... 32767. */
uint32_t GetMusicLevels(void);
/* Position reached by the block being heard: row + order x 65536. */
uint32_t GetMusicPosition(void);
/* Milliseconds of music mixed since StartMusic. */
uint32_t GetMusicTime(void);
/* The song's title (at most 20 characters), or "" when none is loaded, in
   the calling thread's own copy: unchanged until that thread calls
   GetMusicTitle again, whatever other threads start or stop meanwhile. */
const char* GetMusicTitle(void);
/* Why the last StartMusic failed, one line ("" after one that succeeded):
   no module given, the loader's reason for refusing the module, out of
   memory, no audio device, no render thread. In the calling thread's own
   copy, like the title. */
const char* GetMusicError(void);

#ifdef __cplusplus
}
#endif
