/* mgm.h: the Molten Glass music player as a decoding library.

   Open a tracker module (FastTracker II XM, ProTracker MOD,
   ScreamTracker 3 S3M) from memory or
   from a file, then ask for as many
   frames of 16-bit or float stereo sound as you want, at any rate from
   8000 to 192000 frames per second, seek in it, mute channels and read
   what it plays. No sound device, no thread, no global state: every song
   is its own object.

     mgm_error error;
     mgm_song* song = mgm_open_file("song.xm", NULL, &error);
     if (song == NULL) { fprintf(stderr, "%s\n", error.message); return 1; }
     int16_t frames[2 * 1024];
     size_t n;
     while ((n = mgm_render_s16(song, frames, 1024)) > 0) fwrite(frames, 4, n, out);
     mgm_close(song);

   Threads: any number of songs may be open at once. One song is used by
   one thread at a time (the caller serializes the calls on it); different
   songs may decode on different threads at the same time, with no lock
   between them.

   Memory: mgm_open_* allocates all a song needs; rendering, seeking and
   the queries allocate nothing; mgm_close frees it all.

   Results: the mgm_get_*, mgm_seek_*, mgm_set_* calls return MGM_OK (0)
   or an error code (MGM_ERROR_BAD_ARGUMENT for a null song, a null record,
   an index or value beyond the song's or the call's range); a refused call
   changes nothing. mgm_last_error tells why a render gave fewer frames.

   Quiet: the library writes nothing to standard output or standard error;
   what goes wrong is said through results and mgm_error.

   Environment: MG_MIX_KERNELS=auto|avx2|sse2|portable|scalar picks the mixer's
   kernels, read once per process at the first render (default auto: the
   widest this processor runs). Every choice gives the same bytes; a value
   that is unknown or names kernels the processor lacks is ignored (auto).

   ABI: every call carries MGM_API and, in the shared library, the symbol
   version MGM_1; the library exports nothing but mgm_* names. Programs
   built against 1.x run with any later 1.y. The records the library fills
   (but mgm_cell, a tracker cell's five bytes) end in `reserved` space that
   it sets to zero: a later 1.y adds fields there, so a record never
   changes its size within major version 1, and a program that reads a
   field newer than the library it runs with reads 0.
   mgm_options keeps its two fields: later options come as calls.

   Link with `pkg-config --cflags --libs molten-glass-music`. C99, and C++11
   or later. */
#ifndef MOLTEN_GLASS_MGM_H
#define MOLTEN_GLASS_MGM_H

#include <stddef.h>
#include <stdint.h>

/* The version of this header; mgm_version() gives the library's, which is
   MGM_VERSION for the library this header came with. */
#define MGM_VERSION_MAJOR 1
#define MGM_VERSION_MINOR 1
#define MGM_VERSION_PATCH 0
#define MGM_VERSION (MGM_VERSION_MAJOR * 10000 + MGM_VERSION_MINOR * 100 + MGM_VERSION_PATCH)

/* Marks each call of the library: exported from the shared library built
   with hidden visibility. A program may define it first (e.g. empty). */
#ifndef MGM_API
#if defined(__GNUC__) && !defined(_WIN32) && !defined(__CYGWIN__)
#define MGM_API __attribute__((visibility("default")))
#else
#define MGM_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Error codes (mgm_error.code). */
enum {
  MGM_OK = 0,
  MGM_ERROR_NOT_MODULE = 1,     /* not a module of a format the player knows */
  MGM_ERROR_TRUNCATED = 2,      /* the module ends inside its header (a later cut loads, with
                                   MGM_WARNING_TRUNCATED) */
  MGM_ERROR_BEYOND_LIMITS = 3,  /* a field beyond what the loader takes (channels, rows, samples ...):
                                   the message names the field, the value and the range */
  MGM_ERROR_OUT_OF_MEMORY = 4,
  MGM_ERROR_CANNOT_READ = 5,    /* the file cannot be opened or read */
  MGM_ERROR_BAD_ARGUMENT = 6    /* a null pointer, an option or index out of range */
};

/* Module formats (mgm_info.format, mgm_probe). Each plays by its own
   tracker's rules. */
enum {
  MGM_FORMAT_NONE = 0,
  MGM_FORMAT_XM = 1,  /* FastTracker II Extended Module */
  MGM_FORMAT_MOD = 2, /* ProTracker / Soundtracker MOD */
  MGM_FORMAT_S3M = 3, /* ScreamTracker 3 */
  MGM_FORMAT_IT = 4   /* Impulse Tracker */
};

/* Bits of mgm_info.warnings: what was odd about a file that loaded.
   MGM_WARNING_TRUNCATED: the file ends before the data it announces (a MOD
   or S3M's missing data plays as silence), or an XM pattern's packed data
   ends before its last row; what is missing is silent (or empty rows).
   MGM_WARNING_ID_TEXT: it does not start with the ID text "Extended
   Module: " (it may not be a module at all).
   MGM_WARNING_SILENT_INSTRUMENTS: it has instruments of a kind the player
   does not play (an S3M's Adlib FM instruments, ADPCM-packed samples);
   their notes stay silent. MGM_WARNING_CLAMPED: a header speed outside
   1 ... 31 or tempo outside 32 ... 1000 plays at the nearest value in range
   (mgm_info gives the values played). mgm_info.warning tells them as one
   line. */
#define MGM_WARNING_TRUNCATED 1u
#define MGM_WARNING_ID_TEXT 2u
#define MGM_WARNING_CLAMPED 4u
#define MGM_WARNING_SILENT_INSTRUMENTS 8u

/* The most channels a module has; mgm_state holds one record for each. */
#define MGM_MAX_CHANNELS 64

typedef struct mgm_song mgm_song; /* one loaded song and its playback state */

/* Zero-filled means the defaults. Its size stays as it is in version 1:
   later options come as calls on the song. */
typedef struct mgm_options {
  uint32_t sample_rate; /* 0 = 48000; 8000 ... 192000 */
  int32_t repeat;       /* 0 = play once (default), n = n more passes, -1 = for ever */
} mgm_options;

typedef struct mgm_error {
  int code;          /* MGM_OK (0) = no error */
  char message[128]; /* one line a person understands, "" for none */
  uint32_t warnings; /* after a successful open: mgm_info.warnings (MGM_WARNING_* bits), known
                        without the length that mgm_info measures; 0 otherwise */
  uint32_t reserved[7]; /* zero; room for later fields */
} mgm_error;

typedef struct mgm_info {
  char title[21];   /* the module's name, printable ASCII only */
  char tracker[21]; /* the tracker that wrote it, as the file says */
  uint32_t channels;
  uint32_t orders;        /* song length: entries of order_table in use */
  uint32_t patterns;      /* including blank ones the order table names */
  uint32_t instruments;
  uint32_t samples;       /* over all instruments */
  uint32_t restart_order; /* where a repeat starts */
  uint32_t initial_speed; /* ticks per row */
  uint32_t initial_bpm;
  int linear_frequencies; /* 1: linear frequency table, 0: Amiga periods */
  uint32_t sample_rate;   /* the rate this song decodes at */
  double duration_seconds; /* one pass: exactly what play-once renders; -1 when it does not
                              end within 24 hours of music (measured on the first call) */
  size_t memory_bytes;     /* what the loaded song takes */
  uint8_t order_table[256]; /* pattern number of each order */
  uint32_t warnings;        /* MGM_WARNING_* bits, 0 for none */
  char warning[128];        /* the warnings as one line a person understands, "" for none */
  int32_t format;           /* MGM_FORMAT_XM ... */
  char format_name[48];     /* "FastTracker II XM", "ProTracker MOD (M.K.)" ... */
  uint32_t reserved[51];    /* zero; room for later fields */
} mgm_info;

typedef struct mgm_channel_state {
  uint32_t note;       /* the note last played: 1 = C-0 ... 96 = B-7; 0 none yet */
  uint32_t instrument; /* from 1; 0 none yet */
  uint32_t volume;     /* channel volume 0 ... 64 */
  uint32_t panning;    /* 0 left ... 255 right */
  uint32_t level;      /* what is heard now, 0 ... 32767 (16-bit output units, both sides together):
                          the voices' applied volumes (envelopes, fade-out, global volume,
                          ramps, mute) times the sample's magnitude where they play */
  int muted;
  uint32_t level_left, level_right; /* each side's part of `level`, in the same units */
  float frequency_hz;       /* the sample's playback rate now; 0 for none */
  uint32_t sample;          /* the sample playing: from 1, within `instrument`; 0 none */
  uint32_t sample_position; /* where it plays, in sample points */
  uint32_t reserved[3];     /* zero; room for later fields */
} mgm_channel_state;

/* mgm_get_state describes the last frame handed out by mgm_render_*: the
   tick it belongs to (0 on a row's first tick), its order and row, and the
   channels as that tick started. Just opened or sought, before any frame:
   the frame to come. */
typedef struct mgm_state {
  uint32_t order, pattern, row, tick;
  uint32_t speed, bpm;
  uint32_t pass;           /* the pass being played, from 1 */
  int ended;               /* the song's end has been rendered */
  double position_seconds; /* seconds of music rendered, counting a seek */
  uint32_t channels;       /* records of `channel` in use */
  mgm_channel_state channel[MGM_MAX_CHANNELS];
  uint32_t voices;       /* voices sounding as that tick started: an IT's new-note actions let
                            notes ring on beside a channel's new one, so there may be more
                            than channels */
  uint32_t reserved[31]; /* zero; room for later fields */
} mgm_state;

typedef struct mgm_envelope {
  uint32_t points;          /* 0 ... 12 */
  uint16_t x[12], y[12];    /* tick, value 0 ... 64 */
  int on, sustain_on, loop_on;
  uint32_t sustain, loop_start, loop_end; /* point numbers */
} mgm_envelope;

typedef struct mgm_instrument {
  char name[23];
  uint32_t samples;
  uint32_t fadeout;          /* per tick, of 65536 */
  mgm_envelope volume_envelope, panning_envelope;
  uint32_t vibrato_type, vibrato_sweep, vibrato_depth, vibrato_rate;
  uint8_t keymap[96];        /* sample number (from 0) for each note */
  uint32_t reserved[32];     /* zero; room for later fields */
} mgm_instrument;

typedef struct mgm_sample {
  char name[23];
  uint32_t length;     /* in sample points */
  uint32_t loop_start; /* in sample points */
  uint32_t loop_length;
  uint32_t loop_type;  /* 0 none, 1 forward, 2 ping-pong (3 as stored) */
  uint32_t bits;       /* 8 or 16, as stored */
  int packed;          /* 4-bit packed (ModPlug) data */
  uint32_t volume;     /* 0 ... 64 */
  int32_t finetune;    /* -128 ... 127 */
  uint32_t panning;    /* 0 ... 255 */
  int32_t relative_note;
  uint32_t reserved[16]; /* zero; room for later fields */
} mgm_sample;

typedef struct mgm_pattern {
  uint32_t rows;
  uint32_t packed_bytes; /* as stored; 0 for none */
  int stored;            /* 1: in the file; 0: a blank one the order table names beyond them */
  int has_cells;         /* 0: stored without cells (every cell empty, its rows still play) */
  uint32_t reserved[8];  /* zero; room for later fields */
} mgm_pattern;

typedef struct mgm_cell {
  uint8_t note;       /* 0 none, 1 ... 96, 97 key off; S3M: 1 ... 120 (C-0 ...), 254 note cut */
  uint8_t instrument; /* 0 none, else from 1 */
  uint8_t volume;     /* the volume column byte; S3M: 0x10 + its volume 0 ... 64, 0 none */
  uint8_t effect;     /* the format's command number: XM and MOD 0 ... 35 (0-9, then A = 10 ...), S3M 1 ... 26 (A ... Z) */
  uint8_t param;
} mgm_cell; /* the five bytes of a tracker's cell: its size stays */

/* The library's version: major * 10000 + minor * 100 + patch (10100 for
   1.1.0); MGM_VERSION is this header's. */
MGM_API unsigned mgm_version(void);

/* The format (MGM_FORMAT_XM ...) that a module image's first bytes mark
   it as: `size` is the image's length (the first 1084 bytes, or all of a
   shorter image, are looked at). MGM_FORMAT_NONE (0) for none or a null
   pointer. Allocates nothing. mgm_open_* also takes an XM without its ID
   text when its header makes sense; mgm_probe does not name that one. */
MGM_API int mgm_probe(const void* data, size_t size);

/* A song from a module image (copied as needed; `data` may be freed after)
   or from a file. NULL on failure, with `error` filled when given.
   `options` and `error` may be NULL. */
MGM_API mgm_song* mgm_open_memory(const void* data, size_t size, const mgm_options* options, mgm_error* error);
MGM_API mgm_song* mgm_open_file(const char* path, const mgm_options* options, mgm_error* error);
/* A song from the caller's stream, read from its position to its end:
   the same song mgm_open_file makes of a file of those bytes. `read`
   copies up to `bytes` bytes into `buffer` and returns how many (0 at the
   end); `seek` (whence MGM_SEEK_SET, _CUR or _END; 0 on success) and
   `tell` (the position, below 0 on failure) may both be NULL, as for a
   pipe: they only size the first buffer. The callbacks are called on the
   calling thread before mgm_open_callbacks returns, never afterwards.
   NULL on failure with `error` filled: MGM_ERROR_BAD_ARGUMENT for a null
   `read`, MGM_ERROR_CANNOT_READ when `read` returns more than asked,
   MGM_ERROR_BEYOND_LIMITS past 2 GB, else as mgm_open_memory. */
#define MGM_SEEK_SET 0
#define MGM_SEEK_CUR 1
#define MGM_SEEK_END 2
MGM_API mgm_song* mgm_open_callbacks(size_t (*read)(void* user, void* buffer, size_t bytes),
                             int (*seek)(void* user, int64_t offset, int whence), int64_t (*tell)(void* user),
                             void* user, const mgm_options* options, mgm_error* error);
/* Frees the song (NULL is fine). */
MGM_API void mgm_close(mgm_song* song);

/* Decodes `count` frames (interleaved left, right) into `frames`; returns
   the frames written, fewer than `count` only at the song's end (play once,
   or the last repeat), 0 once it has ended. At 48000 Hz, play once,
   mgm_render_s16 gives exactly the bytes xm-render writes. mgm_render_f32
   gives the same mix before 16-bit rounding and clipping, 1.0 = 32768:
   within one 16-bit step of the s16 output wherever that does not clip. */
MGM_API size_t mgm_render_s16(mgm_song* song, int16_t* frames, size_t count);
MGM_API size_t mgm_render_f32(mgm_song* song, float* frames, size_t count);
/* The same, one value a frame: (left + right) / 2 of the mix, then rounded
   and clipped (s16) or scaled (f32) as above. */
MGM_API size_t mgm_render_mono_s16(mgm_song* song, int16_t* frames, size_t count);
MGM_API size_t mgm_render_mono_f32(mgm_song* song, float* frames, size_t count);

/* Render controls: each may be set at any time, from the next frame
   rendered on (the interpolation and channel volumes, which the mixer
   applies, from the next block of 1024 frames it mixes); MGM_OK, or MGM_ERROR_BAD_ARGUMENT for a null song or a
   value out of range (the setting then stays). The getters return MGM_OK
   or MGM_ERROR_BAD_ARGUMENT for a null pointer.

   Gain in millibel (1/100 dB), -10000 ... 2000, default 0 (the output as
   it is): the mix times 10^(mB / 2000) before rounding and clipping; -602
   halves the samples (within one step). */
MGM_API int mgm_set_gain_millibel(mgm_song* song, int32_t millibel);
MGM_API int mgm_get_gain_millibel(const mgm_song* song, int32_t* millibel);
/* Tempo factor 0.25 ... 4 (in steps of 1/1024), default 1: every tick
   lasts 1/factor as long; mgm_info.duration_seconds follows it (2 halves
   the song's duration). Seeking renders from the start at the factors
   set now. NaN, 0 and negative values are refused. */
MGM_API int mgm_set_tempo_factor(mgm_song* song, double factor);
MGM_API int mgm_get_tempo_factor(const mgm_song* song, double* factor);
/* Pitch factor 0.25 ... 4, default 1: every frequency times the factor
   (2 plays an octave up), the ticks as they are; heard from the next tick. */
MGM_API int mgm_set_pitch_factor(mgm_song* song, double factor);
MGM_API int mgm_get_pitch_factor(const mgm_song* song, double* factor);

/* Interpolation kinds (mgm_set_interpolation), each the number of sample
   points it reads around a position, as openmpt123's --filter counts them:
   the nearest point; linear between two (the default); a 4-point cubic
   (Lagrange); an 8-tap windowed sinc (Kaiser, cut at 0.45 of the sample's
   rate). Cubic and sinc alias less than linear on high sounds (images
   of a sine 10 dB and more below linear's); all are integer arithmetic, so
   every platform and kernel gives the same bytes. */
#define MGM_INTERPOLATION_NEAREST 1
#define MGM_INTERPOLATION_LINEAR 2
#define MGM_INTERPOLATION_CUBIC 4
#define MGM_INTERPOLATION_SINC 8
/* How the samples are resampled to the output rate. Heard from the next
   block of 1024 frames the song mixes; seeking keeps it (while it or a
   channel volume is not the default, a seek runs on from where the song
   stands or from its start, without the states earlier seeks kept). Around a loop the
   points read past its end come from its start (a ping-pong loop's from
   its end, backwards), before the sample's start and past its end silence.
   MGM_OK, or MGM_ERROR_BAD_ARGUMENT for a null song or another kind.
   mgm_get_interpolation returns the kind (MGM_INTERPOLATION_LINEAR for a
   song never set), or MGM_ERROR_BAD_ARGUMENT (6, no kind) for a null song. */
MGM_API int mgm_set_interpolation(mgm_song* song, int kind);
MGM_API int mgm_get_interpolation(const mgm_song* song);
/* A channel's volume (from 0), 0 ... 64, default 64 (as the song plays
   it): every voice of the channel (an IT channel's background notes too)
   sounds at volume / 64, ramped there without a click. Heard from the next block of 1024 frames the song
   mixes; seeking keeps it. MGM_OK, or MGM_ERROR_BAD_ARGUMENT for a null
   song, a channel beyond the song's or a volume above 64; the getter the
   same for a null pointer or such a channel. */
MGM_API int mgm_set_channel_volume(mgm_song* song, uint32_t channel, uint32_t volume);
MGM_API int mgm_get_channel_volume(const mgm_song* song, uint32_t channel, uint32_t* volume);

MGM_API int mgm_get_info(const mgm_song* song, mgm_info* info);
MGM_API int mgm_get_state(const mgm_song* song, mgm_state* state);
/* The song message the module carries (IT), lines ended by '\n', zero-
   terminated; "" for a module without one or a null song. Valid until
   mgm_close. */
MGM_API const char* mgm_get_message(const mgm_song* song);
/* index from 0, below mgm_info.instruments; sample from 0, below the
   instrument's mgm_instrument.samples. */
MGM_API int mgm_get_instrument(const mgm_song* song, uint32_t index, mgm_instrument* instrument);
MGM_API int mgm_get_sample(const mgm_song* song, uint32_t instrument, uint32_t sample, mgm_sample* out);
/* A pattern (below mgm_info.patterns) and its cells. */
MGM_API int mgm_get_pattern(const mgm_song* song, uint32_t pattern, mgm_pattern* out);
MGM_API int mgm_get_cell(const mgm_song* song, uint32_t pattern, uint32_t row, uint32_t channel, mgm_cell* cell);
/* The cell in its format's tracker notation ("C-4 01 40 A0F" for XM,
   "C-2 01 A0F" for MOD, "C-4 01 64 D04" for S3M), zero-terminated in `text` (at most `size` bytes,
   cut short if it has no room). Returns the text's length (as snprintf:
   the length it needs), or -1 with "" for a null song or an index beyond
   the song. */
MGM_API int mgm_format_cell(const mgm_song* song, uint32_t pattern, uint32_t row, uint32_t channel, char* text,
                            size_t size);

/* Continues at frame floor(seconds x rate) of the render from the start:
   what follows is bit for bit what rendering from the start gives there
   (the sequencer and the voices run there without mixing). Beyond the end
   the song has ended (at once when it plays once). MGM_ERROR_BAD_ARGUMENT
   for a negative or NaN target, or one more than 24 hours of music beyond
   where the seek starts (the current position when the target lies ahead,
   else the song's start). */
MGM_API int mgm_seek_seconds(mgm_song* song, double seconds);
/* Continues where that order's row starts as the sequencer reaches it from
   the song's start (bit for bit that render, position_seconds there),
   from the first pass measured once; an order and row the first pass never
   reaches is jumped to as a position-jump effect would, with the voices as
   they are. MGM_ERROR_BAD_ARGUMENT for an order at or past mgm_info.orders
   or a row at or past its pattern's rows: the song then stays where it was. */
MGM_API int mgm_seek_order(mgm_song* song, uint32_t order, uint32_t row);
/* The same as mgm_options.repeat, counted from the song's start: 0 ends
   after the first pass, n after n more, -1 never. MGM_OK, or
   MGM_ERROR_BAD_ARGUMENT for a null song or a repeat below -1 (the repeat
   then stays as it was). */
MGM_API int mgm_set_repeat(mgm_song* song, int32_t repeat);
/* Silences a channel (from 0) or brings it back; its voices go on playing
   unheard, so it comes back exactly as it would have sounded. Heard from
   the next block of 1024 frames the song mixes. MGM_OK, or
   MGM_ERROR_BAD_ARGUMENT for a null song or a channel beyond the song's. */
MGM_API int mgm_set_channel_mute(mgm_song* song, uint32_t channel, int muted);

/* The code of the song's last render, seek or setting (mgm_render_*,
   mgm_seek_*, mgm_set_*): MGM_ERROR_BAD_ARGUMENT after a render into a
   null buffer or a refused argument, MGM_OK after a good call, also one
   that rendered fewer frames because the song ended. MGM_OK for a song
   just opened; MGM_ERROR_BAD_ARGUMENT for a null song. */
MGM_API int mgm_last_error(const mgm_song* song);
/* A short English name of an error code ("no error", "bad argument" ...),
   a static string; "unknown error" for a code this version does not know. */
MGM_API const char* mgm_error_text(int code);
/* How far apart the channels sound: the mix's side (half the difference of
   left and right) scaled by percent / 100 (0 mono, 100 as the song pans,
   up to 200 twice as wide). The default is each format's: 100 for XM, 50
   for MOD (whose Amiga channels pan hard left and right, so they sound at
   a quarter and three quarters, as xmp and openmpt123 play them). Heard
   from the next block of 1024 frames the song mixes; seeking keeps it.
   MGM_OK, or MGM_ERROR_BAD_ARGUMENT for a null song or a percent outside
   0 ... 200. */
MGM_API int mgm_set_stereo_separation_percent(mgm_song* song, int percent);
/* The separation in percent: the format's default until set. */
MGM_API int mgm_get_stereo_separation_percent(const mgm_song* song, int* percent);

#ifdef __cplusplus
}
#endif

#endif
