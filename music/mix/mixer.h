// Adds a run of frames of every voice into the 32-bit stereo mix.
#pragma once
#include <cstdint>

namespace mgm {

struct Sample;
struct Song;

// mix: interleaved left, right pairs; frames >= 1. The voices of muted
// channels (song.mutedChannels) are mixed into song.muteScratch instead,
// unheard (no muting without it). A song with a voice pool
// (song.extraVoices, IT's) has its pool mixed too, and its voices' filters;
// one with render controls (song.mixControls) its interpolation kind and
// channel volumes, which AdvanceVoices and the steps follow too.
void MixVoices(Song& song, int32_t* mix, uint32_t frames);
// The same into frames that are all 0 (the render loop's cleared blocks):
// what the buffer holds need not be measured first.
void MixVoicesIntoCleared(Song& song, int32_t* mix, uint32_t frames);
// MixVoicesIntoCleared for a song whose voices are two per channel and
// carry no filter (every format's but IT's): the same sums, and all the
// presentation links.
void MixPairedVoices(Song& song, int32_t* mix, uint32_t frames);
// Moves every voice on by `frames` exactly as MixVoices would, adding
// nothing: for seeking. scratch: any buffer of `frames` frames (untouched).
void AdvanceVoices(Song& song, int32_t* scratch, uint32_t frames);

// Sample::peakHeadroom for a sample's values (the length + 3 it holds).
uint8_t PeakHeadroomOf(const Sample& sample);

// The same mix with every frame computed step by step as the mixer states
// it: the reference MixVoices is held to, sum for sum and voice for voice.
void MixVoicesStepByStep(Song& song, int32_t* mix, uint32_t frames);

}  // namespace mgm
