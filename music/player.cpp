// The player's host operations: a device pump over one song object, its
// render thread and the ring of blocks it fills.
#include "music/player.h"

#include <cstring>

#include "music/loader.h"
#include "music/mgm_song.h"
#include "music/player_state.h"
#include "platform/audio.h"
#include "platform/lock.h"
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
  if (mgm_song* song = player.song.exchange(nullptr)) {
    CloseSong(song);
    player.statsIndex.store(0, kRelaxed);
    player.timeMs.store(0, kRelaxed);
    for (BlockStats& stats : player.blockStats) {
      stats.levels.store(0, kRelaxed);
      stats.position.store(0, kRelaxed);
    }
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

// StartMusic's steps up to opening the device.
bool PrepareStart(Player& player, const void* source, uint32_t flags) {
  StopLocked(player);
  player.error = "no module given";
  if (source == nullptr) return false;
  player.paused.store((flags & MUSIC_START_PAUSED) ? 1 : 0, kRelaxed);
  if (player.outputVolume.load(kRelaxed) == 0) player.outputVolume.store(32768, kRelaxed);
  player.songEnded.store(0, kRelaxed);
  player.renderedBytes = 0;
  player.musicEndBytes = 0;
  player.endBlockFrames = 0;
  return true;
}

// The song at 48000 Hz, read by the XM loader alone (the presentation
// links no other format); play once or for ever, as the flags say.
bool LoadSong(Player& player, const void* source, uint32_t sizeOrModule, uint32_t flags) {
  const int32_t repeat = (flags & MUSIC_PLAY_ONCE) ? 0 : -1;
  mgm_song* song = OpenSong(source, sizeOrModule, flags, 48000, repeat, LoadModule, player.load);
  player.song.store(song);
  player.error = player.load.message;
  return song != nullptr;
}

}  // namespace

void RenderBlock(Player& player) {
  const int32_t block = player.writeBlock.load(kRelaxed);
  const bool paused = player.paused.load(kRelaxed) != 0;
  mgm_song& song = *player.song.load(kRelaxed);
  // Paused, or after the song's end, the block is silent; the song's next
  // block clears the buffer itself.
  if (paused || player.songEnded.load(kRelaxed)) {
    std::memset(player.mixBuffer, 0, sizeof player.mixBuffer);
  } else {
    const uint32_t frames = MixNextBlock(song, player.mixBuffer, &player.timeMs);
    if (frames < kBlockFrames) {
      player.endBlockFrames = frames;
      player.musicEndBytes = player.renderedBytes + frames * 4;
      player.songEnded.store(1, kRelaxed);
    }
  }
  // After the song's end the blocks keep its last position.
  if (!paused) {
    player.blockStats[block].position.store(
        static_cast<uint32_t>(song.song.row) + static_cast<uint32_t>(song.song.order) * 65536u, kRelaxed);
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

}  // namespace mgm

using namespace mgm;

extern "C" {

int StartMusic(const void* source, uint32_t sizeOrModule, uint32_t flags) {
  HostSection section;
  if (!PrepareStart(gPlayer, source, flags)) return 0;
  gPlayer.waveOut.store(OpenAudioDevice());
  if (!LoadSong(gPlayer, source, sizeOrModule, flags)) {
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
  mgm_song* playing = gPlayer.song.load(kRelaxed);
  if (playing == nullptr) return;
  Song& song = playing->song;
  uint32_t o = order & 0xFFFF;
  // Released after the restart flag: the row start that takes the jump sees
  // the flag too, so a jump back does not end the song.
  song.passRestart.store(1, kRelaxed);
  song.nextRow.store(0, kRelaxed);
  song.nextOrder.store(o < song.songLength ? static_cast<int32_t>(o) : 0, std::memory_order_release);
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
  static thread_local char title[sizeof(Song::title)];
  HostSection section;
  const mgm_song* playing = gPlayer.song.load(kRelaxed);
  if (playing != nullptr) {
    std::memcpy(title, playing->song.title, sizeof title);
  } else {
    title[0] = '\0';
  }
  return title;
}

}  // extern "C"
