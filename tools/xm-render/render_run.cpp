#include "tools/xm-render/render_run.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "mg_version.h"
#include "tools/common/channel_mask.h"
#include "tools/common/interrupt.h"
#include "tools/common/output_file.h"
#include "tools/common/program_end.h"
#include "tools/common/progress.h"
#include "tools/common/song_info.h"
#include "tools/xm-render/sample_levels.h"
#include "tools/xm-render/song_length.h"
#include "tools/xm-render/sound_file.h"

namespace {

constexpr uint64_t kCapSeconds = 30 * 60;

// What the render wrote.
struct Rendered {
  uint64_t frames = 0;
  uint64_t peak = 0;     // 16-bit samples
  float floatPeak = 0;   // float samples
  bool ended = false;    // the song ended before the frames asked for
  double cpuSeconds = 0;
};

// Applies --mute or --solo to the loaded song; false with a message when a
// channel is not in the song.
bool ApplyChannelChoice(const RenderOptions& o, mgm_song* song, uint32_t channels) {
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

// --start-order, the channels and --info: -1 to go on and render, else the
// exit status.
int PrepareSong(const RenderOptions& o, const RenderTarget& t, mgm_song* song) {
  // The info (whose length the sequencer measures first) only when needed.
  mgm_info info{};
  if (o.startOrder > 0) mgm_get_info(song, &info);
  mgm_state state{};
  mgm_get_state(song, &state);
  if (o.startOrder > 0 && o.startOrder >= static_cast<long>(info.orders)) {
    std::fprintf(stderr, "xm-render: --start-order: %ld, but the song has orders 0 ... %u\n",
                 o.startOrder, info.orders - 1);
    return kExitUsage;
  }
  if (!ApplyChannelChoice(o, song, state.channels)) return kExitUsage;
  mgm_set_interpolation(song, o.interpolation);
  if (o.info) {
    std::printf("%s\n", t.input.c_str());
    PrintSongInfo(song);
    if (!FinishStandardOutput("xm-render")) return kExitFailure;
  }
  if (t.output.empty()) return 0;
  if (o.startOrder > 0) mgm_seek_order(song, static_cast<uint32_t>(o.startOrder), 0);
  return -1;
}

// Renders up to `maxFrames` into `out`, 1024 at a time, showing the pass
// on the progress line.
Rendered RenderFrames(const RenderOptions& o, mgm_song* song, uint64_t maxFrames, SoundFile* out,
                      Progress* progress, bool* written) {
  const uint32_t passes = PassesOf(o);
  char passNote[48] = "";
  progress->note = passNote;
  const std::clock_t start = std::clock();
  const uint32_t level = OutputLevel(o.volume);
  static int16_t samples[2 * 1024];
  static float floats[2 * 1024];
  Rendered r;
  *written = true;
  while (r.frames < maxFrames && *written) {
    uint64_t want = maxFrames - r.frames < 1024 ? maxFrames - r.frames : 1024;
    uint64_t n = 0;
    if (o.samples == WavSamples::kInt16) {
      n = mgm_render_s16(song, samples, want);
      ApplyVolume(samples, static_cast<uint32_t>(2 * n), level);
      // The peak is only for the summary line.
      if (!o.quiet) {
        const uint64_t blockPeak = PeakOf(samples, static_cast<uint32_t>(2 * n));
        if (blockPeak > r.peak) r.peak = blockPeak;
      }
      *written = WriteSoundFrames(out, samples, static_cast<uint32_t>(n));
    } else {
      n = mgm_render_f32(song, floats, want);
      ApplyVolume(floats, static_cast<uint32_t>(2 * n), level);
      if (!o.quiet) {
        const float blockPeak = PeakOf(floats, static_cast<uint32_t>(2 * n));
        if (blockPeak > r.floatPeak) r.floatPeak = blockPeak;
      }
      *written = WriteSoundFloatFrames(out, floats, static_cast<uint32_t>(n));
    }
    r.ended = n < want;
    r.frames += n;
    if (r.ended) break;
    if (!progress->enabled) continue;
    mgm_state state{};
    mgm_get_state(song, &state);
    if (passes != 0) {
      std::snprintf(passNote, sizeof passNote, "pass %u of %u", state.pass, passes);
    } else {
      std::snprintf(passNote, sizeof passNote, "pass %u", state.pass);
    }
    ShowProgress(progress, static_cast<double>(r.frames) / static_cast<double>(o.rate));
  }
  r.cpuSeconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  progress->note = nullptr;
  return r;
}

void PrintSummary(const RenderOptions& o, const RenderTarget& t, const Rendered& r) {
  const uint32_t rate = static_cast<uint32_t>(o.rate);
  const double seconds = static_cast<double>(r.frames) / rate;
  char peakText[32];
  if (o.samples == WavSamples::kInt16) {
    std::snprintf(peakText, sizeof peakText, "%llu", static_cast<unsigned long long>(r.peak));
  } else {
    std::snprintf(peakText, sizeof peakText, "%.4f", r.floatPeak);
  }
  std::fprintf(stderr,
               "xm-render: %s: %.2f s at %u Hz, peak %s, rendered in %.2f s CPU (%.0fx real time)\n",
               t.output.c_str(), seconds, rate, peakText, r.cpuSeconds,
               r.cpuSeconds > 0 ? seconds / r.cpuSeconds : 0.0);
}

// The title, this program, and as the comment the song message (IT) and
// the names (where other formats keep their message), as printable text.
SoundTags TagsOf(mgm_song* song) {
  mgm_info info{};
  mgm_get_info(song, &info);
  SoundTags tags{info.title, "", std::string("xm-render ") + MG_VERSION};
  while (!tags.title.empty() && tags.title.back() == ' ') tags.title.pop_back();
  std::vector<std::string> lines(1);
  for (const char* c = mgm_get_message(song); *c != '\0'; ++c) {
    const unsigned char b = static_cast<unsigned char>(*c);
    if (b == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += b >= 32 && b < 127 ? static_cast<char>(b) : '?';
    }
  }
  for (std::string& line : lines) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  for (const std::string& name : SongNames(song)) lines.push_back(name);
  for (const std::string& line : lines) {
    if (!tags.comment.empty()) tags.comment += '\n';
    tags.comment += line;
  }
  return tags;
}

}  // namespace

int RenderSong(const RenderOptions& o, const RenderTarget& t, const ModuleInput& input,
               mgm_song* song) {
  if (int code = PrepareSong(o, t, song); code >= 0) {
    mgm_close(song);
    return code;
  }
  const uint32_t rate = static_cast<uint32_t>(o.rate);
  uint64_t maxFrames = kCapSeconds * rate;
  if (o.seconds > 0) {
    uint64_t wanted = static_cast<uint64_t>(std::llround(o.seconds * rate));
    if (wanted < maxFrames) maxFrames = wanted;
  }
  // The length, before a byte is written, where it is needed: the header
  // of a WAV on a pipe says it, and the progress line counts to it. A
  // file's header gets the frames written when it is closed.
  const bool toStream = t.output == "-" || !IsRegularOrNew(t.output);
  const bool counted = toStream || StartProgress(o.quiet, "s", 0).enabled;
  const bool onePassFromTheStart = PassesOf(o) == 1 && o.startOrder == 0;
  const uint64_t expected =
      !counted ? maxFrames
      : onePassFromTheStart
          ? OnePassFrames(song, rate, maxFrames)
          : CountFrames(input, SongOptionsOf(o), static_cast<uint32_t>(o.startOrder), maxFrames);

  SoundFile out{};
  if (!CreateSoundFile(&out, t.output, t.kind, o.samples, rate, static_cast<uint32_t>(expected),
                       TagsOf(song))) {
    std::fprintf(stderr, "xm-render: %s: %s\n", t.output.c_str(), out.error.c_str());
    mgm_close(song);
    return kExitFailure;
  }
  MarkUnfinished(t.output);

  Progress progress = StartProgress(o.quiet, "s", static_cast<double>(expected) / rate);
  bool written = true;
  const Rendered r = RenderFrames(o, song, maxFrames, &out, &progress, &written);
  // Cut by the 30-minute cap before the passes asked for were done (a
  // duration asked for is no cut).
  mgm_state state{};
  mgm_get_state(song, &state);
  const bool capped = o.seconds <= 0 && r.frames >= kCapSeconds * rate && !r.ended;
  const uint32_t passesDone = state.pass - 1;
  mgm_close(song);
  EndProgress(&progress);
  if (!CloseSoundFile(&out)) {
    // A reader of the pipe that has had enough ends us as it ends cat.
    if (out.error == std::strerror(EPIPE)) EndByClosedPipe();
    std::fprintf(stderr, "xm-render: %s: %s\n", t.output.c_str(), out.error.c_str());
    RemoveFailedOutput(t.output);
    return kExitFailure;
  }
  MarkFinished(t.output);
  if (counted && r.frames != expected) {
    // The header of a stream said otherwise; never seen, but said if so.
    std::fprintf(stderr, "xm-render: warning: %llu frames rendered, %llu expected\n",
                 static_cast<unsigned long long>(r.frames), static_cast<unsigned long long>(expected));
  }
  if (!o.quiet) PrintSummary(o, t, r);
  if (capped) {
    std::fprintf(stderr, "xm-render: %u of %u passes played within 30 minutes; cut there\n", passesDone,
                 PassesOf(o));
  }
  return 0;
}
