#include "tools/xm-play/play_loop.h"

#include <cstdio>
#include <string>

#include "base/command_line.h"
#include "tools/common/pattern_text.h"
#include "tools/xm-play/audio_output.h"
#include "tools/xm-play/keys.h"
#include "tools/xm-play/playlist_song.h"
#include "tools/xm-play/status_line.h"
#include "tools/xm-play/terminal.h"

namespace {

// What one song's play shares with the playlist around it.
struct Session {
  const PlayOptions* options;
  SDL_AudioDeviceID device;
  Playback* playback;
  Status status;
  bool terminal;  // standard output is a terminal: a status line, not a log
  bool shown;     // a status line is on the screen
};

// Puts a line above the status line (which the next refresh redraws).
void PrintLine(const Session& s, const std::string& line) {
  std::printf(s.terminal ? "\r\x1b[2K%s\n" : "%s\n", line.c_str());
}

// The rows heard since the last look (a few at high speeds), in order.
void PrintRowsHeard(const Session& s, const PlaylistSong& song, const mgm_state& state, int64_t* lastPattern,
                    int64_t* lastRow) {
  const uint32_t pat = state.pattern;
  int64_t from = static_cast<int64_t>(state.row);
  if (pat == *lastPattern && state.row > *lastRow && state.row - *lastRow <= 16) from = *lastRow + 1;
  if (pat == *lastPattern && state.row == *lastRow) return;
  const int columns = s.terminal ? TerminalColumns() - 1 : 1 << 20;
  for (int64_t row = from; row <= state.row; ++row) {
    char head[16];
    std::snprintf(head, sizeof head, "%3u ", state.order);
    PrintLine(s, head + RowText(song.song, pat, static_cast<uint32_t>(row), 0, columns - 4));
  }
  *lastPattern = pat;
  *lastRow = state.row;
}

// Plays `song` from where loading left it until its end, a stop signal or
// a key that leaves it; what comes next.
Next PlaySong(Session* s, const PlaylistSong& song, const std::string& path) {
  const PlayOptions& o = *s->options;
  SwapPlaybackSong(s->device, s->playback, song.song);
  SDL_PauseAudioDevice(s->device, s->status.paused ? 1 : 0);
  s->status.song = &song;
  int64_t lastOrder = -1, lastPattern = -1, lastRow = -1;
  if (!o.quiet && !s->terminal && o.paths.size() > 1) PrintLine(*s, path);
  for (;;) {
    // The song's end: the device has played what it still held.
    if (PlaybackFinished(*s->playback) || StopSignal() != 0) return Next::kNextFile;
    const mgm_state state = ReadPlaybackState(s->device, *s->playback);
    if (!o.quiet && o.pattern && !state.ended && !s->status.paused)
      PrintRowsHeard(*s, song, state, &lastPattern, &lastRow);
    if (!o.quiet && s->terminal) {
      std::printf("\r\x1b[2K%s", StatusLine(s->status, state, TerminalColumns()).c_str());
      s->shown = true;
    } else if (!o.quiet && !o.pattern && state.order != lastOrder && !state.ended) {
      // A log, not a display: one plain line whenever the order changes.
      lastOrder = state.order;
      std::printf("%s: order %u/%u at %s of %s\n", song.name.c_str(), state.order, song.info.orders,
                  ClockText(SongTime(song, state.position_seconds)).c_str(),
                  ClockText(song.info.duration_seconds).c_str());
    }
    std::fflush(stdout);
    const KeyOutcome key = HandleKey(ReadKey(o.pattern ? 10 : 50), state, s->device, s->playback, &s->status);
    if (key.next != Next::kStay) return key.next;
    if (key.moved) lastPattern = -1;
  }
}

}  // namespace

int PlayModules(const PlayOptions& o) {
  // The first file that plays is loaded before the device opens: a refused
  // single file needs no sound card to say so.
  const uint32_t files = static_cast<uint32_t>(o.paths.size());
  const bool alone = files == 1;
  uint32_t index = 0;
  int failures = 0;
  PlaylistSong current;
  for (;; ++index) {
    if (index == files) return kExitFailure;
    bool usage = false;
    if (LoadPlaylistSong(o.paths[index], o.song, alone, &current, &usage)) break;
    if (usage) return kExitUsage;
    ++failures;
  }

  Playback playback;
  playback.level.store(OutputLevel(o.volume));
  const SDL_AudioDeviceID device = OpenPlaybackDevice(&playback);
  if (device == 0) {
    mgm_close(current.song);
    return kExitFailure;
  }

  Session session{&o, device, &playback, {&current, index + 1, files, static_cast<uint32_t>(o.volume), false, false},
                  OutputIsTerminal(), false};
  EnterKeyMode();
  for (;;) {
    session.status.file = index + 1;
    const Next next = PlaySong(&session, current, o.paths[index]);
    SwapPlaybackSong(device, &playback, nullptr);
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
      if (session.shown) std::printf("\r\x1b[2K");
      loaded = LoadPlaylistSong(o.paths[index], o.song, alone, &current, &usage);
      if (!loaded) ++failures;
    }
    if (!loaded) {
      // p at the first file starts it again; the end of the list ends.
      if (next != Next::kPreviousFile) break;
      bool usage = false;
      if (!LoadPlaylistSong(o.paths[index], o.song, alone, &current, &usage)) break;
    }
  }
  ClosePlaybackDevice(device);
  LeaveKeyMode();
  if (session.shown) std::printf("\n");
  std::fflush(stdout);
  if (int signal = StopSignal(); signal != 0) return 128 + signal;
  return failures > 0 ? kExitFailure : 0;
}
