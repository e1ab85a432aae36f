#include "tools/xm-render/wav_file.h"

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// Sizes of a stream whose length is not known when its header is written.
constexpr uint32_t kStreamFrames = (0xFFFFFFFFu - 36) / 4;
constexpr size_t kWriteBuffer = size_t{1} << 18;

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

void NoteFailure(WavFile* wav) {
  if (!wav->failed) wav->error = errno != 0 ? errno : EIO;
  wav->failed = true;
}

}  // namespace

bool CreateWavFile(WavFile* wav, const char* path, uint32_t rate) {
  *wav = WavFile{nullptr, rate, 0, false, std::strcmp(path, "-") == 0, 0, nullptr};
  if (wav->toStandardOutput) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    wav->file = stdout;
  } else {
    wav->file = std::fopen(path, "wb");
  }
  if (wav->file == nullptr) return false;
  // Large writes: with the C library's 4 KB ones the system's share of
  // writing a file was almost as large as all of the rendering. (The
  // buffer must be given: without one the size is ignored.)
  wav->buffer = static_cast<char*>(std::malloc(kWriteBuffer));
  if (wav->buffer != nullptr) std::setvbuf(wav->file, wav->buffer, _IOFBF, kWriteBuffer);
  uint8_t header[44];
  FillHeader(header, rate, wav->toStandardOutput ? kStreamFrames : 0);
  errno = 0;
  if (std::fwrite(header, 1, sizeof header, wav->file) != sizeof header) NoteFailure(wav);
  return true;
}

bool WriteWavFrames(WavFile* wav, const int16_t* interleaved, uint32_t frames) {
  if constexpr (std::endian::native == std::endian::little) {
    // The samples are already laid out as the file wants them.
    if (wav->failed || frames == 0) return !wav->failed;
    errno = 0;
    if (std::fwrite(interleaved, 4, frames, wav->file) != frames) NoteFailure(wav);
    wav->frames += frames;
    return !wav->failed;
  }
  uint8_t bytes[4096];
  for (uint32_t done = 0; done < frames && !wav->failed;) {
    uint32_t n = frames - done < 1024 ? frames - done : 1024;
    for (uint32_t i = 0; i < 2 * n; ++i) {
      Put16(bytes + 2 * i, static_cast<uint16_t>(interleaved[2 * done + i]));
    }
    errno = 0;
    if (std::fwrite(bytes, 4, n, wav->file) != n) NoteFailure(wav);
    done += n;
    wav->frames += n;
  }
  return !wav->failed;
}

bool CloseWavFile(WavFile* wav) {
  errno = 0;
  if (!wav->failed && std::fflush(wav->file) != 0) NoteFailure(wav);
  // A file (or a standard output redirected to the start of a file) gets
  // its true sizes.
  bool fromStart = !wav->toStandardOutput ||
                   std::ftell(wav->file) == static_cast<long>(44 + uint64_t{wav->frames} * 4);
  if (!wav->failed && fromStart && std::fseek(wav->file, 0, SEEK_SET) == 0) {
    uint8_t header[44];
    FillHeader(header, wav->rate, wav->frames);
    errno = 0;
    if (std::fwrite(header, 1, sizeof header, wav->file) != sizeof header ||
        std::fflush(wav->file) != 0) {
      NoteFailure(wav);
    }
  } else if (!wav->toStandardOutput && !wav->failed) {
    NoteFailure(wav);
  }
  errno = 0;
  if (!wav->toStandardOutput && std::fclose(wav->file) != 0) NoteFailure(wav);
  wav->file = nullptr;
  // Standard output stays open with the buffer until the program ends.
  if (!wav->toStandardOutput) {
    std::free(wav->buffer);
    wav->buffer = nullptr;
  }
  if (wav->failed) errno = wav->error;
  return !wav->failed;
}
