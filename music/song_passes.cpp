#include "music/song_passes.h"

#include <cstring>

#include "music/song.h"

namespace mgm {
namespace {

// 256 rows at most: eight 32-bit words of bits per order position.
constexpr int kWordsPerOrder = 8;

// Pattern-loop repeats that may take back rows, per order position and
// pass. Loops that never run out (two channels restarting each other's
// loops, as FT2 allows) then still reach an end.
constexpr uint16_t kMaxLoopRepeats = 1024;

bool InRange(const Song& song, int32_t order, int32_t row) {
  return song.playedRows != nullptr && order >= 0 && order < song.songLength && row >= 0 && row < 256;
}

}  // namespace

std::size_t SongPassBytes(uint32_t songLength) {
  return songLength * (kWordsPerOrder * sizeof(uint32_t) + sizeof(uint16_t));
}

void AttachSongPasses(Song& song, void* memory) {
  song.playedRows = static_cast<uint32_t*>(memory);
  song.loopRepeats =
      memory != nullptr ? reinterpret_cast<uint16_t*>(song.playedRows + kWordsPerOrder * song.songLength)
                        : nullptr;
  song.passesDone = 0;
  song.passEndCounted = 0;
  song.passRestart.store(0, std::memory_order_relaxed);
  BeginPass(song);
}

void BeginPass(Song& song) {
  if (song.playedRows == nullptr) return;
  std::memset(song.playedRows, 0, SongPassBytes(song.songLength));
}

bool PassEndsAt(const Song& song, int32_t order, int32_t row, bool wrapped) {
  if (wrapped) return true;
  if (!InRange(song, order, row)) return false;
  return (song.playedRows[order * kWordsPerOrder + row / 32] >> (row % 32)) & 1u;
}

void MarkRowPlayed(Song& song, int32_t order, int32_t row) {
  if (!InRange(song, order, row)) return;
  song.playedRows[order * kWordsPerOrder + row / 32] |= 1u << (row % 32);
}

void ForgetLoopedRows(Song& song, int32_t loopRow, int32_t row) {
  const int32_t order = song.order;
  if (!InRange(song, order, row) || loopRow < 0 || loopRow > row) return;
  if (song.loopRepeats[order] >= kMaxLoopRepeats) return;
  ++song.loopRepeats[order];
  for (int32_t r = loopRow; r <= row; ++r) {
    song.playedRows[order * kWordsPerOrder + r / 32] &= ~(1u << (r % 32));
  }
}

}  // namespace mgm
