// xm-render's output: the kind of file its name asks for (.wav, .flac,
// .ogg for Ogg Vorbis, .opus for Ogg Opus), 16-bit or float samples. WAV
// is written by our own writer (standard output too); the compressed kinds
// through libsndfile, where the build has it.
#pragma once
#include <cstdint>
#include <string>

#include "tools/xm-render/wav_file.h"

enum class SoundKind { kWav, kFlac, kVorbis, kOpus };

// The kind named by the path's extension (any case); "-" and a name
// without an extension (/dev/stdout, a named pipe) are WAV. False for an
// extension this build cannot write.
bool SoundKindOf(const std::string& path, SoundKind* kind);
// The extensions this build writes, for a usage message: ".wav, .flac, ...".
std::string KnownSoundExtensions();
// "" when the kind can hold these samples at this rate, else why not.
std::string SoundKindRefuses(SoundKind kind, WavSamples samples, uint32_t rate);

struct SoundFile {
  SoundKind kind;
  WavSamples samples;
  WavFile wav;
  void* sndfile;  // SNDFILE* of the compressed kinds
  std::string error;
};

// False with file->error set when the file cannot be created.
bool CreateSoundFile(SoundFile* file, const std::string& path, SoundKind kind, WavSamples samples,
                     uint32_t rate, uint32_t expectedFrames);
// Int16 files take the 16-bit frames, Float32 files the float ones (1.0
// full scale); false once a write failed.
bool WriteSoundFrames(SoundFile* file, const int16_t* interleaved, uint32_t frames);
bool WriteSoundFloatFrames(SoundFile* file, const float* interleaved, uint32_t frames);
// Finishes the file; false with file->error set when anything failed.
bool CloseSoundFile(SoundFile* file);
