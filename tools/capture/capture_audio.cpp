#include "tools/capture/capture_audio.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "music/player.h"
#include "music/player_state.h"
#include "shell/embedded_music.h"
#include "tools/common/output_file.h"
#include "tools/xm-render/wav_file.h"

using namespace mgm;

bool WriteCaptureAudio(const std::string& path, uint64_t firstFrame, uint64_t lastFrame) {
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
  // The music runs from before frame 0 and loops; the frames before the
  // first chosen one are rendered and dropped.
  const uint64_t skip = firstFrame * kAudioFramesPerVideoFrame;
  const uint64_t end = (lastFrame + 1) * kAudioFramesPerVideoFrame;
  uint64_t rendered = 0;
  while (rendered < end && !wav.failed) {
    int32_t block = gPlayer.writeBlock.load();
    RenderBlock(gPlayer);
    uint64_t from = rendered < skip ? skip - rendered : 0;
    uint64_t to = end - rendered < kBlockFrames ? end - rendered : kBlockFrames;
    if (from < to) {
      WriteWavFrames(&wav, gPlayer.ring + (block * kBlockFrames + from) * 2,
                     static_cast<uint32_t>(to - from));
    }
    rendered += kBlockFrames;
  }
  StopMusic();
  if (!CloseWavFile(&wav)) {
    std::fprintf(stderr, "molten-glass-capture: writing \"%s\" failed: %s\n", path.c_str(),
                 std::strerror(errno));
    RemoveFailedOutput(path);
    return false;
  }
  return true;
}
