#include "tools/capture/capture_audio.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "music/player.h"
#include "music/player_state.h"
#include "shell/embedded_music.h"
#include "tools/xm-render/wav_file.h"

bool WriteCaptureAudio(const std::string& path, uint64_t lastFrame) {
  uint32_t size = EmbeddedMusicSize();
  std::vector<uint8_t> module(size);
  if (size == 0 || !DecodeEmbeddedMusic(module.data())) {
    std::fprintf(stderr, "molten-glass-capture: the program carries no playable music\n");
    return false;
  }
  if (!LoadMusic(module.data(), size, MUSIC_FROM_MEMORY)) {
    std::fprintf(stderr, "molten-glass-capture: the embedded module was rejected\n");
    return false;
  }
  WavFile wav{};
  if (!CreateWavFile(&wav, path.c_str(), 48000)) {
    std::fprintf(stderr, "molten-glass-capture: cannot write \"%s\": %s\n", path.c_str(),
                 std::strerror(errno));
    StopMusic();
    return false;
  }
  // The presentation starts the music before its first frame and loops it.
  uint64_t wanted = (lastFrame + 1) * kAudioFramesPerVideoFrame;
  uint64_t written = 0;
  while (written < wanted) {
    int32_t block = gPlayer.writeBlock.load();
    RenderBlock();
    uint64_t n = wanted - written < kBlockFrames ? wanted - written : kBlockFrames;
    WriteWavFrames(&wav, gPlayer.ring + block * kBlockFrames * 2, static_cast<uint32_t>(n));
    written += n;
  }
  StopMusic();
  if (!CloseWavFile(&wav)) {
    std::fprintf(stderr, "molten-glass-capture: writing \"%s\" failed\n", path.c_str());
    return false;
  }
  return true;
}
