#include "tools/common/channel_mask.h"

#include "base/frame_selection.h"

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
