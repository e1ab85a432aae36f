#include "tools/capture/capture_audio.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <mgm.h>

#include "shell/embedded_music.h"
#include "tools/common/interrupt.h"
#include "tools/common/output_file.h"
#include "tools/xm-render/wav_file.h"

bool WriteCaptureAudio(const std::string& path, uint64_t firstFrame, uint64_t lastFrame) {
  uint32_t size = EmbeddedMusicSize();
  std::vector<uint8_t> module(size);
  if (size == 0 || !DecodeEmbeddedMusic(module.data())) {
    std::fprintf(stderr, "molten-glass-capture: the program carries no playable music\n");
    return false;
  }
  // As in the show: 48000 Hz, looping for ever.
  const mgm_options options{48000, -1};
  mgm_error error{};
  mgm_song* song = mgm_open_memory(module.data(), size, &options, &error);
  if (song == nullptr) {
    std::fprintf(stderr, "molten-glass-capture: the embedded module was rejected: %s\n", error.message);
    return false;
  }
  WavFile wav{};
  if (!CreateWavFile(&wav, path.c_str(), 48000, WavSamples::kInt16,
                     static_cast<uint32_t>((lastFrame - firstFrame + 1) * kAudioFramesPerVideoFrame))) {
    std::fprintf(stderr, "molten-glass-capture: %s: %s\n", path.c_str(),
                 std::strerror(errno));
    mgm_close(song);
    return false;
  }
  MarkUnfinished(path);
  // The music runs from before frame 0; the sound before the first chosen
  // frame is skipped exactly (half a frame in, so that rounding cannot land
  // on the frame before).
  const uint64_t skip = firstFrame * kAudioFramesPerVideoFrame;
  const uint64_t end = (lastFrame + 1) * kAudioFramesPerVideoFrame;
  mgm_seek_seconds(song, (static_cast<double>(skip) + 0.5) / 48000);
  static int16_t samples[2 * 1024];
  uint64_t rendered = skip;
  while (rendered < end && !wav.failed) {
    const size_t want = end - rendered < 1024 ? static_cast<size_t>(end - rendered) : 1024;
    const size_t n = mgm_render_s16(song, samples, want);
    WriteWavFrames(&wav, samples, static_cast<uint32_t>(n));
    rendered += n;
    if (n < want) break;
  }
  mgm_close(song);
  if (!CloseWavFile(&wav)) {
    std::fprintf(stderr, "molten-glass-capture: %s: %s\n", path.c_str(),
                 std::strerror(errno));
    RemoveFailedOutput(path);
    return false;
  }
  MarkFinished(path);
  return true;
}
