// A stereo WAV file, 16-bit PCM or 32-bit float, written as it goes. Its
// header carries the length the caller expects, so that a pipe's reader
// gets the true length at once; a file (or a standard output redirected to
// the start of a file) gets the frames actually written when it is closed.
// "-" writes to standard output.
#pragma once
#include <cstdint>
#include <cstdio>

enum class WavSamples { kInt16, kFloat32 };

struct WavFile {
  FILE* file;
  uint32_t rate;
  WavSamples samples;
  uint32_t frames;
  uint32_t expectedFrames;
  bool failed;
  bool toStandardOutput;
  int error;  // errno of the first failed write, 0 when none
  char* buffer;  // the stream's buffer (large writes), freed when closed
  uint8_t info[160];  // the LIST INFO chunk between the format and the data
  uint32_t infoBytes;
};

// What a LIST INFO chunk names: the title (INAM) and the program (ISFT);
// an empty text is left out.
struct WavInfo {
  const char* title;
  const char* software;
};

// The most frames a WAV file's 32-bit sizes can count.
uint32_t WavFrameLimit(WavSamples samples);
// False (errno set) when the file cannot be created. expectedFrames goes
// into the header written now; `info`, when given, into a LIST INFO chunk
// before the samples (each text cut at 62 bytes).
bool CreateWavFile(WavFile* wav, const char* path, uint32_t rate, WavSamples samples,
                   uint32_t expectedFrames, const WavInfo* info = nullptr);
// False once any write failed (wav->error tells why); later calls write
// nothing more. Int16 files take WriteWavFrames, Float32 files
// WriteWavFloatFrames (1.0 full scale).
bool WriteWavFrames(WavFile* wav, const int16_t* interleaved, uint32_t frames);
bool WriteWavFloatFrames(WavFile* wav, const float* interleaved, uint32_t frames);
// Writes the final sizes and closes; false when any write failed, with
// errno set to the reason.
bool CloseWavFile(WavFile* wav);
