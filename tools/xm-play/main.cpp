// xm-play FILE.xm [--once] [--volume 0-25] [--start-order N] [-q]
//
// Plays a module through the audio device and shows, on one refreshing
// line that fits the terminal, the title (or the file name), order and
// row, time and total time, and a level meter per channel. Keys: space
// pause/resume, + and - volume, left and right arrows previous and next
// order, q quits. --once ends by itself at the song's end. When standard
// output is no terminal it prints a plain line per order instead.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/command_line.h"
#include "music/loader.h"
#include "music/player.h"
#include "music/player_state.h"
#include "music/song.h"
#include "music/song_length.h"
#include "tools/xm-play/terminal.h"

using namespace mgm;

namespace {

constexpr uint64_t kRate = 48000;
// Measuring the total time renders the song once; a song that never wraps
// is given up on here.
constexpr uint64_t kMeasureLimit = 10 * 60 * kRate;

std::string Clock(uint32_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%u:%02u.%01u", ms / 60000, ms / 1000 % 60, ms / 100 % 10);
  return text;
}

// One character per channel: how loud its voices are set right now (the
// applied volumes of its two voices, 0 ... 254), from ' ' to '#'.
std::string ChannelMeter() {
  static const char kSteps[] = " .:-=+*#";
  std::string meter;
  // The render thread frees the song only well after songEnded is set
  // (the ring drains first), so reading the voices is safe before it.
  if (gPlayer.songEnded.load() != 0 || gPlayer.heap.load() == nullptr) return meter;
  for (int c = 0; c < gPlayer.song.numChannels; ++c) {
    int level = 0;
    for (int k = 0; k < 2; ++k) {
      Voice& v = gPlayer.song.voices[2 * c + k];
      if (std::atomic_ref<const Sample*>(v.sample).load(std::memory_order_relaxed) == nullptr)
        continue;
      int sum = std::atomic_ref<int32_t>(v.currentLeft).load(std::memory_order_relaxed) +
                std::atomic_ref<int32_t>(v.currentRight).load(std::memory_order_relaxed);
      level = std::max(level, sum);
    }
    int step = level <= 0 ? 0 : 1 + std::min(6, level * 7 / 255);
    meter += kSteps[step];
  }
  return meter;
}

struct Status {
  std::string name;  // title, or the file name when the title is empty
  std::string total;
  uint32_t volume;
  bool paused;
};

// The status line cut to `columns`: the meter is dropped first, then the
// name shortened.
std::string StatusLine(const Status& s, int columns) {
  uint32_t position = GetMusicPosition();
  char middle[128];
  std::snprintf(middle, sizeof middle, "  order %u/%u row %2u  %s / %s  vol %u%s", position >> 16,
                gPlayer.song.songLength, position & 0xFFFF, Clock(GetMusicTime()).c_str(),
                s.total.c_str(), s.volume, s.paused ? "  paused" : "");
  std::string meter = "  [" + ChannelMeter() + "]";
  int room = columns - 1;  // the last column would wrap on some terminals
  std::string line = s.name + middle;
  if (static_cast<int>(line.size() + meter.size()) <= room) return line + meter;
  if (static_cast<int>(line.size()) <= room) return line;
  int nameRoom = room - static_cast<int>(std::strlen(middle));
  if (nameRoom >= 4) return s.name.substr(0, nameRoom) + middle;
  return line.substr(0, room > 0 ? room : 0);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Plays a module through the sound card (SDL) with one status line: title, "
               "order and row, time and total time, a level meter per channel. Keys: space "
               "pauses, + and - volume, left and right arrows previous and next order, q "
               "quits. Without a sound card: SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=out.raw.",
               "xm-play"};
  SetUpToolArguments(&app);
  std::string path;
  bool once = false, quiet = false;
  long volume = 25, startOrder = 0;
  app.add_option("FILE", path, "the module (.xm)")->required();
  app.add_flag("--once", once, "end at the song's end instead of looping");
  app.add_option("--volume", volume, "output level in 2 dB steps, 25 is unity (default)")
      ->type_name("0-25")
      ->check(WholeNumberIn(0, 25));
  app.add_option("--start-order", startOrder, "start at this order (position in the song, from 0)")
      ->type_name("N")
      ->check(WholeNumberIn(0, 255));
  app.add_flag("-q,--quiet", quiet, "no status line");
  if (int code = ParseToolArguments(&app, argc, argv); code >= 0) return code;

  FILE* probe = std::fopen(path.c_str(), "rb");
  if (probe == nullptr) {
    std::fprintf(stderr, "xm-play: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
    return kExitFailure;
  }
  std::fclose(probe);

  // Loaded once offline for the total time (and to check the order).
  if (!LoadMusic(path.c_str(), 0, MUSIC_FROM_FILE)) {
    const char* why = gPlayer.load.message;
    std::fprintf(stderr, "xm-play: %s: module rejected: %s\n", path.c_str(),
                 why && *why ? why : "out of memory");
    return kExitFailure;
  }
  if (startOrder >= gPlayer.song.songLength) {
    std::fprintf(stderr, "xm-play: --start-order: %ld, but the song has orders 0 ... %d\n",
                 startOrder, gPlayer.song.songLength - 1);
    StopMusic();
    return kExitUsage;
  }
  JumpToOrder(static_cast<uint32_t>(startOrder));
  // One pass, by the sequencer alone (the course, not the sound).
  uint64_t frames = MeasureSongFrames(gPlayer.song, 1, kMeasureLimit);
  StopMusic();
  std::string total = frames >= kMeasureLimit
                          ? "?"
                          : Clock(static_cast<uint32_t>(frames * 1000 / kRate));

  SetMusicVolume(static_cast<uint32_t>(volume));
  // Paused until the start order is set: StartMusic renders a whole ring
  // ahead, which would otherwise hold order 0.
  uint32_t flags = MUSIC_FROM_FILE | MUSIC_START_PAUSED | (once ? MUSIC_PLAY_ONCE : 0);
  if (!StartMusic(path.c_str(), 0, flags)) {
    const char* why = gPlayer.load.message;
    if (why != nullptr && *why != '\0') {
      std::fprintf(stderr, "xm-play: %s: module rejected: %s\n", path.c_str(), why);
    } else {
      std::fprintf(stderr, "xm-play: %s: no audio device could be opened\n", path.c_str());
    }
    return kExitFailure;
  }
  if (startOrder > 0) JumpToOrder(static_cast<uint32_t>(startOrder));
  ResumeMusic();

  std::string name = GetMusicTitle();
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) {
    size_t slash = path.find_last_of('/');
    name = slash == std::string::npos ? path : path.substr(slash + 1);
  }
  Status status{name, total, static_cast<uint32_t>(volume), false};
  const bool terminal = OutputIsTerminal();
  int32_t lastOrder = -1;

  EnterKeyMode();
  for (;;) {
    // Without a song the player has stopped by itself (the end with --once).
    if (gPlayer.heap.load() == nullptr || StopWasRequested()) break;
    if (!quiet && terminal) {
      std::printf("\r\x1b[2K%s", StatusLine(status, TerminalColumns()).c_str());
      std::fflush(stdout);
    } else if (!quiet) {
      // A log, not a display: one plain line whenever the order changes.
      uint32_t position = GetMusicPosition();
      int32_t order = static_cast<int32_t>(position >> 16);
      // With a start order, the first ring of silence still reports order 0.
      if (lastOrder < 0 && startOrder > 0 && order != startOrder) order = lastOrder;
      if (order != lastOrder) {
        lastOrder = order;
        std::printf("%s: order %d/%u at %s of %s\n", name.c_str(), order, gPlayer.song.songLength,
                    Clock(GetMusicTime()).c_str(), total.c_str());
        std::fflush(stdout);
      }
    }
    Key key = ReadKey(50);
    if (key == KEY_QUIT) break;
    if (key == KEY_SPACE) {
      status.paused = !status.paused;
      if (status.paused) {
        PauseMusic();
      } else {
        ResumeMusic();
      }
    } else if (key == KEY_PLUS || key == KEY_MINUS) {
      volume += key == KEY_PLUS ? 1 : -1;
      volume = std::clamp(volume, 0L, 25L);
      status.volume = static_cast<uint32_t>(volume);
      SetMusicVolume(status.volume);
    } else if (key == KEY_LEFT || key == KEY_RIGHT) {
      int32_t order = static_cast<int32_t>(GetMusicPosition() >> 16);
      int32_t length = gPlayer.song.songLength;
      order += key == KEY_RIGHT ? 1 : -1;
      if (order < 0) order = length - 1;
      if (order >= length) order = 0;
      JumpToOrder(static_cast<uint32_t>(order));
    }
  }
  StopMusic();
  LeaveKeyMode();
  if (!quiet && terminal) std::printf("\n");
  return 0;
}
