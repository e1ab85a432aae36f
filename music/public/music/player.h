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
   library also needs the C++ runtime (pkg-config --static). Inside this
   tree, link the `music` library and one platform backend instead.

   Names: the installed library exports these operations under the
   library's prefix (mgm_player_start ... mgm_player_get_error, symbol
   version MGM_1), so that they cannot clash with a program's own
   functions; StartMusic ... GetMusicError are macros for them here, which a
   program that defines MGM_PLAYER_NO_SHORT_NAMES before including this
   header goes without. A build that compiles the player into the program
   itself (the presentation's own) defines MGM_PLAYER_UNPREFIXED and gets
   the functions under the short names.

   C99 and C++11 or later, warning-free at -Wall -Wextra -pedantic. */
#ifndef MOLTEN_GLASS_MUSIC_PLAYER_H
#define MOLTEN_GLASS_MUSIC_PLAYER_H

#include <stdint.h>

#include "../mgm.h"

/* Source kinds, in the low bits of the flags: an image in memory, a file,
   or a resource of the executable. Playback flags, combined with a source
   kind: stop at the song's end instead of looping; start silent
   (ResumeMusic lets it play). Plain numbers in C++, so that
   MUSIC_FROM_MEMORY | MUSIC_PLAY_ONCE mixes no two enumerations. */
#ifdef __cplusplus
constexpr uint32_t MUSIC_FROM_RESOURCE = 0;
constexpr uint32_t MUSIC_FROM_MEMORY = 1;
constexpr uint32_t MUSIC_FROM_FILE = 2;
constexpr uint32_t MUSIC_PLAY_ONCE = 8;
constexpr uint32_t MUSIC_START_PAUSED = 16;
#else
enum { MUSIC_FROM_RESOURCE = 0, MUSIC_FROM_MEMORY = 1, MUSIC_FROM_FILE = 2 };
enum { MUSIC_PLAY_ONCE = 8, MUSIC_START_PAUSED = 16 };
#endif

#ifndef MGM_PLAYER_UNPREFIXED
#ifndef MGM_PLAYER_NO_SHORT_NAMES
#define StartMusic mgm_player_start
#define StopMusic mgm_player_stop
#define PauseMusic mgm_player_pause
#define ResumeMusic mgm_player_resume
#define SetMusicVolume mgm_player_set_volume
#define JumpToOrder mgm_player_jump_to_order
#define GetMusicLevels mgm_player_get_levels
#define GetMusicPosition mgm_player_get_position
#define GetMusicTime mgm_player_get_time
#define GetMusicTitle mgm_player_get_title
#define GetMusicError mgm_player_get_error
#endif
#define MGM_PLAYER_NAME(prefixed, short_name) prefixed
#else
#define MGM_PLAYER_NAME(prefixed, short_name) short_name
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
MGM_API int MGM_PLAYER_NAME(mgm_player_start, StartMusic)(const void* source, uint32_t sizeOrModule,
                                                        uint32_t flags);
/* Ends the render thread, closes the device and frees the song. */
MGM_API void MGM_PLAYER_NAME(mgm_player_stop, StopMusic)(void);
/* Renders silence without moving the song, and back. */
MGM_API void MGM_PLAYER_NAME(mgm_player_pause, PauseMusic)(void);
MGM_API void MGM_PLAYER_NAME(mgm_player_resume, ResumeMusic)(void);
/* Output level 0 ... 25 in 2 dB steps (25 unity; larger values mean 25).
   Kept from song to song. */
MGM_API void MGM_PLAYER_NAME(mgm_player_set_volume, SetMusicVolume)(uint32_t level);
/* Continues at row 0 of this order (low 16 bits; order 0 when beyond the
   song) once the current row ends. */
MGM_API void MGM_PLAYER_NAME(mgm_player_jump_to_order, JumpToOrder)(uint32_t order);
/* Average magnitude of the block being heard: left in the high 16 bits,
   right in the low 16 bits, each 0 ... 32767. */
MGM_API uint32_t MGM_PLAYER_NAME(mgm_player_get_levels, GetMusicLevels)(void);
/* Position reached by the block being heard: row + order x 65536. */
MGM_API uint32_t MGM_PLAYER_NAME(mgm_player_get_position, GetMusicPosition)(void);
/* Milliseconds of music mixed since StartMusic. */
MGM_API uint32_t MGM_PLAYER_NAME(mgm_player_get_time, GetMusicTime)(void);
/* The song's title (at most 20 characters), or "" when none is loaded, in
   the calling thread's own copy: unchanged until that thread calls
   GetMusicTitle again, whatever other threads start or stop meanwhile. */
MGM_API const char* MGM_PLAYER_NAME(mgm_player_get_title, GetMusicTitle)(void);
/* Why the last StartMusic failed, one line ("" after one that succeeded):
   no module given, the loader's reason for refusing the module, out of
   memory, no audio device, no render thread. In the calling thread's own
   copy, like the title. */
MGM_API const char* MGM_PLAYER_NAME(mgm_player_get_error, GetMusicError)(void);

#ifdef __cplusplus
}
#endif

#undef MGM_PLAYER_NAME

#endif
