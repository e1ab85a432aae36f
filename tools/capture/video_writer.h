// Writes captured frames as a video: MP4 through ffmpeg (with an optional
// WAV muxed in) or a Y4M stream (no external program).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/types.h>

struct VideoWriter {
  FILE* stream;  // ffmpeg's standard input, or the .y4m file
  pid_t encoder;  // ffmpeg's process, or 0
  int width;
  int height;
  bool y4m;
};

// True when ffmpeg can be started from PATH.
bool FfmpegAvailable();
// A ".y4m" path is written directly; anything else is encoded by ffmpeg
// (H.264, 120 frames per second) with `audioPath` (if not empty) as sound.
// False with *error set when the file or the encoder cannot be started.
bool OpenVideoWriter(VideoWriter* writer, const std::string& path, const std::string& audioPath,
                     int width, int height, std::string* error);
// One bottom-up 0xAARRGGBB frame.
bool WriteVideoFrame(VideoWriter* writer, const uint32_t* pixels);
// Finishes the file; false when the encoder failed.
bool CloseVideoWriter(VideoWriter* writer);
