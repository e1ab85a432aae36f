/*
 * Turns the command line into a RenderOptions, or into an exit status when there is nothing to go
 * on with. ParseRenderOptions first looks for unknown options, then lets CLI11 fill the plain
 * fields, then derives the rest: SplitFiles separates modules from OUT, and ChooseOutputs, which
 * needs that split, settles the kind and whether anything is rendered. Checks that span several
 * options follow, and the output folder is made last. PassesOf and SongOptionsOf later read the
 * filled options to give the song its passes and repeats.
 */
#include "tools/xm-render/options.h"

#include <cstdio>
#include <map>
#include <memory>

#include "base/command_line.h"
#include "tools/common/output_file.h"
#include "tools/xm-render/peer_options.h"
#include "tools/xm-render/render_targets.h"

namespace {

// The two ways to call it, which CLI11's one usage line cannot show.
class RenderHelp : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App*, std::string) const override {
    return "Usage: xm-render [OPTIONS] IN [OUT]\n"
           "       xm-render [OPTIONS] IN... [--kind KIND] [--out-dir DIR]\n";
  }
};

// Splits the files named into the modules and OUT: OUT is the second of
// two names, unless that one is a module's by its name; with more names
// all are modules, and a sound file's name among them is a usage error.
int SplitFiles(const CLI::App& app, RenderOptions* o) {
  // The files as given stay whole in o->files; OUT is taken off this copy. "a.xm b.wav" leaves one
  // input and an output, while two module names leave two inputs and an empty output.
  o->inputs = o->files;
  if (o->files.size() == 2 && !NamesModule(o->files[1])) {
    o->output = o->files[1];
    o->inputs.pop_back();
  } else if (o->files.size() > 2 && (o->files.back() == "-" || NamesSoundFile(o->files.back()))) {
    return UsageError(app, "\"" + o->files.back() + "\": one OUT takes one module; with " +
                               std::to_string(o->files.size() - 1) +
                               " modules each sound file goes beside its module or into --out-dir "
                               "DIR, of the kind --kind names");
  }
  // Each name is compared with those before it, so a pair is looked at once and the message names
  // them in the order given.
  for (size_t i = 0; i < o->inputs.size(); ++i) {
    if (o->inputs[i] == "-" && o->inputs.size() > 1) {
      return UsageError(app, "\"-\" (standard input) is a module only alone");
    }
    for (size_t k = 0; k < i; ++k) {
      // Twice the same module would write its sound twice, or the module
      // given as its own OUT (by a name of a module).
      if (SameFile(o->inputs[k], o->inputs[i])) {
        return UsageError(app, "\"" + o->inputs[k] + "\" and \"" + o->inputs[i] + "\" are one file");
      }
    }
  }
  return -1;
}

// The kind, the folder and what is rendered at all, from OUT, --kind,
// --out-dir and --info.
int ChooseOutputs(const CLI::App& app, RenderOptions* o) {
  // Either option asks for files to be written, so --info beside one of them still renders.
  const bool chosen = !o->kindWord.empty() || !o->outDir.empty();
  // Comes before OUT is looked at, because o->kind must hold the kind asked for when the two are
  // compared below.
  if (!o->kindWord.empty() && !SoundKindNamed(o->kindWord, &o->kind)) {
    return UsageError(app, "--kind: \"" + o->kindWord + "\" is not a kind written here (" +
                               KnownSoundKindWords() + ")");
  }
  if (!o->output.empty()) {
    if (!o->outDir.empty()) return UsageError(app, "--out-dir and OUT cannot be combined (OUT names its folder)");
    SoundKind named = SoundKind::kWav;
    if (!SoundKindOf(o->output, &named)) {
      return UsageError(app, "OUT: \"" + o->output + "\" has no extension of a kind written here (" +
                                 KnownSoundExtensions() + "; \"-\" for a WAV on standard output)");
    }
    if (!o->kindWord.empty() && named != o->kind) {
      return UsageError(app, "--kind " + o->kindWord + ", but OUT \"" + o->output + "\" is a " +
                                 (o->output == "-" ? ".wav" : SoundKindExtension(named)) + " file");
    }
    // OUT's own kind decides, also when --kind was not given. Returning here leaves render at its
    // default of true, so --info with OUT prints and renders.
    o->kind = named;
    return -1;
  }
  // --info alone describes the modules and renders nothing.
  o->render = !o->info || chosen;
  // Reached without OUT only. With --info alone render is false, so standard input is accepted
  // there.
  if (o->render && o->inputs.size() == 1 && o->inputs[0] == "-") {
    return UsageError(app, "IN \"-\" (standard input) needs OUT: there is no name to write beside");
  }
  return -1;
}

}  // namespace

int ParseRenderOptions(int argc, char** argv, RenderOptions* o) {
  // The kinds this build writes, and no others (the Windows build has no
  // libsndfile: WAV alone).
  const std::string kinds = KnownSoundExtensions();
  CLI::App app{"Renders modules (XM, MOD, S3M or IT) offline through the player's own block renderer into "
               "stereo sound files: " + kinds +
                   "; 48000 Hz 16-bit unless asked otherwise, tagged with the song's title (and "
                   "its instrument and sample names, where the kind has a comment). One module "
                   "goes to OUT, of the kind its extension names; without OUT, and for several "
                   "modules, each goes beside its module (or into --out-dir), named as the module "
                   "with the extension of --kind. Once by default (up to "
                   "where the song goes past its last order or back to a row it played), N "
                   "passes, or S seconds; at most 30 minutes.",
               "xm-render"};
  app.formatter(std::make_shared<RenderHelp>());
  SetUpToolArguments(&app);
  app.add_option("IN", o->files,
                 "the modules (.xm, .mod, .s3m or .it); \"-\" reads one from standard input. After one "
                 "module, OUT: the sound file to write, its kind by its extension; \"-\" writes a "
                 "WAV to standard output, its length in its header")
      ->required();
  // The range also makes the later casts of the rate to uint32_t lossless.
  app.add_option("--rate", o->rate, "frames per second, 8000 ... 192000 (default 48000)")
      ->type_name("HZ")
      ->check(WholeNumberIn(8000, 192000));
  app.add_option("--format", o->format,
                 std::string("samples: s16 (16-bit, default) or f32 (32-bit float, the mix before "
                             "16-bit rounding and clipping") +
                     (kinds == ".wav" ? ")" : "; WAV, Ogg Vorbis, Opus, MP3)"))
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"s16", "f32"}));
  // Starting at 1 keeps a given value apart from the default -1, which stands for no --loops.
  app.add_option("--loops", o->loops, "play N passes of the song (1 ... 1000)")
      ->type_name("N")
      ->check(WholeNumberIn(1, 1000));
  // Has no range check here, as the smallest duration allowed depends on --rate; it is checked
  // once both are parsed.
  app.add_option("--seconds", o->seconds, "stop after S seconds, looping as needed (at most 1800)")
      ->type_name("S");
  app.add_option("--volume", o->volume, "output level in 2 dB steps, 25 is unity (default)")
      ->type_name("0-25")
      ->check(WholeNumberIn(0, 25));
  app.add_option("--mute", o->mute, "silence these channels, e.g. 1,3-4 (counted from 1)")
      ->type_name("LIST");
  app.add_option("--solo", o->solo, "play only these channels")->type_name("LIST");
  // Bounds the number before a song is loaded; PrepareSong compares it with the orders the song
  // really has.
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
  // Taken as a plain word; ChooseOutputs looks it up and lists the known kinds when it is not one.
  app.add_option("--kind", o->kindWord,
                 "the kind of the files written beside the modules: " + KnownSoundKindWords() +
                     " (default wav)")
      ->type_name("KIND");
  app.add_option("--out-dir", o->outDir, "write the files into DIR (made when missing), not beside the modules")
      ->type_name("DIR");
  app.add_flag("--info", o->info,
               "also print what xm-info prints (before rendering); alone, without OUT, --kind or "
               "--out-dir, only that");
  app.add_flag("-q,--quiet", o->quiet, "no progress line and no summary");
  // Skips the program's name; with argc 0 the range is empty instead of starting past its end.
  const std::string strange =
      StrangeOptionMessage(app, std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  // Must run before the parser, which would otherwise report an unknown option in its own words.
  if (!strange.empty()) return UsageError(app, strange);
  if (int code = ParseToolArguments(&app, argc, argv); code >= 0) return code;
  // The parser has already limited the format to s16 and f32, so whatever is not f32 is s16.
  o->samples = o->format == "f32" ? WavSamples::kFloat32 : WavSamples::kInt16;
  if (int code = SplitFiles(app, o); code >= 0) return code;
  if (int code = ChooseOutputs(app, o); code >= 0) return code;
  // Asked only when something is rendered: with --info alone the kind is just the default and has
  // no say.
  if (o->render) {
    const std::string refused =
        SoundKindRefuses(o->kind, o->samples, static_cast<uint32_t>(o->rate));
    if (!refused.empty()) return UsageError(app, refused);
  }
  // Tests whether the option was given, not its value, since the default -1 would fail the range.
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
  // Needed beside the pairwise check in SplitFiles, which no longer sees OUT once it is taken off
  // the inputs. An OUT excludes further modules, so inputs[0] is the one to compare.
  if (!o->output.empty() && o->output != "-" && o->inputs[0] != "-" && SameFile(o->inputs[0], o->output)) {
    return UsageError(app, "OUT is the module itself (\"" + o->output + "\"); it stays as it is");
  }
  // Stays after the other checks, so a command line refused by them creates no folder.
  if (o->render && !o->outDir.empty()) {
    std::string error;
    if (!MakeOutputFolder(o->outDir, &error)) return UsageError(app, "--out-dir: " + error);
  }
  return -1;
}

// --loops wins over --seconds: 3 loops with 10 seconds give 3 passes, 10 seconds alone give 0, and
// neither gives 1.
uint32_t PassesOf(const RenderOptions& o) {
  return o.loops > 0 ? static_cast<uint32_t>(o.loops) : (o.seconds > 0 ? 0 : 1);
}

mgm_options SongOptionsOf(const RenderOptions& o) {
  const uint32_t passes = PassesOf(o);
  // Repeats are the passes after the first: 3 passes need 2, 1 needs 0. The 0 for endless play is
  // tested apart and becomes -1.
  return {static_cast<uint32_t>(o.rate), passes == 0 ? -1 : static_cast<int32_t>(passes - 1)};
}
