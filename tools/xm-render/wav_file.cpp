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

constexpr size_t kWriteBuffer = size_t{1} << 18;

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

uint32_t FrameBytes(WavSamples s) { return s == WavSamples::kInt16 ? 4 : 8; }

// 16-bit PCM: the plain 44-byte header. Float: a format chunk with its
// (empty) extension size and the "fact" chunk that non-PCM data needs.
uint32_t HeaderBytes(WavSamples s) { return s == WavSamples::kInt16 ? 44 : 58; }

// The longest text of one LIST INFO field: two fit the record's chunk.
constexpr uint32_t kInfoText = 62;

// The LIST INFO chunk of `info` into `out` (sizeof WavFile::info): each
// text a subchunk of its own, zero-terminated and padded to an even size.
uint32_t FillInfo(uint8_t* out, const WavInfo& info) {
  struct Field {
    const char* id;
    const char* text;
  };
  const Field fields[] = {{"INAM", info.title}, {"ISFT", info.software}};
  uint32_t at = 12;
  for (const Field& f : fields) {
    if (f.text == nullptr || *f.text == '\0') continue;
    uint32_t length = static_cast<uint32_t>(std::strlen(f.text));
    if (length > kInfoText) length = kInfoText;
    const uint32_t padded = (length + 2) & ~1u;
    std::memcpy(out + at, f.id, 4);
    Put32(out + at + 4, length + 1);
    std::memset(out + at + 8, 0, padded);
    std::memcpy(out + at + 8, f.text, length);
    at += 8 + padded;
  }
  if (at == 12) return 0;
  std::memcpy(out, "LIST", 4);
  Put32(out + 4, at - 8);
  std::memcpy(out + 8, "INFO", 4);
  return at;
}

static_assert(sizeof(WavFile::info) >= 12 + 2 * (8 + kInfoText + 2), "two fields fit");

void FillHeader(uint8_t* h, const WavFile& wav, uint32_t frames) {
  const WavSamples samples = wav.samples;
  const uint32_t rate = wav.rate;
  const uint32_t frameBytes = FrameBytes(samples);
  const uint32_t headerBytes = HeaderBytes(samples) + wav.infoBytes;
  const uint32_t dataBytes = frames * frameBytes;
  const bool pcm = samples == WavSamples::kInt16;
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, headerBytes - 8 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, pcm ? 16 : 18);
  Put16(h + 20, pcm ? 1 : 3);  // PCM, IEEE float
  Put16(h + 22, 2);
  Put32(h + 24, rate);
  Put32(h + 28, rate * frameBytes);
  Put16(h + 32, frameBytes);
  Put16(h + 34, frameBytes * 4);
  uint8_t* data = h + 36;
  if (!pcm) {
    Put16(h + 36, 0);
    std::memcpy(h + 38, "fact", 4);
    Put32(h + 42, 4);
    Put32(h + 46, frames);
    data = h + 50;
  }
  std::memcpy(data, wav.info, wav.infoBytes);
  data += wav.infoBytes;
  std::memcpy(data, "data", 4);
  Put32(data + 4, dataBytes);
}

void NoteFailure(WavFile* wav) {
  if (!wav->failed) wav->error = errno != 0 ? errno : EIO;
  wav->failed = true;
}

bool WriteBytes(WavFile* wav, const void* bytes, size_t size) {
  errno = 0;
  if (std::fwrite(bytes, 1, size, wav->file) != size) NoteFailure(wav);
  return !wav->failed;
}

// Little-endian words out of native ones, 1024 at a time.
template <typename Word, typename Put>
void WriteWords(WavFile* wav, const Word* words, size_t count, Put put) {
  uint8_t bytes[4096];
  const size_t chunk = sizeof bytes / sizeof(Word);
  for (size_t done = 0; done < count && !wav->failed;) {
    size_t n = count - done < chunk ? count - done : chunk;
    for (size_t i = 0; i < n; ++i) put(bytes + i * sizeof(Word), words[done + i]);
    WriteBytes(wav, bytes, n * sizeof(Word));
    done += n;
  }
}

}  // namespace

uint32_t WavFrameLimit(WavSamples samples) {
  return (0xFFFFFFFFu - HeaderBytes(samples) - sizeof(WavFile::info)) / FrameBytes(samples);
}

bool CreateWavFile(WavFile* wav, const char* path, uint32_t rate, WavSamples samples,
                   uint32_t expectedFrames, const WavInfo* info) {
  *wav = WavFile{nullptr, rate, samples, 0, expectedFrames, false, std::strcmp(path, "-") == 0, 0,
                 nullptr, {}, 0};
  if (info != nullptr) wav->infoBytes = FillInfo(wav->info, *info);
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
  uint8_t header[58 + sizeof wav->info];
  FillHeader(header, *wav, expectedFrames);
  WriteBytes(wav, header, HeaderBytes(samples) + wav->infoBytes);
  return true;
}

bool WriteWavFrames(WavFile* wav, const int16_t* interleaved, uint32_t frames) {
  if (wav->failed || frames == 0) return !wav->failed;
  if constexpr (std::endian::native == std::endian::little) {
    // The samples are already laid out as the file wants them.
    WriteBytes(wav, interleaved, size_t{frames} * 4);
  } else {
    WriteWords(wav, interleaved, size_t{frames} * 2,
               [](uint8_t* p, int16_t v) { Put16(p, static_cast<uint16_t>(v)); });
  }
  wav->frames += frames;
  return !wav->failed;
}

bool WriteWavFloatFrames(WavFile* wav, const float* interleaved, uint32_t frames) {
  if (wav->failed || frames == 0) return !wav->failed;
  if constexpr (std::endian::native == std::endian::little) {
    WriteBytes(wav, interleaved, size_t{frames} * 8);
  } else {
    WriteWords(wav, interleaved, size_t{frames} * 2,
               [](uint8_t* p, float v) { Put32(p, std::bit_cast<uint32_t>(v)); });
  }
  wav->frames += frames;
  return !wav->failed;
}

bool CloseWavFile(WavFile* wav) {
  errno = 0;
  if (!wav->failed && std::fflush(wav->file) != 0) NoteFailure(wav);
  const uint32_t headerBytes = HeaderBytes(wav->samples) + wav->infoBytes;
  // A file (or a standard output redirected to the start of a file) gets
  // its true sizes when they differ from what the header says.
  const bool fromStart =
      !wav->toStandardOutput ||
      std::ftell(wav->file) ==
          static_cast<long>(headerBytes + uint64_t{wav->frames} * FrameBytes(wav->samples));
  if (!wav->failed && wav->frames != wav->expectedFrames) {
    if (fromStart && std::fseek(wav->file, 0, SEEK_SET) == 0) {
      uint8_t header[58 + sizeof wav->info];
      FillHeader(header, *wav, wav->frames);
      if (WriteBytes(wav, header, headerBytes) && std::fflush(wav->file) != 0) NoteFailure(wav);
    } else if (!wav->toStandardOutput) {
      NoteFailure(wav);
    }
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
