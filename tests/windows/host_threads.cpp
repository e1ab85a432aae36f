// The player's host operations from three Windows threads at once, against
// the render thread and a driver thread playing the headless device: the
// critical section serializes them, nothing waits for ever, each thread's
// title stays whole, and the player ends stopped. Prints one line; exit
// code 0 when all held.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "music/player.h"
#include "music/player_state.h"
#include "platform/headless/headless_audio.h"
#include "tests/support/module_builder.h"
#include "tests/support/host_song.h"

namespace {

std::vector<uint8_t> gLooping, gOnce;
volatile LONG gDone = 0;
volatile LONG gRounds = 0;
volatile LONG gBadTitles = 0;

std::vector<uint8_t> HeldNoteSong(const char* title, uint16_t rows) {
  std::vector<int32_t> values(32);
  for (int i = 0; i < 32; ++i) values[i] = i < 16 ? 100 : -100;
  XmInstrument square;
  square.samples = {Sample8(values, 1, 0, 32)};
  XmModule m;
  m.title = title;
  m.channels = 2;
  m.tempo = 1;
  m.bpm = 255;
  m.orders = {0, 0, 0};
  m.patterns = {XmPattern{.rows = rows, .events = {{0, 0, {49, 1}}}}};
  m.instruments = {square};
  return BuildXm(m);
}

int Start(const std::vector<uint8_t>& image, uint32_t flags) {
  return StartMusic(image.data(), static_cast<uint32_t>(image.size()), MUSIC_FROM_MEMORY | flags);
}

DWORD WINAPI Host(LPVOID parameter) {
  uint32_t seed = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(parameter));
  const DWORD end = GetTickCount() + 1500;
  while (static_cast<LONG>(GetTickCount() - end) < 0) {
    seed = seed * 1103515245u + 12345u;
    switch ((seed >> 16) % 9) {
      case 0: Start(gLooping, 0); break;
      case 1: Start(gOnce, MUSIC_PLAY_ONCE); break;
      case 2: Start(gLooping, MUSIC_START_PAUSED); break;
      case 3: StopMusic(); break;
      case 4: PauseMusic(); break;
      case 5: ResumeMusic(); break;
      case 6: JumpToOrder(seed); break;
      case 7: SetMusicVolume(seed % 30); break;
      default: {
        const char* title = GetMusicTitle();
        if (title[0] != '\0' && std::strcmp(title, "looping") != 0 && std::strcmp(title, "once") != 0) {
          InterlockedIncrement(&gBadTitles);
        }
      }
    }
    (void)GetMusicLevels();
    (void)GetMusicPosition();
    (void)GetMusicTime();
    Sleep(seed % 3);
    InterlockedIncrement(&gRounds);
  }
  return 0;
}

DWORD WINAPI Drive(LPVOID) {
  while (InterlockedCompareExchange(&gDone, 0, 0) == 0) {
    HeadlessAdvanceAudio(kBlockBytes, nullptr);
    Sleep(1);
  }
  return 0;
}

}  // namespace

int main() {
  gLooping = HeldNoteSong("looping", 64);
  gOnce = HeldNoteSong("once", 3);
  HANDLE driver = CreateThread(nullptr, 0, Drive, nullptr, 0, nullptr);
  HANDLE hosts[3];
  const uint32_t seeds[3] = {7, 1234, 99999};
  for (int i = 0; i < 3; ++i) {
    hosts[i] = CreateThread(nullptr, 0, Host, reinterpret_cast<LPVOID>(uintptr_t{seeds[i]}), 0, nullptr);
  }
  if (driver == nullptr || hosts[0] == nullptr || hosts[1] == nullptr || hosts[2] == nullptr) {
    std::printf("FAIL: threads not created\n");
    return 1;
  }
  // Three host threads for 1.5 s: a minute means a hang.
  if (WaitForMultipleObjects(3, hosts, TRUE, 60000) != WAIT_OBJECT_0) {
    std::printf("FAIL: the host threads hang\n");
    return 1;
  }
  StopMusic();
  InterlockedExchange(&gDone, 1);
  WaitForSingleObject(driver, INFINITE);
  const bool stopped = gPlayer.thread.load() == nullptr && gPlayer.waveOut.load() == nullptr &&
                       gPlayer.heap.load() == nullptr && !HeadlessAudioDeviceOpen() &&
                       GetMusicTitle()[0] == '\0' && GetMusicTime() == 0;
  const bool ok = stopped && gBadTitles == 0 && gRounds > 300;
  std::printf("%s: %ld operations from 3 threads, %ld torn titles, %s\n", ok ? "ok" : "FAIL",
              static_cast<long>(gRounds), static_cast<long>(gBadTitles),
              stopped ? "stopped cleanly" : "NOT stopped");
  return ok ? 0 : 1;
}
