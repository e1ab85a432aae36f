// Writes captured frames as a video: MP4 (or any container ffmpeg knows)
// through ffmpeg with an optional WAV muxed in, or a Y4M stream (no
// external program), also to standard output ("-").
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/types.h>

struct VideoWriter {
  FILE* stream;   // ffmpeg's standard input, the .y4m file or stdout
  pid_t encoder;  // ffmpeg's process, or 0
  int width;
  int height;
  bool y4m;
  bool toStandardOutput;
  int error;       // errno of the first failed write, 0 when none
  FILE* messages;  // what ffmpeg says, kept for one line of ours
  std::string path;
};

// True when the path is written as Y4M (".y4m" or "-"), not through ffmpeg.
bool IsY4mOutput(const std::string& path);

// What a video's name asks for: Y4M written here, or through ffmpeg a GIF
// (a palette of its own, no sound), WebM (VP9 and Opus) or any other
// container ffmpeg knows with H.264 and AAC (.mp4, .mkv, .mov, .avi).
enum class VideoKind { kY4m, kGif, kWebm, kH264 };
VideoKind VideoKindOf(const std::string& path);

// True when ffmpeg can be started from PATH.
bool FfmpegAvailable();
// Before anything is rendered: can ffmpeg write this file (its container
// chosen by the extension, the codecs of its VideoKind)? False with
// *error holding ffmpeg's own reason in one line.
bool CheckVideoOutput(const std::string& path, bool withAudio, std::string* error);
// A ".y4m" path or "-" is written directly; anything else is encoded by
// ffmpeg (H.264 at `framesPerSecond`) with `audioPath` (if not empty) as
// sound. False with *error set when the file or the encoder cannot be
// started.
bool OpenVideoWriter(VideoWriter* writer, const std::string& path, const std::string& audioPath,
                     int width, int height, int framesPerSecond, std::string* error);
// One bottom-up 0xAARRGGBB frame; false when it could not be written (the
// encoder ended early, the disk is full, the reader went away).
bool WriteVideoFrame(VideoWriter* writer, const uint32_t* pixels);
// Finishes the file; false with *error set when a write or the encoder
// failed.
bool CloseVideoWriter(VideoWriter* writer, std::string* error);
