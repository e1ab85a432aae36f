#include "base/frame_selection.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

bool ParseNumber(const std::string& text, uint64_t* value) {
  if (text.empty() || text.size() > 12) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  *value = v;
  return true;
}

// Non-negative decimal seconds, at most a day.
bool ParseSeconds(const std::string& text, double* value) {
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !(v >= 0) || v > 86400) return false;
  *value = v;
  return true;
}

}  // namespace

bool ParseTimeSelection(const std::string& text, uint32_t framesPerSecond,
                        std::vector<FrameRange>* ranges, std::string* error) {
  ranges->clear();
  size_t dash = text.find('-');
  double first = 0, end = 0;
  bool ok = dash == std::string::npos
                ? ParseSeconds(text, &first)
                : ParseSeconds(text.substr(0, dash), &first) &&
                      ParseSeconds(text.substr(dash + 1), &end);
  if (!ok) {
    *error = "bad time or time range \"" + text + "\" (seconds, e.g. 10-25 or 12.5)";
    return false;
  }
  FrameRange range{};
  range.first = static_cast<uint64_t>(std::llround(first * framesPerSecond));
  range.last = range.first;
  if (dash != std::string::npos) {
    uint64_t stop = static_cast<uint64_t>(std::llround(end * framesPerSecond));
    if (stop <= range.first) {
      *error = "time range \"" + text + "\" holds no frame";
      return false;
    }
    range.last = stop - 1;
  }
  ranges->push_back(range);
  return true;
}

bool ParseFrameSelection(const std::string& text, std::vector<FrameRange>* ranges,
                         std::string* error) {
  ranges->clear();
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos
                                                                       : comma - start);
    size_t dash = item.find('-');
    FrameRange range{};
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
