// xm-render's run: the opened song set up as the options say, rendered
// block by block into the sound file, with the progress line and summary.
#pragma once
#include <mgm.h>

#include "tools/common/module_input.h"
#include "tools/xm-render/options.h"
#include "tools/xm-render/render_targets.h"

// Renders `song` (opened from `input` with SongOptionsOf(o)) into the
// target's output and closes it; the exit status.
int RenderSong(const RenderOptions& o, const RenderTarget& target, const ModuleInput& input,
               mgm_song* song);
