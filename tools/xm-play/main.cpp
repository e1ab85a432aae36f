// xm-play FILE.xm [--once] [--volume 0-25] [--start-order N] [--mute LIST | --solo LIST] [-q]
//
// Plays a module through the audio device and shows, on one refreshing
// line that fits the terminal, the title (or the file name), order and
// row, time and total time, and a level meter per channel (what each one
// is heard at). Keys: space pause/resume, + and - volume, left and right
// arrows previous and next order, q quits. --once ends by itself at the
// song's end. When standard output is no terminal it prints a plain line
// per order instead. The song decodes through mgm.h inside SDL's audio
// callback; the status is read under SDL's audio lock.
#include <SDL.h>
#include <mgm.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "tools/common/channel_mask.h"
#include "tools/common/xm_header.h"
#include "tools/xm-play/terminal.h"

namespace {

constexpr int kRate = 48000;

// 32768 x 10^((level - 25) / 10), rounded; level 0 is 1, not silence.
constexpr uint16_t kVolumeTable[26] = {
    1,    130,  164,  207,  260,  328,   413,   519,   654,   823,   1036,  1305,  1642,
    2068, 2603, 3277, 4125, 5193, 6538, 8231, 10362, 13045, 16423, 20675, 26029, 32768,
};

// What the audio callback and the main thread share; the main thread
// touches the song only under SDL's audio lock.
struct Playback {
  mgm_song* song;
  std::atomic<uint32_t> level{32768};
  std::atomic<bool> paused{false};
  // Callbacks since the song's end: the device has played out what it held
  // after a few more.
  std::atomic<int> callbacksAfterEnd{-1};
};

void FillAudio(void* user, Uint8* stream, int bytes) {
  auto* p = static_cast<Playback*>(user);
  auto* out = reinterpret_cast<int16_t*>(stream);
  const size_t frames = static_cast<size_t>(bytes) / 4;
  size_t n = 0;
  if (!p->paused.load(std::memory_order_relaxed) && p->callbacksAfterEnd.load() < 0) {
    n = mgm_render_s16(p->song, out, frames);
    if (n < frames) p->callbacksAfterEnd.store(0);
    const uint32_t level = p->level.load(std::memory_order_relaxed);
    if (level != 32768) {
      for (size_t i = 0; i < 2 * n; ++i) {
        const int32_t v = out[i];
        const int32_t m = static_cast<int32_t>((static_cast<uint32_t>(v < 0 ? -v : v) * level) >> 15);
        out[i] = static_cast<int16_t>(v < 0 ? -m : m);
      }
    }
  } else if (p->callbacksAfterEnd.load() >= 0) {
    p->callbacksAfterEnd.fetch_add(1);
  }
  std::memset(out + 2 * n, 0, (frames - n) * 4);
}

std::string Clock(double seconds) {
  const uint32_t ms = seconds > 0 ? static_cast<uint32_t>(seconds * 1000) : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%u:%02u.%01u", ms / 60000, ms / 1000 % 60, ms / 100 % 10);
  return text;
}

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

struct Status {
  std::string name;  // title, or the file name when the title is empty
  std::string total;
  uint32_t orders;
  uint32_t volume;
  bool paused;
};

// The status line cut to `columns`: the meter is dropped first, then the
// name shortened.
std::string StatusLine(const Status& s, const mgm_state& state, int columns) {
  char middle[128];
  std::snprintf(middle, sizeof middle, "  order %u/%u row %2u  %s / %s  vol %u%s", state.order, s.orders,
                state.row, Clock(state.position_seconds).c_str(), s.total.c_str(), s.volume,
                s.paused ? "  paused" : "");
  std::string meter = "  [" + ChannelMeter(state) + "]";
  int room = columns - 1;  // the last column would wrap on some terminals
  std::string line = s.name + middle;
  if (static_cast<int>(line.size() + meter.size()) <= room) return line + meter;
  if (static_cast<int>(line.size()) <= room) return line;
  int nameRoom = room - static_cast<int>(std::strlen(middle));
  if (nameRoom >= 4) return s.name.substr(0, nameRoom) + middle;
  return line.substr(0, room > 0 ? room : 0);
}

mgm_state ReadState(SDL_AudioDeviceID device, const Playback& p) {
  mgm_state state{};
  SDL_LockAudioDevice(device);
  mgm_get_state(p.song, &state);
  SDL_UnlockAudioDevice(device);
  return state;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Plays a module through the sound card (SDL) with one status line: title, "
               "order and row, time and total time, a level meter per channel. Keys: space "
               "pauses, + and - volume, left and right arrows previous and next order, q "
               "quits. Without a sound card: SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=out.raw.",
               "xm-play"};
  SetUpToolArguments(&app);
  std::string path, mute, solo;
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
  app.add_option("--mute", mute, "silence these channels, e.g. 1,3-4 (counted from 1)")->type_name("LIST");
  app.add_option("--solo", solo, "play only these channels")->type_name("LIST");
  app.add_flag("-q,--quiet", quiet, "no status line");
  if (int code = ParseToolArguments(&app, argc, argv); code >= 0) return code;
  if (!mute.empty() && !solo.empty()) return UsageError(app, "--mute and --solo cannot be combined");

  FILE* probe = std::fopen(path.c_str(), "rb");
  if (probe == nullptr) {
    std::fprintf(stderr, "xm-play: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
    return kExitFailure;
  }
  std::fclose(probe);

  const mgm_options options{kRate, once ? 0 : -1};
  mgm_error error{};
  Playback playback;
  const ModuleInput input = OpenModuleInput(path);
  playback.song = OpenSongInput(input, &options, &error);
  if (playback.song == nullptr) {
    std::fprintf(stderr, "xm-play: %s: module rejected: %s\n", path.c_str(), error.message);
    return kExitFailure;
  }
  mgm_info info{};
  mgm_get_info(playback.song, &info);
  if (startOrder >= static_cast<long>(info.orders)) {
    std::fprintf(stderr, "xm-play: --start-order: %ld, but the song has orders 0 ... %u\n", startOrder,
                 info.orders - 1);
    mgm_close(playback.song);
    return kExitUsage;
  }
  if (!mute.empty() || !solo.empty()) {
    std::string why;
    std::vector<bool> chosen;
    if (!ParseChannelList(mute.empty() ? solo : mute, static_cast<int>(info.channels), &chosen, &why)) {
      std::fprintf(stderr, "xm-play: %s: %s\n", mute.empty() ? "--solo" : "--mute", why.c_str());
      mgm_close(playback.song);
      return kExitUsage;
    }
    for (size_t c = 0; c < chosen.size(); ++c)
      mgm_set_channel_mute(playback.song, static_cast<uint32_t>(c), mute.empty() ? !chosen[c] : chosen[c]);
  }
  if (startOrder > 0) mgm_seek_order(playback.song, static_cast<uint32_t>(startOrder), 0);
  mgm_state state{};
  mgm_get_state(playback.song, &state);
  // One pass from where it starts, as measured when the song was opened.
  const std::string total = Clock(info.duration_seconds - state.position_seconds);
  playback.level.store(kVolumeTable[volume]);

  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "xm-play: no audio device could be opened: %s\n", SDL_GetError());
    mgm_close(playback.song);
    return kExitFailure;
  }
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = FillAudio;
  want.userdata = &playback;
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device == 0) {
    std::fprintf(stderr, "xm-play: %s: no audio device could be opened: %s\n", path.c_str(), SDL_GetError());
    mgm_close(playback.song);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return kExitFailure;
  }
  SDL_PauseAudioDevice(device, 0);

  std::string name = info.title;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) {
    size_t slash = path.find_last_of('/');
    name = slash == std::string::npos ? path : path.substr(slash + 1);
  }
  Status status{name, total, info.orders, static_cast<uint32_t>(volume), false};
  const bool terminal = OutputIsTerminal();
  int64_t lastOrder = -1;

  EnterKeyMode();
  for (;;) {
    // With --once, the end: the device has played what it still held.
    if (playback.callbacksAfterEnd.load() >= 3 || StopWasRequested()) break;
    state = ReadState(device, playback);
    if (!quiet && terminal) {
      std::printf("\r\x1b[2K%s", StatusLine(status, state, TerminalColumns()).c_str());
      std::fflush(stdout);
    } else if (!quiet && state.order != lastOrder) {
      // A log, not a display: one plain line whenever the order changes.
      lastOrder = state.order;
      std::printf("%s: order %u/%u at %s of %s\n", name.c_str(), state.order, info.orders,
                  Clock(state.position_seconds).c_str(), total.c_str());
      std::fflush(stdout);
    }
    Key key = ReadKey(50);
    if (key == KEY_QUIT) break;
    if (key == KEY_SPACE) {
      status.paused = !status.paused;
      playback.paused.store(status.paused);
    } else if (key == KEY_PLUS || key == KEY_MINUS) {
      volume += key == KEY_PLUS ? 1 : -1;
      volume = std::clamp(volume, 0L, 25L);
      status.volume = static_cast<uint32_t>(volume);
      playback.level.store(kVolumeTable[volume]);
    } else if (key == KEY_LEFT || key == KEY_RIGHT) {
      int64_t order = static_cast<int64_t>(state.order) + (key == KEY_RIGHT ? 1 : -1);
      if (order < 0) order = info.orders - 1;
      if (order >= info.orders) order = 0;
      SDL_LockAudioDevice(device);
      mgm_seek_order(playback.song, static_cast<uint32_t>(order), 0);
      SDL_UnlockAudioDevice(device);
    }
  }
  SDL_CloseAudioDevice(device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  mgm_close(playback.song);
  LeaveKeyMode();
  if (!quiet && terminal) std::printf("\n");
  return 0;
}
