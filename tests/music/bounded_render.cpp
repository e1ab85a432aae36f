#include "tests/music/bounded_render.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "music/player_state.h"
#include "tests/support/player_pump.h"

using namespace mgm;

void RunBounded(const std::string& what, double wallSeconds, const std::function<void()>& work) {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!finished.wait_for(lock, std::chrono::duration<double>(wallSeconds), [&] { return done; })) {
      std::fprintf(stderr, "FAILED: %s did not finish within %.0f s (hang)\n", what.c_str(),
                   wallSeconds);
      std::fflush(stderr);
      std::_Exit(1);
    }
  });
  work();
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  finished.notify_one();
  watchdog.join();
}

BoundedRender RenderLoadedSong(const std::string& what, uint64_t maxFrames, double wallSeconds,
                               const std::function<void()>& afterBlock) {
  BoundedRender result;
  RunBounded(what, wallSeconds, [&] {
    while (result.frames < maxFrames) {
      RenderBlock(gPlayer);
      if (afterBlock) afterBlock();
      if (gPlayer.songEnded.load() != 0) {
        result.frames += gPlayer.endBlockFrames;
        result.ended = true;
        break;
      }
      result.frames += kBlockFrames;
    }
  });
  return result;
}
