// How long the loaded song plays once: rendered offline, as xm-render does
// by default, up to where it wraps back to its restart position.
#pragma once
#include <cstdint>

// Renders the song in gSong/gPlayer (after LoadMusic) for one pass, at most
// maxFrames at 48000 Hz, and returns the frames it lasted; maxFrames when
// it did not wrap by then. The player's position is used up: call StopMusic
// (and load again) to play it.
uint64_t MeasureSongFrames(uint64_t maxFrames);
