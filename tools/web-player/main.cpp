// The player page's program, the xm-play of the browser: plays the module
// the page hands over by name and reports what is playing; the page's
// controls arrive as commands.
#include <emscripten/emscripten.h>

#include <mgm.h>

#include <cstdint>

#include "music/player.h"
#include "platform/thread.h"

namespace {

enum Command : int32_t {
  kNone = 0,
  kLoad = 1,    // the file's name comes with it
  kPause = 2,
  kResume = 3,
  kVolume = 4,  // argument: 0 ... 25
  kNextOrder = 5,
  kPreviousOrder = 6,
  kStop = 7,
};

constexpr int kNameBytes = 256;

// Takes the page's oldest command: its kind, its number and, for kLoad,
// the file's name.
EM_JS(int32_t, mg_next_command, (int32_t* argument, char* name, int32_t nameBytes), {
  const c = MG.commands.shift();
  if (!c) return 0;
  HEAP32[argument >> 2] = c[1] | 0;
  stringToUTF8(c[2] || "", name, nameBytes);
  return c[0];
});
EM_JS(void, mg_report, (int32_t songs, int32_t loaded, const char* title, uint32_t position, uint32_t songLength,
                        uint32_t ms, uint32_t levels, uint32_t volume, int32_t paused,
                        int32_t playing), {
  MG.report({ songs: songs, loaded: loaded, title: UTF8ToString(title), order: position >>> 16,
              row: position & 0xFFFF, songLength: songLength, ms: ms,
              left: levels >>> 16, right: levels & 0xFFFF, volume: volume,
              paused: paused !== 0, playing: playing !== 0 });
});

}  // namespace

int main() {
  uint32_t volume = 25;
  bool paused = false;
  int32_t loaded = 0;  // 1 played, -1 rejected, 0 nothing yet
  int32_t songs = 0;   // load commands carried out
  uint32_t orders = 0;  // of the song playing
  char name[kNameBytes];
  for (;;) {
    int32_t argument = 0;
    while (int32_t command = mg_next_command(&argument, name, kNameBytes)) {
      uint32_t order = GetMusicPosition() >> 16;
      switch (command) {
        case kLoad:
          paused = false;
          loaded = StartMusic(name, 0, MUSIC_FROM_FILE) != 0 ? 1 : -1;
          orders = 0;
          if (loaded == 1) {
            // The song's length in orders, from the decoding interface.
            if (mgm_song* song = mgm_open_file(name, nullptr, nullptr)) {
              mgm_info info{};
              mgm_get_info(song, &info);
              orders = info.orders;
              mgm_close(song);
            }
          }
          ++songs;
          break;
        case kPause:
          PauseMusic();
          paused = true;
          break;
        case kResume:
          ResumeMusic();
          paused = false;
          break;
        case kVolume:
          volume = argument < 0 ? 0 : argument > 25 ? 25 : static_cast<uint32_t>(argument);
          SetMusicVolume(volume);
          break;
        case kNextOrder:
          JumpToOrder(order + 1);
          break;
        case kPreviousOrder:
          JumpToOrder(order > 0 ? order - 1 : 0);
          break;
        case kStop:
          StopMusic();
          loaded = 0;
          break;
        default:
          break;
      }
    }
    // The page's songs loop: one plays from its start until it is stopped.
    bool playing = loaded == 1;
    mg_report(songs, loaded, GetMusicTitle(), GetMusicPosition(), playing ? orders : 0,
              GetMusicTime(), GetMusicLevels(), volume, paused ? 1 : 0, playing ? 1 : 0);
    SleepThread(20);
  }
}
