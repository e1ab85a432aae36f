#include "music/song_passes.h"

#include <cstring>

#include "music/song.h"

namespace {

// 256 rows at most: eight 32-bit words of bits per order position.
constexpr int kWordsPerOrder = 8;

// Rows a pass lets pattern loops play again at most, whatever their state,
// and the repeats after which a loop state that comes round ends it (fewer
// repeats end by themselves where the peers end them).
constexpr uint32_t kMaxLoopRepeats = 1u << 16;
constexpr uint32_t kRepeatsBeforeLoopSearch = 64;

bool InRange(int32_t order, int32_t row) {
  return gSong.playedRows != nullptr && order >= 0 && order < gSong.songLength && row >= 0 && row < 256;
}

bool Played(int32_t order, int32_t row) {
  return InRange(order, row) && ((gSong.playedRows[order * kWordsPerOrder + row / 32] >> (row % 32)) & 1u);
}

// True while some channel's pattern loop has repeats to come.
bool LoopRunning() {
  if (gSong.channels == nullptr) return false;
  for (int32_t c = 0; c < gSong.numChannels; ++c)
    if (gSong.channels[c].loopCount != 0) return true;
  return false;
}

// What decides the rows to come: the position and every channel's loop,
// hashed (32-bit FNV-1a).
uint32_t LoopState(int32_t order, int32_t row) {
  uint32_t h = 2166136261u;
  auto add = [&h](uint32_t v) { h = (h ^ v) * 16777619u; };
  add(uint32_t(order) << 16 ^ uint32_t(row));
  add(uint32_t(gSong.breakRow));
  for (int32_t c = 0; c < gSong.numChannels; ++c)
    add(uint32_t(gSong.channels[c].loopCount) << 16 ^ uint32_t(gSong.channels[c].loopRow));
  return h;
}

// Brent's cycle finding over the loop states of the rows played again: a
// state seen before means the loops go round for ever.
bool LoopStateCameRound(int32_t order, int32_t row) {
  const uint32_t state = LoopState(order, row);
  if (gSong.loopStepsTaken != 0 && state == gSong.loopStateKept) return true;
  if (++gSong.loopStepsTaken >= gSong.loopStepsLimit) {
    gSong.loopStateKept = state;
    gSong.loopStepsLimit *= 2;
    gSong.loopStepsTaken = 1;
  }
  return false;
}

}  // namespace

std::size_t SongPassBytes(uint32_t songLength) { return songLength * kWordsPerOrder * sizeof(uint32_t); }

void AttachSongPasses(void* memory) {
  gSong.playedRows = static_cast<uint32_t*>(memory);
  gSong.passesDone = 0;
  gSong.passEndCounted = 0;
  gSong.passRestart.store(0, std::memory_order_relaxed);
  BeginPass();
}

void BeginPass() {
  gSong.loopRepeats = 0;
  gSong.loopStepsTaken = 0;
  gSong.loopStepsLimit = 1;
  gSong.loopStateKept = 0;
  if (gSong.playedRows == nullptr) return;
  std::memset(gSong.playedRows, 0, SongPassBytes(gSong.songLength));
}

bool PassEndsAt(int32_t order, int32_t row, bool wrapped) {
  if (wrapped) return true;
  if (!Played(order, row)) return false;
  if (!LoopRunning() || gSong.loopRepeats >= kMaxLoopRepeats) return true;
  return ++gSong.loopRepeats > kRepeatsBeforeLoopSearch && LoopStateCameRound(order, row);
}

void MarkRowPlayed(int32_t order, int32_t row) {
  if (!InRange(order, row)) return;
  gSong.playedRows[order * kWordsPerOrder + row / 32] |= 1u << (row % 32);
}
