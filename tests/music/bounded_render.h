// Runs code that once hung the player, bounded in wall-clock time, and
// renders the loaded song through the player's own block renderer, bounded
// in frames, for tests on files and states that once hung.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

// Runs `work`. Still running after `wallSeconds`, it is a hang that cannot
// be interrupted: the test program then reports `what` and exits with a
// failure, so the test fails instead of stalling.
void RunBounded(const std::string& what, double wallSeconds, const std::function<void()>& work);

struct BoundedRender {
  uint64_t frames = 0;  // frames of music rendered
  bool ended = false;   // the song ended before the frame cap
};

// Calls RenderBlock until the song ends or `maxFrames` are rendered, calling
// `afterBlock` after each block; bounded as RunBounded.
BoundedRender RenderLoadedSong(const std::string& what, uint64_t maxFrames, double wallSeconds,
                               const std::function<void()>& afterBlock = {});
