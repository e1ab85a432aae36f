// Controls of the headless audio device, for tests and offline capture.
//
// The virtual device plays nothing by itself: its driver moves the play
// position with HeadlessAdvanceAudio, which hands out the ring bytes the
// position passes, as a sound card would have played them.
#pragma once
#include <cstdint>

// Back to the start state: a device can be opened, none is open.
void HeadlessResetAudio();
// With false, OpenAudioDevice fails as if no sound card were present.
void HeadlessSetAudioAvailable(bool available);
// An opened device that is not closed yet.
bool HeadlessAudioDeviceOpen();
// Started on its ring and not reset since.
bool HeadlessAudioPlaying();
// Plays `bytes` of the ring from the play position (wrapping at the ring's
// end) and copies them to `destination` (may be null). Returns the bytes
// played: `bytes`, or 0 when no device is playing.
uint32_t HeadlessAdvanceAudio(uint32_t bytes, void* destination);
// Bytes played since the device started (what GetAudioPosition reports).
uint32_t HeadlessAudioPosition();
