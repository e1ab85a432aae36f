#include "music/song_render.h"

#include "music/mix/mixer.h"
#include "music/sequencer.h"
#include "music/song.h"

namespace mgm {
namespace {

// kPaired: the song's voices are two per channel without filters
// (MixPairedVoices).
template <bool kAdvance, bool kPaired>
uint32_t RunSongFrames(Song& song, int32_t* mix, uint32_t frames, uint32_t passLimit,
                       std::atomic<uint32_t>* timeMs) {
  uint32_t left = frames;
  int32_t* p = mix;
  while (left > 0) {
    if (song.tickFramesLeft <= 0 && PlayTick(song, passLimit)) break;
    uint32_t n = song.tickFramesLeft > 0 ? static_cast<uint32_t>(song.tickFramesLeft) : 1;
    if (n > left) n = left;
    if constexpr (kAdvance) {
      AdvanceVoices(song, mix, n);
    } else if constexpr (kPaired) {
      MixPairedVoices(song, p, n);
      p += 2 * n;
    } else {
      MixVoicesIntoCleared(song, p, n);
      p += 2 * n;
    }
    if (timeMs != nullptr) timeMs->fetch_add((n * 20) / 960, std::memory_order_relaxed);
    song.tickFramesLeft -= static_cast<int32_t>(n);
    left -= n;
  }
  return frames - left;
}

}  // namespace

uint32_t MixSongFrames(Song& song, int32_t* mix, uint32_t frames, uint32_t passLimit,
                       std::atomic<uint32_t>* timeMs) {
  return RunSongFrames<false, false>(song, mix, frames, passLimit, timeMs);
}

uint32_t MixPairedSongFrames(Song& song, int32_t* mix, uint32_t frames, uint32_t passLimit,
                             std::atomic<uint32_t>* timeMs) {
  return RunSongFrames<false, true>(song, mix, frames, passLimit, timeMs);
}

uint32_t AdvanceSongFrames(Song& song, int32_t* scratch, uint32_t frames, uint32_t passLimit) {
  return RunSongFrames<true, false>(song, scratch, frames, passLimit, nullptr);
}

}  // namespace mgm
