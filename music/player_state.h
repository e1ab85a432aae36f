// The host operations' player: the record of the one song object they pump
// to the audio device, and its internal operations (the tests drive them
// one by one).
#pragma once
#include <atomic>
#include <cstdint>

#include "music/loader.h"

struct AudioDevice;
struct PlatformThread;
struct mgm_song;

namespace mgm {

constexpr int kRingBlocks = 16;
constexpr int kBlockFrames = 1024;
constexpr uint32_t kBlockBytes = kBlockFrames * 4;
constexpr uint32_t kRingBytes = kRingBlocks * kBlockBytes;

struct BlockStats {
  std::atomic<uint32_t> levels;    // left average << 16 | right average
  std::atomic<uint32_t> position;  // row + order x 65536
};

struct Player {
  // What the last load said, and why the last start failed ("" when it
  // did not).
  LoadReport load;
  const char* error;
  // The song that plays and the device it plays on, each taken with an
  // atomic exchange by whichever thread releases it.
  std::atomic<mgm_song*> song;
  std::atomic<AudioDevice*> waveOut;
  std::atomic<PlatformThread*> thread;
  std::atomic<int32_t> writeBlock;  // the ring block RenderBlock fills next
  std::atomic<int32_t> stopRequested;
  std::atomic<uint8_t> paused;
  std::atomic<uint32_t> outputVolume;  // 32768 = unity
  int32_t mixBuffer[2 * kBlockFrames];
  int16_t ring[kRingBytes / 2];
  std::atomic<uint8_t> statsIndex;
  std::atomic<uint32_t> timeMs;
  BlockStats blockStats[kRingBlocks];

  // The song's end stays audible: after it, silence is rendered and the
  // device stops once its position has passed the last block of music.
  std::atomic<uint8_t> songEnded;
  uint32_t renderedBytes;   // ring bytes rendered since the start
  uint32_t musicEndBytes;   // device position where the music ends
  uint32_t endBlockFrames;  // frames of music in the song's last block
  // Set while a render thread exists; cleared when it ends on a stop
  // request, or under the host lock when it released the song itself.
  std::atomic<uint8_t> threadRunning;
};

// The host operations' one player.
extern Player gPlayer;
extern const uint16_t gVolumeTable[26];

// Converts the player's mixBuffer into one block of 16-bit samples at `out`
// (rounded, clipped, times outputVolume); returns its levels word.
uint32_t ConvertMixBuffer(Player& player, int16_t* out);
// Renders ring block writeBlock of the player and advances writeBlock.
void RenderBlock(Player& player);
// The render thread's procedure (it serves gPlayer).
int RenderThread();

}  // namespace mgm
