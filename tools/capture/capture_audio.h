// The presentation's music as a WAV file in step with captured frames.
#pragma once
#include <cstdint>
#include <string>

// 400 audio frames (48000 Hz) per video frame (120 Hz).
constexpr uint32_t kAudioFramesPerVideoFrame = 48000 / 120;

// Renders the embedded module from its start through the player's own
// block renderer (no device, no thread), as the presentation plays it from
// before its first frame, and writes the music of video frames
// firstFrame ... lastFrame to `path`. False with a message on stderr on
// failure; a file that could not be written whole is removed.
bool WriteCaptureAudio(const std::string& path, uint64_t firstFrame, uint64_t lastFrame);
