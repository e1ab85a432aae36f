// xm-render IN.xm OUT.wav [--loops N] [--seconds S] [--volume 0-25] [--info] ...
//
// Renders a module offline through the decoding interface (mgm.h) into a
// stereo sound file: WAV, FLAC, Ogg Vorbis or Ogg Opus by OUT's extension,
// 16-bit or float, 48000 Hz or another rate. By default the song plays
// once: up to the row start that goes past its last order or back to a row
// already played; --loops N plays N such passes, --seconds S stops after S
// seconds (looping as needed). Never more than 30 minutes. The length is
// known before rendering, so a WAV on a pipe carries it in its header.
// The options are in options.h, the render in render_run.h.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <mgm.h>

#include "base/command_line.h"
#include "tools/common/interrupt.h"
#include "tools/common/module_input.h"
#include "tools/xm-render/options.h"
#include "tools/xm-render/render_run.h"

namespace {

void WarnWithoutIdText(const std::string& path, const mgm_info& info) {
  if ((info.warnings & MGM_WARNING_ID_TEXT) != 0) {
    std::fprintf(stderr,
                 "xm-render: warning: %s does not start with the ID text \"%s\"; it may not be "
                 "a module at all\n",
                 path.c_str(), kXmIdText);
  }
  if ((info.warnings & MGM_WARNING_TRUNCATED) != 0) {
    std::fprintf(stderr, "xm-render: warning: %s: the file ends before the data it announces; the rest plays "
                 "as silence\n", path.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);  // a reader of "-" that goes away is an error to report
#endif
  CatchInterruptions("xm-render");
  RenderOptions o;
  if (int code = ParseRenderOptions(argc, argv, &o); code >= 0) return code;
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
  const mgm_options options = SongOptionsOf(o);
  mgm_error error{};
  mgm_song* song = OpenSongInput(input, &options, &error);
  if (song == nullptr) {
    std::fprintf(stderr, "xm-render: %s: module rejected: %s\n", inputName.c_str(), error.message);
    return kExitFailure;
  }
  // What was odd about the file, as the library's loader found it.
  mgm_info info{};
  mgm_get_info(song, &info);
  WarnWithoutIdText(inputName, info);
  return RenderSong(o, input, song);
}
