/*
 * Reads a frame list such as 0,296,1600-1610 into inclusive ranges and answers questions about
 * them. ParseFrameSelection cuts the text at its commas and each item at its first dash, and
 * ParseNumber reads the digits. The ranges keep the order of the text and may overlap, and the two
 * query functions do not rely on any sorting.
 */
#include "tools/capture/frame_selection.h"

#include <algorithm>
#include <cctype>

namespace {

bool ParseNumber(const std::string& text, uint64_t* value) {
  // At most twelve digits keep v below 10^12, so 64 bits cannot overflow.
  if (text.empty() || text.size() > 12) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  *value = v;
  return true;
}

}  // namespace

bool ParseFrameSelection(const std::string& text, std::vector<FrameRange>* ranges,
                         std::string* error) {
  ranges->clear();
  size_t start = 0;
  // The equal case matters: after the comma in "5," start equals the size, and the empty last item
  // is rejected by ParseNumber instead of being ignored.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos
                                                                       : comma - start);
    size_t dash = item.find('-');
    FrameRange range{};
    // Only the first dash splits the item, so 1-2-3 fails on its second part, 2-3.
    bool ok = dash == std::string::npos
                  ? ParseNumber(item, &range.first)
                  : ParseNumber(item.substr(0, dash), &range.first) &&
                        ParseNumber(item.substr(dash + 1), &range.last);
    if (dash == std::string::npos) range.last = range.first;
    if (!ok) {
      *error = "bad frame number or range \"" + item + "\"";
      return false;
    }
    if (range.last < range.first) {
      *error = "range \"" + item + "\" ends before it starts";
      return false;
    }
    ranges->push_back(range);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

bool FrameSelected(const std::vector<FrameRange>& ranges, uint64_t frame) {
  return std::any_of(ranges.begin(), ranges.end(), [frame](const FrameRange& r) {
    return frame >= r.first && frame <= r.last;
  });
}

uint64_t LastSelectedFrame(const std::vector<FrameRange>& ranges) {
  uint64_t last = 0;
  for (const FrameRange& r : ranges) last = std::max(last, r.last);
  return last;
}
