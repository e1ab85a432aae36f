// A 16-bit stereo PCM WAV file written as it goes; the sizes in its header
// are filled in when it is closed. "-" writes to standard output, where the
// header says "as long as the stream" unless the output can seek back.
#pragma once
#include <cstdint>
#include <cstdio>

struct WavFile {
  FILE* file;
  uint32_t rate;
  uint32_t frames;
  bool failed;
  bool toStandardOutput;
  int error;  // errno of the first failed write, 0 when none
  char* buffer;  // the stream's buffer (large writes), freed when closed
};

// False (errno set) when the file cannot be created.
bool CreateWavFile(WavFile* wav, const char* path, uint32_t rate);
// False once any write failed (wav->error tells why); later calls write
// nothing more.
bool WriteWavFrames(WavFile* wav, const int16_t* interleaved, uint32_t frames);
// Writes the final sizes and closes; false when any write failed, with
// errno set to the reason.
bool CloseWavFile(WavFile* wav);
