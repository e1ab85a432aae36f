// A 16-bit stereo PCM WAV file written as it goes; the sizes in its header
// are filled in when it is closed.
#pragma once
#include <cstdint>
#include <cstdio>

struct WavFile {
  FILE* file;
  uint32_t rate;
  uint32_t frames;
  bool failed;
};

// False (errno set) when the file cannot be created.
bool CreateWavFile(WavFile* wav, const char* path, uint32_t rate);
void WriteWavFrames(WavFile* wav, const int16_t* interleaved, uint32_t frames);
// Writes the final sizes and closes; false when any write failed.
bool CloseWavFile(WavFile* wav);
