#include "tools/common/channel_mask.h"

#include "base/frame_selection.h"
#include "music/player_state.h"
#include "music/song.h"

using namespace mgm;

bool ParseChannelList(const std::string& text, int channels, std::vector<bool>* chosen,
                      std::string* error) {
  std::vector<FrameRange> ranges;
  if (!ParseFrameSelection(text, &ranges, error)) {
    *error = "\"" + text + "\" is not a list of channels such as 1,3-4";
    return false;
  }
  chosen->assign(static_cast<size_t>(channels > 0 ? channels : 0), false);
  for (const FrameRange& r : ranges) {
    if (r.first < 1 || r.last > static_cast<uint64_t>(channels)) {
      *error = "channel " + std::to_string(r.first < 1 ? r.first : r.last) +
               " is not in the song (channels 1 ... " + std::to_string(channels) + ")";
      return false;
    }
    for (uint64_t c = r.first; c <= r.last; ++c) (*chosen)[c - 1] = true;
  }
  return true;
}

void SilenceChannels(const std::vector<bool>& silent) {
  const int channels = gPlayer.song.numChannels;
  for (int p = 0; p < gPlayer.song.numPatterns; ++p) {
    Pattern& pattern = gPlayer.song.patterns[p];
    if (pattern.cells == nullptr) continue;
    for (int row = 0; row < pattern.rows; ++row) {
      for (int c = 0; c < channels && c < static_cast<int>(silent.size()); ++c) {
        if (!silent[c]) continue;
        Cell& cell = pattern.cells[row * channels + c];
        cell.note = 0;
        cell.instrument = 0;
        cell.volume = 0;
      }
    }
  }
}
