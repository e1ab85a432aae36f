// xm-render IN OUT | xm-render IN... [--kind KIND] [--out-dir DIR] [--loops N] ...
//
// Renders modules offline through the decoding interface (mgm.h) into
// stereo sound files: WAV, FLAC, Ogg Vorbis, Ogg Opus or MP3, by OUT's
// extension or --kind, 16-bit or float, 48000 Hz or another rate, tagged
// with the song's title and names. By default the song plays once: up to
// the row start that goes past its last order or back to a row already
// played; --loops N plays N such passes, --seconds S stops after S seconds
// (looping as needed). Never more than 30 minutes. The length is known
// before rendering, so a WAV on a pipe carries it in its header. One
// module that fails does not stop the others. The options are in
// options.h, where each sound goes in render_targets.h, the render in
// render_run.h.
#include <csignal>
#include <cstdio>
#include <string>

#include <mgm.h>

#include "base/command_line.h"
#include "tools/common/interrupt.h"
#include "tools/common/mix_kernels_note.h"
#include "tools/common/module_input.h"
#include "tools/common/program_end.h"
#include "tools/xm-render/options.h"
#include "tools/xm-render/render_run.h"

namespace {

// One module read, opened and rendered to its target; the exit status.
int RenderModule(const RenderOptions& o, const RenderTarget& target) {
  if (!target.refused.empty()) {
    std::fprintf(stderr, "xm-render: %s: %s\n", target.input.c_str(), target.refused.c_str());
    return kExitFailure;
  }
  const ModuleInput input = ReadModuleInput(target.input);
  if (!ModuleInputRead(input)) {
    std::fprintf(stderr, "xm-render: %s\n", ModuleInputFailure(input).c_str());
    return kExitFailure;
  }
  if ((target.output == "-" || o.info) && StandardOutputIsInput(input)) {
    std::fprintf(stderr, "xm-render: %s: standard output is the module itself; it stays as it is\n",
                 input.name.c_str());
    return kExitUsage;
  }
  const mgm_options options = SongOptionsOf(o);
  mgm_error error{};
  mgm_song* song = OpenModuleSong(input, &options, &error);
  if (song == nullptr) {
    std::fprintf(stderr, "xm-render: %s: module rejected: %s\n", input.name.c_str(), error.message);
    return kExitFailure;
  }
  // What was odd about the file, as the library's loader found it (the
  // open says whether anything was, so the info's first pass over the song
  // is taken only for a line to print).
  if (error.warnings != 0) {
    mgm_info info{};
    mgm_get_info(song, &info);
    std::fprintf(stderr, "xm-render: warning: %s: %s\n", input.name.c_str(), info.warning);
  }
  return RenderSong(o, target, input, song);
}

int RenderMain(int argc, char** argv) {
#ifdef SIGPIPE
  // A reader of "-" that goes away ends the render quietly (EndByClosedPipe);
  // any other broken pipe is an error to report.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  CatchInterruptions("xm-render");
  RenderOptions o;
  if (int code = ParseRenderOptions(argc, argv, &o); code >= 0) return code;
  NoteIgnoredMixKernels();
  // Each module in turn; the worst status is the run's.
  int status = 0;
  for (const RenderTarget& target : PlanTargets(o)) {
    const int code = RenderModule(o, target);
    if (code > status) status = code;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) { return RunProgram("xm-render", RenderMain, argc, argv); }
