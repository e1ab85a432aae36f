#include "tools/xm-play/playlist_song.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include <sys/stat.h>

#include "tools/common/channel_mask.h"

namespace {

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string ClockText(double seconds) {
  const uint32_t ms = seconds > 0 ? static_cast<uint32_t>(seconds * 1000) : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%u:%02u.%01u", ms / 60000, ms / 1000 % 60, ms / 100 % 10);
  return text;
}

double SongTime(const PlaylistSong& s, double position) {
  const double duration = s.info.duration_seconds;
  if (position < duration) return position;
  const double loop = duration - s.loopEntry;
  return loop > 0.001 ? s.loopEntry + std::fmod(position - duration, loop) : duration;
}

bool LoadPlaylistSong(const std::string& path, const SongSettings& settings, bool alone, PlaylistSong* out,
                      bool* usage) {
  *usage = false;
  // A regular file the library reads itself; a pipe or other stream can be
  // read only once, so its bytes are kept for a second play (p).
  static std::map<std::string, std::vector<uint8_t>> streams;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    std::fprintf(stderr, "xm-play: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "xm-play: cannot read %s: %s\n", path.c_str(), std::strerror(EISDIR));
    return false;
  }
  const bool stream = !S_ISREG(st.st_mode);
  if (stream && streams.count(path) == 0) {
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
      std::fprintf(stderr, "xm-play: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
      return false;
    }
    std::vector<uint8_t>& image = streams[path];
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) image.insert(image.end(), chunk, chunk + n);
    std::fclose(in);
  }
  // Loops for ever while its loop entry is found; the repeat is set after.
  const mgm_options options{kPlayRate, -1};
  mgm_error error{};
  PlaylistSong s;
  s.song = stream ? mgm_open_memory(streams[path].data(), streams[path].size(), &options, &error)
                  : mgm_open_file(path.c_str(), &options, &error);
  if (s.song == nullptr) {
    std::fprintf(stderr, "xm-play: %s: module rejected: %s\n", path.c_str(), error.message);
    return false;
  }
  mgm_get_info(s.song, &s.info);
  auto refuse = [&](const char* format, auto... values) {
    std::fprintf(stderr, "xm-play: %s: ", path.c_str());
    std::fprintf(stderr, format, values...);
    std::fputc('\n', stderr);
    mgm_close(s.song);
    *usage = alone;
    return false;
  };
  if (settings.startOrder >= static_cast<long>(s.info.orders))
    return refuse("--start-order: %ld, but the song has orders 0 ... %u", settings.startOrder, s.info.orders - 1);
  if (settings.seek >= s.info.duration_seconds)
    return refuse("--seek: %g s, but the song lasts %s", settings.seek, ClockText(s.info.duration_seconds).c_str());
  if (!settings.mute.empty() || !settings.solo.empty()) {
    std::string why;
    std::vector<bool> chosen;
    const bool muting = !settings.mute.empty();
    if (!ParseChannelList(muting ? settings.mute : settings.solo, static_cast<int>(s.info.channels), &chosen, &why))
      return refuse("%s: %s", muting ? "--mute" : "--solo", why.c_str());
    for (size_t c = 0; c < chosen.size(); ++c)
      mgm_set_channel_mute(s.song, static_cast<uint32_t>(c), muting ? chosen[c] : !chosen[c]);
  }
  if (settings.loop) {
    // The second pass starts where the sequencer goes after the first; that
    // row's time in the first pass is where later passes are in the song.
    mgm_state state{};
    mgm_seek_seconds(s.song, s.info.duration_seconds);
    mgm_get_state(s.song, &state);
    mgm_seek_order(s.song, state.order, state.row);
    mgm_get_state(s.song, &state);
    s.loopEntry = std::min(state.position_seconds, s.info.duration_seconds);
  }
  mgm_set_repeat(s.song, settings.loop ? -1 : 0);
  if (settings.startOrder > 0)
    mgm_seek_order(s.song, static_cast<uint32_t>(settings.startOrder), 0);
  else
    mgm_seek_seconds(s.song, settings.seek > 0 ? settings.seek : 0);
  s.name = s.info.title;
  while (!s.name.empty() && s.name.back() == ' ') s.name.erase(s.name.size() - 1);
  size_t lead = s.name.find_first_not_of(' ');
  s.name = lead == std::string::npos ? "" : s.name.substr(lead);
  if (s.name.empty()) s.name = BaseName(path);
  *out = s;
  return true;
}
