// The player's host operations from three Windows threads at once, against
// the render thread and a driver thread playing the headless device: the
// critical section serializes them, nothing waits for ever, each thread's
// title stays whole, and the player ends stopped. The same songs and rounds
// as the Linux thread suite (tests/support/player_host.h); each thread makes
// its rounds however long they take. Prints one line; exit code 0 when all
// held.
#include <windows.h>

#include <cstdio>

#include "music/player.h"
#include "music/player_state.h"
#include "platform/headless/headless_audio.h"
#include "tests/support/module_builder.h"
#include "tests/support/player_pump.h"
#include "tests/support/player_host.h"

using namespace mgm;

namespace {

const HostSongs* gSongs = nullptr;
volatile LONG gDone = 0;
volatile LONG gRounds = 0;
volatile LONG gBadTitles = 0;

DWORD WINAPI Host(LPVOID parameter) {
  uint32_t seed = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(parameter));
  for (int round = 0; round < kHostRounds; ++round) {
    if (!HostRound(seed, *gSongs)) InterlockedIncrement(&gBadTitles);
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
  const HostSongs songs;
  gSongs = &songs;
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
  // A few seconds of rounds: two minutes means a hang.
  if (WaitForMultipleObjects(3, hosts, TRUE, 120000) != WAIT_OBJECT_0) {
    std::printf("FAIL: the host threads hang\n");
    return 1;
  }
  StopMusic();
  InterlockedExchange(&gDone, 1);
  WaitForSingleObject(driver, INFINITE);
  const bool stopped = gPlayer.thread.load() == nullptr && gPlayer.waveOut.load() == nullptr &&
                       gPlayer.song.load() == nullptr && !HeadlessAudioDeviceOpen() &&
                       GetMusicTitle()[0] == '\0' && GetMusicTime() == 0;
  const bool ok = stopped && gBadTitles == 0 && gRounds == 3 * kHostRounds;
  std::printf("%s: %ld operations from 3 threads, %ld torn titles, %s\n", ok ? "ok" : "FAIL",
              static_cast<long>(gRounds), static_cast<long>(gBadTitles),
              stopped ? "stopped cleanly" : "NOT stopped");
  return ok ? 0 : 1;
}
