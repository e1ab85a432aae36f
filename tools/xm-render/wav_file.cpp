#include "tools/xm-render/wav_file.h"

#include <bit>
#include <cstring>

namespace {

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

void FillHeader(uint8_t* h, uint32_t rate, uint32_t frames) {
  const uint32_t dataBytes = frames * 4;
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // PCM
  Put16(h + 22, 2);
  Put32(h + 24, rate);
  Put32(h + 28, rate * 4);
  Put16(h + 32, 4);
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, dataBytes);
}

}  // namespace

bool CreateWavFile(WavFile* wav, const char* path, uint32_t rate) {
  wav->rate = rate;
  wav->frames = 0;
  wav->failed = false;
  wav->file = std::fopen(path, "wb");
  if (wav->file == nullptr) return false;
  uint8_t header[44];
  FillHeader(header, rate, 0);
  wav->failed = std::fwrite(header, 1, sizeof header, wav->file) != sizeof header;
  return true;
}

void WriteWavFrames(WavFile* wav, const int16_t* interleaved, uint32_t frames) {
  if constexpr (std::endian::native == std::endian::little) {
    // The samples are already laid out as the file wants them.
    if (std::fwrite(interleaved, 4, frames, wav->file) != frames) wav->failed = true;
    wav->frames += frames;
    return;
  }
  uint8_t bytes[4096];
  for (uint32_t done = 0; done < frames;) {
    uint32_t n = frames - done < 1024 ? frames - done : 1024;
    for (uint32_t i = 0; i < 2 * n; ++i) {
      Put16(bytes + 2 * i, static_cast<uint16_t>(interleaved[2 * done + i]));
    }
    if (std::fwrite(bytes, 4, n, wav->file) != n) wav->failed = true;
    done += n;
  }
  wav->frames += frames;
}

bool CloseWavFile(WavFile* wav) {
  uint8_t header[44];
  FillHeader(header, wav->rate, wav->frames);
  if (std::fseek(wav->file, 0, SEEK_SET) != 0 ||
      std::fwrite(header, 1, sizeof header, wav->file) != sizeof header) {
    wav->failed = true;
  }
  if (std::fclose(wav->file) != 0) wav->failed = true;
  wav->file = nullptr;
  return !wav->failed;
}
