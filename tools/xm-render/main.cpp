// xm-render IN.xm OUT.wav [--loops N] [--seconds S] [--volume 0-25] [--info] ...
//
// Renders a module offline through the decoding interface (mgm.h) into a
// stereo sound file: WAV, FLAC, Ogg Vorbis or Ogg Opus by OUT's extension,
// 16-bit or float, 48000 Hz or another rate. By default the song plays
// once: up to the row start that goes past its last order or back to a row
// already played; --loops N plays N such passes, --seconds S stops after S
// seconds (looping as needed). Never more than 30 minutes. The length is
// known before rendering, so a WAV on a pipe carries it in its header.
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <sys/stat.h>

#include <mgm.h>

#include "base/command_line.h"
#include "base/frame_selection.h"
#include "tools/common/channel_mask.h"
#include "tools/common/interrupt.h"
#include "tools/common/output_file.h"
#include "tools/common/progress.h"
#include "tools/common/song_info.h"
#include "tools/common/xm_header.h"
#include "tools/xm-render/sound_file.h"

namespace {

constexpr uint32_t kDefaultRate = 48000;
constexpr uint64_t kCapSeconds = 30 * 60;

struct Options {
  std::string input;
  std::string output;
  long loops = -1;      // -1: not given
  double seconds = -1;  // < 0: not given
  long volume = 25;
  bool info = false;
  std::string mute;
  std::string solo;
  long startOrder = 0;
  long rate = kDefaultRate;
  std::string format = "s16";
  bool quiet = false;
  SoundKind kind = SoundKind::kWav;
  WavSamples samples = WavSamples::kInt16;
};

int ParseOptions(int argc, char** argv, Options* o) {
  CLI::App app{"Renders a module (XM or MOD) offline through the player's own block renderer into a "
               "stereo sound file, by OUT's extension: .wav, .flac, .ogg (Ogg Vorbis) or .opus "
               "(Ogg Opus); 48000 Hz 16-bit unless asked otherwise. Once by default (up to "
               "where the song goes past its last order or back to a row it played), N "
               "passes, or S seconds; at most 30 minutes.",
               "xm-render"};
  SetUpToolArguments(&app);
  app.add_option("IN", o->input, "the module (.xm or .mod); \"-\" reads it from standard input")
      ->required();
  app.add_option("OUT", o->output,
                 "the sound file to write, its kind by its extension; \"-\" writes a WAV to "
                 "standard output, its length in its header");
  app.add_option("--rate", o->rate, "frames per second, 8000 ... 192000 (default 48000)")
      ->type_name("HZ")
      ->check(WholeNumberIn(8000, 192000));
  app.add_option("--format", o->format,
                 "samples: s16 (16-bit, default) or f32 (32-bit float, the mix before 16-bit "
                 "rounding and clipping; WAV, Ogg Vorbis, Opus)")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"s16", "f32"}));
  app.add_option("--loops", o->loops, "play N passes of the song (1 ... 1000)")
      ->type_name("N")
      ->check(WholeNumberIn(1, 1000));
  app.add_option("--seconds", o->seconds, "stop after S seconds, looping as needed (at most 1800)")
      ->type_name("S");
  app.add_option("--volume", o->volume, "output level in 2 dB steps, 25 is unity (default)")
      ->type_name("0-25")
      ->check(WholeNumberIn(0, 25));
  app.add_option("--mute", o->mute, "silence these channels, e.g. 1,3-4 (counted from 1)")
      ->type_name("LIST");
  app.add_option("--solo", o->solo, "play only these channels")->type_name("LIST");
  app.add_option("--start-order", o->startOrder, "start at this order (position in the song, from 0)")
      ->type_name("N")
      ->check(WholeNumberIn(0, 255));
  app.add_flag("--info", o->info, "also print what xm-info prints (before rendering)");
  app.add_flag("-q,--quiet", o->quiet, "no progress line and no summary");
  if (int code = ParseToolArguments(&app, argc, argv); code >= 0) return code;
  if (o->output.empty() && !o->info) return UsageError(app, "OUT is required (or --info)");
  o->samples = o->format == "f32" ? WavSamples::kFloat32 : WavSamples::kInt16;
  if (!o->output.empty() && !SoundKindOf(o->output, &o->kind)) {
    return UsageError(app, "OUT: \"" + o->output + "\" has no extension of a kind written here (" +
                               KnownSoundExtensions() + "; \"-\" for a WAV on standard output)");
  }
  if (!o->output.empty()) {
    const std::string refused =
        SoundKindRefuses(o->kind, o->samples, static_cast<uint32_t>(o->rate));
    if (!refused.empty()) return UsageError(app, refused);
  }
  if (app.count("--seconds")) {
    // At least one whole frame: 1e-9 s used to give an empty WAV and success.
    if (!(o->seconds * o->rate >= 1) || o->seconds > 1800) {
      char text[64];
      std::snprintf(text, sizeof text, "%g", o->seconds);
      return UsageError(app, std::string("--seconds: ") + text +
                                 " is not above 0 (one frame at least) and at most 1800");
    }
  }
  if (!o->mute.empty() && !o->solo.empty()) {
    return UsageError(app, "--mute and --solo cannot be combined");
  }
  if (o->output == "-" && o->info) {
    return UsageError(app, "--info cannot share standard output with the WAV");
  }
  if (!o->output.empty() && o->output != "-" && o->input != "-" && SameFile(o->input, o->output)) {
    return UsageError(app, "OUT is the module itself (\"" + o->output + "\"); it stays as it is");
  }
  return -1;
}

// An XM opened without its ID text (other formats carry their own marks).
void WarnWithoutIdText(const std::string& path, const XmTexts& texts) {
  if (texts.readable && texts.markedFormat == MGM_FORMAT_NONE) {
    std::fprintf(stderr,
                 "xm-render: warning: %s does not start with the ID text \"%s\"; it may not be "
                 "a module at all\n",
                 path.c_str(), kXmIdText);
  }
}

// Applies --mute or --solo to the loaded song; false with a message when a
// channel is not in the song.
bool ApplyChannelChoice(const Options& o, mgm_song* song, uint32_t channels) {
  if (o.mute.empty() && o.solo.empty()) return true;
  const std::string& list = o.mute.empty() ? o.solo : o.mute;
  std::string error;
  std::vector<bool> chosen;
  if (!ParseChannelList(list, static_cast<int>(channels), &chosen, &error)) {
    std::fprintf(stderr, "xm-render: %s: %s\n", o.mute.empty() ? "--solo" : "--mute",
                 error.c_str());
    return false;
  }
  for (size_t c = 0; c < chosen.size(); ++c) {
    mgm_set_channel_mute(song, static_cast<uint32_t>(c), o.mute.empty() ? !chosen[c] : chosen[c]);
  }
  return true;
}

// 32768 x 10^((level - 25) / 10), rounded; level 0 is 1, not silence (the
// host operations' output levels).
constexpr uint16_t kVolumeTable[26] = {
    1,    130,  164,  207,  260,  328,   413,   519,   654,   823,   1036,  1305,  1642,
    2068, 2603, 3277, 4125, 5193, 6538, 8231, 10362, 13045, 16423, 20675, 26029, 32768,
};

// The output level on 16-bit samples: magnitude times level >> 15, as the
// player's own conversion applies it after clipping.
void ApplyVolume(int16_t* samples, uint32_t count, uint32_t level) {
  if (level == 32768) return;
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t v = samples[i];
    const int32_t m = static_cast<int32_t>((static_cast<uint32_t>(v < 0 ? -v : v) * level) >> 15);
    samples[i] = static_cast<int16_t>(v < 0 ? -m : m);
  }
}

// The output level on float samples, the same factor.
void ApplyVolume(float* samples, uint32_t count, uint32_t level) {
  if (level == 32768) return;
  const float factor = static_cast<float>(level) / 32768.0f;
  for (uint32_t i = 0; i < count; ++i) samples[i] *= factor;
}

// The largest magnitude among `count` float samples (1.0 full scale).
float PeakOf(const float* samples, uint32_t count) {
  float peak = 0;
  for (uint32_t i = 0; i < count; ++i) peak = std::fabs(samples[i]) > peak ? std::fabs(samples[i]) : peak;
  return peak;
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


// A regular file, or a name where none is yet: written from its start
// and able to seek back to its header.
bool IsRegularOrNew(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode);
}

// Frames from the start position to where the render will end, at most
// `limit`: a second song of the same module runs there without mixing. An
// order the song never reaches by playing (the jump is not seekable)
// costs a silent render instead.
uint64_t CountFrames(const ModuleInput& input, const mgm_options& options, uint32_t startOrder,
                     uint64_t limit) {
  mgm_song* song = OpenSongInput(input, &options, nullptr);
  if (song == nullptr) return limit;
  const double rate = options.sample_rate;
  mgm_state state{};
  if (startOrder > 0) mgm_seek_order(song, startOrder, 0);
  mgm_get_state(song, &state);
  const uint64_t start = static_cast<uint64_t>(std::llround(state.position_seconds * rate));
  uint64_t frames = 0;
  if (startOrder > 0 && start == 0) {
    static int16_t scratch[2 * 4096];
    size_t n = 0;
    while (frames < limit && (n = mgm_render_s16(song, scratch, limit - frames < 4096 ? limit - frames : 4096)) > 0) {
      frames += n;
    }
  } else {
    // Half a frame beyond, so that floor(seconds x rate) lands on it.
    mgm_seek_seconds(song, (static_cast<double>(start + limit) + 0.5) / rate);
    mgm_get_state(song, &state);
    const uint64_t end = static_cast<uint64_t>(std::llround(state.position_seconds * rate));
    frames = end > start ? end - start : 0;
  }
  mgm_close(song);
  return frames < limit ? frames : limit;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);  // a reader of "-" that goes away is an error to report
#endif
  CatchInterruptions("xm-render");
  Options o;
  if (int code = ParseOptions(argc, argv, &o); code >= 0) return code;
  const uint32_t rate = static_cast<uint32_t>(o.rate);
  const std::string inputName = o.input == "-" ? "standard input" : o.input;

  const ModuleInput input = OpenModuleInput(o.input);
  if (input.error != 0) {
    std::fprintf(stderr, "xm-render: cannot read %s: %s\n", inputName.c_str(), std::strerror(input.error));
    return kExitFailure;
  }
  if (input.stream && input.image.empty()) {
    std::fprintf(stderr, "xm-render: %s: module rejected: it is empty\n", inputName.c_str());
    return kExitFailure;
  }

  // Whole passes unless only a duration was asked for.
  const uint32_t passes = o.loops > 0 ? static_cast<uint32_t>(o.loops) : (o.seconds > 0 ? 0 : 1);
  const mgm_options options{rate, passes == 0 ? -1 : static_cast<int32_t>(passes - 1)};
  mgm_error error{};
  mgm_song* song = OpenSongInput(input, &options, &error);
  if (song == nullptr) {
    std::fprintf(stderr, "xm-render: %s: module rejected: %s\n", inputName.c_str(), error.message);
    return kExitFailure;
  }
  WarnWithoutIdText(inputName, ReadXmTexts(input));
  // The info (whose length the sequencer measures first) only when needed.
  mgm_info info{};
  if (o.startOrder > 0) mgm_get_info(song, &info);
  mgm_state state{};
  mgm_get_state(song, &state);
  if (o.startOrder > 0 && o.startOrder >= static_cast<long>(info.orders)) {
    std::fprintf(stderr, "xm-render: --start-order: %ld, but the song has orders 0 ... %u\n",
                 o.startOrder, info.orders - 1);
    mgm_close(song);
    return kExitUsage;
  }
  if (!ApplyChannelChoice(o, song, state.channels)) {
    mgm_close(song);
    return kExitUsage;
  }
  if (o.info) {
    std::printf("%s\n", o.input.c_str());
    PrintSongInfo(song);
    if (!FinishStandardOutput("xm-render")) {
      mgm_close(song);
      return kExitFailure;
    }
  }
  if (o.output.empty()) {
    mgm_close(song);
    return 0;
  }
  if (o.startOrder > 0) mgm_seek_order(song, static_cast<uint32_t>(o.startOrder), 0);
  uint64_t maxFrames = kCapSeconds * rate;
  if (o.seconds > 0) {
    uint64_t wanted = static_cast<uint64_t>(std::llround(o.seconds * rate));
    if (wanted < maxFrames) maxFrames = wanted;
  }
  // The length, before a byte is written, where it is needed: the header
  // of a WAV on a pipe says it, and the progress line counts to it. A
  // file's header gets the frames written when it is closed.
  const bool toStream = o.output == "-" || !IsRegularOrNew(o.output);
  const bool counted = toStream || StartProgress(o.quiet, "s", 0).enabled;
  const uint64_t expected =
      counted ? CountFrames(input, options, static_cast<uint32_t>(o.startOrder), maxFrames)
          : maxFrames;

  SoundFile out{};
  if (!CreateSoundFile(&out, o.output, o.kind, o.samples, rate, static_cast<uint32_t>(expected))) {
    std::fprintf(stderr, "xm-render: cannot write %s: %s\n", o.output.c_str(), out.error.c_str());
    mgm_close(song);
    return kExitFailure;
  }
  MarkUnfinished(o.output);

  Progress progress = StartProgress(o.quiet, "s", static_cast<double>(expected) / rate);
  char passNote[48] = "";
  progress.note = passNote;
  const std::clock_t start = std::clock();
  const uint32_t level = kVolumeTable[o.volume];
  uint64_t frames = 0;
  uint64_t peak = 0;
  float floatPeak = 0;
  static int16_t samples[2 * 1024];
  static float floats[2 * 1024];
  bool ended = false;
  bool written = true;
  while (frames < maxFrames && written) {
    uint64_t want = maxFrames - frames < 1024 ? maxFrames - frames : 1024;
    uint64_t n = 0;
    if (o.samples == WavSamples::kInt16) {
      n = mgm_render_s16(song, samples, want);
      ApplyVolume(samples, static_cast<uint32_t>(2 * n), level);
      const uint64_t blockPeak = PeakOf(samples, static_cast<uint32_t>(2 * n));
      if (blockPeak > peak) peak = blockPeak;
      written = WriteSoundFrames(&out, samples, static_cast<uint32_t>(n));
    } else {
      n = mgm_render_f32(song, floats, want);
      ApplyVolume(floats, static_cast<uint32_t>(2 * n), level);
      const float blockPeak = PeakOf(floats, static_cast<uint32_t>(2 * n));
      if (blockPeak > floatPeak) floatPeak = blockPeak;
      written = WriteSoundFloatFrames(&out, floats, static_cast<uint32_t>(n));
    }
    ended = n < want;
    frames += n;
    if (ended) break;
    if (!progress.enabled) continue;
    mgm_get_state(song, &state);
    if (passes != 0) {
      std::snprintf(passNote, sizeof passNote, "pass %u of %u", state.pass, passes);
    } else {
      std::snprintf(passNote, sizeof passNote, "pass %u", state.pass);
    }
    ShowProgress(&progress, static_cast<double>(frames) / rate);
  }
  const double cpu = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  // Cut by the 30-minute cap before the passes asked for were done (a
  // duration asked for is no cut).
  mgm_get_state(song, &state);
  const bool capped = o.seconds <= 0 && frames >= kCapSeconds * rate && !ended;
  const uint32_t passesDone = state.pass - 1;
  mgm_close(song);
  EndProgress(&progress);
  if (!CloseSoundFile(&out)) {
    std::fprintf(stderr, "xm-render: writing %s failed: %s\n", o.output.c_str(), out.error.c_str());
    RemoveFailedOutput(o.output);
    return kExitFailure;
  }
  MarkFinished(o.output);
  if (counted && frames != expected) {
    // The header of a stream said otherwise; never seen, but said if so.
    std::fprintf(stderr, "xm-render: warning: %llu frames rendered, %llu expected\n",
                 static_cast<unsigned long long>(frames), static_cast<unsigned long long>(expected));
  }
  const double seconds = static_cast<double>(frames) / rate;
  if (!o.quiet) {
    char peakText[32];
    if (o.samples == WavSamples::kInt16) {
      std::snprintf(peakText, sizeof peakText, "%llu", static_cast<unsigned long long>(peak));
    } else {
      std::snprintf(peakText, sizeof peakText, "%.4f", floatPeak);
    }
    std::fprintf(stderr,
                 "xm-render: %s: %.2f s at %u Hz, peak %s, rendered in %.2f s CPU (%.0fx real time)\n",
                 o.output.c_str(), seconds, rate, peakText, cpu, cpu > 0 ? seconds / cpu : 0.0);
  }
  if (capped) {
    std::fprintf(stderr, "xm-render: %u of %u passes played within 30 minutes; cut there\n", passesDone,
                 passes);
  }
  return 0;
}
