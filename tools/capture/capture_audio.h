// The presentation's music as a WAV file in step with captured frames.
#pragma once
#include <cstdint>
#include <string>

// 400 audio frames (48000 Hz) per video frame (120 Hz).
constexpr uint32_t kAudioFramesPerVideoFrame = 48000 / 120;

// Renders the embedded module from its start through the player's own
// block renderer (no device, no thread) for frames 0 ... lastFrame and
// writes it to `path`. False with a message on stderr on failure.
bool WriteCaptureAudio(const std::string& path, uint64_t lastFrame);
