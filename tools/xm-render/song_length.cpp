#include "tools/xm-render/song_length.h"

#include <cmath>

#include <sys/stat.h>

bool IsRegularOrNew(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode);
}

// An order the song never reaches by playing (the jump is not seekable)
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
