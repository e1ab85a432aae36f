// The host operations' player with a song loaded but no device or thread,
// prepared as StartMusic prepares it, for tests and benchmarks that render
// its ring one block at a time (RenderBlock) and look at its song.
#pragma once
#include <cstdint>

#include "music/loader.h"
#include "music/mgm_song.h"
#include "music/player.h"
#include "music/player_state.h"

// Stops what plays and loads the module (flags as StartMusic's); the song
// ends after `passes` passes, or as the flags say when 0. StopMusic frees
// it. False when the module does not load (gPlayer.load says why).
inline bool LoadPlayerSong(const void* source, uint32_t sizeOrModule, uint32_t flags, uint32_t passes = 0) {
  using namespace mgm;
  StopMusic();
  gPlayer.paused.store((flags & MUSIC_START_PAUSED) ? 1 : 0);
  if (gPlayer.outputVolume.load() == 0) gPlayer.outputVolume.store(32768);
  gPlayer.songEnded.store(0);
  gPlayer.renderedBytes = 0;
  gPlayer.musicEndBytes = 0;
  gPlayer.endBlockFrames = 0;
  if (source == nullptr) return false;
  const int32_t repeat = passes > 0 ? static_cast<int32_t>(passes) - 1 : (flags & MUSIC_PLAY_ONCE) ? 0 : -1;
  mgm_song* song = OpenSong(source, sizeOrModule, flags, 48000, repeat, LoadModule, gPlayer.load);
  gPlayer.song.store(song);
  gPlayer.error = gPlayer.load.message;
  return song != nullptr;
}

// The song the player plays (one must be loaded).
inline mgm::Song& PlayerSong() { return mgm::gPlayer.song.load()->song; }
