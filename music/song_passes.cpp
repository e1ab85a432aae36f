#include "music/song_passes.h"

#include <cstring>

#include "music/song.h"

namespace mgm {
namespace {

// 256 rows at most: eight 32-bit words of bits per order position.
constexpr int kWordsPerOrder = 8;

// Rows a pass lets pattern loops play again at most, whatever their state,
// and the repeats after which a loop state that comes round ends it (fewer
// repeats end by themselves where the peers end them).
constexpr uint32_t kMaxLoopRepeats = 1u << 16;
constexpr uint32_t kRepeatsBeforeLoopSearch = 64;

bool InRange(const Song& song, int32_t order, int32_t row) {
  return song.playedRows != nullptr && order >= 0 && order < song.songLength && row >= 0 && row < 256;
}

bool Played(const Song& song, int32_t order, int32_t row) {
  return InRange(song, order, row) && ((song.playedRows[order * kWordsPerOrder + row / 32] >> (row % 32)) & 1u);
}

// True while some channel's pattern loop has repeats to come.
bool LoopRunning(const Song& song) {
  if (song.channels == nullptr) return false;
  for (int32_t c = 0; c < song.numChannels; ++c)
    if (song.channels[c].loopCount != 0) return true;
  return false;
}

// What decides the rows to come: the position and every channel's loop,
// hashed (32-bit FNV-1a).
uint32_t LoopState(const Song& song, int32_t order, int32_t row) {
  uint32_t h = 2166136261u;
  auto add = [&h](uint32_t v) { h = (h ^ v) * 16777619u; };
  add(uint32_t(order) << 16 ^ uint32_t(row));
  add(uint32_t(song.breakRow));
  for (int32_t c = 0; c < song.numChannels; ++c)
    add(uint32_t(song.channels[c].loopCount) << 16 ^ uint32_t(song.channels[c].loopRow));
  return h;
}

// Brent's cycle finding over the loop states of the rows played again: a
// state seen before means the loops go round for ever.
bool LoopStateCameRound(Song& song, int32_t order, int32_t row) {
  const uint32_t state = LoopState(song, order, row);
  if (song.loopStepsTaken != 0 && state == song.loopStateKept) return true;
  if (++song.loopStepsTaken >= song.loopStepsLimit) {
    song.loopStateKept = state;
    song.loopStepsLimit *= 2;
    song.loopStepsTaken = 1;
  }
  return false;
}

}  // namespace

std::size_t SongPassBytes(uint32_t songLength) { return songLength * kWordsPerOrder * sizeof(uint32_t); }

void AttachSongPasses(Song& song, void* memory) {
  song.playedRows = static_cast<uint32_t*>(memory);
  song.passesDone = 0;
  song.passEndCounted = 0;
  song.passRestart.store(0, std::memory_order_relaxed);
  BeginPass(song);
}

void BeginPass(Song& song) {
  song.loopRepeats = 0;
  song.loopStepsTaken = 0;
  song.loopStepsLimit = 1;
  song.loopStateKept = 0;
  if (song.playedRows == nullptr) return;
  std::memset(song.playedRows, 0, SongPassBytes(song.songLength));
}

bool PassEndsAt(Song& song, int32_t order, int32_t row, bool wrapped) {
  if (wrapped) return true;
  if (!Played(song, order, row)) return false;
  if (!LoopRunning(song) || song.loopRepeats >= kMaxLoopRepeats) return true;
  return ++song.loopRepeats > kRepeatsBeforeLoopSearch && LoopStateCameRound(song, order, row);
}

void MarkRowPlayed(Song& song, int32_t order, int32_t row) {
  if (!InRange(song, order, row)) return;
  song.playedRows[order * kWordsPerOrder + row / 32] |= 1u << (row % 32);
}

}  // namespace mgm
