#include "music/song_passes.h"

#include <cstring>

#include "music/song.h"

namespace {

// 256 rows at most: eight 32-bit words of bits per order position.
constexpr int kWordsPerOrder = 8;

// Pattern-loop repeats that may take back rows, per order position and
// pass. Loops that never run out (two channels restarting each other's
// loops, as FT2 allows) then still reach an end.
constexpr uint16_t kMaxLoopRepeats = 1024;

bool InRange(int32_t order, int32_t row) {
  return gSong.playedRows != nullptr && order >= 0 && order < gSong.songLength && row >= 0 && row < 256;
}

}  // namespace

std::size_t SongPassBytes(uint32_t songLength) {
  return songLength * (kWordsPerOrder * sizeof(uint32_t) + sizeof(uint16_t));
}

void AttachSongPasses(void* memory) {
  gSong.playedRows = static_cast<uint32_t*>(memory);
  gSong.loopRepeats =
      memory != nullptr ? reinterpret_cast<uint16_t*>(gSong.playedRows + kWordsPerOrder * gSong.songLength)
                        : nullptr;
  gSong.passesDone = 0;
  gSong.passEndCounted = 0;
  gSong.passRestart.store(0, std::memory_order_relaxed);
  BeginPass();
}

void BeginPass() {
  if (gSong.playedRows == nullptr) return;
  std::memset(gSong.playedRows, 0, SongPassBytes(gSong.songLength));
}

bool PassEndsAt(int32_t order, int32_t row, bool wrapped) {
  if (wrapped) return true;
  if (!InRange(order, row)) return false;
  return (gSong.playedRows[order * kWordsPerOrder + row / 32] >> (row % 32)) & 1u;
}

void MarkRowPlayed(int32_t order, int32_t row) {
  if (!InRange(order, row)) return;
  gSong.playedRows[order * kWordsPerOrder + row / 32] |= 1u << (row % 32);
}

void ForgetLoopedRows(int32_t loopRow, int32_t row) {
  const int32_t order = gSong.order;
  if (!InRange(order, row) || loopRow < 0 || loopRow > row) return;
  if (gSong.loopRepeats[order] >= kMaxLoopRepeats) return;
  ++gSong.loopRepeats[order];
  for (int32_t r = loopRow; r <= row; ++r) {
    gSong.playedRows[order * kWordsPerOrder + r / 32] &= ~(1u << (r % 32));
  }
}
