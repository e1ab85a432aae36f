// The audio output: 48000 Hz, 16-bit signed, stereo, playing one looping
// ring buffer and reporting how far it has played.
//
// Every function accepts a null device (the device did not open) and then
// does nothing or reports failure.
#pragma once
#include <cstdint>

struct AudioDevice;

// waveOutOpen(WAVE_MAPPER, 48000 Hz 16-bit stereo PCM, CALLBACK_NULL).
// Null when no device opens.
AudioDevice* OpenAudioDevice();
// waveOutPrepareHeader of one WAVEHDR looping over the ring for ever
// (WHDR_BEGINLOOP | WHDR_ENDLOOP, dwLoops 0xFFFFFFFF). The ring stays the
// caller's and must outlive the device.
void PrepareAudioRing(AudioDevice* device, uint8_t* ring, uint32_t bytes);
// waveOutWrite of that header: playback starts. False on failure.
bool StartAudioRing(AudioDevice* device);
// waveOutGetPosition with TIME_BYTES: bytes played since the start
// (0 for a null device).
uint32_t GetAudioPosition(AudioDevice* device);
// Hands what the ring holds so far to the device's reader: a release that
// the reader acquires before it copies from the ring (the SDL callback, the
// headless driver), so that it sees every sample written before the call.
// Nothing to do for waveOut, which reads the ring inside the system.
void PublishAudioRing(AudioDevice* device);
// waveOutReset: stops at once.
void ResetAudioDevice(AudioDevice* device);
// waveOutUnprepareHeader.
void UnprepareAudioRing(AudioDevice* device);
// waveOutClose.
void CloseAudioDevice(AudioDevice* device);
