#include <cinttypes>
#include <cstdio>

#include "tools/common/song_info.h"
#include "tools/xm-info/layouts.h"

namespace {

// "1:36.50" of one pass.
std::string LengthText(uint64_t frames) {
  const uint64_t centis = (frames * 100 + kLengthRate / 2) / kLengthRate;
  char text[48];
  std::snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64 ".%02" PRIu64, centis / 6000,
                centis / 100 % 60, centis % 100);
  return text;
}

}  // namespace

void PrintText(const mgm_song* song, uint64_t frames, bool endless) {
  char length[96];
  if (endless) {
    std::snprintf(length, sizeof length, "more than 30:00 (one pass does not end by then)");
  } else {
    std::snprintf(length, sizeof length, "%s (%" PRIu64 " frames at 48000 Hz, once)",
                  LengthText(frames).c_str(), frames);
  }
  PrintSongInfo(song, length);
}

void PrintShort(const std::string& path, const mgm_song* song, uint64_t frames, bool endless) {
  mgm_info info{};
  mgm_get_info(song, &info);
  // A title of blanks is no title.
  std::string title = info.title;
  title.erase(title.find_last_not_of(' ') + 1);
  uint32_t withSamples = 0;
  for (uint32_t i = 0; i < info.instruments; ++i) {
    mgm_instrument in{};
    mgm_get_instrument(song, i, &in);
    withSamples += in.samples != 0;
  }
  std::printf("%s: %s, %u channels, %u orders, %u patterns, %u instruments, \"%s\", %s\n",
              path.c_str(), endless ? "over 30:00" : LengthText(frames).c_str(), info.channels,
              info.orders, info.patterns, withSamples, title.c_str(),
              info.format != MGM_FORMAT_XM ? info.format_name
              : info.tracker[0] != '\0'   ? info.tracker
                                          : "no tracker named");
}
