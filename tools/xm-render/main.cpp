// xm-render IN.xm OUT.wav [--loops N] [--seconds S] [--volume 0-25] [--info]
//
// Renders a module offline through the player's own block renderer
// (RenderBlock called in a loop, no device and no thread) into a 48000 Hz
// 16-bit stereo WAV file. By default the song plays once, up to the point
// where it wraps back to its restart position; --loops N plays N passes,
// --seconds S stops after S seconds (looping as needed). Never more than
// 30 minutes.
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "music/loader.h"
#include "music/player.h"
#include "music/player_state.h"
#include "music/song.h"
#include "tools/common/song_info.h"
#include "tools/xm-render/wav_file.h"

namespace {

constexpr uint32_t kRate = 48000;
constexpr uint64_t kCapFrames = uint64_t{30} * 60 * kRate;

struct Options {
  const char* input = nullptr;
  const char* output = nullptr;
  long loops = -1;       // -1: not given
  double seconds = -1;   // < 0: not given
  long volume = 25;
  bool info = false;
};

int Usage() {
  std::fprintf(stderr,
               "usage: xm-render IN.xm OUT.wav [--loops N] [--seconds S] [--volume 0-25] "
               "[--info]\n");
  return 2;
}

bool ParseLong(const char* text, long low, long high, long* value) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < low || v > high) return false;
  *value = v;
  return true;
}

bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    bool hasValue = i + 1 < argc;
    if (std::strcmp(a, "--info") == 0) {
      o->info = true;
    } else if (std::strcmp(a, "--loops") == 0 && hasValue) {
      if (!ParseLong(argv[++i], 1, 1000, &o->loops)) {
        std::fprintf(stderr, "xm-render: --loops wants a whole number 1 ... 1000\n");
        return false;
      }
    } else if (std::strcmp(a, "--seconds") == 0 && hasValue) {
      char* end = nullptr;
      o->seconds = std::strtod(argv[++i], &end);
      if (end == argv[i] || *end != '\0' || !(o->seconds > 0) || o->seconds > 1800) {
        std::fprintf(stderr, "xm-render: --seconds wants a number above 0, at most 1800\n");
        return false;
      }
    } else if (std::strcmp(a, "--volume") == 0 && hasValue) {
      if (!ParseLong(argv[++i], 0, 25, &o->volume)) {
        std::fprintf(stderr, "xm-render: --volume wants a whole number 0 ... 25\n");
        return false;
      }
    } else if (a[0] == '-' && a[1] == '-') {
      std::fprintf(stderr, "xm-render: unknown option %s\n", a);
      return false;
    } else if (o->input == nullptr) {
      o->input = a;
    } else if (o->output == nullptr) {
      o->output = a;
    } else {
      return false;
    }
  }
  return o->input != nullptr && (o->output != nullptr || o->info);
}

void ShowProgress(double seconds, uint32_t pass) {
  const Song& s = gSong;
  int width = 30;
  int filled = s.songLength ? static_cast<int>((s.order + 1) * width / s.songLength) : 0;
  if (filled > width) filled = width;
  char bar[64];
  for (int i = 0; i < width; ++i) bar[i] = i < filled ? '#' : '.';
  bar[width] = '\0';
  std::fprintf(stderr, "\r  pass %u [%s] order %3d/%-3u %7.1f s", pass + 1, bar, s.order,
               s.songLength, seconds);
  std::fflush(stderr);
}

// The largest magnitude among `count` samples, eight at a time.
uint64_t PeakOf(const int16_t* samples, uint32_t count) {
  int16_t high = 0, low = 0;
  uint32_t i = 0;
#if defined(__SSE2__)
  __m128i highs = _mm_setzero_si128(), lows = _mm_setzero_si128();
  for (; i + 8 <= count; i += 8) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
    highs = _mm_max_epi16(highs, x);
    lows = _mm_min_epi16(lows, x);
  }
  alignas(16) int16_t h[8], l[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(h), highs);
  _mm_store_si128(reinterpret_cast<__m128i*>(l), lows);
  for (int k = 0; k < 8; ++k) {
    high = h[k] > high ? h[k] : high;
    low = l[k] < low ? l[k] : low;
  }
#endif
  for (; i < count; ++i) {
    high = samples[i] > high ? samples[i] : high;
    low = samples[i] < low ? samples[i] : low;
  }
  const int32_t magnitude = -int32_t{low} > int32_t{high} ? -int32_t{low} : int32_t{high};
  return static_cast<uint64_t>(magnitude);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, &o)) return Usage();

  FILE* probe = std::fopen(o.input, "rb");
  if (probe == nullptr) {
    std::fprintf(stderr, "xm-render: cannot read %s: %s\n", o.input, std::strerror(errno));
    return 1;
  }
  std::fclose(probe);

  if (!LoadMusic(o.input, 0, MUSIC_FROM_FILE)) {
    const char* why = LoadModuleError();
    std::fprintf(stderr, "xm-render: %s: module rejected: %s\n", o.input,
                 why && *why ? why : "out of memory");
    return 1;
  }
  if (o.info) {
    std::printf("%s\n", o.input);
    PrintSongInfo();
    std::fflush(stdout);
  }
  if (o.output == nullptr) {
    StopMusic();
    return 0;
  }

  // Whole passes unless only a duration was asked for.
  gPlayer.passLimit = o.loops > 0 ? static_cast<uint32_t>(o.loops) : (o.seconds > 0 ? 0 : 1);
  SetMusicVolume(static_cast<uint32_t>(o.volume));
  uint64_t maxFrames = kCapFrames;
  if (o.seconds > 0) {
    uint64_t wanted = static_cast<uint64_t>(std::llround(o.seconds * kRate));
    if (wanted < maxFrames) maxFrames = wanted;
  }

  WavFile wav{};
  if (!CreateWavFile(&wav, o.output, kRate)) {
    std::fprintf(stderr, "xm-render: cannot write %s: %s\n", o.output, std::strerror(errno));
    StopMusic();
    return 1;
  }

  const bool progress = isatty(2);
  const std::clock_t start = std::clock();
  uint64_t frames = 0;
  uint64_t peak = 0;
  int blocks = 0;
  while (frames < maxFrames) {
    const int32_t block = gPlayer.writeBlock.load();
    RenderBlock();
    const bool ended = gPlayer.songEnded.load() != 0;
    uint64_t n = ended ? gPlayer.endBlockFrames : kBlockFrames;
    if (n > maxFrames - frames) n = maxFrames - frames;
    const int16_t* samples = gPlayer.ring + block * kBlockFrames * 2;
    const uint64_t blockPeak = PeakOf(samples, static_cast<uint32_t>(2 * n));
    if (blockPeak > peak) peak = blockPeak;
    WriteWavFrames(&wav, samples, static_cast<uint32_t>(n));
    frames += n;
    if (ended) break;
    if (progress && ++blocks % 64 == 0) {
      ShowProgress(static_cast<double>(frames) / kRate, gPlayer.passesDone);
    }
  }
  const double cpu = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  const bool capped = frames >= kCapFrames && !gPlayer.songEnded.load();
  StopMusic();
  if (progress) std::fprintf(stderr, "\r%70s\r", "");

  if (!CloseWavFile(&wav)) {
    std::fprintf(stderr, "xm-render: writing %s failed: %s\n", o.output, std::strerror(errno));
    return 1;
  }
  const double seconds = static_cast<double>(frames) / kRate;
  std::fprintf(stderr, "xm-render: %s: %.2f s, peak %llu, rendered in %.2f s CPU (%.0fx real time)\n",
               o.output, seconds, static_cast<unsigned long long>(peak), cpu,
               cpu > 0 ? seconds / cpu : 0.0);
  if (capped) {
    std::fprintf(stderr, "xm-render: the song did not wrap within 30 minutes; cut there\n");
  }
  return 0;
}
