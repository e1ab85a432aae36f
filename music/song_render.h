// Drives the sequencer and the mixer over a run of output frames: the steps
// every way of playing a song shares (the host operations' blocks, decoding
// into a caller's buffer, seeking).
#pragma once
#include <atomic>
#include <cstdint>

namespace mgm {

struct Song;

// Adds up to `frames` frames of the song into `mix` (interleaved pairs, all
// 0: the callers clear their blocks),
// calling PlayTick whenever a tick is used up; returns the frames done,
// fewer only when the song ended (after `passLimit` passes; 0 plays on for
// ever). `timeMs`, when given, gains n / 48 (rounded down) for each run of
// n frames.
uint32_t MixSongFrames(Song& song, int32_t* mix, uint32_t frames, uint32_t passLimit,
                       std::atomic<uint32_t>* timeMs);
// The same for a song of paired voices without filters (MixPairedVoices):
// the host operations', which open XM alone.
uint32_t MixPairedSongFrames(Song& song, int32_t* mix, uint32_t frames, uint32_t passLimit,
                             std::atomic<uint32_t>* timeMs);
// The same course with the voices moving on exactly as when mixed, but
// nothing added (for seeking); `scratch` has room for `frames` frames.
uint32_t AdvanceSongFrames(Song& song, int32_t* scratch, uint32_t frames, uint32_t passLimit);

}  // namespace mgm
