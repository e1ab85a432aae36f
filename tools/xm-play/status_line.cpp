#include "tools/xm-play/status_line.h"

#include <algorithm>
#include <cstdio>

namespace {

// One character per channel: the level it is heard at, from ' ' to '#'
// (a muted channel shows 'm').
std::string ChannelMeter(const mgm_state& state, bool paused) {
  static const char kSteps[] = " .:-=+*#";
  std::string meter;
  for (uint32_t c = 0; c < state.channels; ++c) {
    // Paused, nothing is heard: the last block's levels are not shown.
    const uint32_t level = paused ? 0 : state.channel[c].level;
    if (state.channel[c].muted) {
      meter += 'm';
      continue;
    }
    int step = level == 0 ? 0 : 1 + std::min<int>(6, static_cast<int>(level * 7 / 6000));
    meter += kSteps[step];
  }
  return meter;
}

}  // namespace

std::string StatusLine(const Status& s, const mgm_state& state, int columns) {
  const int room = columns - 1;  // the last column would wrap on some terminals
  std::string time =
      ClockText(SongTime(*s.song, state.position_seconds)) + " / " + ClockText(s.song->info.duration_seconds);
  if (s.paused) time += " paused";
  if (s.soloNext) time += " solo?";
  char text[96];
  std::snprintf(text, sizeof text, "  ord %u/%u pat %u row %2u", state.order, s.song->info.orders,
                state.pattern, state.row);
  const std::string where = text;
  std::snprintf(text, sizeof text, "  spd %u bpm %u", state.speed, state.bpm);
  const std::string tempo = text;
  std::snprintf(text, sizeof text, "  vol %u", s.volume);
  const std::string volume = text;
  std::snprintf(text, sizeof text, "  %u ch ", state.channels);
  const std::string meter = text + ("[" + ChannelMeter(state, s.paused) + "]");
  std::string name = s.song->name;
  if (s.files > 1) {
    std::snprintf(text, sizeof text, "%u/%u ", s.file, s.files);
    name = text + name;
  }
  name += "  ";
  if (static_cast<int>(time.size()) >= room) return time.substr(0, room > 0 ? room : 0);
  // The name shortened to what the time leaves, but to no fewer than 8.
  int nameRoom = room - static_cast<int>(time.size());
  if (nameRoom < 8) return time;
  if (static_cast<int>(name.size()) > nameRoom) name = name.substr(0, nameRoom - 2) + "  ";
  // The parts by how much they matter (where, the channels, the tempo,
  // the volume), each while it fits; shown in their own order, the meter
  // last.
  std::string line = name + time;
  const std::string* parts[] = {&where, &tempo, &volume, &meter};
  bool shown[4] = {};
  int used = static_cast<int>(line.size());
  for (int part : {0, 3, 1, 2}) {
    if (used + static_cast<int>(parts[part]->size()) > room) break;
    used += static_cast<int>(parts[part]->size());
    shown[part] = true;
  }
  for (int part = 0; part < 4; ++part) {
    if (shown[part]) line += *parts[part];
  }
  return line;
}

std::string SongSummary(const PlaylistSong& song, const std::string& path) {
  const mgm_info& info = song.info;
  uint32_t withSamples = 0;
  for (uint32_t i = 0; i < info.instruments; ++i) {
    mgm_instrument in{};
    mgm_get_instrument(song.song, i, &in);
    withSamples += in.samples != 0;
  }
  std::string title = info.title;
  title.erase(title.find_last_not_of(' ') + 1);
  std::string line = path + ": ";
  if (!title.empty()) line += "\"" + title + "\" ";
  line += std::string("(XM") + (info.tracker[0] != '\0' ? std::string(", ") + info.tracker : "") + ")";
  char text[128];
  std::snprintf(text, sizeof text, ", %u channels, %u patterns, %u instruments, %s", info.channels,
                info.patterns, withSamples, ClockText(info.duration_seconds).c_str());
  return line + text;
}

const std::vector<std::string>& KeyHelp() {
  static const std::vector<std::string> kLines = {
      "keys:",
      "  space        pause, go on",
      "  left right   seek 5 s back, ahead",
      "  up down      next, previous order",
      "  n p          next, previous file",
      "  1 ... 9 0    mute or unmute channel 1 ... 10",
      "  s, a digit   solo that channel (again: all heard)",
      "  !            all channels heard",
      "  + -          volume up, down",
      "  h ?          these keys",
      "  q            quit",
  };
  return kLines;
}
