// The player's host operations, its render thread and the block renderer.
#include "music/player.h"

#include <cstring>

#include "music/loader.h"
#include "music/mix/mixer.h"
#include "music/player_state.h"
#include "music/sequencer.h"
#include "music/song.h"
#include "music/song_passes.h"
#include "music/source.h"
#include "platform/audio.h"
#include "platform/lock.h"
#include "platform/memory.h"
#include "platform/thread.h"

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
void ReleaseSong() {
  gPlayer.writeBlock.store(0, kRelaxed);
  if (AudioDevice* device = gPlayer.waveOut.exchange(nullptr)) {
    ResetAudioDevice(device);
    UnprepareAudioRing(device);
    CloseAudioDevice(device);
  }
  if (SongHeap* heap = gPlayer.heap.exchange(nullptr)) {
    // The song's records die with the heap; nothing may point into it.
    DetachSong();
    DestroySongHeap(heap);
    gPlayer.statsIndex.store(0, kRelaxed);
    gPlayer.timeMs.store(0, kRelaxed);
    for (BlockStats& stats : gPlayer.blockStats) {
      stats.levels.store(0, kRelaxed);
      stats.position.store(0, kRelaxed);
    }
    gSongTitle[0] = '\0';
    gPlayer.title[0] = '\0';
  }
}

int LeaveRenderThread() {
  gPlayer.threadRunning.store(0, std::memory_order_release);
  return 0;
}

// On the render thread, once the end of the song has been heard: releases
// the song under the host lock. A StopMusic that holds the lock meanwhile
// has asked this thread to end and waits for it, so the thread never waits
// for the lock itself; it leaves the release to that StopMusic.
int StopAtSongEnd() {
  PlatformLock* const lock = HostLock();
  while (!TryEnterLock(lock)) {
    if (gPlayer.stopRequested.load(kRelaxed)) return LeaveRenderThread();
    SleepThread(1);
  }
  gPlayer.stopRequested.store(1, kRelaxed);
  if (PlatformThread* thread = gPlayer.thread.exchange(nullptr)) CloseThread(thread);
  ReleaseSong();
  // Cleared before the lock is left: once a host operation holds it again,
  // nothing of the player belongs to this thread any more.
  LeaveRenderThread();
  LeaveLock(lock);
  return 0;
}

// StopMusic's steps, with the host lock held.
void StopLocked() {
  if (PlatformThread* thread = gPlayer.thread.exchange(nullptr)) {
    gPlayer.stopRequested.store(1, kRelaxed);
    WaitForThread(thread);
    CloseThread(thread);
  }
  ReleaseSong();
}

// Steps shared by StartMusic and LoadMusic up to opening the device.
bool PrepareStart(const void* source, uint32_t sizeOrModule, uint32_t flags) {
  StopLocked();
  if (source == nullptr) return false;
  PrepareSource(source, sizeOrModule, flags);
  gPlayer.playOnce.store((flags & MUSIC_PLAY_ONCE) ? 1 : 0, kRelaxed);
  gPlayer.paused.store((flags & MUSIC_START_PAUSED) ? 1 : 0, kRelaxed);
  if (gPlayer.outputVolume.load(kRelaxed) == 0) gPlayer.outputVolume.store(32768, kRelaxed);
  gPlayer.songEnded.store(0, kRelaxed);
  gPlayer.renderedBytes = 0;
  gPlayer.musicEndBytes = 0;
  gPlayer.endBlockFrames = 0;
  return true;
}

bool LoadSong() {
  SongHeap* heap = CreateSongHeap();
  gPlayer.heap.store(heap);
  if (heap == nullptr) return false;
  int loaded = LoadModule(heap);
  CloseSource();
  // The queries read the player's own copy, which outlives the song's heap.
  std::memcpy(gPlayer.title, gSongTitle, sizeof gPlayer.title);
  gPlayer.title[sizeof gPlayer.title - 1] = '\0';
  return loaded != 0;
}

// The tick boundary before mixing on; true when the song ends here: after
// passLimit passes when set (offline rendering), else after one in
// play-once mode.
bool StartTick() {
  uint32_t passes = gPlayer.passLimit != 0 ? gPlayer.passLimit : gPlayer.playOnce.load(kRelaxed) != 0 ? 1 : 0;
  return PlayTick(passes);
}

// Mixes one block of the song; returns the frames mixed (fewer than a
// block when the song ended in it).
uint32_t MixSong() {
  uint32_t left = kBlockFrames;
  int32_t* p = gPlayer.mixBuffer;
  while (left > 0) {
    if (gSong.tickFramesLeft <= 0 && StartTick()) break;
    uint32_t n = gSong.tickFramesLeft > 0 ? static_cast<uint32_t>(gSong.tickFramesLeft) : 1;
    if (n > left) n = left;
    MixVoices(p, n);
    p += 2 * n;
    gPlayer.timeMs.fetch_add((n * 20) / 960, kRelaxed);
    gSong.tickFramesLeft -= static_cast<int32_t>(n);
    left -= n;
  }
  return kBlockFrames - left;
}

}  // namespace

void RenderBlock() {
  std::memset(gPlayer.mixBuffer, 0, sizeof gPlayer.mixBuffer);
  const int32_t block = gPlayer.writeBlock.load(kRelaxed);

  if (!gPlayer.paused.load(kRelaxed)) {
    // After the song's end the blocks stay silent and keep its last position.
    if (!gPlayer.songEnded.load(kRelaxed)) {
      uint32_t frames = MixSong();
      if (frames < kBlockFrames) {
        gPlayer.endBlockFrames = frames;
        gPlayer.musicEndBytes = gPlayer.renderedBytes + frames * 4;
        gPlayer.songEnded.store(1, kRelaxed);
      }
    }
    gPlayer.blockStats[block].position.store(
        static_cast<uint32_t>(gSong.row) + static_cast<uint32_t>(gSong.order) * 65536u, kRelaxed);
  }

  const uint32_t levels = ConvertMixBuffer(gPlayer.ring + block * kBlockFrames * 2);
  PublishAudioRing(gPlayer.waveOut.load());
  const int32_t next = (block + 1) % kRingBlocks;
  // Released: whoever sees the block counted has its samples too.
  gPlayer.writeBlock.store(next, std::memory_order_release);
  gPlayer.blockStats[next].levels.store(levels, kRelaxed);
  gPlayer.renderedBytes += kBlockBytes;
}

int RenderThread() {
  for (;;) {
    uint32_t bytes = GetAudioPosition(gPlayer.waveOut.load());
    if (gPlayer.songEnded.load(kRelaxed) &&
        static_cast<int32_t>(bytes - gPlayer.musicEndBytes) >= 0) {
      return StopAtSongEnd();
    }
    const int32_t playBlock = static_cast<int32_t>((bytes / kBlockBytes) % kRingBlocks);
    for (;;) {
      SleepThread(5);
      if (gPlayer.stopRequested.load(kRelaxed)) return LeaveRenderThread();
      if (gPlayer.writeBlock.load(kRelaxed) == playBlock) break;
      if (!gPlayer.paused.load(kRelaxed)) {
        gPlayer.statsIndex.store((gPlayer.statsIndex.load(kRelaxed) + 1) % kRingBlocks, kRelaxed);
      }
      RenderBlock();
    }
  }
}

int LoadMusic(const void* source, uint32_t sizeOrModule, uint32_t flags) {
  HostSection section;
  if (!PrepareStart(source, sizeOrModule, flags)) return 0;
  if (!LoadSong()) {
    ReleaseSong();
    return 0;
  }
  return 1;
}

extern "C" {

int StartMusic(const void* source, uint32_t sizeOrModule, uint32_t flags) {
  HostSection section;
  if (!PrepareStart(source, sizeOrModule, flags)) return 0;
  gPlayer.waveOut.store(OpenAudioDevice());
  if (!LoadSong()) {
    ReleaseSong();
    return 0;
  }
  AudioDevice* device = gPlayer.waveOut.load();
  PrepareAudioRing(device, reinterpret_cast<uint8_t*>(gPlayer.ring), kRingBytes);
  do {
    RenderBlock();
  } while (gPlayer.writeBlock.load(kRelaxed) != 0);
  gPlayer.stopRequested.store(0, kRelaxed);
  if (!StartAudioRing(device)) {
    ReleaseSong();
    return 0;
  }
  gPlayer.threadRunning.store(1, kRelaxed);
  PlatformThread* thread = StartThread(RenderThread);
  if (thread == nullptr) {
    gPlayer.threadRunning.store(0, kRelaxed);
    ReleaseSong();
    return 0;
  }
  // Raised before the handle is shared: once the lock is left the render
  // thread may release it by itself at the song's end.
  RaiseThreadPriority(thread);
  gPlayer.thread.store(thread);
  return 1;
}

void StopMusic(void) {
  HostSection section;
  StopLocked();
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
  gSong.passRestart.store(1, kRelaxed);
  gSong.nextRow.store(0, kRelaxed);
  gSong.nextOrder.store(o < gSong.songLength ? static_cast<int32_t>(o) : 0, std::memory_order_release);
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

const char* GetMusicTitle(void) {
  // Each thread reads its own copy: no later start or stop changes it.
  static thread_local char title[sizeof gPlayer.title];
  HostSection section;
  std::memcpy(title, gPlayer.title, sizeof title);
  return title;
}

}  // extern "C"
