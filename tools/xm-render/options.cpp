#include "tools/xm-render/options.h"

#include <cstdio>
#include <map>

#include "base/command_line.h"
#include "tools/common/output_file.h"

int ParseRenderOptions(int argc, char** argv, RenderOptions* o) {
  // The kinds this build writes, and no others (the Windows build has no
  // libsndfile: WAV alone).
  const std::string kinds = KnownSoundExtensions();
  CLI::App app{"Renders a module (XM, MOD, S3M or IT) offline through the player's own block renderer into a "
               "stereo sound file, by OUT's extension: " + kinds +
                   "; 48000 Hz 16-bit unless asked otherwise. Once by default (up to "
                   "where the song goes past its last order or back to a row it played), N "
                   "passes, or S seconds; at most 30 minutes.",
               "xm-render"};
  SetUpToolArguments(&app);
  app.add_option("IN", o->input, "the module (.xm, .mod, .s3m or .it); \"-\" reads it from standard input")
      ->required();
  app.add_option("OUT", o->output,
                 "the sound file to write, its kind by its extension; \"-\" writes a WAV to "
                 "standard output, its length in its header");
  app.add_option("--rate", o->rate, "frames per second, 8000 ... 192000 (default 48000)")
      ->type_name("HZ")
      ->check(WholeNumberIn(8000, 192000));
  app.add_option("--format", o->format,
                 std::string("samples: s16 (16-bit, default) or f32 (32-bit float, the mix before "
                             "16-bit rounding and clipping") +
                     (kinds == ".wav" ? ")" : "; WAV, Ogg Vorbis, Opus)"))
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
  // The kinds are the points each reads, as openmpt123's --filter 1, 2, 4, 8.
  const std::map<std::string, int> interpolations = {{"nearest", MGM_INTERPOLATION_NEAREST},
                                                     {"linear", MGM_INTERPOLATION_LINEAR},
                                                     {"cubic", MGM_INTERPOLATION_CUBIC},
                                                     {"sinc", MGM_INTERPOLATION_SINC}};
  app.add_option("--interpolation", o->interpolation,
                 "resampling: nearest, linear (default), cubic (4-point) or sinc (8-tap); "
                 "openmpt123's --filter 1, 2, 4, 8")
      ->transform(CLI::CheckedTransformer(interpolations))
      ->option_text("nearest|linear|cubic|sinc");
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

uint32_t PassesOf(const RenderOptions& o) {
  return o.loops > 0 ? static_cast<uint32_t>(o.loops) : (o.seconds > 0 ? 0 : 1);
}

mgm_options SongOptionsOf(const RenderOptions& o) {
  const uint32_t passes = PassesOf(o);
  return {static_cast<uint32_t>(o.rate), passes == 0 ? -1 : static_cast<int32_t>(passes - 1)};
}
