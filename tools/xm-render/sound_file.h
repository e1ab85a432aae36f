// xm-render's output: the kind of file its name or --kind asks for (.wav,
// .flac, .ogg for Ogg Vorbis, .opus for Ogg Opus, .mp3 for MPEG layer III),
// 16-bit or float samples, with the song's tags. WAV is written by our own
// writer (standard output too); the compressed kinds through libsndfile,
// where the build has it.
#pragma once
#include <cstdint>
#include <string>

#include "tools/xm-render/wav_file.h"

enum class SoundKind { kWav, kFlac, kVorbis, kOpus, kMp3 };

// The kind named by the path's extension (any case); "-" and a name
// without an extension (/dev/stdout, a named pipe) are WAV. False for an
// extension this build cannot write.
bool SoundKindOf(const std::string& path, SoundKind* kind);
// True when the extension names a kind xm-render writes in some build
// (".flac" in the WAV-only one too): such a name is an output, never a module.
bool NamesSoundFile(const std::string& path);
// The kind of --kind's word ("wav", "flac", "ogg", "opus", "mp3"); false
// for a word this build cannot write.
bool SoundKindNamed(const std::string& word, SoundKind* kind);
// The kind's extension, ".wav" ... ".mp3", and its word for --kind.
const char* SoundKindExtension(SoundKind kind);
// The extensions this build writes, for a usage message: ".wav, .flac, ...".
std::string KnownSoundExtensions();
// The words --kind takes in this build: "wav, flac, ...".
std::string KnownSoundKindWords();
// "" when the kind can hold these samples at this rate, else why not.
std::string SoundKindRefuses(SoundKind kind, WavSamples samples, uint32_t rate);

// What the file says about the music: the title, the comment (lines apart
// by '\n') and the program that wrote it. WAV keeps the title and the
// program (LIST INFO); the compressed kinds all three.
struct SoundTags {
  std::string title;
  std::string comment;
  std::string encoder;
};

struct SoundFile {
  SoundKind kind;
  WavSamples samples;
  WavFile wav;
  void* sndfile;  // SNDFILE* of the compressed kinds
  std::string error;
  std::string path;
  SoundTags tags;  // for MP3, completed in its tag once it is finished
};

// False with file->error set when the file cannot be created.
bool CreateSoundFile(SoundFile* file, const std::string& path, SoundKind kind, WavSamples samples,
                     uint32_t rate, uint32_t expectedFrames, const SoundTags& tags);
// Int16 files take the 16-bit frames, Float32 files the float ones (1.0
// full scale); false once a write failed.
bool WriteSoundFrames(SoundFile* file, const int16_t* interleaved, uint32_t frames);
bool WriteSoundFloatFrames(SoundFile* file, const float* interleaved, uint32_t frames);
// Finishes the file; false with file->error set when anything failed.
bool CloseSoundFile(SoundFile* file);
