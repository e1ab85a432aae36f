// What the player's thread checks share, the GoogleTest suite on Linux and
// host-threads.exe under Wine: the songs they play and one round of a host
// thread's operations. Each side runs the rounds on threads of its own.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "music/player.h"
#include "tests/support/module_builder.h"

// A held C-4 of a looping square; `rows` rows at speed 1, `bpm`.
inline std::vector<uint8_t> HeldNoteSong(const char* title, uint16_t rows, uint16_t bpm) {
  std::vector<int32_t> values(32);
  for (int i = 0; i < 32; ++i) values[i] = i < 16 ? 100 : -100;
  XmInstrument square;
  square.samples = {Sample8(values, 1, 0, 32)};
  XmModule m;
  m.title = title;
  m.channels = 2;
  m.tempo = 1;
  m.bpm = bpm;
  m.orders = {0, 0, 0};
  m.patterns = {XmPattern{.rows = rows, .events = {{0, 0, {49, 1}}}}};
  m.instruments = {square};
  return BuildXm(m);
}

inline int StartSong(const std::vector<uint8_t>& image, uint32_t flags = 0) {
  return StartMusic(image.data(), static_cast<uint32_t>(image.size()), MUSIC_FROM_MEMORY | flags);
}

// The two songs the host threads start: one that loops and one that the
// render thread ends by itself after three rows.
struct HostSongs {
  std::vector<uint8_t> looping = HeldNoteSong("looping", 64, 255);
  std::vector<uint8_t> once = HeldNoteSong("once", 3, 255);
};

// One round of a host thread: the next operation chosen by `seed` (a linear
// congruential generator, stepped here): start either song (the looping one
// also paused), stop, pause, resume, jump, set the volume or read the
// title; then the three queries. False when the title read was torn: not
// "" and not a whole title of one of the songs.
inline bool HostRound(uint32_t& seed, const HostSongs& songs) {
  seed = seed * 1103515245u + 12345u;
  bool whole = true;
  switch ((seed >> 16) % 9) {
    case 0: StartSong(songs.looping); break;
    case 1: StartSong(songs.once, MUSIC_PLAY_ONCE); break;
    case 2: StartSong(songs.looping, MUSIC_START_PAUSED); break;
    case 3: StopMusic(); break;
    case 4: PauseMusic(); break;
    case 5: ResumeMusic(); break;
    case 6: JumpToOrder(seed); break;
    case 7: SetMusicVolume(seed % 30); break;
    default: {
      const char* title = GetMusicTitle();
      whole = title[0] == '\0' || std::strcmp(title, "looping") == 0 || std::strcmp(title, "once") == 0;
    }
  }
  (void)GetMusicLevels();
  (void)GetMusicPosition();
  (void)GetMusicTime();
  return whole;
}

// Rounds each host thread makes: enough for starts and stops to meet the
// render thread ending songs many times over.
constexpr int kHostRounds = 200;
