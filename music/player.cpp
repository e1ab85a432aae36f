// The player's host operations, its render thread and the block renderer.
#include "music/player.h"

#include <cstring>

#include "music/loader.h"
#include "music/mix/mixer.h"
#include "music/player_state.h"
#include "music/sequencer.h"
#include "music/song.h"
#include "music/song_passes.h"
#include "music/song_render.h"
#include "music/source.h"
#include "platform/audio.h"
#include "platform/lock.h"
#include "platform/memory.h"
#include "platform/thread.h"

namespace mgm {

Player gPlayer;

// 32768 x 10^((level - 25) / 10), rounded; level 0 is 1, not silence.
const uint16_t gVolumeTable[26] = {
    1,    130,  164,  207,  260,  328,   413,   519,   654,   823,   1036,  1305,  1642,
    2068, 2603, 3277, 4125, 5193, 6538, 8231, 10362, 13045, 16423, 20675, 26029, 32768,
};

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// Serializes the host operations, whatever thread they come from, and the
// render thread's release at the song's end. Created at first use and kept
// for the life of the process; when two threads create it at once, the
// first one's is kept. (Not a local static: its guard would bring the C++
// runtime's exception support into the Windows executable.)
std::atomic<PlatformLock*> gHostLock{nullptr};

PlatformLock* HostLock() {
  PlatformLock* lock = gHostLock.load(std::memory_order_acquire);
  if (lock != nullptr) return lock;
  PlatformLock* created = CreateLock();
  if (gHostLock.compare_exchange_strong(lock, created, std::memory_order_acq_rel,
                                        std::memory_order_acquire)) {
    return created;
  }
  DestroyLock(created);
  return lock;
}

// Holds the host lock for one scope (the very lock it entered, even if the
// lock was created meanwhile after a failed first attempt).
struct HostSection {
  HostSection() : lock(HostLock()) { EnterLock(lock); }
  ~HostSection() { LeaveLock(lock); }
  PlatformLock* const lock;
  HostSection(const HostSection&) = delete;
  HostSection& operator=(const HostSection&) = delete;
};

// Frees the song and clears what the queries report.
void ReleaseSong(Player& player) {
  player.writeBlock.store(0, kRelaxed);
  if (AudioDevice* device = player.waveOut.exchange(nullptr)) {
    ResetAudioDevice(device);
    UnprepareAudioRing(device);
    CloseAudioDevice(device);
  }
  if (SongHeap* heap = player.heap.exchange(nullptr)) {
    // The song's records die with the heap; nothing may point into it.
    DetachSong(player.song);
    DestroySongHeap(heap);
    player.statsIndex.store(0, kRelaxed);
    player.timeMs.store(0, kRelaxed);
    for (BlockStats& stats : player.blockStats) {
      stats.levels.store(0, kRelaxed);
      stats.position.store(0, kRelaxed);
    }
    player.song.title[0] = '\0';
    player.title[0] = '\0';
  }
}

int LeaveRenderThread(Player& player) {
  player.threadRunning.store(0, std::memory_order_release);
  return 0;
}

// On the render thread, once the end of the song has been heard: releases
// the song under the host lock. A StopMusic that holds the lock meanwhile
// has asked this thread to end and waits for it, so the thread never waits
// for the lock itself; it leaves the release to that StopMusic.
int StopAtSongEnd(Player& player) {
  PlatformLock* const lock = HostLock();
  while (!TryEnterLock(lock)) {
    if (player.stopRequested.load(kRelaxed)) return LeaveRenderThread(player);
    SleepThread(1);
  }
  player.stopRequested.store(1, kRelaxed);
  if (PlatformThread* thread = player.thread.exchange(nullptr)) CloseThread(thread);
  ReleaseSong(player);
  // Cleared before the lock is left: once a host operation holds it again,
  // nothing of the player belongs to this thread any more.
  LeaveRenderThread(player);
  LeaveLock(lock);
  return 0;
}

// StopMusic's steps, with the host lock held.
void StopLocked(Player& player) {
  if (PlatformThread* thread = player.thread.exchange(nullptr)) {
    player.stopRequested.store(1, kRelaxed);
    WaitForThread(thread);
    CloseThread(thread);
  }
  ReleaseSong(player);
}

// Steps shared by StartMusic and LoadMusic up to opening the device.
bool PrepareStart(Player& player, const void* source, uint32_t sizeOrModule, uint32_t flags) {
  StopLocked(player);
  player.error = "no module given";
  if (source == nullptr) return false;
  PrepareSource(player.source, source, sizeOrModule, flags);
  player.playOnce.store((flags & MUSIC_PLAY_ONCE) ? 1 : 0, kRelaxed);
  player.paused.store((flags & MUSIC_START_PAUSED) ? 1 : 0, kRelaxed);
  if (player.outputVolume.load(kRelaxed) == 0) player.outputVolume.store(32768, kRelaxed);
  player.songEnded.store(0, kRelaxed);
  player.renderedBytes = 0;
  player.musicEndBytes = 0;
  player.endBlockFrames = 0;
  return true;
}

bool LoadSong(Player& player) {
  SongHeap* heap = CreateSongHeap();
  player.heap.store(heap);
  player.error = "out of memory";
  if (heap == nullptr) return false;
  int loaded = LoadModule(player.song, player.source, heap, player.load);
  player.error = player.load.message;
  CloseSource(player.source);
  // The queries read the player's own copy, which outlives the song's heap.
  std::memcpy(player.title, player.song.title, sizeof player.title);
  player.title[sizeof player.title - 1] = '\0';
  return loaded != 0;
}

// Mixes one block of the song; returns the frames mixed (fewer than a
// block when the song ended in it: after passLimit passes when set, for
// offline rendering, else after one in play-once mode).
uint32_t MixSong(Player& player) {
  const uint32_t passes = player.passLimit != 0 ? player.passLimit : player.playOnce.load(kRelaxed) != 0 ? 1 : 0;
  return MixSongFrames(player.song, player.mixBuffer, kBlockFrames, passes, &player.timeMs);
}

}  // namespace

void RenderBlock(Player& player) {
  std::memset(player.mixBuffer, 0, sizeof player.mixBuffer);
  const int32_t block = player.writeBlock.load(kRelaxed);

  if (!player.paused.load(kRelaxed)) {
    // After the song's end the blocks stay silent and keep its last position.
    if (!player.songEnded.load(kRelaxed)) {
      uint32_t frames = MixSong(player);
      if (frames < kBlockFrames) {
        player.endBlockFrames = frames;
        player.musicEndBytes = player.renderedBytes + frames * 4;
        player.songEnded.store(1, kRelaxed);
      }
    }
    player.blockStats[block].position.store(
        static_cast<uint32_t>(player.song.row) + static_cast<uint32_t>(player.song.order) * 65536u, kRelaxed);
  }

  const uint32_t levels = ConvertMixBuffer(player, player.ring + block * kBlockFrames * 2);
  PublishAudioRing(player.waveOut.load());
  const int32_t next = (block + 1) % kRingBlocks;
  // Released: whoever sees the block counted has its samples too.
  player.writeBlock.store(next, std::memory_order_release);
  player.blockStats[next].levels.store(levels, kRelaxed);
  player.renderedBytes += kBlockBytes;
}

int RenderThread() {
  for (;;) {
    uint32_t bytes = GetAudioPosition(gPlayer.waveOut.load());
    if (gPlayer.songEnded.load(kRelaxed) &&
        static_cast<int32_t>(bytes - gPlayer.musicEndBytes) >= 0) {
      return StopAtSongEnd(gPlayer);
    }
    const int32_t playBlock = static_cast<int32_t>((bytes / kBlockBytes) % kRingBlocks);
    for (;;) {
      SleepThread(5);
      if (gPlayer.stopRequested.load(kRelaxed)) return LeaveRenderThread(gPlayer);
      if (gPlayer.writeBlock.load(kRelaxed) == playBlock) break;
      if (!gPlayer.paused.load(kRelaxed)) {
        gPlayer.statsIndex.store((gPlayer.statsIndex.load(kRelaxed) + 1) % kRingBlocks, kRelaxed);
      }
      RenderBlock(gPlayer);
    }
  }
}

int LoadMusic(const void* source, uint32_t sizeOrModule, uint32_t flags) {
  HostSection section;
  if (!PrepareStart(gPlayer, source, sizeOrModule, flags)) return 0;
  if (!LoadSong(gPlayer)) {
    ReleaseSong(gPlayer);
    return 0;
  }
  return 1;
}

}  // namespace mgm

using namespace mgm;

extern "C" {

int StartMusic(const void* source, uint32_t sizeOrModule, uint32_t flags) {
  HostSection section;
  if (!PrepareStart(gPlayer, source, sizeOrModule, flags)) return 0;
  gPlayer.waveOut.store(OpenAudioDevice());
  if (!LoadSong(gPlayer)) {
    ReleaseSong(gPlayer);
    return 0;
  }
  AudioDevice* device = gPlayer.waveOut.load();
  gPlayer.error = "no audio device could be opened";
  PrepareAudioRing(device, reinterpret_cast<uint8_t*>(gPlayer.ring), kRingBytes);
  do {
    RenderBlock(gPlayer);
  } while (gPlayer.writeBlock.load(kRelaxed) != 0);
  gPlayer.stopRequested.store(0, kRelaxed);
  if (!StartAudioRing(device)) {
    ReleaseSong(gPlayer);
    return 0;
  }
  gPlayer.threadRunning.store(1, kRelaxed);
  gPlayer.error = "the render thread could not be started";
  PlatformThread* thread = StartThread(RenderThread);
  if (thread == nullptr) {
    gPlayer.threadRunning.store(0, kRelaxed);
    ReleaseSong(gPlayer);
    return 0;
  }
  // Raised before the handle is shared: once the lock is left the render
  // thread may release it by itself at the song's end.
  RaiseThreadPriority(thread);
  gPlayer.thread.store(thread);
  gPlayer.error = "";
  return 1;
}

void StopMusic(void) {
  HostSection section;
  StopLocked(gPlayer);
}

void PauseMusic(void) {
  HostSection section;
  gPlayer.paused.store(1, kRelaxed);
}

void ResumeMusic(void) {
  HostSection section;
  gPlayer.paused.store(0, kRelaxed);
}

void SetMusicVolume(uint32_t level) {
  HostSection section;
  if (level > 25) level = 25;
  gPlayer.outputVolume.store(gVolumeTable[level], kRelaxed);
}

void JumpToOrder(uint32_t order) {
  HostSection section;
  uint32_t o = order & 0xFFFF;
  // Released after the restart flag: the row start that takes the jump sees
  // the flag too, so a jump back does not end the song.
  gPlayer.song.passRestart.store(1, kRelaxed);
  gPlayer.song.nextRow.store(0, kRelaxed);
  gPlayer.song.nextOrder.store(o < gPlayer.song.songLength ? static_cast<int32_t>(o) : 0, std::memory_order_release);
}

uint32_t GetMusicLevels(void) {
  HostSection section;
  return gPlayer.blockStats[gPlayer.statsIndex.load(kRelaxed) % kRingBlocks].levels.load(kRelaxed);
}

uint32_t GetMusicPosition(void) {
  HostSection section;
  return gPlayer.blockStats[gPlayer.statsIndex.load(kRelaxed) % kRingBlocks].position.load(kRelaxed);
}

uint32_t GetMusicTime(void) {
  HostSection section;
  return gPlayer.timeMs.load(kRelaxed);
}

const char* GetMusicError(void) {
  static thread_local char error[sizeof gPlayer.load.message];
  HostSection section;
  const char* reason = gPlayer.error != nullptr ? gPlayer.error : "";
  std::size_t n = 0;
  while (n + 1 < sizeof error && reason[n] != '\0') {
    error[n] = reason[n];
    ++n;
  }
  error[n] = '\0';
  return error;
}

const char* GetMusicTitle(void) {
  // Each thread reads its own copy: no later start or stop changes it.
  static thread_local char title[sizeof gPlayer.title];
  HostSection section;
  std::memcpy(title, gPlayer.title, sizeof title);
  return title;
}

}  // extern "C"
