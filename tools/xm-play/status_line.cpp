#include "tools/xm-play/status_line.h"

#include <algorithm>
#include <cstdio>

namespace {

// One character per channel: the level it is heard at, from ' ' to '#'
// (a muted channel shows 'm').
std::string ChannelMeter(const mgm_state& state) {
  static const char kSteps[] = " .:-=+*#";
  std::string meter;
  for (uint32_t c = 0; c < state.channels; ++c) {
    const uint32_t level = state.channel[c].level;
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
  std::snprintf(text, sizeof text, "  order %u/%u row %2u", state.order, s.song->info.orders, state.row);
  const std::string where = text;
  std::snprintf(text, sizeof text, "  vol %u", s.volume);
  const std::string volume = text;
  const std::string meter = "  [" + ChannelMeter(state) + "]";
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
  std::string line = name + time;
  for (const std::string* part : {&where, &volume, &meter}) {
    if (static_cast<int>(line.size() + part->size()) > room) break;
    line += *part;
  }
  return line;
}
