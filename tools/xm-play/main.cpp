// xm-play FILE.xm... [--loop] [--seek S | --start-order N] [--pattern] [--volume 0-25]
//         [--mute LIST | --solo LIST] [-q]
//
// Plays modules one after another through the audio device and shows, on
// one refreshing line that fits the terminal, the song's time and length,
// the title (or the file name), order and row, and a level meter per
// channel (what each one is heard at); --pattern prints each row heard
// above it. Keys: space pause, left/right seek 5 s, up/down next/previous
// order, n/p next/previous file, 1 ... 9, 0 mute channel 1 ... 10, s and a
// digit solo it, ! everything heard again, + and - volume, q quits. When
// standard output is no terminal it prints a plain line per order instead.
//
// The song decodes through mgm.h inside SDL's audio callback, which holds
// SDL's device lock while it runs; the main thread seeks, mutes, swaps songs
// and reads the state under that lock. A block of 1024 frames decodes in
// well under a millisecond, so the callback is the simplest single consumer:
// no ring or thread of our own, no copy of the state to keep in step.
#include <SDL.h>
#include <mgm.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "base/command_line.h"
#include "platform/display.h"
#include "tools/common/channel_mask.h"
#include "tools/common/pattern_text.h"
#include "tools/xm-play/terminal.h"

namespace {

constexpr int kRate = 48000;
constexpr double kSeekStep = 5;

// 32768 x 10^((level - 25) / 10), rounded; level 0 is 1, not silence.
constexpr uint16_t kVolumeTable[26] = {
    1,    130,  164,  207,  260,  328,   413,   519,   654,   823,   1036,  1305,  1642,
    2068, 2603, 3277, 4125, 5193, 6538, 8231, 10362, 13045, 16423, 20675, 26029, 32768,
};

// What the audio callback and the main thread share; the main thread
// touches the song only under SDL's audio lock.
struct Playback {
  mgm_song* song = nullptr;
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
  if (p->song != nullptr && !p->paused.load(std::memory_order_relaxed) && p->callbacksAfterEnd.load() < 0) {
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

// One file of the playlist, loaded.
struct Song {
  mgm_song* song = nullptr;
  mgm_info info{};
  std::string name;  // the title, trimmed, or the file name when it has none
  // Where the render's second pass enters the song, in the first pass's
  // seconds: a looping song's later passes map onto the song's time there.
  double loopEntry = 0;
};

// The song's time of a position of the render (which counts every pass).
double SongTime(const Song& s, double position) {
  const double duration = s.info.duration_seconds;
  if (position < duration) return position;
  const double loop = duration - s.loopEntry;
  return loop > 0.001 ? s.loopEntry + std::fmod(position - duration, loop) : duration;
}

struct Status {
  const Song* song;
  uint32_t file, files;  // from 1
  uint32_t volume;
  bool paused;
  bool soloNext;  // 's' pressed: a digit solos
};

// The status line cut to `columns`: the time and length always, then the
// name (shortened), order and row, volume and meter as room allows.
std::string StatusLine(const Status& s, const mgm_state& state, int columns) {
  const int room = columns - 1;  // the last column would wrap on some terminals
  std::string time = Clock(SongTime(*s.song, state.position_seconds)) + " / " + Clock(s.song->info.duration_seconds);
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

mgm_state ReadState(SDL_AudioDeviceID device, const Playback& p) {
  mgm_state state{};
  SDL_LockAudioDevice(device);
  mgm_get_state(p.song, &state);
  SDL_UnlockAudioDevice(device);
  return state;
}

struct Settings {
  bool loop = false;
  double seek = -1;
  long startOrder = 0;
  std::string mute, solo;
};

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Loads a file of the playlist and sets it up as the options say. False
// with a message printed when it cannot play; *usage then tells that the
// options do not fit the one file given (in a playlist that file is
// skipped).
bool LoadSong(const std::string& path, const Settings& settings, bool alone, Song* out, bool* usage) {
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
  const mgm_options options{kRate, -1};
  mgm_error error{};
  Song s;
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
    return refuse("--seek: %g s, but the song lasts %s", settings.seek, Clock(s.info.duration_seconds).c_str());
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

// What a key asks of the playlist.
enum class Next { kStay, kNextFile, kPreviousFile, kQuit };

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Plays modules (XM, MOD) one after another through the sound card (SDL), once each, with one "
               "status line: time and length, title, order and row, a level meter per channel. Keys: "
               "space pauses, left and right arrows seek 5 s, up and down next and previous order, n "
               "and p next and previous file, 1 ... 9 and 0 mute channel 1 ... 10, s and a digit solo "
               "it, ! all channels heard, + and - volume, q quits. Without a sound card: "
               "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=out.raw.",
               "xm-play"};
  SetUpToolArguments(&app);
  std::vector<std::string> paths;
  Settings settings;
  bool once = false, quiet = false, pattern = false;
  long volume = 25;
  app.add_option("FILE", paths, "the modules (.xm or .mod), played in this order")->required();
  app.add_flag("--loop", settings.loop, "play each song for ever (n goes on to the next)");
  app.add_flag("--once", once, "play each song once (the default)");
  CLI::Option* seek = app.add_option("--seek", settings.seek, "start each song this many seconds in")->type_name("SECONDS");
  app.add_option("--volume", volume, "output level in 2 dB steps, 25 is unity (default)")
      ->type_name("0-25")
      ->check(WholeNumberIn(0, 25));
  app.add_option("--start-order", settings.startOrder, "start at this order (position in the song, from 0)")
      ->type_name("N")
      ->check(WholeNumberIn(0, 255));
  app.add_option("--mute", settings.mute, "silence these channels, e.g. 1,3-4 (counted from 1)")->type_name("LIST");
  app.add_option("--solo", settings.solo, "play only these channels")->type_name("LIST");
  app.add_flag("--pattern", pattern, "print each row of the pattern as it plays");
  app.add_flag("-q,--quiet", quiet, "no status line");
  if (int code = ParseToolArguments(&app, argc, argv); code >= 0) return code;
  if (!settings.mute.empty() && !settings.solo.empty()) return UsageError(app, "--mute and --solo cannot be combined");
  if (seek->count() > 0 && !(settings.seek >= 0)) return UsageError(app, "--seek: a time of 0 seconds or more");
  if (once && settings.loop) return UsageError(app, "--once and --loop cannot be combined");
  if (settings.seek >= 0 && settings.startOrder > 0) return UsageError(app, "--seek and --start-order cannot be combined");

  // The first file that plays is loaded before the device opens: a refused
  // single file needs no sound card to say so.
  const uint32_t files = static_cast<uint32_t>(paths.size());
  uint32_t index = 0;
  int failures = 0;
  Song current;
  for (;; ++index) {
    if (index == files) return kExitFailure;
    bool usage = false;
    if (LoadSong(paths[index], settings, files == 1, &current, &usage)) break;
    if (usage) return kExitUsage;
    ++failures;
  }

  Playback playback;
  playback.level.store(kVolumeTable[volume]);
  // One line of ours when no device opens, not the sound system's own.
  QuietSoundSystemMessages();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "xm-play: no audio device could be opened: %s\n", SDL_GetError());
    mgm_close(current.song);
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
    std::fprintf(stderr, "xm-play: no audio device could be opened: %s\n", SDL_GetError());
    mgm_close(current.song);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return kExitFailure;
  }

  const bool terminal = OutputIsTerminal();
  Status status{&current, index + 1, files, static_cast<uint32_t>(volume), false, false};
  EnterKeyMode();
  Next next = Next::kStay;
  bool shown = false;  // a status line is on the screen
  // Puts a line above the status line (which the next refresh redraws).
  auto printLine = [&](const std::string& line) {
    std::printf(terminal ? "\r\x1b[2K%s\n" : "%s\n", line.c_str());
  };

  for (;;) {
    // One song: `current`, playing from where LoadSong left it.
    SDL_LockAudioDevice(device);
    playback.song = current.song;
    playback.callbacksAfterEnd.store(-1);
    SDL_UnlockAudioDevice(device);
    SDL_PauseAudioDevice(device, status.paused ? 1 : 0);
    status.song = &current;
    status.file = index + 1;
    int64_t lastOrder = -1, lastPattern = -1, lastRow = -1;
    if (!quiet && !terminal && files > 1) printLine(paths[index]);
    next = Next::kNextFile;
    for (;;) {
      // The song's end: the device has played what it still held.
      if (playback.callbacksAfterEnd.load() >= 3 || StopSignal() != 0) break;
      const mgm_state state = ReadState(device, playback);
      if (!quiet && pattern && !state.ended && !status.paused) {
        // The rows heard since the last look (a few at high speeds), in order.
        const uint32_t pat = state.pattern;
        int64_t from = static_cast<int64_t>(state.row);
        if (pat == lastPattern && state.row > lastRow && state.row - lastRow <= 16) from = lastRow + 1;
        if (pat != lastPattern || state.row != lastRow) {
          const int columns = terminal ? TerminalColumns() - 1 : 1 << 20;
          for (int64_t row = from; row <= state.row; ++row) {
            char head[16];
            std::snprintf(head, sizeof head, "%3u ", state.order);
            printLine(head + RowText(current.song, pat, static_cast<uint32_t>(row), 0, columns - 4));
          }
          lastPattern = pat;
          lastRow = state.row;
        }
      }
      if (!quiet && terminal) {
        std::printf("\r\x1b[2K%s", StatusLine(status, state, TerminalColumns()).c_str());
        shown = true;
      } else if (!quiet && !pattern && state.order != lastOrder && !state.ended) {
        // A log, not a display: one plain line whenever the order changes.
        lastOrder = state.order;
        std::printf("%s: order %u/%u at %s of %s\n", current.name.c_str(), state.order, current.info.orders,
                    Clock(SongTime(current, state.position_seconds)).c_str(),
                    Clock(current.info.duration_seconds).c_str());
      }
      std::fflush(stdout);
      const int key = ReadKey(pattern ? 10 : 50);
      if (key == 'q' || key == 'Q') {
        next = Next::kQuit;
        break;
      }
      if (key == 'n' || key == 'p') {
        next = key == 'n' ? Next::kNextFile : Next::kPreviousFile;
        break;
      }
      const bool solo = status.soloNext;
      status.soloNext = key == 's';
      if (key == ' ') {
        status.paused = !status.paused;
        playback.paused.store(status.paused);
      } else if (key == '+' || key == '=' || key == '-' || key == '_') {
        volume = std::clamp(volume + (key == '+' || key == '=' ? 1 : -1), 0L, 25L);
        status.volume = static_cast<uint32_t>(volume);
        playback.level.store(kVolumeTable[volume]);
      } else if (key == KEY_LEFT || key == KEY_RIGHT) {
        const double to = std::max(0.0, state.position_seconds + (key == KEY_RIGHT ? kSeekStep : -kSeekStep));
        SDL_LockAudioDevice(device);
        mgm_seek_seconds(current.song, to);
        SDL_UnlockAudioDevice(device);
        lastPattern = -1;
      } else if (key == KEY_UP || key == KEY_DOWN) {
        int64_t order = static_cast<int64_t>(state.order) + (key == KEY_UP ? 1 : -1);
        if (order < 0) order = current.info.orders - 1;
        if (order >= current.info.orders) order = 0;
        SDL_LockAudioDevice(device);
        mgm_seek_order(current.song, static_cast<uint32_t>(order), 0);
        SDL_UnlockAudioDevice(device);
        lastPattern = -1;
      } else if ((key >= '0' && key <= '9') || key == '!') {
        // Digits 1 ... 9, 0 are channels 1 ... 10.
        const uint32_t channel = key == '!' ? 0 : key == '0' ? 9 : static_cast<uint32_t>(key - '1');
        if (key == '!' || channel < state.channels) {
          // Solo again on the one channel heard: everything is heard again.
          bool alone = true;
          for (uint32_t c = 0; c < state.channels; ++c)
            if ((c == channel) == (state.channel[c].muted != 0)) alone = false;
          SDL_LockAudioDevice(device);
          for (uint32_t c = 0; c < state.channels; ++c) {
            int muted = state.channel[c].muted;
            if (key == '!' || (solo && alone)) muted = 0;
            else if (solo) muted = c != channel;
            else if (c == channel) muted = !muted;
            mgm_set_channel_mute(current.song, c, muted);
          }
          SDL_UnlockAudioDevice(device);
        }
      }
    }
    SDL_LockAudioDevice(device);
    playback.song = nullptr;
    SDL_UnlockAudioDevice(device);
    mgm_close(current.song);
    current.song = nullptr;
    if (StopSignal() != 0 || next == Next::kQuit) break;
    // The next file that plays, in the direction asked; none beyond the ends.
    bool loaded = false;
    while (!loaded) {
      if (next == Next::kPreviousFile) {
        if (index == 0) break;
        --index;
      } else {
        if (index + 1 >= files) break;
        ++index;
      }
      bool usage = false;
      if (shown) std::printf("\r\x1b[2K");
      loaded = LoadSong(paths[index], settings, files == 1, &current, &usage);
      if (!loaded) ++failures;
    }
    if (!loaded) {
      // p at the first file starts it again; the end of the list ends.
      if (next != Next::kPreviousFile) break;
      bool usage = false;
      if (!LoadSong(paths[index], settings, files == 1, &current, &usage)) break;
    }
  }
  SDL_CloseAudioDevice(device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  LeaveKeyMode();
  if (shown) std::printf("\n");
  std::fflush(stdout);
  if (int signal = StopSignal(); signal != 0) return 128 + signal;
  return failures > 0 ? kExitFailure : 0;
}
